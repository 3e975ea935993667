// Program entry of the generator: the fading start splash, the creation of the
// windows while it shows, then the main window's message loop.

#include "companionwindows.h"
#include "mainwindow.h"
#include "messageboxes.h"
#include "pictures.h"
#include "settingsstore.h"
#include "splash.h"
#include "taudioout.h"
#include "version.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setWindowIcon(programIcon());

    std::unique_ptr<TfrmStartSplash> frmStartSplash = std::make_unique<TfrmStartSplash>();
    frmStartSplash->show();
    frmStartSplash->fadeIn();
    frmStartSplash->hold();

    QGuiApplication::setApplicationDisplayName(kProductName);

    // Created hidden while the splash stays on screen; message boxes raised meanwhile
    // appear over it.
    TfrmGenerator frmGenerator({makePortAudioBackend(), std::make_unique<QSettingsStore>(),
                                std::make_unique<QtMessageBoxes>()});
    // The flash and the frequency slider, hidden; the slider takes the output rate.
    CompanionWindows companions(frmGenerator, createScreensaverInhibitor());

    frmStartSplash->fadeOut();
    frmStartSplash.reset();

    frmGenerator.show();
    return app.exec();
}
