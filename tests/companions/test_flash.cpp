#include "generator/companions/flash.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <vector>

using namespace varnel::companions;

namespace {

struct Phase {
    QColor colour;
    qint64 atMs;
    bool visible;
    QRect geometry;
    QRgb painted; // a pixel of the window as it renders
};

} // namespace

class FlashTest : public QObject {
    Q_OBJECT

private slots:
    void startsHiddenAndBlack();
    void flashesBlackWhiteThreeTimesOnThePrimaryScreen();
    void everyFlashStartsBlackOnAWindowOnTheScreen();
    void keepsTheEventLoopRunning();
};

namespace {

// The flash's own colour at the moment it is shown.
class ShowRecorder : public QObject {
public:
    explicit ShowRecorder(QWidget& window) : m_window(window) { window.installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            colours.push_back(m_window.palette().color(QPalette::Window));
        return QObject::eventFilter(watched, event);
    }
    std::vector<QColor> colours;

private:
    QWidget& m_window;
};

} // namespace

void FlashTest::startsHiddenAndBlack()
{
    TfrmFlash flash;
    QCOMPARE(flash.objectName(), QString("frmFlash"));
    QVERIFY(!flash.isVisible());
    QVERIFY(flash.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(flash.palette().color(QPalette::Window), QColor(Qt::black));
    QCOMPARE(flash.geometry(), QRect(0, 0, 475, 328));
}

void FlashTest::flashesBlackWhiteThreeTimesOnThePrimaryScreen()
{
    TfrmFlash flash;
    std::vector<Phase> phases;
    QElapsedTimer clock;
    connect(&flash, &TfrmFlash::colourChanged, this, [&](const QColor& colour) {
        const QImage image = flash.grab().toImage();
        phases.push_back({colour, clock.elapsed(), flash.isVisible(), flash.geometry(),
                          image.pixel(image.width() / 2, image.height() / 2)});
    });

    clock.start();
    flash.btnFlashClick();
    const qint64 endMs = clock.elapsed();

    QVERIFY(!flash.isVisible());
    QCOMPARE(phases.size(), 6u);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    for (std::size_t i = 0; i < phases.size(); ++i) {
        const Phase& p = phases[i];
        const QColor expected = i % 2 == 0 ? QColor(0, 0, 0) : QColor(255, 255, 255);
        QCOMPARE(p.colour, expected);
        QCOMPARE(QColor(p.painted), expected);
        QVERIFY(p.visible);
        QCOMPARE(p.geometry, screen);
        // Each colour stays at least its 200 ms (the timer never fires early).
        const qint64 nextMs = i + 1 < phases.size() ? phases[i + 1].atMs : endMs;
        QVERIFY2(nextMs - p.atMs >= 200,
                 qPrintable(QString("phase %1 lasted %2 ms").arg(i).arg(nextMs - p.atMs)));
    }
}

// The first flash and the next one (the window was left white) both show black first,
// and each colour is announced only once the window is on the screen, fullscreen on
// the primary screen, so that no phase is cut short by the window's mapping.
void FlashTest::everyFlashStartsBlackOnAWindowOnTheScreen()
{
    TfrmFlash flash;
    ShowRecorder shown(flash);
    int announced = 0;
    int onScreen = 0;
    connect(&flash, &TfrmFlash::colourChanged, this, [&] {
        ++announced;
        if (flash.windowHandle() && flash.windowHandle()->isExposed() && flash.isFullScreen() &&
            flash.screen() == QGuiApplication::primaryScreen() &&
            flash.geometry() == QGuiApplication::primaryScreen()->geometry())
            ++onScreen;
    });
    flash.btnFlashClick();
    flash.btnFlashClick();
    QCOMPARE(shown.colours.size(), 2u);
    for (const QColor& colour : shown.colours)
        QCOMPARE(colour, QColor(0, 0, 0));
    QCOMPARE(announced, 12);
    QCOMPARE(onScreen, 12);
    QCOMPARE(flash.flashScreen(), QGuiApplication::primaryScreen());
}

void FlashTest::keepsTheEventLoopRunning()
{
    // Timers, notifications and clicks are handled during the flash, not after it.
    TfrmFlash flash;
    bool visibleWhenFired = false;
    int fired = 0;
    QTimer::singleShot(300, this, [&] {
        ++fired;
        visibleWhenFired = flash.isVisible();
    });
    flash.btnFlashClick();
    QCOMPARE(fired, 1);
    QVERIFY(visibleWhenFired);
}

QTEST_MAIN(FlashTest)
#include "test_flash.moc"
