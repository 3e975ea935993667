#pragma once
// The end-of-tone flash: a borderless fullscreen window on the screen it belongs to
// that turns black, white, black, white, black, white, 200 ms each, then disappears.
// It is created once, hidden, and re-used for every flash.

#include <QColor>
#include <QWidget>

class QScreen;

namespace varnel::companions {

class TfrmFlash : public QWidget {
    Q_OBJECT

public:
    explicit TfrmFlash(QWidget* parent = nullptr);

    // Runs one flash and returns when it is over. Events keep being processed
    // meanwhile (painting, menu commands, the output's notifications), so the caller
    // must expect other handlers to run before this returns.
    void btnFlashClick();

    // The screen a flash covers: the primary one where the platform has such a thing;
    // on Wayland, which has none, the screen of the window this one belongs to while
    // that is shown.
    QScreen* flashScreen() const;

signals:
    // The window shows this colour (pure black or pure white) from now on: it has
    // been painted on the screen.
    void colourChanged(const QColor& colour);

private:
    void setColour(const QColor& colour);
    // Waits until the window system shows the window over the whole of `screen`, for a
    // second at most.
    void awaitExposed(const QRect& screen);
};

} // namespace varnel::companions
