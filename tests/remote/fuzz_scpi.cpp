// Arbitrary bytes as the lines of one client: tokenising, every command's parameter
// readings and the session's queue must neither crash nor grow without bound, and
// every response must be one line of printable text.

#include "generator/remote/commands.h"
#include "tests/remote/fakeinstrument.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace varnel::remote;
    testing::FakeInstrument instrument;
    Session session(instrument, instrument);
    std::string_view input(reinterpret_cast<const char*>(data), size);
    int round = 0;
    while (!input.empty()) {
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        if (line.size() > kMaxLineLength) {
            session.lineTooLong();
            continue;
        }
        // A waiting session takes no line: the output ends, or a script, as time would.
        while (session.waiting()) {
            instrument.active = (++round % 3) != 0 && instrument.active;
            instrument.running = instrument.running && (round % 2) != 0;
            session.run();
        }
        session.takeLine(line);
        const std::string response = session.run();
        for (std::size_t i = 0; i < response.size(); ++i) {
            const auto c = static_cast<unsigned char>(response[i]);
            const bool last = i + 1 == response.size();
            if ((c == '\n') != last || (!last && (c < 0x20 || c >= 0x7f)))
                std::abort();
        }
        if (session.errors().count() > ErrorQueue::kCapacity)
            std::abort();
    }
    return 0;
}
