/*
 * Ties the SCPI listener to the rest of the program. Message texts are first offered to the
 * listener and open a box only when it does not take them; script requests are queued on the event
 * loop and go through the same runner and dialog as the menu's. The command line option is parsed
 * here too, and a port it yields overrides the stored setting at start. Nothing is diverted until
 * setListener has been called.
 */
#include "generator/app/remotecontrol.h"

#include "generator/remote/listener.h"
#include "generator/scripts/scriptdialog.h"
#include "generator/scripts/scriptrunner.h"
#include "generator/shell/mainwindow.h"

#include <QFileInfo>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include <exception>

namespace varnel::app {

RemoteDivertingMessageBoxes::RemoteDivertingMessageBoxes(std::unique_ptr<shell::MessageBoxes> boxes)
    : m_boxes(std::move(boxes))
{}

// False while no listener has been set and, through the QPointer, after it is destroyed, so the
// box then opens as usual.
bool RemoteDivertingMessageBoxes::diverted(const QString& text)
{
    return m_listener && m_listener->takeError(text);
}

void RemoteDivertingMessageBoxes::error(const QString& text)
{
    if (!diverted(text))
        m_boxes->error(text);
}

void RemoteDivertingMessageBoxes::notice(const QString& text)
{
    if (!diverted(text))
        m_boxes->notice(text);
}

void RemoteDivertingMessageBoxes::pause(const QString& text)
{
    // A client's script does not wait for a reader at the screen.
    if (!diverted(text))
        m_boxes->pause(text);
}

RemoteScripts::RemoteScripts(shell::ScriptHost& frmGenerator, scriptrun::ScriptRunner& runner,
                             scriptrun::TfrmScript& frmScript, shell::MessageBoxes& messages)
    : m_frmGenerator(frmGenerator), m_runner(runner), m_frmScript(frmScript), m_messages(messages)
{}

bool RemoteScripts::scriptRunning() const
{
    // A run from the File menu counts too: the window is as busy.
    return m_running || m_frmScript.isVisible();
}

// False for a directory too; a relative path is looked up from the process's working directory.
bool RemoteScripts::scriptFileExists(const std::string& path) const
{
    return QFileInfo(QString::fromStdString(path)).isFile();
}

void RemoteScripts::runScript(const std::string& path)
{
    // Set before the run is queued, so that scriptRunning() is already true in the gap before the
    // dialog shows.
    m_running = true;
    // As File > Run Tone Script: the runner starts each line with On/Off, which must find
    // the output closed. The stop's notification comes before the run.
    m_frmGenerator.stopsignal();
    // The run waits in event loops of its own; the client's command has returned by then.
    QTimer::singleShot(0, this, [this, file = QString::fromStdString(path)] {
        // An exception must not pass out of a handler into Qt's event loop.
        try {
            m_runner.Runscript(file);
        } catch (const std::exception& error) {
            m_messages.error(QString::fromStdString(error.what()));
            // Nobody may be at the screen to press Cancel: the window comes back now.
            m_frmScript.CancelClick();
        }
        m_running = false;
    });
}

void RemoteScripts::stopScript()
{
    if (m_frmScript.isVisible())
        m_frmScript.CancelClick();
}

RemoteOption remoteOption(const QStringList& arguments)
{
    RemoteOption option;
    if (arguments.value(1) != QLatin1String("--remote"))
        return option;
    option.given = true;
    // The program's name is entry 0, so "--remote 5025" makes three entries and gives port 5025,
    // while a bare "--remote" makes two and leaves the port empty for the caller to fill in.
    if (arguments.size() > 2) {
        bool number = false;
        // Text such as "50x" clears the flag, and so does a number too big for int.
        const int port = arguments.value(2).toInt(&number);
        if (!number || port < settings::kMinRemotePort || port > settings::kMaxRemotePort)
            option.error = QStringLiteral("--remote: the port must be a number from %1 to %2.")
                               .arg(settings::kMinRemotePort)
                               .arg(settings::kMaxRemotePort);
        else
            option.port = port;
    }
    return option;
}

bool connectRemoteControl(shell::TfrmGenerator& frmGenerator, remote::Listener& listener,
                          shell::MessageBoxes& messages, std::optional<int> forcedPort)
{
    auto* status = new QLabel(frmGenerator.statusBar());
    status->setObjectName(QStringLiteral("RemoteStatus"));
    frmGenerator.statusBar()->addPermanentWidget(status);
    status->hide();
    QObject::connect(
        &listener, &remote::Listener::clientCountChanged, status, [status, &listener](int count) {
            status->setText(QStringLiteral("Remote: 127.0.0.1:%1").arg(listener.port()));
            status->setVisible(count > 0);
        });

    const auto apply = [&listener, &messages](bool on, int port) {
        if (!on) {
            listener.close();
            return;
        }
        // A settings change that keeps the port leaves the running listener alone.
        if (listener.isListening() && listener.port() == port)
            return;
        if (!listener.listen(static_cast<quint16>(port)))
            messages.error(QStringLiteral("Remote control cannot listen on port %1: %2")
                               .arg(port)
                               .arg(listener.errorString()));
    };
    // Connected even with a forced port, so a later change of the setting still takes effect.
    QObject::connect(&frmGenerator, &shell::TfrmGenerator::remoteControlChanged, &listener,
                     [apply](const settings::RemoteControlSettings& remote) {
                         apply(remote.RemoteControl, remote.RemotePort);
                     });
    const settings::RemoteControlSettings remote = frmGenerator.remoteControl();
    // Here a failed listen is only reported and the program still starts; with a forced port the
    // result below makes main end with status 1.
    if (!forcedPort) {
        apply(remote.RemoteControl, remote.RemotePort);
        return true;
    }
    apply(true, *forcedPort);
    return listener.isListening();
}

} // namespace varnel::app
