#pragma once
// A fresh editor window for each test function, over fake file dialogs and recorded
// messages, with a temporary folder for the files it opens and saves. A test class
// derives from it beside QObject and calls setUp() in init() and tearDown() in cleanup().

#include "editor/mainwindow.h"
#include "tests/editor/fakeprompts.h"

#include <QAction>
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>
#include <memory>

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class EditorFixture {
protected:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<FakeFileDialogs> m_dialogs;
    std::unique_ptr<RecordingMessages> m_messages;
    std::unique_ptr<varnel::editor::TMainForm> m_form;

    bool setUp()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        m_dialogs = std::make_unique<FakeFileDialogs>();
        m_messages = std::make_unique<RecordingMessages>();
        m_form = std::make_unique<varnel::editor::TMainForm>(m_dialogs.get(), m_messages.get());
        return m_folder->isValid();
    }
    void tearDown()
    {
        m_form.reset();
        m_folder.reset();
    }

    varnel::editor::TMainForm& form() { return *m_form; }
    QString pathOf(const QString& name) const { return m_folder->filePath(name); }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(pathOf(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        return file.fileName();
    }
    // File > Open Script, with `path` chosen in its dialog.
    void open(const QString& path)
    {
        m_dialogs->openPaths.enqueue(path);
        form().OpenScript1->trigger();
    }
    // File > Append Script, with `path` chosen in its dialog.
    void append(const QString& path)
    {
        m_dialogs->openPaths.enqueue(path);
        form().AppendScript1->trigger();
    }
};
