#include "sound/Oscillator.h"
#include "sound/PortableMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestovan
{
TEST (Oscillator, polyBlepMeetsJumpsHalfwayAndLeavesTheRestExact)
{
    constexpr double rate = 1000.0;
    constexpr double frequency = 10.0; // dt = 0.01

    struct Case
    {
        double phase, saw, square;
    };
    const Case cases[] = {
        { 0.0, 0.0, 0.0 },    // both jumps at phase 0
        { 0.5, 0.0, 0.0 },    // the square's falling jump
        { 0.25, -0.5, 1.0 },  // far from any jump
        { 0.75, 0.5, -1.0 },  // far from any jump
        { 0.02, -0.96, 1.0 }, // just more than dt after the jump
        { 0.98, 0.96, -1.0 }, // just more than dt before it
    };

    for (const auto& c : cases)
    {
        Oscillator oscillator { c.phase, 0.0, 0.0 };
        const auto waves = advanceOscillator (oscillator, frequency, rate);
        EXPECT_NEAR (waves.saw, c.saw, 1e-12) << "phase " << c.phase;
        EXPECT_NEAR (waves.square, c.square, 1e-12) << "phase " << c.phase;
        // The voice's own sine: the C library's may differ where it reduces the argument less exactly.
        EXPECT_DOUBLE_EQ (waves.sine, portable::sin (2.0 * std::numbers::pi * c.phase)) << "phase " << c.phase;
        EXPECT_DOUBLE_EQ (oscillator.phase, std::fmod (c.phase + 0.01, 1.0)) << "phase " << c.phase;
    }

    EXPECT_DOUBLE_EQ (polyBlep (0.0, 0.01), -1.0);
    EXPECT_NEAR (polyBlep (0.005, 0.01), -0.25, 1e-12);
    EXPECT_NEAR (polyBlep (0.995, 0.01), 0.25, 1e-12);
}

TEST (Oscillator, phaseIncrementIsHeldBetweenItsLimits)
{
    Oscillator slow;
    advanceOscillator (slow, 0.0, 192000.0);
    EXPECT_DOUBLE_EQ (slow.phase, 1e-9);

    Oscillator fast { 0.9, -1.0, 0.0 };
    advanceOscillator (fast, 1e6, 192000.0);
    EXPECT_NEAR (fast.phase, 0.35, 1e-12); // 0.9 + 0.45, wrapped
}

TEST (Oscillator, squareIntegratesToACentredUnitTriangle)
{
    constexpr double rate = 192000.0;
    constexpr double frequency = 100.0;
    constexpr int period = static_cast<int> (rate / frequency);
    Oscillator oscillator;

    // The leak needs a while to pull the starting offset of -1 back to the centre.
    for (int i = 0; i < 200 * period; ++i)
        advanceOscillator (oscillator, frequency, rate);

    double lowest = 1.0;
    double highest = -1.0;
    for (int i = 0; i < period; ++i)
    {
        const auto triangle = advanceOscillator (oscillator, frequency, rate).triangle;
        lowest = std::min (lowest, triangle);
        highest = std::max (highest, triangle);
    }

    EXPECT_NEAR (highest, 1.0, 0.02);
    EXPECT_NEAR (lowest, -1.0, 0.02);
}
} // namespace kestovan
