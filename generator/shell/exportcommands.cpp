/*
 * Renders a tone or a script into a sound file while the program's events keep running. exportTone
 * and exportScript work out the sample count first and then give writeFile a callable that
 * renders. writeFile puts a ProgressSink between the renderer and the file writer; the sink turns
 * the event loop and throws to stop the rendering. The outcome comes back as an ExportResult,
 * which showExportResult puts into message boxes.
 */
#include "generator/shell/exportcommands.h"

#include "generator/engine/firstfill.h"
#include "generator/shell/messageboxes.h"
#include "render/soundfile.h"
#include "scriptformat/conversion.h"
#include "scriptformat/textfile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace varnel::shell {

namespace {

using engine::channelCount;
using engine::OutputChannels;
using render::SampleSink;
using render::SoundFileError;
using render::SoundFileWriter;

// Thrown by the sink to unwind the renderer after Cancel. It has its own type so that writeFile
// can tell a cancel from a failure.
class ExportCancelled : public std::exception {};

// Far below the time one output buffer lasts.
constexpr qint64 kEventIntervalMs = 10;
// Shorter exports finish before a dialog would be worth reading.
constexpr int kDialogDelayMs = 500;

QString tr(const char* text)
{
    return QCoreApplication::translate("ExportCommands", text);
}

std::filesystem::path localPath(const QString& path)
{
    return std::filesystem::path(path.toStdString());
}

QString tooLongMessage(const QString& target)
{
    return tr("cannot write '%1': too long for this file format; write a .flac file").arg(target);
}

// Between the rendering and the file: the progress, the Cancel, and the format's size
// limit, which libsndfile would otherwise pass silently with a broken header.
class ProgressSink : public SampleSink {
public:
    // The total is raised to at least 1 because write divides by it, and an empty tone or script
    // has a total of 0. The file and the dialog are only referred to and must outlive the sink.
    ProgressSink(SampleSink& file, QProgressDialog& dialog, std::int64_t totalBytes,
                 std::int64_t maxBytes, QString target)
        : m_file(file), m_dialog(dialog), m_total(std::max<std::int64_t>(totalBytes, 1)),
          m_max(maxBytes), m_target(std::move(target))
    {
        m_sinceEvents.start();
    }

    void write(const std::uint8_t* bytes, std::size_t size) override
    {
        // Cancel takes effect here alone, so it waits for the renderer's next block.
        if (m_dialog.wasCanceled())
            throw ExportCancelled();
        m_written += static_cast<std::int64_t>(size);
        // Checked before the block is passed on, so the file never receives a byte beyond the
        // limit, even if the rendering yields more than was counted.
        if (m_written > m_max)
            throw SoundFileError(tooLongMessage(m_target).toStdString());
        m_file.write(bytes, size);
        // Progress in thousandths: 500000 of 2000000 bytes gives 250. The cap of 999 keeps the bar
        // below its maximum of 1000, also when more bytes come than were counted.
        m_dialog.setValue(
            static_cast<int>(std::min<std::int64_t>(m_written * 1000 / m_total, 999)));
        // A playing tone is refilled from the event loop, which must not wait for the
        // export. Until the dialog shows, and so blocks the window, the user's input
        // waits, so that no command runs in the middle of this one.
        if (m_sinceEvents.elapsed() >= kEventIntervalMs) {
            QCoreApplication::processEvents(
                m_dialog.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
            // Restarted after the events have run, so that the time they took does not count
            // towards the next interval.
            m_sinceEvents.start();
        }
    }

private:
    SampleSink& m_file;
    QProgressDialog& m_dialog;
    std::int64_t m_total;
    std::int64_t m_max;
    QString m_target;
    std::int64_t m_written = 0;
    QElapsedTimer m_sinceEvents;
};

QProgressDialog* progressDialog(QWidget* parent, const QString& target)
{
    auto* dialog =
        new QProgressDialog(tr("Exporting to %1...").arg(target), tr("Cancel"), 0, 1000, parent);
    dialog->setObjectName(QStringLiteral("ExportProgress"));
    dialog->setWindowTitle(tr("Export"));
    dialog->setWindowModality(Qt::WindowModal);
    // Without these two the dialog would reset and hide itself on reaching its maximum; here its
    // life ends with the unique_ptr in writeFile.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(kDialogDelayMs);
    return dialog;
}

// Bytes of one sample instant over all channels: 2-byte samples on two channels make 4.
std::int32_t frameBytes(std::int32_t quantization, OutputChannels channels)
{
    return engine::sampleBytes(quantization) * channelCount(channels);
}

// Runs `render` into a file at `target`; turns every way it can end into a result.
template <typename Render>
ExportResult writeFile(QWidget* parent, const QString& target, std::int32_t sampleRate,
                       std::int32_t quantization, OutputChannels channels, std::int64_t totalBytes,
                       Render render)
{
    ExportResult result;
    // The limit follows from the file format, which is taken from the target's name.
    const std::int64_t maxBytes =
        render::maxBytesFor(render::soundFileFormatFor(localPath(target)));
    // Known too long before the first sample: refused before anything is written.
    if (totalBytes > maxBytes) {
        result.error = tooLongMessage(target);
        return result;
    }
    // The parent would delete the dialog too, but only when it goes itself; the unique_ptr keeps
    // finished dialogs from piling up as its children.
    const std::unique_ptr<QProgressDialog> dialog(progressDialog(parent, target));
    // commit is reached only when the rendering returns normally; each exception skips it. The
    // handler for std::exception has to stay last, as it would also take ExportCancelled and
    // report a cancel as an error.
    try {
        SoundFileWriter writer(localPath(target), sampleRate, quantization, channelCount(channels));
        ProgressSink sink(writer, *dialog, totalBytes, maxBytes, target);
        render(sink);
        writer.commit();
    } catch (const ExportCancelled&) {
        result.cancelled = true;
    } catch (const script::FileError& error) {
        result.error = QString::fromStdString(script::fileErrorMessage(error));
    } catch (const std::exception& error) {
        result.error = QString::fromStdString(error.what());
    }
    return result;
}

} // namespace

// The script's line reports come first, then the error that ended the export. A cancel adds no
// message of its own.
void showExportResult(MessageBoxes& messages, const ExportResult& result)
{
    for (const QString& report : result.lineReports)
        messages.error(report);
    if (!result.error.isEmpty())
        messages.error(result.error);
}

ExportResult exportTone(QWidget* parent, render::ToneTexts tone, const QString& target)
{
    engine::EngineState state;
    // Must come before the lines below, which read the sample count and the sample rate from the
    // prepared state.
    render::prepareTone(state, tone);
    const std::int64_t frames = std::max<std::int64_t>(state.SamplesPerTone, 0);
    // frames is 64 bits wide, so the product is too: 1000000000 frames of 4 bytes give 4000000000,
    // which a 32-bit integer could not hold.
    return writeFile(parent, target, state.SampleRate, tone.quantization, tone.channels,
                     frames * frameBytes(tone.quantization, tone.channels),
                     [&](SampleSink& sink) { render::renderTone(state, tone, sink); });
}

ExportResult exportScript(QWidget* parent, const render::ScriptOutput& output,
                          const QString& script, const QString& target)
{
    ExportResult result;
    std::int64_t frames = 0;
    // The script is read twice: this pass only counts samples for the progress and the size check,
    // and the rendering below opens a new cursor at the start of the file.
    try {
        script::GeneratorScriptCursor counter =
            script::GeneratorScriptCursor::openFile(localPath(script));
        frames = render::scriptSampleCount(counter, output);
    } catch (const script::FileError& error) {
        result.error = QString::fromStdString(script::fileErrorMessage(error));
        return result;
    }
    // Kept apart from result, because the assignment from writeFile replaces the whole result; the
    // reports are put in afterwards.
    QStringList reports;
    result = writeFile(
        parent, target, engine::deriveSampleRate(output.bandwidth), output.quantization,
        output.channels, frames * frameBytes(output.quantization, output.channels),
        [&](SampleSink& sink) {
            // Declared outside the try block, so that the handlers can still ask it for the line
            // reached.
            script::GeneratorScriptCursor cursor =
                script::GeneratorScriptCursor::openFile(localPath(script));
            const auto report = [&](int lineNumber, const std::string& message) {
                reports << tr("Line %1: %2").arg(lineNumber).arg(QString::fromStdString(message));
            };
            // Script errors end here as reports, so the callable returns normally and writeFile
            // commits the samples rendered so far. ExportCancelled is not caught here and goes on
            // to writeFile, which then commits nothing.
            try {
                render::renderScript(cursor, output, sink, report);
            } catch (const render::OutputRefusedError& error) {
                // As the renderer does: the file holds what came before the line.
                report(error.lineNumber(), error.what());
            } catch (const render::ScriptCommandError& error) {
                report(cursor.lineNumber(), error.what());
            } catch (const script::ConversionError& error) {
                report(cursor.lineNumber(), error.what());
            }
        });
    result.lineReports = reports;
    return result;
}

} // namespace varnel::shell
