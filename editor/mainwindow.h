#pragma once
// TMainForm, the script editor's window: a strip of tabs, one per script line, above
// one shared set of controls that show and edit the selected line. Every change the
// user makes is stored at once in the line's record (LineRecords), so the records and
// the controls are always in step.
//
// Qt signals are chosen so that a program write runs a control's change or click
// handler as the user's input would, but never its leave handler: textChanged for
// the edits, toggled for the check boxes, a FocusOut filter for leaving, activated
// for the command selector (user only) and the tab bar's user switches only.

#include "editor/linerecords.h"
#include "scriptplay/timeline.h"

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QSlider;

namespace varnel::editor {

class MessageBoxes;
class ScriptFileDialogs;
class TabControl;
class TimelineWindow;

class TMainForm : public QMainWindow {
    Q_OBJECT

public:
    // Without seams the window uses the real file dialogs and message boxes.
    explicit TMainForm(ScriptFileDialogs* dialogs = nullptr, MessageBoxes* messages = nullptr,
                       QWidget* parent = nullptr);
    ~TMainForm() override;

    int lineCount() const;
    // The selected line, 0-based.
    int currentLine() const { return m_currentLine; }

    // Loads the script named on the command line, as Open Script does, when a file of
    // that name exists; a missing file is ignored without a message.
    void loadCommandLineScript(const QString& path);

    // Reads the script file `fileName` into lines added after the existing ones, or in
    // place of them. The lines are replaced only once the file has been opened, so a
    // file that cannot be read leaves the script as it was.
    enum class ScriptLoad { Append, Replace };
    void LoadScript(const QString& fileName, ScriptLoad mode);

    // The file the lines were last opened from or saved to; empty for a new script.
    QString fileName() const { return m_fileName; }
    // True while the lines differ from what was last opened or saved: what a save
    // would write now is not what it wrote then.
    bool isModified() const;

    // The generator's output settings that the Script Timeline starts from (the
    // generator's defaults until set).
    void setGeneratorOutput(const timeline::TimelineOutput& output) { m_generatorOutput = output; }

    // Slot -1 is the copy buffer, slot k holds line k+1.
    LineRecordTable LineRecords;

    // Controls, named as their Qt object names.
    TabControl* TabControl1;
    QGroupBox* grpCommand;
    QComboBox* Command;
    QGroupBox* FreqBox;
    QLabel* lblInitial;
    QLineEdit* fInit;
    QLabel* lblInitialHz;
    QLabel* lblFinal;
    QLineEdit* fFinal;
    QLabel* Label14;
    QCheckBox* Logarithmic;
    QGroupBox* PeriodBox;
    QLineEdit* Duration;
    QLabel* lblSeconds;
    QGroupBox* AmplitudeBox;
    QSlider* barAmplitude;
    QLineEdit* Amplitude;
    QGroupBox* PulseBox;
    QCheckBox* PulsedOn;
    QLabel* lblPulses;
    QLineEdit* Pulses;
    QLabel* lblPerSecond;
    QLabel* lblDutyCycle;
    QLineEdit* DutyCycle;
    QLabel* lblPercent;

    QMenu* File1;
    QAction* NewScript1;
    QAction* OpenScript1;
    QAction* AppendScript1;
    QAction* SaveScript1;
    QAction* Exit1;
    QMenu* Edit1;
    QAction* Copy1;
    QAction* Paste1;
    QAction* AddLine1;
    QMenu* DeleteLine1;
    QMenu* View1;
    QAction* Timeline1;

    // Records and controls.
    void StoreRecord(int index);
    void ShowRecord(int index);

    // Handlers.
    void FormCreate();
    void CommandChange();
    void TabControl1Changing();
    void TabControl1Change();
    void fInitExit();
    void PulsedOnClick();
    void barAmplitudeChange(int position);
    void AddLine1Click();
    void DummyClick(QAction* entry);
    void NewScript1Click();
    void Copy1Click();
    void Paste1Click();
    void Edit1Click();
    void Exit1Click();
    void OpenScript1Click(QAction* sender);
    void SaveScript1Click();
    // Opens the window with the script's timeline, which follows every change.
    void Timeline1Click();

signals:
    // A line's record was stored: an edit, or another line shown.
    void linesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Closing asks first while lines are unsaved, and stays open on Cancel.
    void closeEvent(QCloseEvent* event) override;

private:
    void createControls();
    void createMenus();
    void connectHandlers();
    QLineEdit* makeEdit(QWidget* parent, const char* name, QRect geometry);
    QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, QPoint position);

    void appendLine();
    void removeLastLine();
    void removeAllLines();
    void selectLine(int line);
    void showError(const QString& text);

    // Resets to the single End line, as New Script does, without asking.
    void startNewScript();
    // Asks whether to save lines that would otherwise be lost; true when the caller
    // may go on (nothing unsaved, saved, or discarded).
    bool maySaveChanges();
    // Shows the save dialog and saves to the chosen name; false when cancelled or failed.
    bool saveWithDialog();
    // Writes the lines to `fileName`; false after an error, which has been shown.
    bool writeScript(const QString& fileName);
    // The lines as they stand are the unsaved state's new reference.
    void markSaved(const QString& fileName);
    // The text lines a save would write now.
    std::vector<std::string> scriptText() const;
    void updateCaption();

    std::unique_ptr<ScriptFileDialogs> m_ownDialogs;
    std::unique_ptr<MessageBoxes> m_ownMessages;
    ScriptFileDialogs* m_dialogs;
    MessageBoxes* m_messages;
    TimelineWindow* m_timeline = nullptr;
    timeline::TimelineOutput m_generatorOutput;

    QString m_fileName;
    std::vector<std::string> m_savedText;

    int m_currentLine = 0;
    // Set while ShowRecord writes the controls, so that their change handlers do not
    // store a half-shown record.
    bool m_showing = false;
};

} // namespace varnel::editor
