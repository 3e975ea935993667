#include "generator/shell/companionwindows.h"

#include "generator/shell/mainwindow.h"
#include "generator/shell/ownedwindow.h"

#include <stdexcept>

namespace varnel::shell {

using companions::TfrmFlash;
using companions::TfrmFrequencySlider;

CompanionWindows::CompanionWindows(TfrmGenerator& frmGenerator,
                                   std::unique_ptr<companions::ScreensaverInhibitor> screensaver,
                                   EndOfToneFlash flash)
    : m_screensaver(std::move(screensaver)), m_slider(frmGenerator)
{
    setOwnerWindow(m_flash, frmGenerator);
    setOwnerWindow(m_slider, frmGenerator);
    if (flash == EndOfToneFlash::Shown)
        connect(&frmGenerator, &TfrmGenerator::flashRequested, &m_flash, &TfrmFlash::btnFlashClick);
    connect(&frmGenerator, &TfrmGenerator::sliderRangeChanged, &m_slider,
            &TfrmFrequencySlider::setSliderRange);
    connect(&frmGenerator, &TfrmGenerator::sliderPositionChanged, &m_slider,
            &TfrmFrequencySlider::setSliderPosition);
    connect(&frmGenerator, &TfrmGenerator::frequencySliderToggled, &m_slider,
            &TfrmFrequencySlider::freqSlider1Toggled);
    if (m_screensaver)
        connect(&frmGenerator, &TfrmGenerator::screensaverConditionsChanged, this,
                [this](bool outputActive, bool optionChecked) {
                    m_screensaver->update(outputActive, optionChecked);
                });

    // The slider's creation applies the selected output rate to it.
    try {
        frmGenerator.FSListChange();
    } catch (const std::runtime_error& error) {
        static_cast<companions::FrequencySliderHost&>(frmGenerator)
            .showError(QString::fromStdString(error.what()));
    }
}

} // namespace varnel::shell
