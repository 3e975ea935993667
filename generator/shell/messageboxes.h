#pragma once
// Every message box of the generator goes through this interface, so that tests can
// record the boxes instead of showing them.

#include "appkit/messageboxes.h"

#include <QString>

namespace varnel::shell {

class MessageBoxes : public appkit::MessageBoxes {
public:
    // A notice that holds the caller until the user has read it, such as a script's
    // pause. On screen it is the same box as a notice.
    virtual void pause(const QString& text) { notice(text); }
};

// The boxes as the user sees them; each runs a nested event loop until it is closed.
class QtMessageBoxes : public MessageBoxes {
public:
    void error(const QString& text) override;
    void notice(const QString& text) override;
};

// The title the application currently goes by ("Varnel Generator", and after the main
// window's first activation "Varnel Generator 3.4"). It is the program's own, not Qt's
// application display name, which the platform would append to every window caption.
QString applicationTitle();
void setApplicationTitle(const QString& title);

} // namespace varnel::shell
