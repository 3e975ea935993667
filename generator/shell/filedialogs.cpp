/*
 * Each method builds a QFileDialog on the stack, sets its mode, filters and default suffix, and
 * passes it to choose(), which runs it and turns the outcome into one path. The object names equal
 * the method names. Nothing is kept between calls, so every dialog starts from the settings made
 * here.
 */
#include "generator/shell/filedialogs.h"

#include "appkit/filetypes.h"
#include "appkit/modaldialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace varnel::shell {

namespace {

// An accepted dialog with no selection counts as a cancel, so callers need to test only for an
// empty string.
QString choose(QFileDialog& dialog)
{
    if (appkit::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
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
    dialog.setNameFilter(QString::fromLatin1(appkit::kToneSettingsFilter));
    // A name typed without an extension gets this one: "tone" becomes "tone.vnp".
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
    dialog.setNameFilter(QString::fromLatin1(appkit::kToneSettingsFilter));
    dialog.setDefaultSuffix(QStringLiteral("vnp"));
    return choose(dialog);
}

QString QtFileDialogs::ExportDialog(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ExportDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QString wav = QString::fromLatin1(appkit::kWavFilter);
    const QString flac = QString::fromLatin1(appkit::kFlacFilter);
    const QString aiff = QString::fromLatin1(appkit::kAiffFilter);
    dialog.setNameFilters({wav, flac, aiff});
    // Matches the first filter, since filterSelected comes only once the user picks one.
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    // A name without an extension takes the one of the chosen filter, which decides
    // the format.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&](const QString& filter) {
        // Capturing the locals by reference holds because choose() returns only after the dialog
        // has closed, while they still exist.
        dialog.setDefaultSuffix(filter == flac   ? QStringLiteral("flac")
                                : filter == aiff ? QStringLiteral("aiff")
                                                 : QStringLiteral("wav"));
    });
    return choose(dialog);
}

QString QtFileDialogs::ExportScriptDialog(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ExportScriptDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Unlike OpenDialog1, a missing file's name is refused in the dialog itself.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromLatin1(appkit::kScriptFilter));
    return choose(dialog);
}

} // namespace varnel::shell
