/*
 * Loads the given settings into a check box and a port field, and hands back what they hold
 * through settings(). Changes stay in the controls: OK and Cancel only close the dialog with a
 * result, so the caller has to look at that result before using settings().
 */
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
    // Set after the range, because a spin box clamps to the range it has: with the default of 0 to
    // 99, a larger port would become 99.
    m_port->setValue(current.RemotePort);
    // Needed once by hand, as toggled fires only on later changes.
    m_port->setEnabled(current.RemoteControl);
    connect(m_listen, &QCheckBox::toggled, m_port, &QWidget::setEnabled);

    // The address a client opens, following the port.
    auto* note = new QLabel(this);
    note->setObjectName(QStringLiteral("RemoteNote"));
    note->setWordWrap(true);
    const auto showAddress = [note](int port) {
        note->setText(tr("The generator listens on 127.0.0.1 and ::1 only. A client opens a "
                         "raw socket, in VISA TCPIP0::127.0.0.1::%1::SOCKET, and ends each "
                         "command with a line feed.")
                          .arg(port));
    };
    // The port was set before the connection below exists, so no signal delivers the first text.
    showAddress(m_port->value());
    connect(m_port, &QSpinBox::valueChanged, note, showAddress);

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
    // A fixed size: nothing in it grows.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // A word-wrapped label's height depends on its width; fixing the width settles both for the
    // fixed-size layout.
    note->setFixedWidth(360);
}

settings::RemoteControlSettings RemoteControlDialog::settings() const
{
    // The port is returned even when the box is unchecked.
    return {m_listen->isChecked(), m_port->value()};
}

} // namespace varnel::shell
