#pragma once
// Waiting for the Wayland compositor, where the order of things on the desktop depends on
// its answers. Both functions do nothing but on Wayland.

namespace varnel::appkit {

// Lets the compositor answer everything the program has asked of it so far and has Qt
// act on the answers now, not on a later pass of the event loop: a focus change becomes
// Qt's focus window, an answered token Qt's activation request. No user input is handled
// on the way.
void catchUpWithCompositor();

// Called on the way out, after the last window has closed and before any is destroyed.
// Qt 6.4 runs a window's frame callbacks on a Wayland thread of its own, and a hidden
// window is destroyed without waiting for it: a callback the compositor answered just as
// the window closed can still be under way there (on a busy machine that thread may wait
// for the processor), and if the window is destroyed under it, the program hangs at exit
// instead of ending. While the program waits here for the compositor's answers, that
// thread gets the processor and finishes.
void settleBeforeExit();

} // namespace varnel::appkit
