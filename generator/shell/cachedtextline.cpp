#include "generator/shell/cachedtextline.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace varnel::shell {

CachedTextLine::CachedTextLine(QWidget* parent) : QWidget(parent)
{
    // Every pixel of the line is painted here, so the status bar and the window
    // behind it need not be painted first at each change.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CachedTextLine::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    update();
}

int CachedTextLine::textWidth(const QString& text) const
{
    const QFontMetricsF metrics(font());
    qreal width = 0;
    for (const QChar character : text)
        width += metrics.horizontalAdvance(character);
    return static_cast<int>(std::ceil(width));
}

QSize CachedTextLine::sizeHint() const
{
    return {textWidth(m_text), fontMetrics().height()};
}

void CachedTextLine::paintEvent(QPaintEvent* event)
{
    // Moving to a screen of another pixel ratio needs sharper or coarser glyphs.
    if (devicePixelRatioF() != m_glyphRatio) {
        m_glyphs.clear();
        m_glyphRatio = devicePixelRatioF();
    }
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().brush(backgroundRole()));
    const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                       : isActiveWindow() ? QPalette::Active
                                                          : QPalette::Inactive;
    // Left aligned and centred vertically, as a label places one line.
    const QFontMetricsF metrics(font());
    QPointF pen(0, std::round((height() - metrics.height()) / 2 + metrics.ascent()));
    for (const QChar character : m_text) {
        const Glyph& g = glyph(character, group);
        if (!g.pixmap.isNull())
            painter.drawPixmap(pen + g.offset, g.pixmap);
        pen.rx() += g.advance;
    }
}

void CachedTextLine::changeEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        m_glyphs.clear();
        update();
        break;
    case QEvent::EnabledChange:
    case QEvent::ActivationChange:
        update();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}

const CachedTextLine::Glyph& CachedTextLine::glyph(QChar character, QPalette::ColorGroup group)
{
    const quint32 key = (static_cast<quint32>(group) << 16) | character.unicode();
    if (const auto found = m_glyphs.constFind(key); found != m_glyphs.cend())
        return *found;

    const QFontMetricsF metrics(font());
    Glyph g;
    g.advance = metrics.horizontalAdvance(character);
    // The ink may reach beyond the advance or above the ascent: keep a pixel of margin.
    const QRectF ink = metrics.boundingRect(character).adjusted(-1, -1, 1, 1);
    const qreal ratio = m_glyphRatio;
    const QSize pixels(static_cast<int>(std::ceil(ink.width() * ratio)),
                       static_cast<int>(std::ceil(ink.height() * ratio)));
    if (!pixels.isEmpty() && !character.isSpace()) {
        QPixmap pixmap(pixels);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setFont(font());
        painter.setPen(palette().color(group, foregroundRole()));
        painter.drawText(-ink.topLeft(), QString(character));
        g.pixmap = pixmap;
        g.offset = ink.topLeft();
    }
    return *m_glyphs.insert(key, g);
}

} // namespace varnel::shell
