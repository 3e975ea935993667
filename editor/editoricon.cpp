/*
 * Draws the icon from back to front with one painter: the rear tabs, the sheet with its front tab,
 * the text lines, then the sine trace. Each step sets the pen or brush it needs and leaves it to
 * the next, so moving a step can change its colours.
 */
#include "editor/editoricon.h"

#include "appkit/programicon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnel::editor {

QPixmap editorIconPixmap(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    const double outline = std::max(1.0, s / 32);

    // Two tabs behind the sheet; the first tab is part of the sheet, as the selected
    // tab of a tab strip is.
    painter.setPen(QPen(QColor(70, 76, 90), outline));
    painter.setBrush(QColor(150, 160, 180));
    // Starts at 1 because tab 0 belongs to the sheet: these two begin at 0.35 and 0.65 of the
    // width, the front one at 0.05.
    for (int i = 1; i < 3; ++i)
        painter.drawRoundedRect(QRectF(s * (0.05 + 0.3 * i), s * 0.03, s * 0.28, s * 0.24),
                                s * 0.05, s * 0.05);

    QPainterPath sheet;
    sheet.addRoundedRect(QRectF(s * 0.04, s * 0.17, s * 0.92, s * 0.8), s * 0.08, s * 0.08);
    QPainterPath frontTab;
    frontTab.addRoundedRect(QRectF(s * 0.05, s * 0.03, s * 0.28, s * 0.24), s * 0.05, s * 0.05);
    QLinearGradient paper(0, 0, 0, s);
    paper.setColorAt(0, QColor(255, 253, 244));
    paper.setColorAt(1, QColor(222, 218, 204));
    painter.setBrush(paper);
    // The tab reaches down to 0.27 and the sheet begins at 0.17. Uniting them removes the outlines
    // inside that overlap, so both read as one piece.
    painter.drawPath(sheet.united(frontTab));

    // Lines of text above, the tone they describe below.
    painter.setPen(QPen(QColor(120, 124, 136), std::max(1.0, s / 20), Qt::SolidLine, Qt::FlatCap));
    for (int i = 0; i < 2; ++i) {
        const double y = s * (0.33 + 0.12 * i);
        painter.drawLine(QPointF(s * 0.16, y), QPointF(s * (i == 0 ? 0.84 : 0.62), y));
    }
    QPainterPath trace;
    const int steps = 64;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        // y grows downwards, so the sine is subtracted to make the first half wave rise: at t =
        // 0.25 the trace is at 0.59 of the height, its middle at 0.72.
        const QPointF point(s * (0.14 + 0.72 * t),
                            s * 0.72 - s * 0.13 * std::sin(2 * std::numbers::pi * t));
        if (i == 0)
            trace.moveTo(point);
        else
            trace.lineTo(point);
    }
    painter.setPen(QPen(QColor(0, 150, 40), std::max(1.0, s / 14), Qt::SolidLine, Qt::RoundCap));
    // Without this the brush still set for the paper would fill the open trace.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(trace);
    return pixmap;
}

QIcon editorIcon()
{
    return appkit::iconInUsualSizes(editorIconPixmap);
}

} // namespace varnel::editor
