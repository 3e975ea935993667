#pragma once
// Where the programs put the dialogs that belong to another window when they place
// them themselves: on the screen of the window they belong to, so that with two
// monitors a dialog opens beside the window the user works in.

class QScreen;
class QWidget;

namespace varnel::appkit {

// The screen of `window`'s owner (its transient parent) while the owner is shown; the
// primary screen otherwise. Null while no screen is connected.
QScreen* ownerScreen(const QWidget& window);

// Centres `window` on the working area of its owner's screen.
void centreOnOwnerScreen(QWidget& window);

// Whether the middle of `window`'s frame is on its owner's screen.
bool onOwnerScreen(const QWidget& window);

} // namespace varnel::appkit
