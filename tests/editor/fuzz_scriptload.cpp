// Fuzz driver for the editor's reading of a script into its line records. The first byte
// picks how many lines exist before (0 to 100), the rest is the file. Whatever the file,
// the reading must stay inside the 100 lines, leave every other slot and the copy buffer
// alone, and report a stopped line only together with its error.
#include "editor/scriptlines.h"
#include "scriptformat/textfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace varnel::editor;
using varnel::script::TextLineReader;

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_scriptload: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int before = data[0] % (LineRecordTable::kMaxLines + 1);
    TextLineReader reader(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    LineRecordTable table;
    const LineRecordTable untouched;
    const ScriptLoadResult result = loadScriptLines(table, before, reader);

    check(result.lineCount >= before, "lines were lost");
    check(result.lineCount <= LineRecordTable::kMaxLines, "more than 100 lines");
    check((result.failedLine >= 0) == !result.error.empty(), "error without its line");
    check(result.failedLine < 0 ||
              (result.failedLine >= before && result.failedLine == result.lineCount - 1),
          "the stopped line is not the last line read");
    for (int slot = -1; slot <= LineRecordTable::kLastSlot; ++slot) {
        if (slot < before || slot >= result.lineCount)
            check(table[slot] == untouched[slot], "a slot outside the new lines changed");
        else
            check(table[slot].Command >= kCommandTone && table[slot].Command <= kCommandEnd,
                  "a line without a command");
    }
    return 0;
}
