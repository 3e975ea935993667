#pragma once
// The rounded rectangle around the ON/OFF button that lights up while a tone plays.

#include <QColor>
#include <QWidget>

namespace varnel::shell {

class LedShape : public QWidget {
    Q_OBJECT

public:
    explicit LedShape(QWidget* parent);

    QColor brushColor() const { return m_brush; }
    void setBrushColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_brush{255, 0, 0};
};

} // namespace varnel::shell
