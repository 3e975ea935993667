#include "generator/shell/focusframedbutton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>

namespace varnel::shell {

FocusFramedButton::FocusFramedButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent)
{}

void FocusFramedButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    if (!hasFocus())
        return;
    // The style's own frame in its own place; the style decides, as for every other
    // control, whether it shows before the keyboard has been used.
    QStyleOptionButton button;
    initStyleOption(&button);
    QStyleOptionFocusRect frame;
    frame.QStyleOption::operator=(button);
    frame.rect = style()->subElementRect(QStyle::SE_PushButtonFocusRect, &button, this);
    frame.backgroundColor = palette().color(QPalette::Button);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

} // namespace varnel::shell
