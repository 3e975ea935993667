#pragma once
// Plays a tone script in the generator. Every tone or sweep line is written into the
// main window's controls exactly as a user would type it (so the controls' change and
// click handlers run), started with the window's On/Off operation, and waited for until
// the output's stop notification, Next or Cancel has ended it. A delay sets the
// window's ScriptStepBusy itself and waits in rounds of 100 ms. A pass through a
// repeating script that neither sounded nor waited (rem lines and repeat) is followed
// by a wait of 100 ms, so that such a script idles instead of spinning.
//
// Everything runs on the UI thread. The run never returns to the caller's event loop:
// it waits in nested event loops, which deliver the output's notifications and the
// progress dialog's buttons. While a step sounds, that loop sleeps until an event
// arrives; nothing polls.
//
// Errors that end a run at once (the script cannot be opened or read, a delay that is
// no whole number) propagate out of Runscript without the closing steps: the dialog
// stays up and the main window disabled until the user presses Cancel.

#include <QObject>
#include <QString>

#include <memory>
#include <stdexcept>

namespace varnel::script {
class GeneratorFieldStore;
struct ScriptStep;
} // namespace varnel::script

class QWidget;

namespace varnel::shell {
class MessageBoxes;
class ScriptHost;
} // namespace varnel::shell

namespace varnel::scriptrun {

class TfrmScript;

// How a run ended, for the command-line mode's exit status.
enum class ScriptRunEnd {
    Normal,         // an end line, or Cancel
    InvalidCommand, // a line that is no command, the end of a script without an end line included
    OutputFailed,   // the output could not start a tone, or lost its device while playing
};

// The script file could not be opened or read; the text names the file and the
// system's reason.
class ScriptFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the runner uses of the platform; tests put fakes here.
class ScriptRunnerPlatform {
public:
    virtual ~ScriptRunnerPlatform() = default;
    // Asks the user for a script to run: its full path, or empty for none.
    virtual QString chooseScriptFile(QWidget* parent) = 0;
    // Starts the program at `path` without arguments and without waiting for it.
    virtual void startProgram(const QString& path) = 0;
};

// The file dialog and a detached process.
class QtScriptRunnerPlatform : public ScriptRunnerPlatform {
public:
    QString chooseScriptFile(QWidget* parent) override;
    void startProgram(const QString& path) override;
};

class ScriptRunner : public QObject {
    Q_OBJECT

public:
    // The runner plays scripts through the window's ScriptHost side; the program
    // connects the File menu's script commands to it.
    ScriptRunner(shell::ScriptHost& frmGenerator, TfrmScript& frmScript,
                 shell::MessageBoxes& messages, std::unique_ptr<ScriptRunnerPlatform> platform);
    ~ScriptRunner() override;

    // Plays the script `Filename` (shown as given in the dialog's caption) and returns
    // when the run has ended. Throws ScriptFileError and ConversionError.
    ScriptRunEnd Runscript(const QString& Filename);

    // File > Run Tone Script: stops the tone, asks for a script and runs it. An error
    // that ends the run is shown in the standard error box.
    void RunScript1Click();
    // File > Open Script Editor: starts the editor from the generator's own folder.
    // A missing editor is not reported.
    void OpenQuillpad1Click();

    // Where the editor is looked for: beside the generator's own executable, else on
    // PATH; the path beside the generator when it is in neither place.
    static QString scriptEditorPath();

private:
    ScriptRunEnd act(const script::ScriptStep& step);
    void delay(const script::GeneratorFieldStore& fields);
    void waitForStep();
    // Waits 100 ms in the event loop after a pass that neither sounded nor waited.
    void idleRound();

    shell::ScriptHost& m_frmGenerator;
    TfrmScript& m_frmScript;
    shell::MessageBoxes& m_messages;
    std::unique_ptr<ScriptRunnerPlatform> m_platform;
};

} // namespace varnel::scriptrun
