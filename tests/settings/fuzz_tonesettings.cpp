// Fuzz driver for the tone settings reader. Whatever the input, the reader either loads
// or fails with one of its two errors, never touches the positive offset, and a table
// it loaded completely is written and read back unchanged.
#include "generator/settings/tonesettingsfile.h"
#include "scriptformat/conversion.h"
#include "scriptformat/textfile.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace varnel::settings;
using varnel::script::ConversionError;
using varnel::script::TextLineReader;

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_tonesettings: %s\n", what);
        std::abort();
    }
}

MemoryPresetTable markedPresets()
{
    MemoryPresetTable presets;
    for (std::size_t i = 0; i < presets.size(); ++i)
        presets[i].PositiveOffset = i % 2 == 0;
    return presets;
}

bool offsetsKept(const MemoryPresetTable& presets)
{
    for (std::size_t i = 0; i < presets.size(); ++i) {
        if (presets[i].PositiveOffset != (i % 2 == 0))
            return false;
    }
    return true;
}

// Loads `bytes` and checks what the load left.
void loadAndCheck(const std::string& bytes)
{
    MemoryPresetTable presets = markedPresets();
    TextLineReader reader(bytes);
    try {
        readToneSettings(reader, presets);
    } catch (const InputOutputError&) {
        check(offsetsKept(presets), "offset changed by a failed load");
        return;
    } catch (const ConversionError&) {
        check(offsetsKept(presets), "offset changed by a failed load");
        return;
    }
    check(offsetsKept(presets), "offset changed by a load");

    TextLineReader written(encodeToneSettings(presets));
    MemoryPresetTable reloaded = markedPresets();
    readToneSettings(written, reloaded);
    check(reloaded == presets, "written presets read back differently");
    check(written.atEnd(), "more than 48 lines written");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    loadAndCheck(input);
    // Random bytes rarely get past the first check mark: also splice the input into a
    // valid file, in place of the line its first byte picks.
    if (size > 0) {
        MemoryPresetTable defaults;
        for (MemoryRecord& preset : defaults)
            preset = {"Memory", "1000", "100", "10000", "constant", "3",  "100",
                      0,        true,   "0",   "50",    true,       false};
        std::string bytes = encodeToneSettings(defaults);
        std::size_t start = 0;
        for (int line = data[0] % 48; line > 0; --line)
            start = bytes.find('\n', start) + 1;
        bytes.replace(start, bytes.find('\r', start) - start, input.substr(1));
        loadAndCheck(bytes);
    }
    return 0;
}
