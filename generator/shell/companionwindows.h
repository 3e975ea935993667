#pragma once
// The companion windows of the main window, created hidden right after it: the
// end-of-tone flash and the frequency slider, plus the screensaver suppression.
// They live until the generator ends and are hooked into the main window here, so
// that neither side knows more of the other than its hooks.

#include "generator/companions/flash.h"
#include "generator/companions/frequencyslider.h"
#include "generator/companions/screensaverinhibitor.h"

#include <memory>

class TfrmGenerator;

class CompanionWindows : private FrequencySliderHost {
public:
    // Creating the slider applies the main window's output rate to it (FSListChange).
    CompanionWindows(TfrmGenerator& frmGenerator,
                     std::unique_ptr<ScreensaverInhibitor> screensaver);
    ~CompanionWindows() override;

    CompanionWindows(const CompanionWindows&) = delete;
    CompanionWindows& operator=(const CompanionWindows&) = delete;

    TfrmFlash& frmFlash() { return m_flash; }
    TfrmFrequencySlider& frmFrequencySlider() { return m_slider; }

private:
    QString frequencyText() const override;
    void setFrequencyText(const QString& text) override;
    void selectConstantPage() override;
    int sampleRate() const override;
    void sliderClosed() override;
    void showError(const QString& message) override;

    TfrmGenerator& m_main;
    TfrmFlash m_flash;
    TfrmFrequencySlider m_slider;
    std::unique_ptr<ScreensaverInhibitor> m_screensaver;
};
