/*
 * Shows how long a script plays and what is heard when, as a picture and as text. The window keeps
 * the script lines last given to it; new lines and a changed setting both lead to refresh, which
 * reads the settings from the controls, computes the timeline, fills the labels and hands the rows
 * to the picture. The picture only draws what it was given. Rows carry line numbers of the file,
 * header included, while the window's selected line is a 0-based index, so the two must be
 * converted before they are compared.
 */
#include "editor/timelineview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace varnel::editor {

using script::ScriptCommand;

namespace {

// The header line is line 1 of the file the editor writes.
constexpr int kHeaderLines = 1;

QString clockText(double seconds)
{
    return QString::fromStdString(timeline::timelineClock(seconds));
}

QString hertzText(double hertz)
{
    // Four significant digits without trailing zeros keep axis labels short: 12500 becomes "12.5
    // kHz".
    if (hertz >= 1000)
        return QString::number(hertz / 1000, 'g', 4) + QStringLiteral(" kHz");
    return QString::number(hertz, 'g', 4) + QStringLiteral(" Hz");
}

// Up to 3 decimals: "440 Hz", "1010.596 Hz".
QString exactHertzText(double hertz)
{
    // Three decimals are written first, so there is a decimal point and the loop cannot eat zeros
    // of the whole number: 440 goes from "440.000" over "440." to "440".
    QString text = QString::number(hertz, 'f', 3);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text + QStringLiteral(" Hz");
}

QString rowText(const timeline::TimelineRow& row)
{
    // Indexed by the command's enum value, so the words must stand in the order of ScriptCommand's
    // enumerators, and a new enumerator needs its word here.
    static const char* const kWords[] = {"invalid", "tone",   "sweep", "delay",
                                         "pause",   "repeat", "end",   "rem"};
    QString text = QStringLiteral("Line %1: %2, %3 from %4")
                       .arg(row.line - kHeaderLines)
                       .arg(QString::fromLatin1(kWords[static_cast<int>(row.command)]))
                       .arg(QString::number(row.duration, 'f', 3) + QStringLiteral(" s"))
                       .arg(clockText(row.start));
    // The comparison is exact, so the heard time appears even when it differs by less than the
    // three decimals shown.
    if (row.heard != row.duration) {
        text += QStringLiteral(", heard %1 s").arg(QString::number(row.heard, 'f', 3));
        if (row.held > 0)
            text += QStringLiteral(" (its last sample held %1 s)")
                        .arg(QString::number(row.held, 'f', 3));
    }
    // The level, and for a sweep the final frequency, are read without a test of their own: a row
    // with a start frequency must carry them too.
    if (row.freqStart) {
        text += QStringLiteral(", ") + exactHertzText(*row.freqStart);
        if (row.sweep != timeline::TimelineSweep::None)
            text += QStringLiteral(" → ") + exactHertzText(*row.freqEnd) +
                    (row.sweep == timeline::TimelineSweep::Logarithmic ? QStringLiteral(" log")
                                                                       : QStringLiteral(" linear"));
        text += QStringLiteral(", %1 dB").arg(*row.levelDb);
        // The last percent sign has no digit after it, so arg leaves it in the text: 5 pulses at
        // 50 give "5/s at 50 %".
        if (row.pulsesPerSecond > 0)
            text += QStringLiteral(", %1/s at %2 %").arg(row.pulsesPerSecond).arg(row.dutyPercent);
    }
    if (row.command == ScriptCommand::Pause)
        text += QStringLiteral(", waits for the user");
    if (row.command == ScriptCommand::Repeat)
        text += QStringLiteral(", repeats from line 1");
    // A line break that follows a space is folded into that space, so a wrapped note runs on as
    // one line below the row's text.
    if (!row.note.empty())
        text += QStringLiteral("\n") + QString::fromStdString(row.note).replace(
                                           QStringLiteral(" \n"), QStringLiteral(" "));
    return text;
}

// A tick step of 1, 2 or 5 times a power of ten that gives at most `count` steps.
double tickStep(double span, int count)
{
    // The span must be above zero for the logarithm. A span of 130 with 8 steps gives 16.25 and
    // the power 10; 1 times 10 is too small, so the step is 20 and the ticks run from 0 to 120.
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (factor * power >= raw)
            return factor * power;
    }
    // Reached only if rounding leaves the power slightly too small, since ten times it otherwise
    // covers the raw step.
    return 10 * power;
}

} // namespace

TimelinePicture::TimelinePicture(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TimelinePicture"));
    setMinimumSize(320, 160);
    // The paint handler draws no background itself, so Qt must fill the widget with the palette's
    // base colour before it.
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

// `selectedLine` is compared with the rows' line numbers, so it must count the header line too.
// The picture is redrawn later from the event loop, not within this call.
void TimelinePicture::setTimeline(timeline::Timeline timeline, int selectedLine)
{
    m_timeline = std::move(timeline);
    m_selectedLine = selectedLine;
    update();
}

// Later drawing covers earlier drawing, so the order is selection shading, grid and labels, then
// the rows with their marks on top.
void TimelinePicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics = painter.fontMetrics();
    // The left margin fits a wide frequency label, and the space below the plot fits one line of
    // time labels. The early return that follows keeps a tiny window from being drawn with a plot
    // of no or negative size.
    const QRectF plot(metrics.horizontalAdvance(QStringLiteral("10 kHz")) + 10, 10,
                      width() - metrics.horizontalAdvance(QStringLiteral("10 kHz")) - 24,
                      height() - metrics.height() - 20);
    if (plot.width() < 10 || plot.height() < 10)
        return;

    // Whole decades around the frequencies that play.
    double lowest = 20;
    double highest = 20000;
    // The limits of 20 and 20000 Hz hold only while no positive frequency is found. The first one
    // replaces both, so a script with a single tone is not squeezed into the full range.
    bool any = false;
    for (const timeline::TimelineRow& row : m_timeline.rows) {
        for (const auto& f : {row.freqStart, row.freqEnd}) {
            // Zero has no place on a logarithmic axis; the negated test also skips a value that is
            // not a number.
            if (!f || !(*f > 0))
                continue;
            lowest = any ? std::min(lowest, *f) : *f;
            highest = any ? std::max(highest, *f) : *f;
            any = true;
        }
    }
    // A little room above and below, and at least one decade in all.
    double lowDecade = std::log10(lowest) - 0.1;
    double highDecade = std::log10(highest) + 0.1;
    // A lone 440 Hz tone gives a range of only 0.2 decades. It is widened to one decade around the
    // same middle, about 139 to 1391 Hz, which also keeps the division in `y` away from zero.
    if (highDecade - lowDecade < 1) {
        const double middle = (lowDecade + highDecade) / 2;
        lowDecade = middle - 0.5;
        highDecade = middle + 0.5;
    }
    // At least one second, so that an empty timeline neither divides by zero in `x` nor breaks the
    // tick step.
    const double span = std::max(m_timeline.total, 1.0);
    const auto x = [&](double t) { return plot.left() + t / span * plot.width(); };
    // Widget coordinates grow downwards, so the height is taken off the bottom edge. The small
    // lower bound keeps the logarithm finite for a frequency of zero.
    const auto y = [&](double f) {
        const double decade = std::log10(std::max(f, 1e-3));
        return plot.bottom() - (decade - lowDecade) / (highDecade - lowDecade) * plot.height();
    };

    const QPalette colours = palette();
    const QColor highlight = colours.color(QPalette::Highlight);

    // The selected line's time span.
    for (const timeline::TimelineRow& row : m_timeline.rows) {
        if (row.line != m_selectedLine)
            continue;
        QColor shade = highlight;
        shade.setAlpha(60);
        const double left = x(row.start);
        // Two pixels are added on each side, so a selected line that takes no time still shows as
        // a strip four pixels wide.
        painter.fillRect(QRectF(left - 2, plot.top(),
                                std::max(x(row.start + row.heard) - left, 0.0) + 4, plot.height()),
                         shade);
    }

    // Axes: a line per decade, ticks along the time.
    painter.setPen(QPen(colours.color(QPalette::Mid), 1, Qt::DotLine));
    // Lines at 1, 2 and 5 times each power of ten; over a narrow range all of them
    // carry labels, otherwise only the decades.
    const bool narrow = highDecade - lowDecade < 2.5;
    // Starts at the decade below the lower edge, because its 2 and 5 lines may lie inside. For 139
    // to 1391 Hz the loop starts at 100, which is skipped, and draws 200, 500 and 1000.
    for (double decade = std::floor(lowDecade); decade <= highDecade; ++decade) {
        for (const double factor : {1.0, 2.0, 5.0}) {
            const double f = factor * std::pow(10.0, decade);
            const double level = std::log10(f);
            if (level < lowDecade || level > highDecade || (!narrow && factor != 1.0))
                continue;
            painter.drawLine(QPointF(plot.left(), y(f)), QPointF(plot.right(), y(f)));
            // The text pen is needed for the label alone; restoring brings back the dotted pen for
            // the next grid line.
            painter.save();
            painter.setPen(colours.color(QPalette::Text));
            painter.drawText(
                QRectF(0, y(f) - metrics.height() / 2.0, plot.left() - 6, metrics.height()),
                Qt::AlignRight | Qt::AlignVCenter, hertzText(f));
            painter.restore();
        }
    }
    const double step = tickStep(span, 8);
    // The small allowance keeps a last tick that falls on the end of the span from being lost to
    // rounding in the repeated additions.
    for (double t = 0; t <= span + 1e-9; t += step) {
        painter.drawLine(QPointF(x(t), plot.top()), QPointF(x(t), plot.bottom()));
        painter.save();
        painter.setPen(colours.color(QPalette::Text));
        // Steps of a second or more fall on whole seconds, so the fraction is cut off; shorter
        // steps need it to tell the ticks apart.
        const QString label =
            step >= 1 ? clockText(t).section(QLatin1Char('.'), 0, 0) : clockText(t);
        painter.drawText(QRectF(x(t) - 40, plot.bottom() + 4, 80, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, label);
        painter.restore();
    }
    painter.setPen(colours.color(QPalette::Text));
    painter.drawRect(plot);

    const QColor toneColour(40, 90, 200);
    // The selected line stands out from the others also on a pale shading.
    const QColor selectedColour(215, 105, 0);
    for (const timeline::TimelineRow& row : m_timeline.rows) {
        const bool selected = row.line == m_selectedLine;
        const double left = x(row.start);
        // What is heard of the tone itself, then its last sample held (a thin line).
        const double right = x(row.start + row.heard - row.held);
        // With 1.2 s heard, of which 0.2 s are held, the tone itself is drawn up to 1.0 s and this
        // line covers the rest, at the frequency where the tone ended.
        if (row.held > 0 && row.freqEnd && *row.freqEnd > 0) {
            painter.fillRect(QRectF(right, y(*row.freqEnd) - 1,
                                    std::max(x(row.start + row.heard) - right, 1.0), 2),
                             colours.color(QPalette::Mid));
        }
        if (row.freqStart && *row.freqStart > 0 && row.heard > 0) {
            const QColor colour = selected ? selectedColour : toneColour;
            // A steady tone is a bar at least one pixel wide, so a very short one does not vanish.
            // Pulsed tones get a dotted fill here and a dashed line in the sweep branch.
            if (row.sweep == timeline::TimelineSweep::None) {
                const QRectF bar(left, y(*row.freqStart) - (selected ? 4 : 3),
                                 std::max(right - left, 1.0), selected ? 8 : 6);
                painter.fillRect(bar, row.pulsesPerSecond > 0 ? QBrush(colour, Qt::Dense4Pattern)
                                                              : QBrush(colour));
            } else {
                // A log sweep is straight on the log axis; a linear one bends.
                QPainterPath path(QPointF(left, y(*row.freqStart)));
                // One segment is exact for a logarithmic sweep. A linear one is cut into 48: from
                // 100 to 1000 Hz it is at 550 Hz halfway, well above the 316 Hz where the straight
                // line would pass.
                const int points = row.sweep == timeline::TimelineSweep::Linear ? 48 : 1;
                for (int i = 1; i <= points; ++i) {
                    const double part = static_cast<double>(i) / points;
                    const double f = row.sweep == timeline::TimelineSweep::Linear
                                         ? *row.freqStart + (*row.freqEnd - *row.freqStart) * part
                                         : *row.freqEnd;
                    path.lineTo(left + (right - left) * part, y(f));
                }
                painter.strokePath(path,
                                   QPen(colour, selected ? 4 : 2.5,
                                        row.pulsesPerSecond > 0 ? Qt::DashLine : Qt::SolidLine));
            }
        }
        if (row.command == ScriptCommand::Pause) {
            painter.setPen(
                QPen(selected ? selectedColour : colours.color(QPalette::Text), 1.5, Qt::DashLine));
            painter.drawLine(QPointF(left, plot.top()), QPointF(left, plot.bottom()));
            // Two short bars on either side of the line form a pause sign, in the colour of the
            // pen just set.
            painter.fillRect(QRectF(left - 5, plot.top() + 2, 3, 10), painter.pen().color());
            painter.fillRect(QRectF(left + 2, plot.top() + 2, 3, 10), painter.pen().color());
        }
        if (row.command == ScriptCommand::Repeat) {
            painter.setPen(colours.color(QPalette::Text));
            // The sign ends two pixels left of the row's start, so it stays inside the picture
            // when the repeat lies at the right edge.
            painter.drawText(QRectF(left - 40, plot.top() + 2, 38, metrics.height()),
                             Qt::AlignRight, QStringLiteral("↻ 1"));
        }
        if (!row.note.empty()) {
            // An error that ends the row is marked where the tone itself stops, before any held
            // sample; other notes are marked at the row's start.
            const double at = row.endsWithError ? right : left;
            painter.setPen(QPen(QColor(200, 30, 30), 2));
            painter.drawLine(QPointF(at, plot.top()), QPointF(at, plot.bottom()));
            painter.drawText(QRectF(at + 3, plot.top() + 2, 20, metrics.height()), Qt::AlignLeft,
                             QStringLiteral("!"));
        }
    }
}

// A window of its own, yet deleted with its parent. Construction computes nothing: the picture and
// the labels stay empty until showScript is called or a setting changes.
TimelineWindow::TimelineWindow(const timeline::TimelineOutput& assumed, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("TimelineWindow"));
    setWindowTitle(tr("Script Timeline"));

    Picture = new TimelinePicture(this);
    const auto list = [this](const char* name, const QStringList& items, const QString& current,
                             const QString& hint) {
        auto* box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->addItems(items);
        // A value missing from the list gives -1, which is raised to the first item. The timeline
        // is then computed with that item, not with the value passed in.
        box->setCurrentIndex(std::max<int>(0, static_cast<int>(items.indexOf(current))));
        box->setToolTip(hint);
        // Connected after the current item is set. The other way round, building a list could run
        // refresh, which reads all the setting controls and labels while later ones are not yet
        // created.
        connect(box, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
        return box;
    };
    QStringList bandwidths;
    for (const std::string_view text : engine::kBandwidthTexts)
        bandwidths << QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
    QStringList sizes;
    for (const std::int32_t bytes : engine::kBufferSizes)
        sizes << QString::number(bytes);
    QStringList counts;
    for (const std::int32_t count : engine::kBufferCounts)
        counts << QString::number(count);
    QStringList resolutions;
    for (const std::int32_t bits : engine::kResolutions)
        resolutions << QStringLiteral("%1 bit").arg(bits);
    FSList = list("FSList", bandwidths, QString::fromStdString(assumed.bandwidth),
                  tr("The generator's bandwidth: frequencies at or above it do not play"));
    // A width the list does not hold shows as its first item, 8 bits, which the engine
    // plays for every width but 16.
    cboSoundQuality =
        list("cboSoundQuality", resolutions, QStringLiteral("%1 bit").arg(assumed.quantization),
             tr("The generator's signal resolution"));
    const QString bufferHint = tr("The generator's output buffers: it plays whole buffers, so "
                                  "a tone is heard cut or with its last sample held");
    BufferSizeEdit = list("BufferSizeEdit", sizes, QString::number(assumed.bufferSize), bufferHint);
    Buffers = list("Buffers", counts, QString::number(assumed.numBuffers), bufferHint);
    chkExactLength = new QCheckBox(tr("Exact tone length"), this);
    chkExactLength->setObjectName(QStringLiteral("chkExactLength"));
    // Set before the connection for the same reason: the labels that refresh writes do not exist
    // yet.
    chkExactLength->setChecked(assumed.exactLength);
    chkExactLength->setToolTip(tr("The generator's Tools > Exact Tone Length"));
    connect(chkExactLength, &QCheckBox::toggled, this, [this] { refresh(); });
    lblTotal = new QLabel(this);
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    lblAssumed = new QLabel(this);
    lblAssumed->setObjectName(QStringLiteral("lblAssumed"));
    lblAssumed->setWordWrap(true);
    lblLine = new QLabel(this);
    lblLine->setObjectName(QStringLiteral("lblLine"));
    lblLine->setWordWrap(true);
    // Keeps room for two lines of text, so the picture does not change its height when a row's
    // text grows from one line to two.
    lblLine->setMinimumHeight(2 * fontMetrics().height());

    auto* settings = new QHBoxLayout;
    settings->addWidget(new QLabel(tr("Bandwidth [Hz]"), this));
    settings->addWidget(FSList);
    settings->addWidget(cboSoundQuality);
    settings->addWidget(new QLabel(tr("Buffers"), this));
    settings->addWidget(Buffers);
    settings->addWidget(new QLabel(tr("of"), this));
    settings->addWidget(BufferSizeEdit);
    settings->addWidget(new QLabel(tr("bytes"), this));
    settings->addWidget(chkExactLength);
    settings->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTotal);
    layout->addLayout(settings);
    layout->addWidget(lblAssumed);
    layout->addWidget(Picture, 1);
    layout->addWidget(lblLine);
}

// The lines are kept, so that a changed setting can compute the timeline again without the caller.
// `selected` is 0-based.
void TimelineWindow::showScript(std::vector<script::ScriptLineValues> lines, int selected)
{
    m_lines = std::move(lines);
    m_selected = selected;
    refresh();
}

timeline::TimelineOutput TimelineWindow::output() const
{
    timeline::TimelineOutput output;
    output.bandwidth = FSList->currentText().toStdString();
    // The item's text carries the word "bit", so the resolution comes from the position in the
    // list, whereas the buffer settings are converted from their plain number texts.
    output.quantization = engine::resolutionOfItem(cboSoundQuality->currentIndex());
    output.bufferSize = BufferSizeEdit->currentText().toInt();
    output.numBuffers = Buffers->currentText().toInt();
    output.exactLength = chkExactLength->isChecked();
    return output;
}

void TimelineWindow::refresh()
{
    const timeline::TimelineOutput assumed = output();
    lblAssumed->setText(tr("As the generator plays it with %1.")
                            .arg(QString::fromStdString(timeline::outputSettingsText(assumed))));
    timeline::Timeline timeline;
    try {
        timeline = timeline::scriptTimeline(m_lines, assumed);
    } catch (const std::exception& error) {
        // The picture and the line text are emptied along with the message, so that nothing of an
        // earlier timeline stays beside it. The line with the settings is already up to date.
        lblTotal->setText(tr("No timeline: %1").arg(QString::fromStdString(error.what())));
        Picture->setTimeline({}, 0);
        lblLine->clear();
        return;
    }
    QString total = tr("Total time heard %1 (%2 s)")
                        .arg(clockText(timeline.total), QString::number(timeline.total, 'f', 3));
    // The total covers one run through the script, which needs saying only when its last row
    // starts it over.
    if (!timeline.rows.empty() && timeline.rows.back().command == ScriptCommand::Repeat)
        total += tr(", one pass");
    if (timeline.startedTones > 0)
        total +=
            QStringLiteral(" ") +
            QString::fromLatin1(timeline::kRestartAllowanceText.data(),
                                static_cast<qsizetype>(timeline::kRestartAllowanceText.size()));
    lblTotal->setText(total);
    const int selectedLine = m_selected + 1 + kHeaderLines;
    // Stands until a matching row replaces it; a line that the timeline has no row for keeps this
    // text.
    lblLine->setText(tr("Line %1: not reached by the generator").arg(m_selected + 1));
    for (const timeline::TimelineRow& row : timeline.rows) {
        if (row.line == selectedLine)
            lblLine->setText(rowText(row));
    }
    // Must come last, as the move takes away the rows that the total and the line text are read
    // from.
    Picture->setTimeline(std::move(timeline), selectedLine);
}

} // namespace varnel::editor
