#pragma once
// The real main window with its outside world replaced: a virtual audio device, a
// settings file in a temporary folder, and message boxes that are recorded instead
// of shown.

#include "generator/settings/settingsstore.h"
#include "generator/shell/filedialogs.h"
#include "generator/shell/mainwindow.h"
#include "generator/shell/messageboxes.h"
#include "tests/mocks/virtualaudiodevice.h"
#include "tests/shell/controls.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class RecordingMessages : public varnel::shell::MessageBoxes {
public:
    void error(const QString& text) override { errors << text; }
    void notice(const QString& text) override { notices << text; }

    QStringList errors;
    QStringList notices;
};

// Answers each file dialog with the path chosen beforehand (empty: cancelled).
class ChosenFileDialogs : public varnel::shell::FileDialogs {
public:
    QString SaveDialog2(QWidget*) override
    {
        ++saveCalls;
        return saveChoice;
    }
    QString OpenDialog1(QWidget*) override
    {
        ++openCalls;
        return openChoice;
    }
    QString ExportDialog(QWidget*) override { return exportChoice; }
    QString ExportScriptDialog(QWidget*) override { return exportScriptChoice; }

    QString saveChoice;
    QString openChoice;
    QString exportChoice;
    QString exportScriptChoice;
    int saveCalls = 0;
    int openCalls = 0;
};

class WindowFixture {
public:
    // `ini`: the settings file's content before the window is created (none if empty).
    // `devices`: the output devices the virtual sound card reports.
    // `firstParameter`: the first command-line parameter.
    explicit WindowFixture(const QByteArray& ini = {},
                           const QStringList& devices = {QStringLiteral("Virtual Output")},
                           const QString& firstParameter = {})
    {
        settingsPath = dir.filePath(QStringLiteral("settings.ini"));
        if (!ini.isEmpty()) {
            QFile file(settingsPath);
            if (file.open(QIODevice::WriteOnly))
                file.write("[General]\n" + ini);
        }
        auto backendOwner = std::make_unique<varnel::testing::VirtualAudioDevice>();
        backend = backendOwner.get();
        std::vector<std::string> names;
        for (const QString& name : devices)
            names.push_back(name.toStdString());
        backend->setDeviceNames(names);
        // The device plays whenever the event loop is idle.
        backend->runClock(1024, 0);
        auto messagesOwner = std::make_unique<RecordingMessages>();
        messages = messagesOwner.get();
        auto dialogsOwner = std::make_unique<ChosenFileDialogs>();
        dialogs = dialogsOwner.get();
        window = std::make_unique<varnel::shell::TfrmGenerator>(
            varnel::shell::TfrmGenerator::Dependencies{
                std::move(backendOwner),
                std::make_unique<varnel::settings::QSettingsStore>(settingsPath),
                std::move(messagesOwner), std::move(dialogsOwner), firstParameter});
    }

    // Shows the window and makes it the active one, so that focus moves like a user's.
    bool activate()
    {
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }

    // Focus into the field, then out of it to the ON/OFF button: the field's leave
    // handler runs, as when the user tabs or clicks away.
    void leave(QLineEdit* field)
    {
        field->setFocus(Qt::TabFocusReason);
        control<QPushButton>(*window, "OnButton")->setFocus(Qt::TabFocusReason);
    }

    // The user picks the wave form already shown: its handler derives the engine state
    // from all the fields (fEditExit), as leaving a field does, with no focus to move.
    void chooseShownWaveForm()
    {
        auto* list = control<QComboBox>(*window, "WaveForm");
        emit list->activated(list->currentIndex());
    }

    QString settingsFile() const
    {
        QFile file(settingsPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }

    QTemporaryDir dir;
    QString settingsPath;
    varnel::testing::VirtualAudioDevice* backend = nullptr;
    RecordingMessages* messages = nullptr;
    ChosenFileDialogs* dialogs = nullptr;
    std::unique_ptr<varnel::shell::TfrmGenerator> window;
};
