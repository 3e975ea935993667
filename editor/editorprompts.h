#pragma once
// The editor's dialogs and message boxes sit behind two small interfaces, so that
// tests choose the file names and record the messages instead of showing anything.

#include "appkit/messageboxes.h"

#include <QString>

class QFileDialog;
class QWidget;

namespace varnel::editor {

// The application title: the caption of every message box of the editor.
inline constexpr const char* kApplicationTitle = "Varnel Script Editor";

// The open and save dialogs of the window. An empty path means the user cancelled.
class ScriptFileDialogs {
public:
    virtual ~ScriptFileDialogs() = default;
    virtual QString chooseOpenPath() = 0;
    virtual QString chooseSavePath() = 0;
    // The save dialog offers this name the next time it is shown.
    virtual void keepSavePath(const QString& path) = 0;
};

// The answers to the question asked before unsaved lines would be lost.
enum class SaveAnswer { Save, Discard, Cancel };

// Modal message boxes, titled with the application title: an error that stopped an
// operation, a notice, and the question before unsaved lines would be lost.
class MessageBoxes : public appkit::MessageBoxes {
public:
    // "Save changes to the script?" with Save, Discard and Cancel.
    virtual SaveAnswer askSaveChanges() = 0;
};

// The real file dialogs; each remembers the last name chosen in it.
class QtScriptFileDialogs : public ScriptFileDialogs {
public:
    explicit QtScriptFileDialogs(QWidget* parent);
    QString chooseOpenPath() override;
    QString chooseSavePath() override;
    void keepSavePath(const QString& path) override;

private:
    QFileDialog* m_openDialog;
    QFileDialog* m_saveDialog;
};

class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* parent) : m_parent(parent) {}
    SaveAnswer askSaveChanges() override;
    void error(const QString& text) override;
    void notice(const QString& text) override;

private:
    QWidget* m_parent;
};

// The error box's text rule: a full stop is added unless the text is empty or already
// ends with a full stop or a character of lower code (a space, a quote, a bracket...).
QString withFullStop(const QString& text);

} // namespace varnel::editor
