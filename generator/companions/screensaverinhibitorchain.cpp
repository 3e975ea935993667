/*
 * Passes the two conditions to one adapter at a time and steps to the next when the adapter in use
 * reports itself unavailable, replaying the conditions that the latest update stored.
 */
#include "generator/companions/screensaverinhibitor.h"

#include <utility>

namespace varnel::companions {

ScreensaverInhibitorChain::ScreensaverInhibitorChain(
    std::vector<std::unique_ptr<ScreensaverInhibitor>> adapters, std::function<void()> noneLeft)
    : m_adapters(std::move(adapters)), m_noneLeft(std::move(noneLeft))
{
    for (std::size_t i = 0; i < m_adapters.size(); ++i)
        m_adapters[i]->setUnavailableHandler([this, i] {
            // A late report from an adapter already left behind must not advance the chain again.
            if (i == m_current)
                moveOn();
        });
    if (m_adapters.empty() && m_noneLeft)
        m_noneLeft();
}

void ScreensaverInhibitorChain::update(bool outputActive, bool optionChecked)
{
    m_outputActive = outputActive;
    m_optionChecked = optionChecked;
    if (m_current < m_adapters.size())
        m_adapters[m_current]->update(outputActive, optionChecked);
}

void ScreensaverInhibitorChain::moveOn()
{
    // The last adapter stays in use: a service that comes later may still answer it.
    if (m_current + 1 >= m_adapters.size()) {
        if (m_noneLeft)
            std::exchange(m_noneLeft, nullptr)();
        return;
    }
    // Advanced before the update, so that an adapter reporting from within that call already
    // counts as the current one.
    ++m_current;
    m_adapters[m_current]->update(m_outputActive, m_optionChecked);
}

} // namespace varnel::companions
