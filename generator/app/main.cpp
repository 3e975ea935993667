// Program entry of the generator: the fading start splash, the creation of the
// windows while it shows, then either the script named on the command line or the
// main window's message loop.

#include "appkit/compositor.h"
#include "generator/app/informationoptions.h"
#include "generator/app/remotecontrol.h"
#include "generator/app/wiring.h"
#include "generator/audio/taudioout.h"
#include "generator/remote/listener.h"
#include "generator/resources/pictures.h"
#include "generator/scripts/commandline.h"
#include "generator/scripts/scriptdialog.h"
#include "generator/scripts/scriptrunner.h"
#include "generator/settings/settingsstore.h"
#include "generator/shell/companionwindows.h"
#include "generator/shell/consolemessageboxes.h"
#include "generator/shell/filedialogs.h"
#include "generator/shell/mainwindow.h"
#include "generator/shell/messageboxes.h"
#include "generator/shell/ownedwindow.h"
#include "generator/shell/splash.h"
#include "generator/shell/version.h"

#include <QApplication>

using varnel::app::answerInformationOption;
using varnel::app::connectCompanions;
using varnel::app::connectRemoteControl;
using varnel::app::connectScriptRun;
using varnel::app::RemoteDivertingMessageBoxes;
using varnel::app::RemoteOption;
using varnel::app::remoteOption;
using varnel::app::RemoteScripts;
using varnel::audio::makePortAudioBackend;
using varnel::companions::createScreensaverInhibitor;
using varnel::remote::Listener;
using varnel::resources::programIcon;
using varnel::scriptrun::isScriptParameter;
using varnel::scriptrun::QtScriptRunnerPlatform;
using varnel::scriptrun::runScriptFromCommandLine;
using varnel::scriptrun::ScriptRunner;
using varnel::scriptrun::TallyingMessageBoxes;
using varnel::scriptrun::TfrmScript;
using varnel::scriptrun::unplayableScriptReason;
using varnel::settings::QSettingsStore;
using varnel::shell::CompanionWindows;
using varnel::shell::EndOfToneFlash;
using varnel::shell::hasDisplay;
using varnel::shell::keepBlockingWindowsReachable;
using varnel::shell::kProductName;
using varnel::shell::makeMessageBoxes;
using varnel::shell::platformCanFade;
using varnel::shell::QtFileDialogs;
using varnel::shell::setApplicationTitle;
using varnel::shell::SplashFading;
using varnel::shell::TfrmGenerator;
using varnel::shell::TfrmStartSplash;

int main(int argc, char* argv[])
{
    if (const std::optional<int> status = answerInformationOption(argc, argv))
        return *status;

    QApplication app(argc, argv);
    app.setWindowIcon(programIcon());
    // Lets a Wayland desktop match the window with its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.kellwick.VarnelGenerator"));
    keepBlockingWindowsReachable();

    // --remote [PORT] listens for SCPI commands during this run; it takes the place of
    // the file parameter.
    const RemoteOption remote = remoteOption(app.arguments());
    if (!remote.error.isEmpty()) {
        makeMessageBoxes()->error(remote.error);
        return 2;
    }

    // Without a display a parameter that looks like a script but cannot be played
    // would start a main window that nobody can see or close: say why, and end.
    const bool shown = hasDisplay();
    if (!shown) {
        const QString reason = unplayableScriptReason(app.arguments().value(1));
        if (!reason.isEmpty()) {
            makeMessageBoxes()->error(reason);
            return 1;
        }
    }

    // Without a display nobody sees the splash or a flash: neither is made to cost time.
    std::unique_ptr<TfrmStartSplash> frmStartSplash;
    if (shown) {
        frmStartSplash = std::make_unique<TfrmStartSplash>(platformCanFade() ? SplashFading::Faded
                                                                             : SplashFading::Plain);
        frmStartSplash->show();
        frmStartSplash->fadeIn();
        frmStartSplash->hold();
    }

    setApplicationTitle(kProductName);

    // Created hidden while the splash stays on screen; message boxes raised meanwhile
    // appear over it. Without a display they print on stderr.
    // The boxes are tallied for the exit status of a command-line run.
    // A remote client's command raises no box: its errors go to the client.
    auto divertingOwner = std::make_unique<RemoteDivertingMessageBoxes>(makeMessageBoxes());
    RemoteDivertingMessageBoxes& diverting = *divertingOwner;
    auto messagesOwner = std::make_unique<TallyingMessageBoxes>(std::move(divertingOwner));
    TallyingMessageBoxes& messages = *messagesOwner;
    const QString firstParameter = remote.given ? QString() : app.arguments().value(1);
    TfrmGenerator frmGenerator({makePortAudioBackend(), std::make_unique<QSettingsStore>(),
                                std::move(messagesOwner), std::make_unique<QtFileDialogs>(),
                                firstParameter});
    TfrmScript frmScript(frmGenerator);
    // The flash and the frequency slider, hidden; the slider takes the output rate.
    CompanionWindows companionWindows(frmGenerator, frmGenerator,
                                      createScreensaverInhibitor(frmGenerator, [&frmGenerator] {
                                          frmGenerator.screensaverUnavailable();
                                      }));
    ScriptRunner runner(frmGenerator, frmScript, messages,
                        std::make_unique<QtScriptRunnerPlatform>());
    connectScriptRun(frmGenerator, frmScript, runner);
    connectCompanions(frmGenerator, companionWindows,
                      shown ? EndOfToneFlash::Shown : EndOfToneFlash::Skipped);
    RemoteScripts remoteScripts(frmGenerator, runner, frmScript, messages);
    Listener listener(frmGenerator, remoteScripts);
    diverting.setListener(&listener);
    // A bench run that asked for remote control and cannot have it has nothing to do.
    if (!connectRemoteControl(frmGenerator, listener, messages,
                              remote.given ? std::optional<int>(remote.port.value_or(
                                                 frmGenerator.remoteControl().RemotePort))
                                           : std::nullopt))
        return 1;

    if (frmStartSplash) {
        frmStartSplash->fadeOut();
        frmStartSplash.reset();
    }

    // A script on the command line is played, and the generator then ends without
    // showing its main window or saving its settings.
    if (isScriptParameter(firstParameter)) {
        const int status = runScriptFromCommandLine(runner, messages, firstParameter);
        varnel::appkit::settleBeforeExit();
        return status;
    }

    // The slider first, so that the main window comes up above it with the focus: a
    // Wayland compositor focuses the window mapped last, an X11 window manager the one
    // that asked last (the slider asks when it is shown).
    frmGenerator.showRestoredSlider();
    frmGenerator.show();
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        frmGenerator.activateWindow();
    const int status = app.exec();
    varnel::appkit::settleBeforeExit();
    return status;
}
