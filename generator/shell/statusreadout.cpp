#include "generator/shell/statusreadout.h"

#include "generator/audio/taudioout.h"
#include "generator/shell/cachedtextline.h"

#include <QLoggingCategory>
#include <QStatusBar>
#include <QTimer>

#include <chrono>
#include <cmath>

namespace varnel::shell {

namespace {

Q_LOGGING_CATEGORY(lcReadout, "varnel.readout", QtWarningMsg)

// "m:ss", or "m:ss.t" with tenths, cut rather than rounded: the time shown never runs
// ahead of the sound, and a pass never shows its full length before it ends.
QString minutesAndSeconds(double seconds, bool tenths)
{
    const auto tenthsTotal = static_cast<long long>(std::floor(std::max(seconds, 0.0) * 10 + 1e-9));
    const long long wholeSeconds = tenthsTotal / 10;
    QString text = QStringLiteral("%1:%2")
                       .arg(wholeSeconds / 60)
                       .arg(wholeSeconds % 60, 2, 10, QLatin1Char('0'));
    if (tenths)
        text += QStringLiteral(".%1").arg(tenthsTotal % 10);
    return text;
}

} // namespace

StatusReadout::StatusReadout(QStatusBar* bar, const audio::TAudioOut& output)
    : QObject(bar), m_bar(bar), m_line(new CachedTextLine(bar)), m_timer(new QTimer(this)),
      m_output(output)
{
    m_line->setObjectName(QStringLiteral("lblReadout"));
    // A line of fixed size: a new text then repaints the line alone, where one that may
    // change its size hint would lay out the whole fixed-size window again at every
    // update.
    const QString widest = readoutText(22050.0, 5999.9, 5999.0, 1e-5f);
    m_line->setFixedSize(m_line->textWidth(widest) + 8, m_line->fontMetrics().height());
    m_bar->addWidget(m_line);
    // The window has a fixed size; a grip would only suggest otherwise.
    m_bar->setSizeGripEnabled(false);
    m_timer->setInterval(kIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &StatusReadout::refresh);
}

void StatusReadout::toneStarting()
{
    m_fills.clear();
    m_filledFrames = 0;
    m_last.reset();
    m_timer->start();
}

void StatusReadout::filled(const engine::EngineState& before, const engine::FillSettings& settings,
                           std::uint64_t frames)
{
    if (frames == 0)
        return;
    m_fills.push_back({m_filledFrames, before, settings});
    m_filledFrames += frames;
    if (m_fills.size() > kKeptFills)
        m_fills.pop_front();
}

void StatusReadout::refresh()
{
    if (!m_output.Active()) {
        m_timer->stop();
        m_fills.clear();
        m_last.reset();
        m_line->clear();
        return;
    }
    if (m_bar->isHidden() || m_fills.empty())
        return;
    const auto now = std::chrono::steady_clock::now();
    const std::uint64_t heard = m_output.HeardFrames();
    // The fill that computed the sample heard now; those before it have been heard.
    while (m_fills.size() > 1 && m_fills[1].frame <= heard)
        m_fills.pop_front();
    const Fill& fill = m_fills.front();
    const std::uint64_t into = heard > fill.frame ? heard - fill.frame : 0;
    const bool sameFill = m_last && m_lastFill == fill.frame;
    const engine::TonePosition at =
        engine::tonePositionAt(fill.state, fill.settings, into, sameFill ? &*m_last : nullptr);
    m_last = at;
    m_lastFill = fill.frame;
    const std::int32_t rate = fill.state.SampleRate;
    const double frequency = engine::frequencyHz(at.phaseIncrement, rate);
    const double elapsed = static_cast<double>(at.sampleCounter) / rate;
    const double length = static_cast<double>(fill.state.SamplesPerTone) / rate;
    const std::optional<engine::WaveForm> waveForm = fill.settings.waveForm;
    if (waveForm && engine::isNoise(*waveForm))
        m_line->setText(readoutText(tr(engine::waveFormName(*waveForm).data()), elapsed, length,
                                    fill.state.LevelFactor));
    else
        m_line->setText(readoutText(frequency, elapsed, length, fill.state.LevelFactor));
    qCDebug(lcReadout).noquote()
        << "readout"
        << std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count()
        << heard << QString::number(frequency, 'f', 6);
}

QString StatusReadout::text() const
{
    return m_line->text();
}

QString StatusReadout::readoutText(double frequencyHz, double elapsedSeconds, double lengthSeconds,
                                   float levelFactor)
{
    return readoutText(QStringLiteral("%1 Hz").arg(QString::number(frequencyHz, 'f', 1)),
                       elapsedSeconds, lengthSeconds, levelFactor);
}

QString StatusReadout::readoutText(const QString& signal, double elapsedSeconds,
                                   double lengthSeconds, float levelFactor)
{
    // A level text far below 0 can underflow the factor to 0.
    const long level =
        levelFactor > 0 ? std::lround(20 * std::log10(static_cast<double>(levelFactor))) : 0;
    const QString levelText = !(levelFactor > 0) ? QStringLiteral("\u2212\u221e")
                              : level < 0        ? QStringLiteral("\u2212%1").arg(-level)
                                                 : QString::number(level);
    return QStringLiteral("%1 \u00b7 %2 / %3 \u00b7 level %4 dB")
        .arg(signal, minutesAndSeconds(elapsedSeconds, true),
             minutesAndSeconds(lengthSeconds, false), levelText);
}

} // namespace varnel::shell
