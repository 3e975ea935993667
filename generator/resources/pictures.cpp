#include "generator/resources/pictures.h"

#include "appkit/programicon.h"
#include "generator/engine/noise.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace varnel::resources {

using engine::WaveForm;

namespace {

const QColor kScreen(0, 0, 0);
const QColor kAxis(0, 96, 0);
const QColor kTrace(0, 255, 64);
const QColor kLettering(0, 40, 220);

// The wave's value, -1 to 1, at phase t of one period (0 <= t <= 1).
double waveValue(WaveForm waveForm, double t)
{
    switch (waveForm) {
    case WaveForm::Sine:
        return std::sin(2 * std::numbers::pi * t);
    case WaveForm::Square:
        return t < 0.5 ? 1.0 : -1.0;
    case WaveForm::Triangle:
        return t < 0.25 ? 4 * t : (t < 0.75 ? 2 - 4 * t : 4 * t - 4);
    case WaveForm::WhiteNoise:
    case WaveForm::PinkNoise:
    case WaveForm::BrownNoise:
        break;
    }
    return 0.0;
}

// A stretch of the noise, one value a column, about the axis with an RMS of 0.45 and
// limited to -1 to 1:
// drawn by the engine's own generator from a fixed seed, so the picture is the same at
// every start. Pink sums a few samples per column and brown runs slowly enough to
// wander, so that each looks as much smoother than the one before as it sounds.
std::vector<double> noiseTrace(WaveForm waveForm, int columns)
{
    engine::NoiseState state = engine::seededNoise(3);
    const engine::noise::BrownFilter brown = engine::noise::brownFilter(200);
    const int perColumn = waveForm == WaveForm::PinkNoise ? 3 : 1;
    std::vector<double> values(static_cast<std::size_t>(columns));
    double sum = 0;
    for (double& value : values) {
        for (int i = 0; i < perColumn; ++i)
            value += engine::noise::nextUnit(state, waveForm, brown);
        sum += value;
    }
    // About the axis, as the noise swings over a longer stretch.
    double power = 0;
    for (double& value : values) {
        value -= sum / columns;
        power += value * value;
    }
    const double scale = 0.45 / std::sqrt(power / columns);
    for (double& value : values)
        value = std::clamp(value * scale, -1.0, 1.0);
    return values;
}

} // namespace

QImage waveFormPicture(WaveForm waveForm)
{
    constexpr int size = kWaveFormPictureSize;
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(kScreen);
    constexpr int middle = size / 2;
    for (int i = 0; i < size; ++i) {
        image.setPixelColor(i, middle, kAxis);
        image.setPixelColor(middle, i, kAxis);
    }

    // One period (or a stretch of noise) from x = 1 to x = 14, joined column to column
    // like a beam, so that the steep parts of the wave stay unbroken.
    constexpr int first = 1;
    constexpr int last = size - 2;
    constexpr double amplitude = 5.0;
    const std::vector<double> noise =
        engine::isNoise(waveForm) ? noiseTrace(waveForm, last - first + 1) : std::vector<double>{};
    int previous = 0;
    for (int x = first; x <= last; ++x) {
        const double t = double(x - first) / double(last - first + 1);
        const double value =
            noise.empty() ? waveValue(waveForm, t) : noise[static_cast<std::size_t>(x - first)];
        const int y = middle - int(std::lround(amplitude * value));
        const int from = x == first ? y : std::min(previous, y);
        const int to = x == first ? y : std::max(previous, y);
        for (int row = from; row <= to; ++row)
            image.setPixelColor(x, row, kTrace);
        previous = y;
    }
    return image;
}

QPixmap programIconPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;

    // A small instrument: a grey bezel around a black screen with a green sine.
    QLinearGradient bezel(0, 0, 0, s);
    bezel.setColorAt(0, QColor(120, 130, 150));
    bezel.setColorAt(1, QColor(50, 56, 70));
    painter.setPen(Qt::NoPen);
    painter.setBrush(bezel);
    painter.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);

    const QRectF screen(s * 0.12, s * 0.12, s * 0.76, s * 0.76);
    painter.setBrush(kScreen);
    painter.drawRoundedRect(screen, s * 0.08, s * 0.08);

    painter.setPen(QPen(kAxis, std::max(1.0, s / 32)));
    painter.drawLine(QPointF(screen.left(), screen.center().y()),
                     QPointF(screen.right(), screen.center().y()));
    painter.drawLine(QPointF(screen.center().x(), screen.top()),
                     QPointF(screen.center().x(), screen.bottom()));

    QPainterPath trace;
    const int steps = 64;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        const QPointF point(screen.left() + t * screen.width(),
                            screen.center().y() -
                                0.36 * screen.height() * waveValue(WaveForm::Sine, t));
        if (i == 0)
            trace.moveTo(point);
        else
            trace.lineTo(point);
    }
    painter.setPen(QPen(kTrace, std::max(1.0, s / 14), Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(trace);
    return pixmap;
}

QIcon programIcon()
{
    return appkit::iconInUsualSizes(programIconPixmap);
}

QImage splashPicture()
{
    QImage image(500, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    // Lettering as outlines, so that a thin white rim keeps it readable on any desktop.
    const auto lettering = [](int pixelSize) {
        QFont font(QStringLiteral("sans-serif"));
        font.setStyleHint(QFont::SansSerif);
        font.setPixelSize(pixelSize);
        font.setBold(true);
        font.setItalic(true);
        return font;
    };
    const auto letter = [&](const QString& text, const QFont& font, QPointF baseline) {
        QPainterPath path;
        path.addText(baseline, font, text);
        painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kLettering);
        painter.drawPath(path);
    };
    // The name on two lines and the major version beside it; the sizes shrink until
    // the whole fits whatever sans-serif font the system offers.
    const QString name = QStringLiteral("Varnel");
    const QString kind = QStringLiteral("Generator");
    const QString major = QStringLiteral("3");
    double scale = 1.0;
    QFont nameFont;
    QFont kindFont;
    QFont majorFont;
    qreal textWidth = 0;
    for (; scale > 0.3; scale -= 0.05) {
        nameFont = lettering(int(104 * scale));
        kindFont = lettering(int(56 * scale));
        majorFont = lettering(int(190 * scale));
        textWidth = std::max(QFontMetricsF(nameFont).horizontalAdvance(name),
                             QFontMetricsF(kindFont).horizontalAdvance(kind) + 40 * scale);
        if (24 + textWidth + 24 + QFontMetricsF(majorFont).horizontalAdvance(major) <= 480)
            break;
    }
    letter(name, nameFont, QPointF(24, 40 + 104 * scale));
    letter(kind, kindFont, QPointF(24 + 40 * scale, 60 + 170 * scale));
    letter(major, majorFont, QPointF(24 + textWidth + 24, 40 + 190 * scale));

    painter.drawPixmap(QPointF(28, 226), programIconPixmap(56));
    return image;
}

} // namespace varnel::resources
