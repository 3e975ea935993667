#pragma once
// The generator's other windows belong to its main window: the window system keeps them
// above it (a click on the disabled main window cannot bury the About box or the script
// dialog), and only the main window keeps the program running. They stay top-level
// windows without a parent widget, so that disabling the main window leaves them usable.

class QWidget;

namespace varnel::shell {

void setOwnerWindow(QWidget& window, QWidget& owner);

// Not every window system keeps an owned window above its owner: a Wayland compositor
// may raise a clicked window over the dialog that blocks it (sway does), and a client
// cannot raise a window there, nor take the focus without the compositor's leave. So
// when a window that is blocked (by a modal box, or disabled while a window it owns is
// up) becomes active, the blocking window is shown anew, which puts it on top with the
// focus. Installed once on the application.
void keepBlockingWindowsReachable();

} // namespace varnel::shell
