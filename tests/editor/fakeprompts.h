#pragma once
// Test seams for the editor's dialogs and message boxes: the dialogs answer with
// queued paths, the message boxes record what they would have shown and answer the
// save question as told.

#include "editor/editorprompts.h"

#include <QList>
#include <QQueue>
#include <QString>

class FakeFileDialogs : public varnel::editor::ScriptFileDialogs {
public:
    QQueue<QString> openPaths; // an empty path answers as Cancel
    QQueue<QString> savePaths;
    QString keptSavePath;

    QString chooseOpenPath() override
    {
        return openPaths.isEmpty() ? QString() : openPaths.dequeue();
    }
    QString chooseSavePath() override
    {
        return savePaths.isEmpty() ? QString() : savePaths.dequeue();
    }
    void keepSavePath(const QString& path) override { keptSavePath = path; }
};

class RecordingMessages : public varnel::editor::MessageBoxes {
public:
    QStringList errors;
    QStringList notices;
    // The answers to "Save changes to the script?", in turn; Discard once they run out,
    // which is what the editor did before it asked.
    QQueue<varnel::editor::SaveAnswer> saveAnswers;
    int saveQuestions = 0;

    varnel::editor::SaveAnswer askSaveChanges() override
    {
        ++saveQuestions;
        return saveAnswers.isEmpty() ? varnel::editor::SaveAnswer::Discard : saveAnswers.dequeue();
    }
    void error(const QString& text) override { errors << text; }
    void notice(const QString& text) override { notices << text; }
};
