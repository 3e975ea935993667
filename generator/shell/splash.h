#pragma once
// The start splash: a borderless window whose ground is see-through, so that only the
// product lettering and the icon show on the desktop. It fades in, holds, and fades
// out while the program creates its windows.

#include <QWidget>

class QLabel;

namespace varnel::shell {

// Whether the splash fades in and out, or shows at once and goes at once where the
// window system cannot make a window see-through in part (Wayland, offscreen).
enum class SplashFading { Faded, Plain };

// Whether windows of the platform Qt runs on can be made see-through in part. Qt
// prints a warning at every attempt on one that cannot.
bool platformCanFade();

class TfrmStartSplash : public QWidget {
    Q_OBJECT

public:
    explicit TfrmStartSplash(SplashFading fading);

    QLabel* imgSplash;

    // Opacity 16, 32, ... 240 in 15 steps of 20 ms; the splash never reaches full opacity.
    // A plain splash keeps the timing and its opacity.
    void fadeIn();
    // 15 waits of 50 ms.
    void hold();
    // Opacity 240, 224, ... 16 in 15 steps of 20 ms.
    void fadeOut();

    // Highest opacity step reached so far, in the 0-255 scale.
    int peakOpacity() const { return m_peak; }

private:
    void setOpacityStep(int value);
    SplashFading m_fading;
    int m_peak = 0;
};

// Waits `milliseconds` while the event loop keeps running.
void waitWithEvents(int milliseconds);

} // namespace varnel::shell
