#pragma once
// How the generator's parts follow one another: the main window's signals reach the
// script dialog, the script runner and the companion windows here, each connection with
// the follower as its receiver, so that it goes with whichever side goes first.

#include "generator/shell/companionwindows.h"

namespace varnel::scriptrun {
class ScriptRunner;
class TfrmScript;
} // namespace varnel::scriptrun

namespace varnel::shell {
class TfrmGenerator;
} // namespace varnel::shell

namespace varnel::app {

// File > Run Tone Script and File > Open Script Editor reach the runner; a failed start
// or a lost device ends a run (its dialog hides).
void connectScriptRun(shell::TfrmGenerator& frmGenerator, scriptrun::TfrmScript& frmScript,
                      scriptrun::ScriptRunner& runner);

// The flash (when `flash` shows it), the slider and the screensaver suppression follow
// the window; the slider then takes the window's output rate.
void connectCompanions(shell::TfrmGenerator& frmGenerator, shell::CompanionWindows& companions,
                       shell::EndOfToneFlash flash);

} // namespace varnel::app
