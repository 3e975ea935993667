#include "generator/companions/flash.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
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
    void keepsTheEventLoopRunning();
};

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
