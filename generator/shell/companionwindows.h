#pragma once
// The companion windows of the main window, created hidden right after it: the
// end-of-tone flash and the frequency slider, plus the screensaver suppression.
// They live until the generator ends. The program connects them to the main window's
// signals, with themselves as the receivers, so that a connection goes with whichever
// side goes first; the slider writes back through the window's FrequencySliderHost side.

#include "generator/companions/flash.h"
#include "generator/companions/frequencyslider.h"
#include "generator/companions/screensaverinhibitor.h"

#include <QObject>

#include <memory>

class QWidget;

namespace varnel::shell {

// Whether the end of a tone flashes the screen when the option asks for it. Where no
// screen can be seen (the offscreen platform) a flash would only cost the run 1.2 s.
enum class EndOfToneFlash { Shown, Skipped };

class CompanionWindows : public QObject {
public:
    // The windows belong to `owner`, the slider writes through `sliderHost`.
    CompanionWindows(QWidget& owner, companions::FrequencySliderHost& sliderHost,
                     std::unique_ptr<companions::ScreensaverInhibitor> screensaver);

    companions::TfrmFlash& frmFlash() { return m_flash; }
    companions::TfrmFrequencySlider& frmFrequencySlider() { return m_slider; }
    // Null where the desktop offers no way to hold off its screensaver.
    companions::ScreensaverInhibitor* screensaver() { return m_screensaver.get(); }

private:
    // Declared first, so that it outlives the windows and goes just before the
    // connection that reaches it.
    std::unique_ptr<companions::ScreensaverInhibitor> m_screensaver;
    companions::TfrmFlash m_flash;
    companions::TfrmFrequencySlider m_slider;
};

} // namespace varnel::shell
