/*
 * Builds a small dialog of fixed size with its controls at fixed positions. The constructor
 * creates and places everything except the version text, which showEvent fills in, together with
 * the position and the focus, each time the dialog is shown. The labels and the button are
 * children of the dialog, so Qt deletes them with it and the plain pointers need no clean-up.
 */
#include "generator/shell/aboutbox.h"

#include "appkit/windowplacement.h"
#include "generator/resources/pictures.h"
#include "generator/shell/version.h"

#include <QLabel>
#include <QPushButton>
#include <QShortcut>

namespace varnel::shell {

TAboutBox::TAboutBox(std::function<void(int)> showHelp)
    : ProgramIcon(new QLabel(this)), ProductName(new QLabel(this)), Version(new QLabel(this)),
      OKButton(new QPushButton(this)), m_showHelp(std::move(showHelp))
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("About"));
    // CustomizeWindowHint drops the default title bar buttons, so that the title and the close
    // button have to be asked for by name.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(298, 150);

    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setPixmap(resources::programIconPixmap(48));
    ProgramIcon->setGeometry(16, 16, 48, 48);

    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setText(kProductName);
    QFont large = ProductName->font();
    large.setPointSize(14);
    large.setBold(true);
    ProductName->setFont(large);
    ProductName->setGeometry(80, 18, 200, 26);

    Version->setObjectName(QStringLiteral("Version"));
    Version->setGeometry(80, 48, 200, 18);

    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setText(tr("OK"));
    OKButton->setGeometry(112, 108, 75, 25);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    // The callback is called unchecked, and an empty std::function would throw here, so the
    // creator must pass a real one.
    connect(help, &QShortcut::activated, this, [this] { m_showHelp(3); });
}

void TAboutBox::showEvent(QShowEvent* event)
{
    Version->setText(QStringLiteral("Version ") + kVersionText);
    appkit::centreOnOwnerScreen(*this);
    OKButton->setFocus();
    QDialog::showEvent(event);
}

} // namespace varnel::shell
