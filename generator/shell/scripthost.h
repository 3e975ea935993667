#pragma once
// What a script run does with the main window, and nothing more: it writes a line's
// fields into the controls as a user would type them, presses On/Off, and asks how the
// output and the current step are doing. The window implements it with the same
// control writes in the same order as a user's, so that the same handlers run.

#include <QString>

class QWidget;

namespace varnel::shell {

// The fields of a tone line, as texts exactly as they stand in the script.
struct ToneLineFields {
    QString frequency;
    QString duration;
    QString pulses;
    QString dutyCycle;
    QString level;
};

// The fields of a sweep line, as texts exactly as they stand in the script.
struct SweepLineFields {
    QString initialFrequency;
    QString finalFrequency;
    QString duration;
    QString pulses;
    QString dutyCycle;
    QString level;
    bool logarithmic = false;
};

class ScriptHost {
public:
    virtual ~ScriptHost() = default;

    // Selects the page of the line, unchecks Loop and writes the fields; each write
    // runs the control's change handler.
    virtual void writeToneLine(const ToneLineFields& fields) = 0;
    virtual void writeSweepLine(const SweepLineFields& fields) = 0;
    // The ON/OFF button's click: starts the tone, or stops a sounding one.
    virtual void OnButtonClick() = 0;
    // Stops the output at once; its stop notification follows.
    virtual void stopsignal() = 0;
    virtual bool outputActive() const = 0;

    // True while a script step (a sounding tone or sweep, or a delay) is in progress.
    virtual bool ScriptStepBusy() const = 0;
    virtual void setScriptStepBusy(bool busy) = 0;
    // How often the output failed to start or lost its device; a run compares it
    // before and after.
    virtual int outputFailures() const = 0;

    // The window is disabled while a script runs.
    virtual void setWindowEnabled(bool enabled) = 0;
    // Loop is kept across a run; restoring it runs its click handler when the state
    // changes.
    virtual bool loopChecked() const = 0;
    virtual void restoreLoop(bool checked) = 0;

    // The window that dialogs of a run belong to.
    virtual QWidget& hostWindow() = 0;
};

} // namespace varnel::shell
