// The status bar's cached text line against a QLabel showing the same text: the ink
// lands where the label puts it, and its colour follows the palette and the enabled
// state, which the glyph cache must not keep stale.

#include "generator/shell/cachedtextline.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QtTest>

using varnel::shell::CachedTextLine;

namespace {

struct Ink {
    QRect bounds;
    int pixels = 0;
    QColor darkest;
};

// The pixels that differ from the background in a grab of `widget`.
Ink inkOf(QWidget& widget)
{
    const QImage image = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb background = widget.palette().color(QPalette::Window).rgb();
    Ink ink;
    int lightness = 256;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel == background)
                continue;
            ink.bounds |= QRect(x, y, 1, 1);
            ++ink.pixels;
            if (QColor(pixel).lightness() < lightness) {
                lightness = QColor(pixel).lightness();
                ink.darkest = QColor(pixel);
            }
        }
    }
    return ink;
}

} // namespace

class TestCachedTextLine : public QObject {
    Q_OBJECT

private slots:
    void drawsWhereALabelDraws_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("readout") << QStringLiteral(
            "1234.5 Hz \u00b7 0:07.2 / 0:10 \u00b7 level \u22126 dB");
        QTest::newRow("digits") << QStringLiteral("0123456789");
        QTest::newRow("silence") << QStringLiteral("level \u2212\u221e dB");
        QTest::newRow("one glyph") << QStringLiteral("8");
    }

    void drawsWhereALabelDraws()
    {
        QFETCH(QString, text);
        QLabel label(text);
        CachedTextLine line;
        line.setText(text);
        const QSize size(line.textWidth(text) + 8, line.fontMetrics().height());
        label.setFixedSize(size);
        line.setFixedSize(size);
        QCOMPARE(line.text(), text);

        const Ink expected = inkOf(label);
        const Ink drawn = inkOf(line);
        QVERIFY(expected.pixels > 0);
        // Glyphs placed one by one may sit a pixel apart from the shaped line.
        for (const auto& [name, want, got] :
             {std::tuple{"left", expected.bounds.left(), drawn.bounds.left()},
              std::tuple{"top", expected.bounds.top(), drawn.bounds.top()},
              std::tuple{"right", expected.bounds.right(), drawn.bounds.right()},
              std::tuple{"bottom", expected.bounds.bottom(), drawn.bounds.bottom()}}) {
            if (std::abs(want - got) > 1)
                QFAIL(qPrintable(QStringLiteral("ink's %1 edge at %2, the label's at %3")
                                     .arg(QLatin1String(name))
                                     .arg(got)
                                     .arg(want)));
        }
        QVERIFY2(std::abs(drawn.pixels - expected.pixels) <= expected.pixels / 5,
                 qPrintable(QStringLiteral("%1 ink pixels, the label has %2")
                                .arg(drawn.pixels)
                                .arg(expected.pixels)));
    }

    // The cache holds glyphs in a colour: a new palette, or a disabled window during a
    // script run, must draw in the colour of the moment, and back again.
    void colourFollowsPaletteAndState()
    {
        CachedTextLine line;
        line.setText(QStringLiteral("1000.0 Hz"));
        line.setFixedSize(line.sizeHint() + QSize(8, 0));
        line.show();
        QVERIFY(QTest::qWaitForWindowExposed(&line));

        QPalette palette = line.palette();
        palette.setColor(QPalette::Active, QPalette::WindowText, QColor(200, 0, 0));
        palette.setColor(QPalette::Inactive, QPalette::WindowText, QColor(200, 0, 0));
        palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0, 0, 200));
        line.setPalette(palette);
        QCOMPARE(inkOf(line).darkest, QColor(200, 0, 0));

        line.setEnabled(false);
        QCOMPARE(inkOf(line).darkest, QColor(0, 0, 200));
        line.setEnabled(true);
        QCOMPARE(inkOf(line).darkest, QColor(200, 0, 0));

        line.clear();
        QCOMPARE(inkOf(line).pixels, 0);
    }
};

QTEST_MAIN(TestCachedTextLine)
#include "test_cachedtextline.moc"
