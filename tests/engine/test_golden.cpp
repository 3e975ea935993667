// The engine's bytes for a few tones that together use every path of the fill (16 and
// 8 bits, the three wave forms, both sweeps up and down, the pulse gate, the offset,
// a reduced level), compared with files in tests/data/engine. Any faster fill must
// reproduce them exactly. Set VARNEL_UPDATE_GOLDEN=1 to write the files instead.

#include "generator/engine/engine.h"
#include "generator/engine/parameters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace varnel::engine;

namespace {

// The file name does double duty: it locates the stored bytes under engine/ and, with its
// punctuation replaced, names the test. Two cases must therefore not share one.
struct GoldenCase {
    const char* file;
    SignalTexts texts;
    const char* amplitude;
    WaveForm waveForm;
    std::int32_t quantization;
};

// Bandwidth 5512.5 gives 11025 samples/s, so one second is 22050 bytes at 16 bits and 11025 at 8.
// The frequencies must stay below 5512.5 Hz or the derivation refuses them.
SignalTexts sweep(const char* initial, const char* final, bool logarithmic)
{
    SignalTexts texts;
    texts.bandwidth = "5512.5";
    texts.frequency = initial;
    texts.initialFrequency = initial;
    texts.finalFrequency = final;
    texts.logarithmic = logarithmic;
    texts.duration = "1";
    return texts;
}

SignalTexts pulsedTone(const char* freq, const char* pulses, const char* duty)
{
    // The range check also covers the sweep's end frequencies on a constant tone. Passing freq for
    // both keeps the default final 10000 Hz from failing it at this bandwidth.
    SignalTexts texts = sweep(freq, freq, true);
    texts.sweep = false;
    // The pulsed mark needs no setting here, as applySignalTexts turns it on for a positive count.
    texts.pulses = pulses;
    texts.dutyCycle = duty;
    texts.positiveOffset = true;
    return texts;
}

// One start of the tone with Loop off, filled in buffers of 4096 bytes.
std::vector<char> render(const GoldenCase& c)
{
    EngineState state;
    // A copy, because applySignalTexts may rewrite the texts it is given and the case is const.
    SignalTexts texts = c.texts;
    EXPECT_EQ(applySignalTexts(state, texts), DeriveOutcome::Derived);
    applyAmplitudeText(state, c.amplitude);
    startTone(state);
    const FillSettings settings{false, c.waveForm, texts.sweep, c.quantization};
    const std::size_t total =
        static_cast<std::size_t>(state.SamplesPerTone) * (c.quantization == 16 ? 2 : 1);
    // Each fill asks for a full 4096 bytes, so the last one runs past the tone. For 22050 bytes
    // the sixth fill ends at 24576, and the spare block holds those 2526 bytes until the resize
    // drops them.
    std::vector<char> bytes(total + 4096);
    for (std::size_t at = 0; at < total; at += 4096)
        fillBuffer(state, reinterpret_cast<std::uint8_t*>(bytes.data() + at), 4096, settings);
    bytes.resize(total);
    return bytes;
}

class GoldenTone : public testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTone, MatchesTheStoredBytes)
{
    const GoldenCase& c = GetParam();
    const std::filesystem::path path = std::filesystem::path(VARNEL_TEST_DATA) / "engine" / c.file;
    const std::vector<char> bytes = render(c);
    const char* update = std::getenv("VARNEL_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(path.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement.
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Skipping ends the test here, so a run that writes the files never counts as a passed
        // comparison.
        GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "missing " << path;
    const std::vector<char> stored((std::istreambuf_iterator<char>(in)), {});
    // Checked first, so that the loop below can index both vectors.
    ASSERT_EQ(bytes.size(), stored.size());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(bytes[i], stored[i]) << "first difference at byte " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Table, GoldenTone,
    testing::Values(GoldenCase{"sine-log-sweep-up-16.raw", sweep("100", "5000", true), "100",
                               WaveForm::Sine, 16},
                    GoldenCase{"square-linear-sweep-down-16.raw", sweep("5000", "100", false), "94",
                               WaveForm::Square, 16},
                    GoldenCase{"triangle-log-sweep-down-8.raw", sweep("4000", "50", true), "100",
                               WaveForm::Triangle, 8},
                    GoldenCase{"triangle-pulsed-offset-16.raw", pulsedTone("440", "7", "30"), "80",
                               WaveForm::Triangle, 16},
                    GoldenCase{"sine-pulsed-offset-8.raw", pulsedTone("1234,5", "3", "66.6"), "100",
                               WaveForm::Sine, 8}),
    [](const auto& caseInfo) {
        // GoogleTest takes letters, digits and underscores in a name: sine-pulsed-offset-8.raw
        // becomes sine_pulsed_offset_8_raw.
        std::string name = caseInfo.param.file;
        for (char& ch : name)
            ch = (ch == '-' || ch == '.') ? '_' : ch;
        return name;
    });

} // namespace
