#include "generator/companions/flash.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace varnel::companions {

namespace {

constexpr int kPhaseMs = 200;
constexpr int kCycles = 3;
// A window manager that never maps the window must not hold the flash up for long.
constexpr int kExposeTimeoutMs = 1000;

void pump()
{
    QCoreApplication::processEvents();
}

// Waits while the event loop runs on. A precise timer, so that no phase is cut short.
void waitMs(int milliseconds)
{
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(milliseconds);
    loop.exec();
}

} // namespace

TfrmFlash::TfrmFlash(QWidget* parent) : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName("frmFlash");
    setWindowTitle("Flash");
    setAutoFillBackground(true);
    setColour(Qt::black);
    setGeometry(0, 0, 475, 328);
}

QScreen* TfrmFlash::flashScreen() const
{
    // Wayland has no primary output: Qt's "primary" is merely the first one listed.
    if (QGuiApplication::platformName() == QStringLiteral("wayland")) {
        const QWindow* owner = windowHandle() ? windowHandle()->transientParent() : nullptr;
        if (owner && owner->isVisible() && owner->screen())
            return owner->screen();
    }
    return QGuiApplication::primaryScreen();
}

void TfrmFlash::setColour(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
    if (isVisible()) {
        // Painted and sent to the window system now, so that the phase's time counts
        // from when the colour is on the screen.
        repaint();
        pump();
    }
    emit colourChanged(colour);
}

void TfrmFlash::awaitExposed(const QRect& screen)
{
    // A Wayland compositor may show the window before it makes it fullscreen.
    QElapsedTimer clock;
    clock.start();
    while (!(windowHandle() && windowHandle()->isExposed() && geometry() == screen) &&
           clock.elapsed() < kExposeTimeoutMs)
        waitMs(5);
}

void TfrmFlash::btnFlashClick()
{
    // Black from the first frame: the last flash left the window white.
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    // A fullscreen window, so that the window system puts it over panels too, on the
    // screen it was given before it is shown.
    QScreen* screen = flashScreen();
    if (screen) {
        setScreen(screen);
        setGeometry(screen->geometry());
    }
    showFullScreen();
    raise();
    // The phases count from when the window is on the screen: the window manager may
    // take a while to map it the first time.
    awaitExposed(screen ? screen->geometry() : geometry());
    for (int i = 0; i < kCycles; ++i) {
        pump();
        setColour(Qt::black);
        pump();
        waitMs(kPhaseMs);
        pump();
        setColour(Qt::white);
        pump();
        waitMs(kPhaseMs);
    }
    pump();
    hide();
    pump();
}

} // namespace varnel::companions
