#pragma once
// The end-of-tone flash: a borderless window that covers the primary screen and
// turns black, white, black, white, black, white, 200 ms each, then disappears.
// It is created once, hidden, and re-used for every flash.

#include <QColor>
#include <QWidget>

namespace varnel::companions {

class TfrmFlash : public QWidget {
    Q_OBJECT

public:
    explicit TfrmFlash(QWidget* parent = nullptr);

    // Runs one flash and returns when it is over. Events keep being processed
    // meanwhile (painting, menu commands, the output's notifications), so the caller
    // must expect other handlers to run before this returns.
    void btnFlashClick();

signals:
    // The window has just taken this colour (pure black or pure white).
    void colourChanged(const QColor& colour);

private:
    void setColour(const QColor& colour);
};

} // namespace varnel::companions
