/*
 * Takes over the screensaver inhibitor, builds the flash and the slider as members, and makes both
 * of them owned windows of the main window.
 */
#include "generator/shell/companionwindows.h"

#include "generator/shell/ownedwindow.h"

#include <utility>

namespace varnel::shell {

CompanionWindows::CompanionWindows(QWidget& owner, companions::FrequencySliderHost& sliderHost,
                                   std::unique_ptr<companions::ScreensaverInhibitor> screensaver)
    : m_screensaver(std::move(screensaver)), m_slider(sliderHost)
{
    setOwnerWindow(m_flash, owner);
    setOwnerWindow(m_slider, owner);
}

} // namespace varnel::shell
