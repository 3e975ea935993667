#pragma once
// Remote control in the program: the listener follows Tools > Remote Control (SCPI)
// (or `--remote` for one run), a script a client asks for runs as File > Run Tone
// Script runs one, and the boxes a client's command would raise go to its error queue.

#include "generator/remote/commands.h"
#include "generator/shell/messageboxes.h"
#include "generator/shell/scripthost.h"

#include "generator/remote/listener.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

namespace varnel::scriptrun {
class ScriptRunner;
class TfrmScript;
} // namespace varnel::scriptrun

namespace varnel::shell {
class TfrmGenerator;
} // namespace varnel::shell

namespace varnel::app {

// The program's message boxes, except those a remote client's command raises (and a
// script it started): the listener takes them into the client's error queue, and no
// box opens.
class RemoteDivertingMessageBoxes : public shell::MessageBoxes {
public:
    explicit RemoteDivertingMessageBoxes(std::unique_ptr<shell::MessageBoxes> boxes);

    void setListener(remote::Listener* listener) { m_listener = listener; }

    void error(const QString& text) override;
    void notice(const QString& text) override;
    void pause(const QString& text) override;

private:
    bool diverted(const QString& text);

    std::unique_ptr<shell::MessageBoxes> m_boxes;
    // The window's boxes outlive the listener.
    QPointer<remote::Listener> m_listener;
};

// Script runs for remote clients: through the runner, from the event loop, as the File
// menu's command runs them (a playing tone is stopped first); stopped by the script
// dialog's Cancel.
class RemoteScripts : public QObject, public remote::ScriptControl {
public:
    RemoteScripts(shell::ScriptHost& frmGenerator, scriptrun::ScriptRunner& runner,
                  scriptrun::TfrmScript& frmScript, shell::MessageBoxes& messages);

    bool scriptRunning() const override;
    bool scriptFileExists(const std::string& path) const override;
    void runScript(const std::string& path) override;
    void stopScript() override;

private:
    shell::ScriptHost& m_frmGenerator;
    scriptrun::ScriptRunner& m_runner;
    scriptrun::TfrmScript& m_frmScript;
    shell::MessageBoxes& m_messages;
    // From the request until the run has returned.
    bool m_running = false;
};

// `--remote [PORT]` as the first parameters: whether it was given, the port it named
// (nothing for the remembered one), or what is wrong with it.
struct RemoteOption {
    bool given = false;
    std::optional<int> port;
    QString error;
};
RemoteOption remoteOption(const QStringList& arguments);

// The listener follows the window's setting, or listens on `forcedPort` for this run
// when it is set; a port that cannot be opened is reported through `messages`. The
// status bar names the address while a client is connected. False when a forced port
// could not be opened.
bool connectRemoteControl(shell::TfrmGenerator& frmGenerator, remote::Listener& listener,
                          shell::MessageBoxes& messages, std::optional<int> forcedPort);

} // namespace varnel::app
