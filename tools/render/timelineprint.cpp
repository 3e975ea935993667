/*
 * Turns a finished timeline into text in two forms, CSV for programs and an aligned table for
 * people. Both walk the rows once in their stored order and append to one string, sharing the
 * small formatters in the unnamed namespace, so numbers, sweep words and notes read alike in each.
 * Nothing is computed about the script here: times, the total and the notes are taken from the
 * timeline as they stand.
 */
#include "tools/render/timelineprint.h"

#include <cstdio>

namespace varnel::render {

using script::ScriptCommand;

namespace {

std::string_view sweepWord(timeline::TimelineSweep sweep)
{
    switch (sweep) {
    case timeline::TimelineSweep::Logarithmic:
        return "log";
    case timeline::TimelineSweep::Linear:
        return "linear";
    case timeline::TimelineSweep::None:
        break;
    }
    return "";
}

std::string fixed3(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    return text;
}

// Up to 3 decimals, without trailing zeros: 50, 12.5.
std::string trimmed3(double value)
{
    std::string text = fixed3(value);
    // The decimal point stops this loop, so zeros of the whole part survive: "50.000" shrinks to
    // "50." here and to "50" below, and "0.000" ends as "0".
    while (text.back() == '0')
        text.pop_back();
    if (text.back() == '.')
        text.pop_back();
    return text;
}

// A message box's line break, as one line.
std::string oneLine(const std::string& note)
{
    std::string line;
    for (const char c : note) {
        // A run of breaks gives one space and leading breaks give none, so "a\n\nb" becomes "a b".
        // A break at the end still leaves a space.
        if (c != '\n')
            line += c;
        else if (!line.empty() && line.back() != ' ')
            line += ' ';
    }
    return line;
}

std::string csvField(const std::string& text)
{
    // Quotes are added only when the text holds a comma, a quote or a line feed; inner quotes are
    // then doubled, so a "b" becomes "a ""b""".
    if (text.find_first_of(",\"\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

} // namespace

std::string timelineCsv(const timeline::Timeline& timeline)
{
    std::string csv(kTimelineCsvHeader);
    csv += '\n';
    for (const timeline::TimelineRow& row : timeline.rows) {
        const bool pulsed = row.pulsesPerSecond > 0;
        // The order of these 13 fields must match kTimelineCsvHeader. Absent values stay as empty
        // fields, which keeps later columns in place.
        csv += std::to_string(row.line) + ',' +
               std::string(script::scriptCommandWord(row.command)) + ',' + fixed3(row.start) + ',' +
               fixed3(row.duration) + ',' + (row.freqStart ? fixed3(*row.freqStart) : "") + ',' +
               (row.freqEnd ? fixed3(*row.freqEnd) : "") + ',' + std::string(sweepWord(row.sweep)) +
               ',' + (row.levelDb ? std::to_string(*row.levelDb) : "") + ',' +
               (pulsed ? std::to_string(row.pulsesPerSecond) : "") + ',' +
               (pulsed ? trimmed3(row.dutyPercent) : "") + ',' + csvField(oneLine(row.note)) + ',' +
               fixed3(row.heard) + ',' + fixed3(row.held) + '\n';
    }
    return csv;
}

std::string timelineTable(const timeline::Timeline& timeline,
                          const timeline::TimelineOutput& output)
{
    std::string table =
        "line  command  start      duration    heard       frequency, level, pulses\n";
    for (const timeline::TimelineRow& row : timeline.rows) {
        char head[128];
        std::snprintf(head, sizeof head, "%4d  %-7s  %-9s  %-10s  %-10s", row.line,
                      row.command == ScriptCommand::None
                          ? "?"
                          : std::string(script::scriptCommandWord(row.command)).c_str(),
                      timeline::timelineClock(row.start).c_str(),
                      (fixed3(row.duration) + " s").c_str(), (fixed3(row.heard) + " s").c_str());
        std::string text = head;
        // Noise text takes the place of the frequency. The level is read unchecked, so a row with
        // noise or a start frequency must carry one, and a sweep without noise must also have
        // freqEnd.
        if (row.freqStart || !row.noise.empty()) {
            if (!row.noise.empty())
                text += "  " + row.noise;
            else if (row.sweep != timeline::TimelineSweep::None)
                text += "  " + fixed3(*row.freqStart) + " → " + fixed3(*row.freqEnd) + " Hz " +
                        std::string(sweepWord(row.sweep));
            else
                text += "  " + fixed3(*row.freqStart) + " Hz";
            text += ", " + std::to_string(*row.levelDb) + " dB";
            if (row.pulsesPerSecond > 0)
                text += ", " + std::to_string(row.pulsesPerSecond) + "/s at " +
                        trimmed3(row.dutyPercent) + " %";
        }
        if (row.held > 0)
            text += ", then its last sample held " + fixed3(row.held) + " s";
        if (row.command == ScriptCommand::Pause)
            text += "  waits for the user";
        if (row.command == ScriptCommand::Repeat)
            text += "  repeats from line 1";
        if (!row.note.empty())
            text += "  ! " + oneLine(row.note);
        // Removes the padding of the last column when nothing followed it, and a space left by a
        // note's final break.
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        table += text + '\n';
    }
    table += "total " + timeline::timelineClock(timeline.total) + " (" + fixed3(timeline.total) +
             " s) heard";
    // The empty check has to come first, since back() needs at least one row.
    if (!timeline.rows.empty() && timeline.rows.back().command == ScriptCommand::Repeat)
        table += ", one pass";
    if (timeline.startedTones > 0)
        table += " " + std::string(timeline::kRestartAllowanceText);
    table += "\nassumed: " + timeline::outputSettingsText(output) + '\n';
    return table;
}

} // namespace varnel::render
