#pragma once
// The progress dialog of a script run: the line being played, and Next and Cancel.
//
// It belongs to the main window (kept above it) but has no parent widget: the main
// window is disabled while a script runs, and a child widget would be disabled with it.
// Hiding the dialog, for whatever reason, enables the main window again, and a run ends
// once it finds the dialog hidden.

#include <QDialog>

class QLabel;
class QPushButton;

namespace varnel::shell {
class ScriptHost;
} // namespace varnel::shell

namespace varnel::scriptrun {

class TfrmScript : public QDialog {
    Q_OBJECT

public:
    // Belongs to the window that `frmGenerator` runs scripts in; the program hides it when
    // the output fails.
    explicit TfrmScript(shell::ScriptHost& frmGenerator);

    void FormCreate();
    // Skips the current step: the tone stops at once, a delay ends after its round.
    void NextClick();
    // Ends the run after the current step.
    void CancelClick();
    void FormHide();

    QPushButton* Cancel;
    QPushButton* Next;
    QLabel* Label1;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Esc and the window system's close request: Cancel.
    void reject() override;

private:
    shell::ScriptHost& m_frmGenerator;
};

} // namespace varnel::scriptrun
