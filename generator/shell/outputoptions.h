#pragma once
// The Tools menu's output options beyond the window's design: "Soft Start and Stop"
// and "Output Channels", each a submenu of radio items. Off and Mono unless chosen,
// so that a tone plays exactly as the design has it until someone asks otherwise.

#include "generator/engine/shaping.h"

#include <QObject>

#include <cstdint>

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
    // Like the other output settings, the channels cannot change while a tone plays.
    void setChannelsEnabled(bool enabled);

private:
    QMenu* m_channelsMenu;
    QActionGroup* m_ramps;
    QActionGroup* m_channels;
};

} // namespace varnel::shell
