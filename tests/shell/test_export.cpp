// The File menu's export commands through the real window: the file holds what
// Varnel_Render writes for the same texts, a Cancel or a failure leaves nothing behind
// and an older file untouched, and a playing tone plays on.

#include "tests/shell/controls.h"
#include "tests/shell/windowfixture.h"

#include "generator/audio/taudioout.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <sndfile.h>

#include <vector>

using namespace varnel::shell;

namespace {

// A settings text for index 2 of the bandwidth list, which is 44100 samples per second. It names
// all nine keys because the window gives up a file that lacks one such as PositiveOffset and
// starts with its defaults at 22050 samples per second, and then the rate check below would fail.
const QByteArray kQuick = "Fs=2\nBuffers=0\nBufferSize=0\nSoundQ=1\nWaveForm=0\n"
                          "Flashscreenwhenfinished=0\nDisableScreensaver=0\nFreqSlider1=0\n"
                          "PositiveOffset=0\n";

// A decoded file. The samples of the channels are interleaved, so the vector holds frames times
// channels, and a default-made value stands for a file that could not be opened.
struct Sound {
    int channels = 0;
    int rate = 0;
    std::vector<short> samples;
};

// Decodes through libsndfile, which recognises the format from the file itself, so WAV, FLAC and
// AIFF come out comparable. A file that cannot be opened gives empty samples, and two of those
// would be equal, so the callers also check a length or that there are samples.
Sound readSound(const QString& path)
{
    // libsndfile wants the format field zero when it opens a file for reading, hence the braces.
    SF_INFO info{};
    SNDFILE* file = sf_open(path.toLocal8Bit().constData(), SFM_READ, &info);
    Sound sound;
    if (file == nullptr)
        return sound;
    sound.channels = info.channels;
    sound.rate = info.samplerate;
    // Room for each channel of each frame: two seconds in stereo at 44100 are 88200 frames and
    // 176400 shorts.
    sound.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    // This call counts in frames, not in single samples, so it takes info.frames and fills the
    // whole vector.
    sf_readf_short(file, sound.samples.data(), info.frames);
    sf_close(file);
    return sound;
}

// Runs the command-line renderer and waits for its end, so its file can be read on return. A
// program that cannot start or that crashes gives a negative code and counts as a failure like a
// non-zero exit.
bool render(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral(VARNEL_RENDER), arguments) == 0;
}

// The name must be that of an existing menu action, since the callers trigger the result directly.
QAction* item(TfrmGenerator& w, const char* name)
{
    return w.findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace

// Each test drives a window of its own: it puts the path a dialog is to answer into f.dialogs,
// triggers the menu item, and reads the messages from f.messages and the file from f.dir. The
// checks follow the trigger directly, so they rely on it returning after the export has ended.
class TestExport : public QObject {
    Q_OBJECT

private slots:
    // Each row states one sound twice, as the window's menu items and as the renderer's options,
    // and the two must be kept in step. The three file suffixes cover the three formats.
    void toneFileEqualsTheRenderersForTheSameTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sweep");
        QTest::addColumn<QString>("ramp");
        QTest::addColumn<QString>("channels");
        QTest::addColumn<QStringList>("options");
        // Without --ramp and --channels this row also checks that the renderer's defaults are the
        // window's Ramp0 and ChannelsMono.
        QTest::newRow("tone, defaults, wav") << "tone.wav" << false << "Ramp0"
                                             << "ChannelsMono" << QStringList{"--freq", "440,5"};
        // The sweep's ends repeat the texts that the test types into fInit and fFinal.
        QTest::newRow("sweep, ramp, left, flac")
            << "sweep.flac" << true << "Ramp20"
            << "ChannelsLeft"
            << QStringList{"--sweep", "100", "9000", "--ramp", "20", "--channels", "left"};
        QTest::newRow("tone, inverted, aiff")
            << "tone.aiff" << false << "Ramp5"
            << "ChannelsInverted"
            << QStringList{"--freq", "440,5", "--ramp", "5", "--channels", "inverted"};
    }

    void toneFileEqualsTheRenderersForTheSameTexts()
    {
        QFETCH(QString, name);
        QFETCH(bool, sweep);
        QFETCH(QString, ramp);
        QFETCH(QString, channels);
        QFETCH(QStringList, options);
        WindowFixture f(kQuick);
        TfrmGenerator& w = *f.window;
        // The page chosen here makes the export a tone or a sweep. The fields of both pages are
        // filled below in each row, so one body serves both.
        control<QTabWidget>(w, "SignalType")->setCurrentIndex(sweep ? 1 : 0);
        // Typed and not yet left: the export applies them first.
        control<QLineEdit>(w, "fEdit")->setText(QStringLiteral("440,5"));
        control<QLineEdit>(w, "fInit")->setText(QStringLiteral("100"));
        control<QLineEdit>(w, "fFinal")->setText(QStringLiteral("9000"));
        control<QLineEdit>(w, "Duration")->setText(QStringLiteral("2"));
        item(w, ramp.toLatin1().constData())->trigger();
        item(w, channels.toLatin1().constData())->trigger();
        const QString exported = f.dir.filePath(name);
        f.dialogs->exportChoice = exported;
        item(w, "ExportTone1")->trigger();
        QVERIFY2(f.messages->errors.isEmpty(), qPrintable(f.messages->errors.join('\n')));

        // The prefix stands before the name so that the suffix stays: tone.wav becomes
        // rendered-tone.wav and both programs write the same format.
        const QString rendered = f.dir.filePath(QStringLiteral("rendered-") + name);
        // The bandwidth is half the sample rate, so 22050 asks the renderer for the 44100 samples
        // per second that Fs=2 gives the window.
        QVERIFY(render(QStringList{"-o", rendered, "--duration", "2", "--bandwidth", "22050"} +
                       options));
        const Sound a = readSound(exported);
        const Sound b = readSound(rendered);
        QCOMPARE(a.rate, 44100);
        QCOMPARE(a.channels, channels == QLatin1String("ChannelsMono") ? 1 : 2);
        // Two seconds at 44100 are 88200 frames, so the mono row has 88200 samples and the other
        // two have 176400. This also rules out a comparison of two empty files.
        QCOMPARE(a.samples.size(), std::size_t{88200} * static_cast<std::size_t>(a.channels));
        QVERIFY(a.samples == b.samples);
        // Nothing but the two files in the folder: no temporary file is left.
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3); // + settings
    }

    // A noise's export is seeded with the renderer's default seed: the file is the one
    // Varnel_Render writes without --seed (and with --seed 1), and another seed gives
    // another file. A script's export plays the window's noise on every line.
    void noiseFileEqualsTheRenderersWithItsDefaultSeed()
    {
        WindowFixture f(kQuick);
        TfrmGenerator& w = *f.window;
        // A selection in code does not pass the waveform on to the engine, so the export has to
        // take it from the list itself.
        control<QComboBox>(w, "WaveForm")->setCurrentIndex(4); // Pink Noise
        control<QLineEdit>(w, "Duration")->setText(QStringLiteral("2"));
        item(w, "Ramp5")->trigger();
        item(w, "ChannelsInverted")->trigger();
        const QString exported = f.dir.filePath(QStringLiteral("pink.wav"));
        f.dialogs->exportChoice = exported;
        item(w, "ExportTone1")->trigger();
        QVERIFY2(f.messages->errors.isEmpty(), qPrintable(f.messages->errors.join('\n')));
        const QStringList options{"--duration", "2",      "--bandwidth", "22050",      "--wave",
                                  "pink",       "--ramp", "5",           "--channels", "inverted"};
        const QString byDefault = f.dir.filePath(QStringLiteral("default.wav"));
        const QString seed1 = f.dir.filePath(QStringLiteral("seed1.wav"));
        const QString seed2 = f.dir.filePath(QStringLiteral("seed2.wav"));
        // Three files from the same options: no seed, seed 1 and seed 2. The first two must equal
        // the export.
        QVERIFY(render(QStringList{"-o", byDefault} + options));
        QVERIFY(render(QStringList{"-o", seed1, "--seed", "1"} + options));
        QVERIFY(render(QStringList{"-o", seed2, "--seed", "2"} + options));
        const Sound a = readSound(exported);
        QCOMPARE(a.samples.size(), std::size_t{88200} * 2);
        QVERIFY(a.samples == readSound(byDefault).samples);
        QVERIFY(a.samples == readSound(seed1).samples);
        // The counter-check: if the seed had no effect, the two equalities above would hold
        // without saying anything about it.
        QVERIFY(a.samples != readSound(seed2).samples);

        // Another noise than in the first part shows that the script's export takes the one now
        // selected. The ramp and the channels stay as chosen above, so the renderer's options
        // repeat them.
        control<QComboBox>(w, "WaveForm")->setCurrentIndex(5); // Brown Noise
        f.dialogs->exportScriptChoice = QStringLiteral(VARNEL_TEST_DATA "/worked_example.vns");
        const QString script = f.dir.filePath(QStringLiteral("script.flac"));
        f.dialogs->exportChoice = script;
        item(w, "ExportScript1")->trigger();
        const QString rendered = f.dir.filePath(QStringLiteral("rendered.flac"));
        // The result needs no check here: if the file cannot be read, its samples are empty and
        // differ from the export's, which must not be.
        render({"-o", rendered, "--bandwidth", "22050", "--ramp", "5", "--channels", "inverted",
                "--wave", "brown", f.dialogs->exportScriptChoice});
        const Sound b = readSound(script);
        QVERIFY(!b.samples.empty());
        QVERIFY(b.samples == readSound(rendered).samples);
    }

    // 30000 Hz lies above half of 44100 samples per second. The one message has to name that
    // limit, 22050, and no file may appear.
    void outOfRangeFrequencyWritesNothing()
    {
        WindowFixture f(kQuick);
        TfrmGenerator& w = *f.window;
        control<QTabWidget>(w, "SignalType")->setCurrentIndex(0);
        control<QLineEdit>(w, "fEdit")->setText(QStringLiteral("30000"));
        f.dialogs->exportChoice = f.dir.filePath(QStringLiteral("x.wav"));
        item(w, "ExportTone1")->trigger();
        QCOMPARE(f.messages->errors.size(), 1);
        QVERIFY(f.messages->errors.front().contains(QStringLiteral("22050")));
        QVERIFY(!QFile::exists(f.dialogs->exportChoice));
    }

    // Three refusals in one window: a Cancel, a missing folder and a file too large. The error
    // count runs on through them as 0, 1 and 2, and the tone started at the beginning is stopped
    // by the last click.
    void cancelAndFailureLeaveNothingAndKeepTheOldFile()
    {
        WindowFixture f(kQuick);
        TfrmGenerator& w = *f.window;
        w.show();
        const QString target = f.dir.filePath(QStringLiteral("long.wav"));
        {
            // The block ends before the export starts, so the file is closed and its text is on
            // disk by then.
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old file");
        }
        // A 10-minute sweep at 96000 samples per second, which also plays throughout;
        // the export is cancelled once its progress shows.
        control<QTabWidget>(w, "SignalType")->setCurrentIndex(1);
        // Index 4 is 96000 samples per second; over 600 seconds that makes 57.6 million frames,
        // long enough for the timer to catch the export at work.
        control<QComboBox>(w, "FSList")->setCurrentIndex(4);
        control<QLineEdit>(w, "Duration")->setText(QStringLiteral("600"));
        control<QCheckBox>(w, "chkLoop")->setChecked(true);
        control<QPushButton>(w, "OnButton")->click();
        QVERIFY(w.AudioOut1().Active());
        f.dialogs->exportChoice = target;
        bool cancelled = false;
        QTimer poll;
        // The trigger below does not return until the export ends, so the Cancel has to come from
        // a timer that runs inside it. Waiting for a value above 0 lets some of the work happen
        // first, so that there is something to clean up.
        connect(&poll, &QTimer::timeout, &w, [&] {
            if (auto* dialog = w.findChild<QProgressDialog*>(QStringLiteral("ExportProgress"))) {
                if (dialog->value() > 0) {
                    dialog->cancel();
                    cancelled = true;
                }
            }
        });
        poll.start(5);
        item(w, "ExportTone1")->trigger();
        poll.stop();
        // Without this check an export that finished before the timer saw its dialog could pass
        // for a cancelled one.
        QVERIFY(cancelled);
        QVERIFY(f.messages->errors.isEmpty());
        QVERIFY(w.AudioOut1().Active());
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old file"));
        // The old file and the settings file; a temporary file left by the Cancel would make
        // three.
        QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);

        // A folder that does not exist: one message naming the file.
        control<QLineEdit>(w, "Duration")->setText(QStringLiteral("1"));
        f.dialogs->exportChoice = f.dir.filePath(QStringLiteral("missing/tone.wav"));
        item(w, "ExportTone1")->trigger();
        QCOMPARE(f.messages->errors.size(), 1);
        QVERIFY(f.messages->errors.front().contains(QStringLiteral("missing/tone.wav")));
        QVERIFY(w.AudioOut1().Active());

        // Over 4 GB of WAV (two channels at 96000 samples per second for 20000 s):
        // refused at once, naming the file; the old file stays.
        item(w, "ChannelsBoth")->trigger();
        // That is 3.84 thousand million samples, at two bytes each 7.68 GB, while the size fields
        // of a WAV file have 32 bits and end just below 4.3 GB.
        control<QLineEdit>(w, "Duration")->setText(QStringLiteral("20000"));
        f.dialogs->exportChoice = target;
        item(w, "ExportTone1")->trigger();
        QCOMPARE(f.messages->errors.size(), 2);
        QVERIFY(f.messages->errors.back().contains(target));
        // The message also has to name .flac, a format the user can turn to.
        QVERIFY(f.messages->errors.back().contains(QStringLiteral(".flac")));
        kept.seek(0);
        QCOMPARE(kept.readAll(), QByteArray("old file"));
        control<QPushButton>(w, "OnButton")->click();
    }

    // Neither --wave nor --channels is passed, so this also checks that the renderer's defaults
    // match the window's sine and its channel setting at the start.
    void scriptFileEqualsTheRenderers()
    {
        WindowFixture f(kQuick);
        TfrmGenerator& w = *f.window;
        item(w, "Ramp10")->trigger();
        f.dialogs->exportScriptChoice = QStringLiteral(VARNEL_TEST_DATA "/worked_example.vns");
        const QString exported = f.dir.filePath(QStringLiteral("script.flac"));
        f.dialogs->exportChoice = exported;
        item(w, "ExportScript1")->trigger();
        const QString rendered = f.dir.filePath(QStringLiteral("rendered.flac"));
        render({"-o", rendered, "--bandwidth", "22050", "--ramp", "10",
                f.dialogs->exportScriptChoice});
        const Sound a = readSound(exported);
        // An unreadable export would be empty and could equal an unreadable rendering.
        QVERIFY(!a.samples.empty());
        QVERIFY(a.samples == readSound(rendered).samples);
    }
};

QTEST_MAIN(TestExport)
#include "test_export.moc"
