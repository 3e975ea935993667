#pragma once
// The generator's command-line script mode: a first parameter that names an existing
// script is played, and the generator then ends without showing its main window.

#include "generator/shell/messageboxes.h"

#include <QString>

#include <memory>

namespace varnel::scriptrun {

class ScriptRunner;

// True when `parameter` names an existing file (links followed) whose name ends in
// exactly "vns": case-sensitive, and the character before it is not looked at.
bool isScriptParameter(const QString& parameter);

// Why a first parameter that ends in "vns" in any letter case is no script to play:
// it names no file ("Cannot open file "<path>"."), or its name does not end in "vns"
// in lower case. Empty for a script, and for a parameter that does not end in "vns".
// Where no window can be seen this is reported instead of starting a window nobody
// could see or close.
QString unplayableScriptReason(const QString& parameter);

// The message boxes of the program, passed on unchanged, noting whether any box told
// of a fault (an error box or a notice; a script's pause is neither), so that a
// command-line run that showed one can end with a failure status.
class TallyingMessageBoxes : public shell::MessageBoxes {
public:
    explicit TallyingMessageBoxes(std::unique_ptr<shell::MessageBoxes> boxes);

    void error(const QString& text) override;
    void notice(const QString& text) override;
    void pause(const QString& text) override;

    bool faultShown() const { return m_faultShown; }

private:
    std::unique_ptr<shell::MessageBoxes> m_boxes;
    bool m_faultShown = false;
};

// Plays the script `Filename` and returns the program's exit status: 0 when the run
// ended with an end line or Cancel and showed no error or notice, 1 otherwise (an
// invalid command, a failed output start, a device lost while playing, an error the run
// went on from, or an error that ended the run, which is reported through `messages`
// here).
int runScriptFromCommandLine(ScriptRunner& runner, TallyingMessageBoxes& messages,
                             const QString& Filename);

} // namespace varnel::scriptrun
