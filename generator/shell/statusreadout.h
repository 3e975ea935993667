#pragma once
// The main window's status bar and the live readout in it. While a tone plays it shows
// what the listener hears now: the frequency, the time into the current pass of the
// tone and the tone's length, and the level. "Now" is the device's own position (the
// frames it reports as heard), not the fill's, which runs ahead by the whole queue.
// The frequency at that sample is the engine's (TonePositionAt), from the state the
// tone started with. Stopped, the readout is empty.
//
// Thread: UI thread only. A timer polls the output about ten times a second while a
// tone plays; the audio callback does nothing for the readout.
//
// Diagnostics: with QT_LOGGING_RULES="varnel.readout.debug=true" every update is
// logged with its monotonic time, the frames heard and the frequency shown, so that
// the readout can be compared with a recording of what was played.

#include "generator/engine/engine.h"
#include "generator/engine/toneposition.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QStatusBar;
class QTimer;

namespace varnel::audio {
class TAudioOut;
} // namespace varnel::audio

namespace varnel::shell {

class CachedTextLine;

class StatusReadout : public QObject {
    Q_OBJECT

public:
    static constexpr int kIntervalMs = 100;

    // Fills `bar` with the readout. `engine` is the window's engine state and
    // `fillSettings` gives the settings the fills read now; both are read at each update.
    StatusReadout(QStatusBar* bar, const audio::TAudioOut& output,
                  const engine::EngineState& engine,
                  std::function<engine::FillSettings()> fillSettings);

    // A tone is about to start from `start`, the engine state right after StartTone.
    void toneStarting(const engine::EngineState& start);
    // One update now; the timer runs it while the tone plays. Nothing to compute while
    // the status bar is hidden.
    void refresh();
    QString text() const;
    // Where the last update found the tone; empty while stopped.
    std::optional<engine::TonePosition> position() const { return m_last; }

    // The readout of a tone at `frequencyHz`, `elapsedSeconds` into a pass of
    // `lengthSeconds`, with the engine's level factor `levelFactor`.
    static QString readoutText(double frequencyHz, double elapsedSeconds, double lengthSeconds,
                               float levelFactor);

private:
    QStatusBar* m_bar;
    CachedTextLine* m_line;
    QTimer* m_timer;
    const audio::TAudioOut& m_output;
    const engine::EngineState& m_engine;
    std::function<engine::FillSettings()> m_fillSettings;
    engine::EngineState m_start;
    // The last position shown: the next update steps the sweep on from it.
    std::optional<engine::TonePosition> m_last;
};

} // namespace varnel::shell
