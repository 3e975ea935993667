#pragma once
// A line of plain text drawn from a cache of pixmaps, one per character, for text that
// changes many times a second. A QLabel lays its whole text out with the font shaper
// on every paint; for the status bar's readout, ten times a second, that cost more than
// everything else the readout does. The readout uses a few dozen distinct characters,
// so each is drawn once per colour and then copied. Pairs of characters are not
// kerned; for digits and the readout's short words this shows no difference.
//
// Thread: UI thread only.

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace varnel::shell {

class CachedTextLine : public QWidget {
    Q_OBJECT

public:
    explicit CachedTextLine(QWidget* parent = nullptr);

    // Repaints only when the text differs from the one shown.
    void setText(const QString& text);
    QString text() const { return m_text; }
    void clear() { setText({}); }
    // The width `text` takes, in device-independent pixels.
    int textWidth(const QString& text) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Glyph {
        QPixmap pixmap;
        QPointF offset; // of the pixmap's top left from the pen position on the baseline
        qreal advance = 0;
    };
    const Glyph& glyph(QChar character, QPalette::ColorGroup group);

    QString m_text;
    QHash<quint32, Glyph> m_glyphs; // by colour group and character
    qreal m_glyphRatio = 0;         // the device pixel ratio the glyphs were drawn for
};

} // namespace varnel::shell
