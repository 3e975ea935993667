#include "generator/scripts/scriptrunner.h"

#include "appkit/filetypes.h"
#include "appkit/modaldialog.h"
#include "generator/scripts/scriptdialog.h"
#include "generator/shell/messageboxes.h"
#include "generator/shell/scripthost.h"
#include "scriptformat/conversion.h"
#include "scriptformat/scriptcursor.h"
#include "scriptformat/scriptline.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <cstdint>
#include <filesystem>

namespace varnel::scriptrun {

using script::ScriptCommand;

namespace {

constexpr int kDelayRoundMs = 100;
constexpr int kIdlePassMs = 100;

std::filesystem::path toPath(const QString& name)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(name.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(name).toStdString());
#endif
}

QString text(const std::string& field)
{
    return QString::fromStdString(field);
}

} // namespace

QString QtScriptRunnerPlatform::chooseScriptFile(QWidget* parent)
{
    QFileDialog OpenDialog2(parent);
    OpenDialog2.setObjectName(QStringLiteral("OpenDialog2"));
    OpenDialog2.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a file that does not exist is accepted; a name without an
    // extension gets ".vns".
    OpenDialog2.setFileMode(QFileDialog::AnyFile);
    OpenDialog2.setDefaultSuffix(QStringLiteral("vns"));
    OpenDialog2.setNameFilters(
        {QString::fromLatin1(appkit::kScriptFilter), QString::fromLatin1(appkit::kAllFilesFilter)});
    if (appkit::execModal(OpenDialog2) != QDialog::Accepted ||
        OpenDialog2.selectedFiles().isEmpty())
        return {};
    return QFileInfo(OpenDialog2.selectedFiles().constFirst()).absoluteFilePath();
}

void QtScriptRunnerPlatform::startProgram(const QString& path)
{
    // No shell and no arguments; the editor starts in our current folder. Whether it
    // started is not our business.
    QProcess::startDetached(path, {});
}

ScriptRunner::ScriptRunner(shell::ScriptHost& frmGenerator, TfrmScript& frmScript,
                           shell::MessageBoxes& messages,
                           std::unique_ptr<ScriptRunnerPlatform> platform)
    : m_frmGenerator(frmGenerator), m_frmScript(frmScript), m_messages(messages),
      m_platform(std::move(platform))
{}

ScriptRunner::~ScriptRunner() = default;

QString ScriptRunner::scriptEditorPath()
{
#ifdef Q_OS_WIN
    const QString program = QStringLiteral("Varnel_Quillpad.exe");
#else
    const QString program = QStringLiteral("Varnel_Quillpad");
#endif
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(program);
    if (QFileInfo(beside).isExecutable())
        return beside;
    // Installed in a folder of its own, or the generator started from a build tree
    // while the editor is installed.
    const QString onPath = QStandardPaths::findExecutable(program);
    return onPath.isEmpty() ? beside : onPath;
}

void ScriptRunner::OpenQuillpad1Click()
{
    m_platform->startProgram(scriptEditorPath());
}

void ScriptRunner::RunScript1Click()
{
    m_frmGenerator.stopsignal();
    const QString chosen = m_platform->chooseScriptFile(&m_frmGenerator.hostWindow());
    if (chosen.isEmpty())
        return;
    try {
        Runscript(chosen);
    } catch (const std::exception& error) {
        // The generator goes on; the dialog stays until the user cancels it.
        m_messages.error(QString::fromUtf8(error.what()));
    }
}

ScriptRunEnd ScriptRunner::Runscript(const QString& Filename)
{
    const bool keptLoop = m_frmGenerator.loopChecked();
    m_frmGenerator.setWindowEnabled(false);
    m_frmScript.setWindowTitle(Filename);
    m_frmScript.show();

    ScriptRunEnd end = ScriptRunEnd::Normal;
    const int outputFailures = m_frmGenerator.outputFailures();
    {
        script::GeneratorScriptCursor script = [&Filename] {
            try {
                return script::GeneratorScriptCursor::openFile(toPath(Filename));
            } catch (const script::FileError& error) {
                throw ScriptFileError(
                    QStringLiteral("Cannot open file \"%1\". %2")
                        .arg(QDir::toNativeSeparators(Filename), QString::fromUtf8(error.what()))
                        .toStdString());
            }
        }();
        // A pass through the script that neither sounded nor waited would otherwise
        // repeat at once, forever, with a core busy.
        bool idlePass = true;
        do {
            script::ScriptStep step;
            try {
                step = script.nextLine();
            } catch (const script::FileError& error) {
                throw ScriptFileError(
                    QStringLiteral("Cannot read file \"%1\". %2")
                        .arg(QDir::toNativeSeparators(Filename), QString::fromUtf8(error.what()))
                        .toStdString());
            }
            m_frmScript.Label1->setText(QStringLiteral("Line ") + QString::number(step.lineNumber) +
                                        QStringLiteral(": ") + text(step.fields.field(1)));
            const ScriptRunEnd stepEnd = act(step);
            if (stepEnd != ScriptRunEnd::Normal)
                end = stepEnd;
            waitForStep();
            switch (step.command) {
            case ScriptCommand::Tone:
            case ScriptCommand::Sweep:
            case ScriptCommand::Delay:
                idlePass = false;
                break;
            case ScriptCommand::Repeat:
                if (idlePass)
                    idleRound();
                idlePass = true;
                break;
            case ScriptCommand::None:
            case ScriptCommand::Pause:
            case ScriptCommand::End:
            case ScriptCommand::Rem:
                break;
            }
        } while (m_frmScript.isVisible());
    }
    // A device lost while a tone played ended the run through the window's report.
    if (end == ScriptRunEnd::Normal && m_frmGenerator.outputFailures() != outputFailures)
        end = ScriptRunEnd::OutputFailed;

    // Restoring Loop runs its click handler when the state changes, which applies
    // what the last step left in the controls.
    m_frmGenerator.restoreLoop(keptLoop);
    m_frmGenerator.setWindowEnabled(true);
    return end;
}

ScriptRunEnd ScriptRunner::act(const script::ScriptStep& step)
{
    shell::ScriptHost& window = m_frmGenerator;
    const script::GeneratorFieldStore& fields = step.fields;
    const script::ToneLineFields tone(fields);
    const script::SweepLineFields sweep(fields);
    switch (step.command) {
    case ScriptCommand::Tone:
        window.writeToneLine({text(tone.frequency()), text(tone.duration()), text(tone.pulses()),
                              text(tone.dutyCycle()), text(tone.level())});
        window.OnButtonClick();
        // A failed start has been reported by the window, which also hid the dialog.
        return window.outputActive() ? ScriptRunEnd::Normal : ScriptRunEnd::OutputFailed;
    case ScriptCommand::Sweep:
        window.writeSweepLine({text(sweep.initialFrequency()), text(sweep.finalFrequency()),
                               text(sweep.duration()), text(sweep.pulses()),
                               text(sweep.dutyCycle()), text(sweep.level()), sweep.logarithmic()});
        window.OnButtonClick();
        return window.outputActive() ? ScriptRunEnd::Normal : ScriptRunEnd::OutputFailed;
    case ScriptCommand::Pause:
        m_messages.pause(QStringLiteral("Pause in script. Please press OK to continue"));
        return ScriptRunEnd::Normal;
    case ScriptCommand::Delay:
        delay(fields);
        return ScriptRunEnd::Normal;
    case ScriptCommand::Repeat:
        // The cursor reads line 1 next, numbered 1 again, and keeps the field store.
    case ScriptCommand::Rem:
        return ScriptRunEnd::Normal;
    case ScriptCommand::End:
        m_frmScript.hide();
        return ScriptRunEnd::Normal;
    case ScriptCommand::None:
        break;
    }
    m_messages.notice(QString::fromStdString(script::invalidScriptCommandMessage(step.lineNumber)));
    m_frmScript.hide();
    return ScriptRunEnd::InvalidCommand;
}

void ScriptRunner::delay(const script::GeneratorFieldStore& fields)
{
    // At least one round, also for 0 seconds or less; Next or Cancel end the delay
    // after the round in which they were pressed. The field is converted anew in every
    // round, so a field that is no number fails after the first one.
    std::int64_t rounds = 0;
    for (;;) {
        m_frmGenerator.setScriptStepBusy(true);
        QEventLoop round;
        QTimer::singleShot(kDelayRoundMs, Qt::PreciseTimer, &round, &QEventLoop::quit);
        round.exec();
        QCoreApplication::processEvents();
        ++rounds;
        const std::int64_t seconds = script::strToInt(script::DelayLineFields(fields).duration());
        if (rounds >= 10 * seconds || !m_frmGenerator.ScriptStepBusy())
            break;
    }
    m_frmGenerator.setScriptStepBusy(false);
}

void ScriptRunner::idleRound()
{
    QEventLoop round;
    QTimer::singleShot(kIdlePassMs, Qt::PreciseTimer, &round, &QEventLoop::quit);
    round.exec();
}

void ScriptRunner::waitForStep()
{
    // The first pass delivers the start notification of a tone just started, which
    // sets ScriptStepBusy.
    QCoreApplication::processEvents();
    if (!m_frmGenerator.ScriptStepBusy())
        return;
    // Then sleep in the event loop until the flag is clear: the stop notification,
    // Next, Cancel or a failed start clear it while the loop handles their events, and
    // the loop looks at it each time it runs out of events.
    QEventLoop step;
    const QMetaObject::Connection check =
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                &step, [this, &step] {
                    if (!m_frmGenerator.ScriptStepBusy())
                        step.quit();
                });
    step.exec();
    disconnect(check);
}

} // namespace varnel::scriptrun
