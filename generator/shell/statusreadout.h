#pragma once
// The main window's status bar and the live readout in it. While a tone plays it shows
// what the listener hears now: the frequency (for a noise its name), the time into the
// current pass of the tone and the tone's length, and the level. "Now" is the device's
// own position (the frames it reports as heard), not the fill's, which runs ahead by
// the whole queue. The frequency at that sample is the engine's (tonePositionAt),
// stepped on from the state the fill that computed the sample began with, so a field
// changed while the tone plays shows once its first changed sample is heard. Stopped,
// the readout is empty.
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

#include <cstdint>
#include <deque>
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

    // Fills `bar` with the readout of what `output` plays.
    StatusReadout(QStatusBar* bar, const audio::TAudioOut& output);

    // A tone is about to start: its first fill follows.
    void toneStarting();
    // The window filled `frames` output frames, starting from the engine state `before`
    // with `settings`.
    void filled(const engine::EngineState& before, const engine::FillSettings& settings,
                std::uint64_t frames);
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
    // The same for a signal without a frequency, named `signal` in its place (a noise).
    static QString readoutText(const QString& signal, double elapsedSeconds, double lengthSeconds,
                               float levelFactor);

private:
    QStatusBar* m_bar;
    CachedTextLine* m_line;
    QTimer* m_timer;
    const audio::TAudioOut& m_output;
    // The fills not yet heard whole, oldest first. The queue and the device hold only a
    // few buffers; the bound keeps the list short while the status bar is hidden and
    // no update prunes it.
    struct Fill {
        std::uint64_t frame = 0; // the output frame of its first sample
        engine::EngineState state;
        engine::FillSettings settings;
    };
    static constexpr std::size_t kKeptFills = 64;
    std::deque<Fill> m_fills;
    std::uint64_t m_filledFrames = 0;
    // The last position shown, in the fill that begins at m_lastFill: the next update
    // in that fill steps the sweep on from it.
    std::optional<engine::TonePosition> m_last;
    std::uint64_t m_lastFill = 0;
};

} // namespace varnel::shell
