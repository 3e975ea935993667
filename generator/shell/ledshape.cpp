/*
 * Paints a black-edged rounded rectangle in a settable colour; a new colour schedules the repaint.
 */
#include "generator/shell/ledshape.h"

#include <QPainter>

namespace varnel::shell {

LedShape::LedShape(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LedShape::setBrushColor(const QColor& color)
{
    m_brush = color;
    update();
}

void LedShape::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(m_brush);
    const int radius = std::min(width(), height()) / 4;
    // The half-pixel inset keeps the one-pixel outline, centred on the path, inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace varnel::shell
