#include "editor/editorprompts.h"

#include "appkit/filetypes.h"
#include "appkit/modaldialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace varnel::editor {

namespace {

constexpr const char* kInitialName = "*.vns";

QFileDialog* makeDialog(QWidget* parent, const char* objectName, QFileDialog::AcceptMode mode)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(QString::fromLatin1(objectName));
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    dialog->setNameFilter(QString::fromLatin1(appkit::kScriptFilter));
    // Saving replaces an existing script without asking, as the program always has.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, mode == QFileDialog::AcceptSave);
    dialog->selectFile(QString::fromLatin1(kInitialName));
    return dialog;
}

QString runDialog(QFileDialog* dialog)
{
    // Qt's own dialog (where the desktop offers no native one) keeps the remembered name
    // unselected with the caret at its end, so a typed name would be added to it:
    // selected before the dialog shows, typing replaces it.
    auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (nameEdit)
        nameEdit->selectAll();
    const int result = appkit::execModal(*dialog);
    // Its completer's list is a window of its own that Return does not close: it would
    // stay on screen after the dialog, holding the keyboard.
    if (nameEdit && nameEdit->completer())
        nameEdit->completer()->popup()->hide();
    if (result != QDialog::Accepted || dialog->selectedFiles().isEmpty())
        return {};
    const QString path = dialog->selectedFiles().constFirst();
    dialog->selectFile(path);
    return path;
}

} // namespace

QtScriptFileDialogs::QtScriptFileDialogs(QWidget* parent)
    : m_openDialog(makeDialog(parent, "OpenDialog1", QFileDialog::AcceptOpen)),
      m_saveDialog(makeDialog(parent, "SaveDialog1", QFileDialog::AcceptSave))
{}

QString QtScriptFileDialogs::chooseOpenPath()
{
    return runDialog(m_openDialog);
}

QString QtScriptFileDialogs::chooseSavePath()
{
    return runDialog(m_saveDialog);
}

void QtScriptFileDialogs::keepSavePath(const QString& path)
{
    m_saveDialog->selectFile(path);
}

SaveAnswer QtMessageBoxes::askSaveChanges()
{
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kApplicationTitle),
                    QMessageBox::tr("Save changes to the script?"),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, m_parent);
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (appkit::execModal(box)) {
    case QMessageBox::Save:
        return SaveAnswer::Save;
    case QMessageBox::Discard:
        return SaveAnswer::Discard;
    default:
        // Cancel, Esc and the close box keep the lines and the window.
        return SaveAnswer::Cancel;
    }
}

void QtMessageBoxes::error(const QString& text)
{
    appkit::showError(QString::fromLatin1(kApplicationTitle), text, m_parent);
}

void QtMessageBoxes::notice(const QString& text)
{
    appkit::showNotice(QString::fromLatin1(kApplicationTitle), text, m_parent);
}

QString withFullStop(const QString& text)
{
    if (text.isEmpty() || text.back() <= QChar(u'.'))
        return text;
    return text + u'.';
}

} // namespace varnel::editor
