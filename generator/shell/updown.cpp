/*
 * Ties a pair of arrow buttons to a line edit: clicks and the edit's Up and Down keys both end in
 * step(), which reads the edit's text, moves by the increment and writes the result back.
 * m_position is refreshed only by a step, so position() can lag behind what has been typed.
 */
#include "generator/shell/updown.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace varnel::shell {

UpDown::UpDown(QLineEdit* associate, int minimum, int maximum, int increment, int position,
               QWidget* parent)
    : QWidget(parent), m_associate(associate), m_up(new QToolButton(this)),
      m_down(new QToolButton(this)), m_minimum(minimum), m_maximum(maximum), m_increment(increment),
      m_position(position)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* button : {m_up, m_down}) {
        button->setArrowType(button == m_up ? Qt::UpArrow : Qt::DownArrow);
        button->setAutoRepeat(true);
        // Clicking an arrow leaves the keyboard focus in the edit.
        button->setFocusPolicy(Qt::NoFocus);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        button->setIconSize(QSize(7, 7));
        layout->addWidget(button);
    }
    connect(m_up, &QToolButton::clicked, this, [this] { step(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { step(-1); });

    // Sit at the right edge of the edit, as tall as it.
    const QRect field = associate->geometry();
    // QRect::right() is left + width - 1: an edit at 10, 50 wide, gets its arrows at 60. The
    // geometry is read once, so the edit must already be placed, in the same parent.
    setGeometry(field.right() + 1, field.top(), 16, field.height());
    associate->installEventFilter(this);
}

void UpDown::step(int direction)
{
    // The edit's text is the truth; a text that is no whole number steps from the last
    // position the arrows knew.
    bool ok = false;
    const int typed = m_associate->text().toInt(&ok);
    if (ok)
        m_position = std::clamp(typed, m_minimum, m_maximum);
    // Widened so that a step near the int limits cannot overflow before the clamp. In a range of 0
    // to 100 with increment 5, "98" steps up to 103 and is held at 100.
    const long long next = static_cast<long long>(m_position) + direction * m_increment;
    m_position = static_cast<int>(std::clamp<long long>(next, m_minimum, m_maximum));
    m_associate->setText(QString::number(m_position));
}

bool UpDown::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_associate && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            step(key == Qt::Key_Up ? 1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace varnel::shell
