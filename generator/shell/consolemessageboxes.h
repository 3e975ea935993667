#pragma once
// The message boxes where there is no display to show them on (Qt's offscreen or
// minimal platform, as when a script is played from a terminal). Nobody could click
// them there, so their texts go to stderr instead. A pause waits for Enter when stdin
// is a terminal and goes on at once otherwise: nothing waits for a click that cannot
// come.

#include "generator/shell/messageboxes.h"

#include <memory>

namespace varnel::shell {

class ConsoleMessageBoxes : public MessageBoxes {
public:
    void error(const QString& text) override;
    void notice(const QString& text) override;
    void pause(const QString& text) override;
};

// False on a platform that shows no windows.
bool hasDisplay();

// The boxes that fit the platform: on screen, or on stderr without a display.
std::unique_ptr<MessageBoxes> makeMessageBoxes();

} // namespace varnel::shell
