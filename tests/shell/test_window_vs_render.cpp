// The main window and the renderer derive the engine state from the same texts by two
// chains of calls: the window's field handlers and leave handler, and the renderer's
// derivation on plain texts. Both are driven here over one table of texts and must
// leave the same engine state, the same field texts and the same verdict on the range.
//
// The window plays a held tone while the texts are typed and the fields are left, as a
// user would change a tone that sounds: a frequency out of the band then shows itself
// by stopping the tone. The renderer starts from the very state and texts the window
// had before the typing, so that what a refusal leaves alone can be compared as well.

#include "tests/shell/windowfixture.h"

#include "generator/audio/taudioout.h"
#include "render/render.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include <cstring>
#include <iterator>
#include <string>
#include <type_traits>

using varnel::engine::DeriveOutcome;
using varnel::engine::EngineState;
using varnel::render::prepareTone;
using varnel::render::ToneTexts;
using varnel::shell::TfrmGenerator;

namespace {

struct DerivationCase {
    const char* name;
    int fs; // the bandwidth list's index: 0 is 5512.5 Hz, 2 is 22050 Hz, 4 is 48000 Hz
    bool sweep;
    bool logarithmic;
    const char* fEdit;
    const char* fInit;
    const char* fFinal;
    const char* duration;
    const char* pulses;
    const char* dutyCycle;
    const char* level;
    bool positiveOffset = false;
};

// clang-format off
const DerivationCase kCases[] = {
    // name                               fs  sweep  log    fEdit      fInit    fFinal     duration    pulses   duty     level
    {"comma as decimal mark",             2, false, false, "1000,5",  "100",   "10000",   "2",        "0",     "50",    "100"},
    {"point as decimal mark",             2, false, false, "440.25",  "100",   "10000",   "2",        "0",     "50",    "100"},
    {"comma before three digits",         2, false, false, "1,000",   "100",   "10000",   "2",        "0",     "50",    "100"},
    {"two decimal marks",                 2, false, false, "1.000,5", "100",   "10000",   "2",        "0",     "50",    "100"},
    {"exponent and spaces",               2, false, false, " 2.5e3 ", "100",   "10000",   "2",        "0",     "50",    "100"},
    {"empty frequency",                   2, false, false, "",        "100",   "10000",   "2",        "0",     "50",    "100"},
    {"frequency no number",               2, false, false, "abc",     "100",   "10000",   "2",        "0",     "50",    "100"},
    {"at the band edge",                  2, false, false, "22050",   "100",   "10000",   "2",        "0",     "50",    "100"},
    {"just below the band edge",          2, false, false, "22049,9", "100",   "10000",   "2",        "0",     "50",    "100"},
    {"zero",                              2, false, false, "0",       "100",   "10000",   "2",        "0",     "50",    "100"},
    {"negative",                          2, false, false, "-5",      "100",   "10000",   "2",        "0",     "50",    "100"},
    {"sweep end beyond band, tone page",  2, false, false, "440",     "100",   "30000",   "2",        "0",     "50",    "100"},
    {"narrowest band, beyond",            0, false, false, "6000",    "100",   "5000",    "2",        "0",     "50",    "100"},
    {"narrowest band, inside",            0, false, false, "5000",    "100",   "5000",    "2",        "0",     "50",    "100"},
    {"level 60",                          2, false, false, "1000",    "100",   "10000",   "2",        "0",     "50",    "60"},
    {"level 0",                           2, false, false, "1000",    "100",   "10000",   "2",        "0",     "50",    "0"},
    {"level above 100",                   2, false, false, "1000",    "100",   "10000",   "2",        "0",     "50",    "150"},
    {"level below 0",                     2, false, false, "1000",    "100",   "10000",   "2",        "0",     "50",    "-3"},
    {"level with decimals",               2, false, false, "1000",    "100",   "10000",   "2",        "0",     "50",    "50.5"},
    {"level with comma",                  2, false, false, "1000",    "100",   "10000",   "2",        "0",     "50",    "33,7"},
    {"level no number",                   2, false, false, "1000",    "100",   "10000",   "2",        "0",     "50",    "loud"},
    {"level empty",                       2, false, false, "1000",    "100",   "10000",   "2",        "0",     "50",    ""},
    {"pulses and duty",                   2, false, false, "1000",    "100",   "10000",   "2",        "5",     "25",    "100"},
    {"pulses with a unit",                2, false, false, "1000",    "100",   "10000",   "2",        "12.5%", "33.3",  "100"},
    {"duty with a unit",                  2, false, false, "1000",    "100",   "10000",   "2",        "4",     "12.5%", "100"},
    {"negative pulses",                   2, false, false, "1000",    "100",   "10000",   "2",        "-3",    "50",    "100"},
    {"hexadecimal pulses",                2, false, false, "1000",    "100",   "10000",   "2",        "$10",   "50",    "100"},
    {"pulses above the rate",             0, false, false, "1000",    "100",   "5000",    "2",        "20000", "80",    "100"},
    {"duration beyond 32 bits",           4, false, false, "1000",    "100",   "10000",   "99999999", "0",     "50",    "100"},
    {"duration zero",                     2, false, false, "1000",    "100",   "10000",   "0",        "0",     "50",    "100"},
    {"logarithmic sweep",                 4, true,  true,  "1000",    "20",    "20000",   "10",       "0",     "50",    "90"},
    {"linear sweep",                      2, true,  false, "1000",    "100,5", "5000.25", "3",        "0",     "50",    "100"},
    {"downward logarithmic sweep",        2, true,  true,  "1000",    "15000", "30",      "7",        "2",     "50",    "80"},
    {"sweep of no samples",               2, true,  true,  "1000",    "20",    "2000",    "0",        "0",     "50",    "100"},
    {"sweep start no number",             2, true,  false, "1000",    "x",     "20000",   "4",        "0",     "50",    "100"},
    {"sweep start out of band",           2, true,  true,  "1000",    "0",     "2000",    "4",        "0",     "50",    "100"},
    {"tone beyond band, sweep page",      2, true,  true,  "22050",   "20",    "2000",    "4",        "0",     "50",    "100"},
    {"positive offset",                   2, false, false, "1000",    "100",   "10000",   "2",        "0",     "50",    "100", true},
};
// clang-format on

QByteArray settingsFor(const DerivationCase& c)
{
    return "Fs=" + QByteArray::number(c.fs) +
           "\nBuffers=0\nBufferSize=0\nSoundQ=1\nWaveForm=0\nFlashscreenwhenfinished=0\n"
           "DisableScreensaver=0\nFreqSlider1=0\nPositiveOffset=" +
           QByteArray(c.positiveOffset ? "1" : "0") + "\n";
}

std::string text(const QLineEdit* field)
{
    return field->text().toStdString();
}

// Every field of the engine state that a tone's derivation writes; the phase, the
// counter and the held sample belong to the playing, not to the texts. Floating-point
// fields must agree bit for bit.
QStringList stateDifferences(const EngineState& window, const EngineState& renderer)
{
    QStringList differences;
    const auto compare = [&](const char* name, auto a, auto b) {
        bool same = true;
        if constexpr (std::is_floating_point_v<decltype(a)>)
            same = std::memcmp(&a, &b, sizeof a) == 0;
        else
            same = a == b;
        if (!same) {
            differences << QStringLiteral("%1: window %2, renderer %3")
                               .arg(QLatin1String(name))
                               .arg(static_cast<double>(a), 0, 'g', 17)
                               .arg(static_cast<double>(b), 0, 'g', 17);
        }
    };
    compare("SampleRate", window.SampleRate, renderer.SampleRate);
    compare("PulsesPerSecond", window.PulsesPerSecond, renderer.PulsesPerSecond);
    compare("DutyFraction", window.DutyFraction, renderer.DutyFraction);
    compare("SamplesPerTone", window.SamplesPerTone, renderer.SamplesPerTone);
    compare("InitialFreqRatio", window.InitialFreqRatio, renderer.InitialFreqRatio);
    compare("PhaseIncrement", window.PhaseIncrement, renderer.PhaseIncrement);
    compare("SweepFactor", window.SweepFactor, renderer.SweepFactor);
    compare("SweepAddend", window.SweepAddend, renderer.SweepAddend);
    compare("LevelFactor", window.LevelFactor, renderer.LevelFactor);
    compare("OffsetEnabled", window.OffsetEnabled, renderer.OffsetEnabled);
    return differences;
}

} // namespace

class TestWindowVsRender : public QObject {
    Q_OBJECT

private slots:
    void sameEngineState_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < static_cast<int>(std::size(kCases)); ++i)
            QTest::addRow("%s", kCases[i].name) << i;
    }

    void sameEngineState()
    {
        QFETCH(int, index);
        const DerivationCase& c = kCases[index];

        WindowFixture f(settingsFor(c));
        TfrmGenerator& w = *f.window;
        QVERIFY(f.activate());
        const auto edit = [&w](const char* name) {
            return w.findChild<QLineEdit*>(QLatin1String(name));
        };
        QLineEdit* fEdit = edit("fEdit");
        QLineEdit* fInit = edit("fInit");
        QLineEdit* fFinal = edit("fFinal");
        QLineEdit* Duration = edit("Duration");
        QLineEdit* Pulses = edit("Pulses");
        QLineEdit* DutyCycle = edit("DutyCycle");
        QLineEdit* Amplitude = edit("Amplitude");
        auto* SignalType = w.findChild<QTabWidget*>(QStringLiteral("SignalType"));
        auto* Logarithmic = w.findChild<QCheckBox*>(QStringLiteral("Logarithmic"));
        auto* PulsedOn = w.findChild<QCheckBox*>(QStringLiteral("PulsedOn"));
        auto* chkPositiveOffset = w.findChild<QCheckBox*>(QStringLiteral("chkPositiveOffset"));
        auto* FSList = w.findChild<QComboBox*>(QStringLiteral("FSList"));
        auto* OnButton = w.findChild<QPushButton*>(QStringLiteral("OnButton"));
        QVERIFY(fEdit && fInit && fFinal && Duration && Pulses && DutyCycle && Amplitude);
        QVERIFY(SignalType && Logarithmic && PulsedOn && chkPositiveOffset && FSList && OnButton);

        // The page and the sweep kind in code, as the script runner selects them: neither
        // runs a handler. Then a tone held on the device, so that nothing plays meanwhile.
        SignalType->setCurrentWidget(
            w.findChild<QWidget*>(c.sweep ? QStringLiteral("Sweep") : QStringLiteral("Constant")));
        Logarithmic->setChecked(c.logarithmic);
        // The window's own final frequency, 10000 Hz, lies beyond the narrowest band, where
        // a start is refused: there the held tone's sweep ends inside the band.
        if (c.fs == 0)
            fFinal->setText(QStringLiteral("5000"));
        f.backend->stopClock();
        OnButton->click();
        QVERIFY(w.AudioOut1().Active());

        // The renderer takes over the window's state and texts as they stand now.
        EngineState rendererState = w.engine();
        ToneTexts tone;
        tone.signal.bandwidth = FSList->currentText().toStdString();
        tone.signal.sweep = c.sweep;
        tone.signal.logarithmic = Logarithmic->isChecked();
        tone.signal.pulsed = PulsedOn->isChecked();
        tone.signal.positiveOffset = chkPositiveOffset->isChecked();
        tone.signal.frequency = c.fEdit;
        tone.signal.initialFrequency = c.fInit;
        tone.signal.finalFrequency = c.fFinal;
        tone.signal.duration = c.duration;
        tone.signal.pulses = c.pulses;
        tone.signal.dutyCycle = c.dutyCycle;
        tone.level = c.level;
        const DeriveOutcome outcome = prepareTone(rendererState, tone);

        // The window: each text written (its change handler runs), then the level field
        // left and then a signal field left, whose leave handler derives the state.
        fEdit->setText(QString::fromLatin1(c.fEdit));
        fInit->setText(QString::fromLatin1(c.fInit));
        fFinal->setText(QString::fromLatin1(c.fFinal));
        Duration->setText(QString::fromLatin1(c.duration));
        Pulses->setText(QString::fromLatin1(c.pulses));
        DutyCycle->setText(QString::fromLatin1(c.dutyCycle));
        Amplitude->setText(QString::fromLatin1(c.level));
        f.leave(Amplitude);
        f.leave(Duration);
        const bool windowRefused = !w.AudioOut1().Active();

        QStringList differences = stateDifferences(w.engine(), rendererState);
        const auto compareText = [&differences](const char* name, const std::string& window,
                                                const std::string& renderer) {
            if (window != renderer)
                differences << QStringLiteral("%1 text: window \"%2\", renderer \"%3\"")
                                   .arg(QLatin1String(name), QString::fromStdString(window),
                                        QString::fromStdString(renderer));
        };
        compareText("fEdit", text(fEdit), tone.signal.frequency);
        compareText("fInit", text(fInit), tone.signal.initialFrequency);
        compareText("fFinal", text(fFinal), tone.signal.finalFrequency);
        compareText("Pulses", text(Pulses), tone.signal.pulses);
        compareText("Amplitude", text(Amplitude), tone.level);
        if (PulsedOn->isChecked() != tone.signal.pulsed)
            differences << QStringLiteral("PulsedOn: window %1, renderer %2")
                               .arg(PulsedOn->isChecked())
                               .arg(tone.signal.pulsed);
        const bool rendererRefused = outcome == DeriveOutcome::FrequencyOutOfRange;
        if (windowRefused != rendererRefused)
            differences << QStringLiteral("frequency range: window %1, renderer %2")
                               .arg(windowRefused ? "refused (tone stopped)" : "accepted",
                                    rendererRefused ? "refused" : "accepted");
        QVERIFY2(differences.isEmpty(), qPrintable(differences.join(QStringLiteral("; "))));
    }
};

QTEST_MAIN(TestWindowVsRender)
#include "test_window_vs_render.moc"
