// Fuzz driver for both ways of splitting a script line and for the command matchers.
// Besides not crashing, the fields must put the line back together where the store
// holds all of them, and the generator must keep what a line does not reach.
#include "scriptformat/scriptline.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace varnel::script;

namespace {

void check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_scriptline: %s\n", what);
        std::abort();
    }
}

template <typename Store>
std::string joined(const Store& store, std::size_t count)
{
    std::string line = store.field(1);
    for (std::size_t i = 2; i <= count; ++i)
        line += " " + store.field(static_cast<int>(i));
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The input holds two lines, split at the first newline, so that the generator's
    // store carries something from the first into the second.
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = input.find('\n');
    const std::string first = input.substr(0, newline);
    const std::string second = newline == std::string::npos ? "" : input.substr(newline + 1);

    GeneratorFieldStore store;
    splitScriptLine(first, store);
    const GeneratorFieldStore before = store;
    splitScriptLine(second, store);

    std::size_t begin = 0;
    std::size_t end = second.size();
    while (begin < end && static_cast<unsigned char>(second[begin]) <= 0x20)
        ++begin;
    while (end > begin && static_cast<unsigned char>(second[end - 1]) <= 0x20)
        --end;
    const std::string trimmed = second.substr(begin, end - begin);
    const std::size_t reached =
        static_cast<std::size_t>(std::count(trimmed.begin(), trimmed.end(), ' ')) + 1;
    if (reached <= GeneratorFieldStore::kCapacity) {
        check(joined(store, reached) == trimmed, "generator fields do not rebuild the line");
        for (std::size_t i = reached + 1; i <= GeneratorFieldStore::kCapacity; ++i)
            check(store.field(static_cast<int>(i)) == before.field(static_cast<int>(i)),
                  "generator lost a field the line did not reach");
    }

    EditorFields fields;
    splitScriptLine(first, fields);
    splitScriptLine(second, fields);
    const std::size_t editorReached =
        static_cast<std::size_t>(std::count(second.begin(), second.end(), ' ')) + 1;
    if (editorReached <= EditorFields::kCapacity) {
        check(joined(fields, editorReached) == second, "editor fields do not rebuild the line");
        for (std::size_t i = editorReached + 1; i <= EditorFields::kCapacity; ++i)
            check(fields.field(static_cast<int>(i)).empty(), "editor kept an unreached field");
    }

    const ScriptCommand exact = matchScriptCommand(fields.field(1), ScriptVariant::Generator);
    const ScriptCommand folded = matchScriptCommand(fields.field(1), ScriptVariant::Editor);
    check(exact == ScriptCommand::None || exact == folded, "matchers disagree on a command");
    return 0;
}
