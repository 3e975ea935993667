#include "generator/shell/filedialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace varnel::shell {

namespace {

QString choose(QFileDialog& dialog)
{
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QFileInfo(dialog.selectedFiles().constFirst()).absoluteFilePath();
}

} // namespace

QString QtFileDialogs::SaveDialog2(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SaveDialog2"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // An existing file is replaced without a question, as the save has always done.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(QStringLiteral("VNP presets (*.vnp)"));
    dialog.setDefaultSuffix(QStringLiteral("vnp"));
    return choose(dialog);
}

QString QtFileDialogs::OpenDialog1(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a missing file is accepted; the load then reports it.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Varnel Tone Presets (*.vnp)"));
    dialog.setDefaultSuffix(QStringLiteral("vnp"));
    return choose(dialog);
}

} // namespace varnel::shell
