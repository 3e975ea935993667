#pragma once
// The generator's command-line script mode: a first parameter that names an existing
// script is played, and the generator then ends without showing its main window.

#include <QString>

class MessageBoxes;
class ScriptRunner;

// True when `parameter` names an existing file (links followed) whose name ends in
// exactly "vns": case-sensitive, and the character before it is not looked at.
bool isScriptParameter(const QString& parameter);

// Plays the script `Filename` and returns the program's exit status: 0 when the run
// ended with an end line or Cancel, 1 after an invalid command, a failed output start,
// a device lost while playing, or an error that ended the run, which is reported
// through `messages` here.
int runScriptFromCommandLine(ScriptRunner& runner, MessageBoxes& messages, const QString& Filename);
