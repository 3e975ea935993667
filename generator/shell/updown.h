#pragma once
// The small arrow pair bound to an edit field. It steps whole numbers and writes the
// result into the edit as text, so the edit keeps whatever the user types, and the
// edit's own change handler runs as for typing. The up and down arrow keys in the
// edit step it too.

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace varnel::shell {

class UpDown : public QWidget {
    Q_OBJECT

public:
    UpDown(QLineEdit* associate, int minimum, int maximum, int increment, int position,
           QWidget* parent);

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    int increment() const { return m_increment; }
    int position() const { return m_position; }

    // One step up (+1) or down (-1) from the edit's number, kept within the range.
    void step(int direction);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_associate;
    QToolButton* m_up;
    QToolButton* m_down;
    int m_minimum;
    int m_maximum;
    int m_increment;
    int m_position;
};

} // namespace varnel::shell
