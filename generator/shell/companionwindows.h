#pragma once
// The companion windows of the main window, created hidden right after it: the
// end-of-tone flash and the frequency slider, plus the screensaver suppression.
// They live until the generator ends and are hooked into the main window here, so
// that neither side knows more of the other than its hooks.

#include "generator/companions/flash.h"
#include "generator/companions/frequencyslider.h"
#include "generator/companions/screensaverinhibitor.h"

#include <memory>

namespace varnel::shell {

class TfrmGenerator;

class CompanionWindows : private companions::FrequencySliderHost {
public:
    // Creating the slider applies the main window's output rate to it (FSListChange).
    CompanionWindows(TfrmGenerator& frmGenerator,
                     std::unique_ptr<companions::ScreensaverInhibitor> screensaver);
    ~CompanionWindows() override;

    CompanionWindows(const CompanionWindows&) = delete;
    CompanionWindows& operator=(const CompanionWindows&) = delete;

    companions::TfrmFlash& frmFlash() { return m_flash; }
    companions::TfrmFrequencySlider& frmFrequencySlider() { return m_slider; }

private:
    QString frequencyText() const override;
    void setFrequencyText(const QString& text) override;
    void selectConstantPage() override;
    int sampleRate() const override;
    void sliderClosed() override;
    void showError(const QString& message) override;

    TfrmGenerator& m_main;
    companions::TfrmFlash m_flash;
    companions::TfrmFrequencySlider m_slider;
    std::unique_ptr<companions::ScreensaverInhibitor> m_screensaver;
};

} // namespace varnel::shell
