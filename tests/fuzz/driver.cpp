// Stand-in for libFuzzer's main where the compiler has no libFuzzer: feeds the
// target a bounded number of pseudo-random inputs, half of them built from a small
// alphabet of the characters that matter to text formats, so that the interesting
// paths (separators, signs, line ends, digits) are reached often. Given a folder
// instead of a count, it replays every file in it (a kept corpus).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int replay(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> input{std::istreambuf_iterator<char>(in),
                                              std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    return files.empty() ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::filesystem::is_directory(argv[1]))
        return replay(argv[1]);
    const long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    static constexpr char kAlphabet[] =
        " \t\r\n\x1a,.-+$xX0123456789eE%tonesweepdelaypauserepeatend";
    std::mt19937 rng(1);
    std::vector<std::uint8_t> input;
    for (long run = 0; run < runs; ++run) {
        const std::size_t size = rng() % 512;
        const bool textual = (run % 2) == 0;
        input.resize(size);
        for (auto& byte : input)
            byte = textual ? static_cast<std::uint8_t>(kAlphabet[rng() % (sizeof kAlphabet - 1)])
                           : static_cast<std::uint8_t>(rng());
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    return 0;
}
