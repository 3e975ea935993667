// The long comparison of the fast fill with the extended-precision reference: every
// tone of the table for VARNEL_LONG_SAMPLES_PER_CASE samples (about 100 million in
// all in the normal build), with its loop restarts. The reference costs a few hundred
// nanoseconds per sample, so CTest runs this in two shards in parallel, labelled
// `long`. The sanitizer build compiles a much smaller count in; the environment
// variable of the same name overrides it.

#include "tests/engine/compare.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace varnel::engine;

namespace {

std::int64_t samplesPerCase()
{
    if (const char* text = std::getenv("VARNEL_LONG_SAMPLES_PER_CASE"))
        return std::stoll(text);
    return VARNEL_LONG_SAMPLES_PER_CASE;
}

class LongToneTable : public testing::TestWithParam<ToneCase> {};

TEST_P(LongToneTable, SameBytesAndStateAsReference)
{
    const ToneCase& tone = GetParam();
    EngineState state = startedTone(tone);
    const std::int64_t samples = tone.loop ? samplesPerCase() : state.SamplesPerTone + 5000;
    FillCounters counters;
    EXPECT_TRUE(sameAsReference(state, settingsOf(tone), samples, &counters));
    RecordProperty("samples", std::to_string(samples));
    RecordProperty("evaluated", std::to_string(counters.evaluated));
    RecordProperty("fallbacks", std::to_string(counters.fallbacks));
}

INSTANTIATE_TEST_SUITE_P(Table, LongToneTable, testing::ValuesIn(kToneCases), toneCaseName);

} // namespace
