// Watches one pixel of the screen and prints each colour it takes, with the time it
// was first seen: "MILLISECONDS RRGGBB" a line, from the start. What a user sees of a
// window, at a few hundred samples a second, for the desktop tests to time.
//
// Usage: screencolour X Y SECONDS

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    bool ok[3] = {false, false, false};
    const int x = arguments.value(1).toInt(&ok[0]);
    const int y = arguments.value(2).toInt(&ok[1]);
    const double seconds = arguments.value(3).toDouble(&ok[2]);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!ok[0] || !ok[1] || !ok[2] || !screen) {
        std::fputs("usage: screencolour X Y SECONDS\n", stderr);
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    QRgb last = 0;
    bool first = true;
    while (static_cast<double>(clock.elapsed()) < seconds * 1000) {
        const QImage image = screen->grabWindow(0, x, y, 1, 1).toImage();
        if (image.isNull()) {
            std::fputs("screencolour: the screen cannot be read\n", stderr);
            return 1;
        }
        const QRgb colour = image.pixel(0, 0) & 0xffffff;
        if (first || colour != last) {
            std::printf("%lld %06x\n", static_cast<long long>(clock.elapsed()), colour);
            std::fflush(stdout);
            last = colour;
            first = false;
        }
    }
    std::printf("%lld end\n", static_cast<long long>(clock.elapsed()));
    return 0;
}
