#include "generator/shell/companionwindows.h"

#include "generator/shell/mainwindow.h"
#include "generator/shell/messageboxes.h"
#include "generator/shell/ownedwindow.h"

#include <QAction>
#include <QLineEdit>
#include <QTabWidget>

#include <stdexcept>

namespace varnel::shell {

CompanionWindows::CompanionWindows(TfrmGenerator& frmGenerator,
                                   std::unique_ptr<companions::ScreensaverInhibitor> screensaver)
    : m_main(frmGenerator), m_slider(*this), m_screensaver(std::move(screensaver))
{
    setOwnerWindow(m_flash, m_main);
    setOwnerWindow(m_slider, m_main);
    TfrmGenerator::Companions& hooks = m_main.companions();
    hooks.flash = [this] { m_flash.btnFlashClick(); };
    hooks.setSliderRange = [this](int maximum, const QString& maxFreqText) {
        m_slider.setSliderRange(maximum, maxFreqText);
    };
    hooks.setSliderPosition = [this](int position) { m_slider.setSliderPosition(position); };
    hooks.showFrequencySlider = [this](bool checked) { m_slider.freqSlider1Toggled(checked); };
    hooks.screensaver = [this](bool outputActive, bool optionChecked) {
        if (m_screensaver)
            m_screensaver->update(outputActive, optionChecked);
    };

    // The slider's creation applies the selected output rate to it.
    try {
        m_main.FSListChange();
    } catch (const std::runtime_error& error) {
        showError(QString::fromStdString(error.what()));
    }
}

CompanionWindows::~CompanionWindows()
{
    TfrmGenerator::Companions& hooks = m_main.companions();
    hooks.flash = nullptr;
    hooks.setSliderRange = nullptr;
    hooks.setSliderPosition = nullptr;
    hooks.showFrequencySlider = nullptr;
    hooks.screensaver = nullptr;
}

QString CompanionWindows::frequencyText() const
{
    return m_main.fEdit->text();
}

void CompanionWindows::setFrequencyText(const QString& text)
{
    m_main.fEdit->setText(text);
}

void CompanionWindows::selectConstantPage()
{
    m_main.SignalType->setCurrentWidget(m_main.Constant);
}

int CompanionWindows::sampleRate() const
{
    return m_main.engine().SampleRate;
}

void CompanionWindows::sliderClosed()
{
    m_main.FreqSlider1->setChecked(false);
}

void CompanionWindows::showError(const QString& message)
{
    m_main.messages().error(message);
}

} // namespace varnel::shell
