#include "generator/scripts/scriptdialog.h"

#include "appkit/windowplacement.h"
#include "generator/shell/ownedwindow.h"
#include "generator/shell/scripthost.h"

#include <QLabel>
#include <QPushButton>

namespace varnel::scriptrun {

TfrmScript::TfrmScript(shell::ScriptHost& frmGenerator) : m_frmGenerator(frmGenerator)
{
    setObjectName(QStringLiteral("frmScript"));
    // A dialog border without system menu, close box or minimise box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(false);
    QFont dialogFont = font();
    dialogFont.setPixelSize(10);
    setFont(dialogFont);
    setFixedSize(202, 81);

    Cancel = new QPushButton(tr("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("Cancel"));
    Cancel->setGeometry(34, 7, 61, 20);
    Next = new QPushButton(tr("Next"), this);
    Next->setObjectName(QStringLiteral("Next"));
    Next->setGeometry(109, 7, 61, 20);
    setTabOrder(Cancel, Next);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(35, 32, 134, 13);
    Label1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    connect(Cancel, &QPushButton::clicked, this, &TfrmScript::CancelClick);
    connect(Next, &QPushButton::clicked, this, &TfrmScript::NextClick);

    shell::setOwnerWindow(*this, frmGenerator.hostWindow());
    appkit::centreOnOwnerScreen(*this);
    FormCreate();
}

void TfrmScript::FormCreate()
{
    setWindowTitle(QStringLiteral("PLM Script"));
}

void TfrmScript::NextClick()
{
    m_frmGenerator.stopsignal();
    m_frmGenerator.setScriptStepBusy(false);
}

void TfrmScript::CancelClick()
{
    m_frmGenerator.stopsignal();
    m_frmGenerator.setScriptStepBusy(false);
    hide();
}

void TfrmScript::FormHide()
{
    m_frmGenerator.setWindowEnabled(true);
}

void TfrmScript::showEvent(QShowEvent* event)
{
    // Beside the window that runs the script: the main window may have gone to another
    // monitor since the last run. On the same one, the place the user gave it stays.
    if (!appkit::onOwnerScreen(*this))
        appkit::centreOnOwnerScreen(*this);
    QDialog::showEvent(event);
}

void TfrmScript::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    FormHide();
}

void TfrmScript::reject()
{
    CancelClick();
}

} // namespace varnel::scriptrun
