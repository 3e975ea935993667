#include "generator/companions/flash.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QTimer>

namespace varnel::companions {

namespace {

constexpr int kPhaseMs = 200;
constexpr int kCycles = 3;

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

void TfrmFlash::setColour(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
    emit colourChanged(colour);
}

void TfrmFlash::btnFlashClick()
{
    show();
    // Only the primary display flashes, also when there are several.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    raise();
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
