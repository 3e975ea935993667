#pragma once
// A push button that always shows the style's keyboard focus frame while it has the
// focus. Some styles draw the window's default button with the same outline as a
// focused one, so that the default button never shows whether Enter and Space act on
// it or on another control.

#include <QPushButton>

namespace varnel::shell {

class FocusFramedButton : public QPushButton {
    Q_OBJECT

public:
    FocusFramedButton(const QString& caption, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace varnel::shell
