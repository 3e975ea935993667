#include "editor/editorprompts.h"

#include <QFileDialog>
#include <QMessageBox>

namespace varnel::editor {

namespace {

constexpr const char* kScriptFilter = "Varnel Generator Scripts (*.vns)";
constexpr const char* kInitialName = "*.vns";

QFileDialog* makeDialog(QWidget* parent, const char* objectName, QFileDialog::AcceptMode mode)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(QString::fromLatin1(objectName));
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    dialog->setNameFilter(QString::fromLatin1(kScriptFilter));
    // Saving replaces an existing script without asking, as the program always has.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, mode == QFileDialog::AcceptSave);
    dialog->selectFile(QString::fromLatin1(kInitialName));
    return dialog;
}

QString runDialog(QFileDialog* dialog)
{
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty())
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

void QtMessageBoxes::error(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, QString::fromLatin1(kApplicationTitle), text,
                    QMessageBox::Ok, m_parent);
    box.exec();
}

void QtMessageBoxes::notice(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kApplicationTitle), text,
                    QMessageBox::Ok, m_parent);
    box.exec();
}

QString withFullStop(const QString& text)
{
    if (text.isEmpty() || text.back() <= QChar(u'.'))
        return text;
    return text + u'.';
}

} // namespace varnel::editor
