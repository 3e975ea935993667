#pragma once
// The generator's other windows belong to its main window: the window system keeps them
// above it (a click on the disabled main window cannot bury the About box or the script
// dialog), and only the main window keeps the program running. They stay top-level
// windows without a parent widget, so that disabling the main window leaves them usable.

class QWidget;

namespace varnel::shell {

void setOwnerWindow(QWidget& window, QWidget& owner);

} // namespace varnel::shell
