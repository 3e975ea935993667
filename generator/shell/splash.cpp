/*
 * Shows a picture in a frameless, centred window and steps its opacity up and down. The fades and
 * the hold block their caller but keep events running through nested event loops, so other
 * handlers can run in between.
 */
#include "generator/shell/splash.h"

#include "generator/resources/pictures.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>

namespace varnel::shell {

void waitWithEvents(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool platformCanFade()
{
    // Qt offers no public way to ask; these are the platform plugins that set a
    // window's opacity.
    const QString platform = QGuiApplication::platformName();
    return platform == QStringLiteral("xcb") || platform == QStringLiteral("windows") ||
           platform == QStringLiteral("cocoa");
}

TfrmStartSplash::TfrmStartSplash(SplashFading fading)
    : imgSplash(new QLabel(this)), m_fading(fading)
{
    setObjectName(QStringLiteral("frmStartSplash"));
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(535, 341);

    const QImage picture = resources::splashPicture();
    imgSplash->setObjectName(QStringLiteral("imgSplash"));
    imgSplash->setPixmap(QPixmap::fromImage(picture));
    imgSplash->setGeometry(8, 9, picture.width(), picture.height());

    // Starts at 0, so that a faded splash is invisible when first shown.
    setOpacityStep(0);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
}

void TfrmStartSplash::setOpacityStep(int value)
{
    // Recorded for a plain splash too, whose window opacity is never touched.
    m_peak = std::max(m_peak, value);
    if (m_fading == SplashFading::Faded)
        setWindowOpacity(value / 255.0);
}

void TfrmStartSplash::fadeIn()
{
    for (int i = 1; i <= 15; ++i) {
        setOpacityStep(16 * i);
        waitWithEvents(20);
    }
}

void TfrmStartSplash::hold()
{
    // Paints at once instead of waiting for the event loop; the waits then add up to 750 ms.
    repaint();
    for (int i = 0; i < 15; ++i)
        waitWithEvents(50);
}

void TfrmStartSplash::fadeOut()
{
    for (int i = 1; i <= 15; ++i) {
        // Runs from 256 - 16 = 240 down to 256 - 240 = 16, not to 0, and leaves the window shown.
        setOpacityStep(256 - 16 * i);
        waitWithEvents(20);
    }
}

} // namespace varnel::shell
