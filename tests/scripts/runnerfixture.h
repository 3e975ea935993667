#pragma once
// The real main window, progress dialog and runner, with the outside world replaced:
// a virtual audio device whose clock runs on the event loop, a settings file in a
// temporary folder, message boxes recorded instead of shown (and tallied as in a
// command-line run), and script files written into the same folder.

#include "generator/app/wiring.h"
#include "generator/audio/taudioout.h"
#include "generator/scripts/commandline.h"
#include "generator/scripts/scriptdialog.h"
#include "generator/scripts/scriptrunner.h"
#include "generator/settings/settingsstore.h"
#include "generator/shell/filedialogs.h"
#include "generator/shell/mainwindow.h"
#include "generator/shell/messageboxes.h"
#include "tests/mocks/virtualaudiodevice.h"

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class RecordingMessages : public varnel::shell::MessageBoxes {
public:
    void error(const QString& text) override { errors << text; }
    void notice(const QString& text) override { notices << text; }
    void pause(const QString& text) override
    {
        pauses << text;
        if (onPause)
            onPause();
    }

    QStringList errors;
    QStringList notices;
    QStringList pauses;
    std::function<void()> onPause;
};

// Answers the script chooser with the path chosen beforehand and records the programs
// started instead of starting them.
class FakeRunnerPlatform : public varnel::scriptrun::ScriptRunnerPlatform {
public:
    explicit FakeRunnerPlatform(std::function<QString()> choose) : m_choose(std::move(choose)) {}
    QString chooseScriptFile(QWidget*) override { return m_choose(); }
    void startProgram(const QString& path) override { started << path; }

    QStringList started;

private:
    std::function<QString()> m_choose;
};

// 22050 samples per second (bandwidth 11025), 2 buffers of 4096 bytes (2048 samples,
// about 93 ms), 16 bits, sine, no flash.
inline const QByteArray kSmallBuffers = "[General]\nFs=1\nBuffers=0\nBufferSize=0\nSoundQ=1\n"
                                        "WaveForm=0\nFlashscreenwhenfinished=0\n"
                                        "DisableScreensaver=0\nFreqSlider1=0\nPositiveOffset=0\n";
inline constexpr int kRate = 22050;
inline constexpr int kBufferFrames = 2048;

class RunnerFixture {
public:
    // The generator's stored settings are `settingsFile`.
    explicit RunnerFixture(const QByteArray& settingsFile = kSmallBuffers)
    {
        const QString settingsPath = dir.filePath(QStringLiteral("settings.ini"));
        QFile settings(settingsPath);
        if (settings.open(QIODevice::WriteOnly))
            settings.write(settingsFile);
        settings.close();

        auto deviceOwner = std::make_unique<varnel::testing::VirtualAudioDevice>();
        device = deviceOwner.get();
        auto recording = std::make_unique<RecordingMessages>();
        messages = recording.get();
        auto messagesOwner =
            std::make_unique<varnel::scriptrun::TallyingMessageBoxes>(std::move(recording));
        tallied = messagesOwner.get();
        window = std::make_unique<varnel::shell::TfrmGenerator>(
            varnel::shell::TfrmGenerator::Dependencies{
                std::move(deviceOwner),
                std::make_unique<varnel::settings::QSettingsStore>(settingsPath),
                std::move(messagesOwner), nullptr, QString()});
        frmScript = std::make_unique<varnel::scriptrun::TfrmScript>(*window);
        auto platformOwner = std::make_unique<FakeRunnerPlatform>([this] {
            chooserSawActiveOutput = window->AudioOut1().Active();
            return chosenFile;
        });
        platform = platformOwner.get();
        runner = std::make_unique<varnel::scriptrun::ScriptRunner>(*window, *frmScript, *tallied,
                                                                   std::move(platformOwner));
        // Connected as the program connects them.
        varnel::app::connectScriptRun(*window, *frmScript, *runner);

        // Far faster than real time: a 2 s tone plays in a few tens of milliseconds.
        device->runClock(kBufferFrames, 1);

        // Every start notification is passed on to the test after the window's own.
        varnel::audio::TAudioOut& out = window->AudioOut1();
        const std::function<void()> windowStart = out.OnStart;
        out.OnStart = [this, windowStart] {
            windowStart();
            ++starts;
            if (onStart)
                onStart(starts);
        };
    }

    // Writes a script file with `bytes` and returns its path.
    QString script(const QByteArray& bytes, const QString& name = QStringLiteral("test.vns"))
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

    // The 16-bit samples played from the fills, in order.
    std::vector<std::int16_t> samples() const
    {
        const std::vector<std::uint8_t>& bytes = device->playedData();
        std::vector<std::int16_t> result(bytes.size() / 2);
        for (std::size_t i = 0; i < result.size(); ++i)
            result[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        return result;
    }

    QTemporaryDir dir;
    varnel::testing::VirtualAudioDevice* device = nullptr;
    RecordingMessages* messages = nullptr;
    varnel::scriptrun::TallyingMessageBoxes* tallied = nullptr; // passes every box on to `messages`
    std::unique_ptr<varnel::shell::TfrmGenerator> window;
    std::unique_ptr<varnel::scriptrun::TfrmScript> frmScript;
    std::unique_ptr<varnel::scriptrun::ScriptRunner> runner;

    QString chosenFile;
    bool chooserSawActiveOutput = false;
    FakeRunnerPlatform* platform = nullptr;
    int starts = 0;
    std::function<void(int start)> onStart;
};

// The frequency of samples [from, to) by their upward zero crossings.
inline double frequencyOf(const std::vector<std::int16_t>& signal, std::size_t from, std::size_t to)
{
    std::size_t first = 0;
    std::size_t last = 0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to && i < signal.size(); ++i) {
        if (signal[i - 1] < 0 && signal[i] >= 0) {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    }
    return crossings > 1 ? (crossings - 1) * double(kRate) / double(last - first) : 0.0;
}
