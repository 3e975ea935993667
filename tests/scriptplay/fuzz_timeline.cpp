// Fuzz driver for the script timeline: any bytes as a script, at every sample width.
// Besides not crashing, the rows must follow each other in what is heard, end where the
// run ends, and add up to the total.
#include "scriptplay/timeline.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace varnel::timeline;
using varnel::script::GeneratorScriptCursor;
using varnel::script::ScriptCommand;
using varnel::script::TextLineReader;

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_timeline: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string script(reinterpret_cast<const char*>(data), size);
    for (const TimelineOutput& output : {TimelineOutput{}, TimelineOutput{"5512.5", 8, 4096, 2},
                                         TimelineOutput{"48000", 16, 64536, 3, true}}) {
        GeneratorScriptCursor cursor{TextLineReader(script)};
        const Timeline timeline = scriptTimeline(cursor, output);
        check(!timeline.rows.empty(), "no rows");
        double now = 0;
        bool error = false;
        for (const TimelineRow& row : timeline.rows) {
            check(row.start == now, "a row does not start where the one before ended");
            check(row.duration >= 0, "negative duration");
            check(row.held >= 0 && row.held <= row.heard, "more held than heard");
            check(row.command != ScriptCommand::Rem, "a rem line in the timeline");
            const bool sounds =
                row.command == ScriptCommand::Tone || row.command == ScriptCommand::Sweep;
            check(!row.freqStart || sounds, "frequencies on a line that plays nothing");
            // A tone or sweep without frequencies is one refused for its band.
            check(!sounds || row.freqStart || row.endsWithError,
                  "a tone without frequencies that plays");
            now += row.heard;
            error = error || !row.note.empty();
        }
        const TimelineRow& last = timeline.rows.back();
        check(last.endsWithError || last.command == ScriptCommand::End ||
                  last.command == ScriptCommand::Repeat,
              "the run ends at a line that does not end it");
        check(timeline.total == now, "the total is not the sum of the rows");
        check(timeline.hasError == error, "hasError does not match the notes");
    }
    return 0;
}
