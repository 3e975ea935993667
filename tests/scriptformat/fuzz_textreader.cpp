// Fuzz driver for the line reader and the generator's walk through a script. The lines
// must be the input cut at the first Ctrl-Z, without any CR, split at each LF, and
// decoded from Windows-1252; the walk must number its lines as the generator does.
#include "scriptformat/codepage.h"
#include "scriptformat/scriptcursor.h"
#include "scriptformat/textfile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace varnel::script;

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_textreader: %s\n", what);
        std::abort();
    }
}

std::vector<std::string> expectedLines(std::string bytes)
{
    bytes = bytes.substr(0, bytes.find('\x1a'));
    std::erase(bytes, '\r');
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t lf = bytes.find('\n'); lf != std::string::npos; lf = bytes.find('\n', start)) {
        lines.push_back(windows1252ToUtf8(bytes.substr(start, lf - start)));
        start = lf + 1;
    }
    lines.push_back(windows1252ToUtf8(bytes.substr(start)));
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const auto expected = expectedLines(input);

    TextLineReader reader(input);
    for (const auto& line : expected)
        check(reader.readLine() == line, "line differs from the input");
    check(reader.atEnd(), "data left after the last line");
    check(reader.readLine().empty(), "line past the end is not empty");
    reader.rewind();
    check(reader.readLine() == expected.front(), "rewind does not start again");

    GeneratorScriptCursor cursor{TextLineReader(input)};
    int previous = 0;
    bool repeated = false;
    for (int i = 0; i < 64; ++i) {
        const auto step = cursor.nextLine();
        check(step.lineNumber == (repeated ? 1 : previous + 1), "line numbers out of order");
        repeated = step.command == ScriptCommand::Repeat;
        previous = step.lineNumber;
    }
    return 0;
}
