/*
 * Compares portable math functions with the standard library and with each other. A random sweep
 * allows a small error per function, a table of special values is compared by bits, the
 * single-precision logarithm has to equal the rounded long double one, and the four-lane tanh has
 * to equal the scalar one in each lane. The sweep and the four-lane test take their inputs from
 * the shared case list. Seeds are constants and each test builds its own data, so the tests can
 * run in any order.
 */
#include "PortableMathCases.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestovan
{
namespace
{
    constexpr double allowedUlps = 2.0;
    // Counts each kind of input, not the total: with four spans a function gets 300000 raw bit
    // patterns and 1200000 uniform draws, plus the fixed values.
    constexpr std::size_t inputsPerKind = 300000;

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto infinity = std::numeric_limits<double>::infinity();

    // Tells 0.0 from -0.0, which == does not, and takes any two NaNs as equal whatever their sign
    // and payload.
    bool sameBits (double a, double b)
    {
        return std::bit_cast<std::uint64_t> (a) == std::bit_cast<std::uint64_t> (b)
               || (std::isnan (a) && std::isnan (b));
    }
} // namespace

TEST (PortableMath, everyFunctionIsWithinTwoUlpOfTheLongDoubleReference)
{
    for (const auto& function : mathFunctionCases())
    {
        const auto result = sweep (function, mathSweepInputs (function, inputsPerKind, 20240601));
        // EXPECT rather than ASSERT, so that the remaining functions are still swept after one
        // exceeds the limit.
        EXPECT_LE (result.largestError, allowedUlps)
            << function.name << " at " << std::hexfloat << result.worstInput << " = " << result.worstInput;
    }
}

TEST (PortableMath, specialValuesComeOutAsTheCLibraryGivesThem)
{
    struct Case
    {
        const char* name;
        double (*function) (double);
        double input;
        double expected;
    };
    // Several rows sit just past the edge of the finite range: exp overflows at 710 and falls to 0
    // at -746, while exp2 of -1074 still gives the smallest subnormal.
    const Case cases[] = {
        { "tanh", portable::tanh, -0.0, -0.0 },
        { "tanh", portable::tanh, infinity, 1.0 },
        { "tanh", portable::tanh, -infinity, -1.0 },
        { "tanh", portable::tanh, nan, nan },
        { "tanh", portable::tanh, std::numeric_limits<double>::denorm_min(),
          std::numeric_limits<double>::denorm_min() },
        { "sin", portable::sin, -0.0, -0.0 },
        { "sin", portable::sin, infinity, nan },
        { "sin", portable::sin, nan, nan },
        { "cos", portable::cos, -0.0, 1.0 },
        { "cos", portable::cos, -infinity, nan },
        { "tan", portable::tan, -0.0, -0.0 },
        { "tan", portable::tan, infinity, nan },
        { "exp", portable::exp, -infinity, 0.0 },
        { "exp", portable::exp, infinity, infinity },
        { "exp", portable::exp, 0.0, 1.0 },
        { "exp", portable::exp, 710.0, infinity },
        { "exp", portable::exp, -746.0, 0.0 },
        { "exp", portable::exp, nan, nan },
        { "exp2", portable::exp2, 3.0, 8.0 },
        { "exp2", portable::exp2, -1074.0, std::numeric_limits<double>::denorm_min() },
        { "exp2", portable::exp2, 1024.0, infinity },
        { "exp2", portable::exp2, -infinity, 0.0 },
        { "log", [] (double x) { return portable::log (x); }, 1.0, 0.0 },
        { "log", [] (double x) { return portable::log (x); }, 0.0, -infinity },
        { "log", [] (double x) { return portable::log (x); }, -0.0, -infinity },
        { "log", [] (double x) { return portable::log (x); }, -1.0, nan },
        { "log", [] (double x) { return portable::log (x); }, infinity, infinity },
        { "log", [] (double x) { return portable::log (x); }, -infinity, nan },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (sameBits (c.function (c.input), c.expected))
            << c.name << "(" << c.input << ") = " << c.function (c.input) << ", expected " << c.expected;
}

TEST (PortableMath, singlePrecisionLogarithmIsCorrectlyRounded)
{
    // The voice smooths the float logarithm of its cutoff; every float of the cutoff range is tried in
    // the on-demand sweep, a spread of them and of all positive floats here.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> cutoffs (20.0f, 18000.0f);
    for (int i = 0; i < 1000000; ++i)
    {
        // Even turns draw from the cutoff range. Odd turns clear the sign bit of 32 random bits,
        // which can also give zero, infinity or a NaN.
        const auto x =
            i % 2 == 0 ? cutoffs (random) : std::bit_cast<float> (static_cast<std::uint32_t> (random() & 0x7fffffffU));
        // NaN is unequal to itself, so ASSERT_EQ would fail even on a matching result.
        if (std::isnan (x))
            continue;
        const auto expected = static_cast<float> (std::log (static_cast<long double> (x)));
        ASSERT_EQ (portable::log (x), expected) << std::hexfloat << x;
    }
}

TEST (PortableMath, fourLaneTanhGivesTheScalarTanhBitForBit)
{
    const auto tanhCase = mathFunctionCases().front();
    ASSERT_EQ (std::string (tanhCase.name), "tanh");
    auto mixed = mathSweepInputs (tanhCase, inputsPerKind, 99);
    // Drops up to three inputs at the end so that reading four at a time stays in range: 1500029
    // inputs become 1500028.
    mixed.resize (mixed.size() - mixed.size() % 4);

    // In order of magnitude, nearly every four lanes lie on one side of the tanh's switch between its
    // two ranges, which the four-lane tanh then works out alone.
    auto sorted = mixed;
    // The second clause puts NaNs behind all numbers. Without it a NaN would seem equivalent to
    // each number, which breaks the strict weak ordering std::sort requires.
    std::sort (sorted.begin(), sorted.end(),
               [] (double a, double b) { return std::abs (a) < std::abs (b) || (a == a && b != b); });

    // The mixed order brings in the groups whose lanes need different ranges, which the sorted
    // order nearly leaves out.
    for (const auto* inputs : { &mixed, &sorted })
        for (std::size_t i = 0; i < inputs->size(); i += 4)
        {
            const auto& in = *inputs;
            const portable::Double4 x { in[i], in[i + 1], in[i + 2], in[i + 3] };
            portable::Double4 y;
            portable::tanh (x, y);
            for (int lane = 0; lane < 4; ++lane)
                ASSERT_TRUE (sameBits (y[lane], portable::tanh (x[lane]))) << std::hexfloat << x[lane];
        }
}
} // namespace kestovan
