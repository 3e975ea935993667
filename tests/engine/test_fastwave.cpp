// The cheap wave forms against long double: their errors must stay within what the
// error bound in fastwave.h derives (2^-44 for the sine, 2^-45 for the triangle),
// far inside the bound the fill relies on. A wrong coefficient or a wrong reduction
// shows here long before it could change a sample.

#include "generator/engine/engine.h"
#include "generator/engine/fastwave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace varnel::engine;

namespace {

std::string scientific(long double value)
{
    std::ostringstream text;
    text << std::scientific << static_cast<double>(value);
    return text.str();
}

constexpr long double kSineDerived = 0x1p-44L;
constexpr long double kTriangleDerived = 0x1p-45L;

// The phases to look at: a dense sweep over the range the fill evaluates, random
// ones, and the doubles right next to the multiples of π/2 (zeros and peaks).
std::vector<double> phases()
{
    std::vector<double> result;
    for (int i = -400000; i <= 400000; ++i)
        result.push_back(fastwave::kMaxPhase * i / 400000.0);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> uniform(-fastwave::kMaxPhase, fastwave::kMaxPhase);
    for (int i = 0; i < 200000; ++i)
        result.push_back(uniform(random));
    for (int k = -5; k <= 5; ++k) {
        double x = static_cast<double>(k * kPi / 2);
        for (int step = 0; step < 50; ++step) {
            result.push_back(x);
            result.push_back(-x);
            x = std::nextafter(x, 100.0);
        }
    }
    return result;
}

TEST(FastWave, PiSplitsExactly)
{
    EXPECT_EQ(static_cast<long double>(fastwave::kPiHi) + fastwave::kPiLo, kPi);
    EXPECT_EQ(std::fmod(std::ldexp(fastwave::kPiHi, 51), 8.0), 0.0) << "3 low bits zero";
}

TEST(FastWave, SineWithinDerivedBound)
{
    long double worst = 0;
    for (const double x : phases()) {
        const long double reference = std::sin(static_cast<long double>(x));
        const long double error = std::fabs(fastwave::sine(x) - reference);
        ASSERT_LE(error, kSineDerived * std::fabs(reference) + 1e-32L) << "x = " << x;
        if (reference != 0)
            worst = std::max(worst, error / std::fabs(reference));
    }
    RecordProperty("worst_relative_error", scientific(worst));
    EXPECT_LT(worst, kSineDerived);
}

// The triangle's second step for float sines: arcsin by way of the arctangent, as the
// extended-precision engine computes it.
long double referenceTriangle(float a)
{
    const long double wide = a;
    return std::atan(wide / std::sqrt(1 - wide * wide)) * 2 / kPi;
}

TEST(FastWave, TriangleOfSineWithinDerivedBound)
{
    std::vector<float> sines;
    for (int i = -300000; i <= 300000; ++i)
        sines.push_back(static_cast<float>(i / 300001.0));
    // Near ±1, near the switch at ±1/2 and near 0, float by float.
    for (const float start : {1.0f, 0.5f, 0.0f, -0.5f, -1.0f}) {
        float down = start;
        float up = start;
        for (int step = 0; step < 2000; ++step) {
            down = std::nextafter(down, -2.0f);
            up = std::nextafter(up, 2.0f);
            if (std::fabs(down) < 1.0f)
                sines.push_back(down);
            if (std::fabs(up) < 1.0f)
                sines.push_back(up);
        }
    }
    long double worst = 0;
    for (const float a : sines) {
        const long double reference = referenceTriangle(a);
        const long double error = std::fabs(fastwave::triangleOfSine(a) - reference);
        ASSERT_LE(error, kTriangleDerived * std::fabs(reference)) << "a = " << a;
        if (reference != 0)
            worst = std::max(worst, error / std::fabs(reference));
    }
    RecordProperty("worst_relative_error", scientific(worst));
    EXPECT_LT(worst, kTriangleDerived);
}

TEST(FastWave, RoundsHalfwayToEven)
{
    EXPECT_EQ(fastwave::roundToIntegral(2.5), 2.0);
    EXPECT_EQ(fastwave::roundToIntegral(3.5), 4.0);
    EXPECT_EQ(fastwave::roundToIntegral(-16383.5), -16384.0);
    EXPECT_EQ(fastwave::roundToIntegral(0.49999999999999994), 0.0);
    EXPECT_EQ(fastwave::roundToIntegral(-32766.7), -32767.0);
}

} // namespace
