#include "generator/shell/remotecontroldialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace varnel::shell {

RemoteControlDialog::RemoteControlDialog(const settings::RemoteControlSettings& current,
                                         QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("RemoteControlDialog"));
    setWindowTitle(tr("Remote Control (SCPI)"));

    m_listen = new QCheckBox(tr("&Accept SCPI commands from programs on this computer"), this);
    m_listen->setObjectName(QStringLiteral("RemoteControlOn"));
    m_listen->setChecked(current.RemoteControl);

    m_port = new QSpinBox(this);
    m_port->setObjectName(QStringLiteral("RemotePort"));
    m_port->setRange(settings::kMinRemotePort, settings::kMaxRemotePort);
    // A port is a name, not an amount: no thousands separator.
    m_port->setGroupSeparatorShown(false);
    m_port->setValue(current.RemotePort);
    m_port->setEnabled(current.RemoteControl);
    connect(m_listen, &QCheckBox::toggled, m_port, &QWidget::setEnabled);

    auto* note = new QLabel(tr("The generator listens on 127.0.0.1 and ::1 only. Connect with "
                               "a raw socket, for example\nTCPIP0::127.0.0.1::%1::SOCKET in "
                               "VISA; commands end with a line feed.")
                                .arg(settings::RemoteControlSettings{}.RemotePort),
                            this);
    note->setObjectName(QStringLiteral("RemoteNote"));
    note->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(tr("&Port:"), m_port);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_listen);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);
    setMinimumWidth(380);
}

settings::RemoteControlSettings RemoteControlDialog::settings() const
{
    return {m_listen->isChecked(), m_port->value()};
}

} // namespace varnel::shell
