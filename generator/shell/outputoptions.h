#pragma once
// The Tools menu's output options beyond the window's design: "Soft Start and Stop"
// and "Output Channels", each a submenu of radio items, and "Exact Tone Length", a
// check item. Off, Mono and off unless chosen, so that a tone plays exactly as the
// design has it until someone asks otherwise.

#include "generator/engine/shaping.h"

#include <QObject>

#include <cstdint>

class QAction;
class QActionGroup;
class QMenu;

namespace varnel::shell {

class OutputOptionsMenus : public QObject {
public:
    // Adds both submenus at the end of `tools`.
    OutputOptionsMenus(QMenu& tools, QObject* parent);

    // Milliseconds of the ramp, 0 for Off; a time the menu does not offer selects Off.
    std::int32_t RampTime() const;
    void setRampTime(std::int32_t milliseconds);
    engine::OutputChannels Channels() const;
    void setChannels(engine::OutputChannels channels);
    // Whether the output plays exactly each tone's samples, instead of whole buffers.
    bool ExactLength() const;
    void setExactLength(bool exact);
    // Like the other output settings, the channels and the exact length cannot change
    // while a tone plays.
    void setChannelsEnabled(bool enabled);

private:
    QMenu* m_channelsMenu;
    QAction* m_exactLength;
    QActionGroup* m_ramps;
    QActionGroup* m_channels;
};

} // namespace varnel::shell
