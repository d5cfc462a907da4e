/*
 * Feeds samples one at a time to processLadder and checks the output against a slower reference
 * solve, against four plain one-pole filters, and against gains and limits worked out by hand. The
 * filter's state lives in the Ladder passed in, so samples must go in order and the two sides of a
 * comparison need separate states.
 */
#include "sound/Ladder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestovan
{
namespace
{
    constexpr double rate = 176400.0;

    // Maps a cutoff in hertz to the one-pole gain g / (1 + g), with the tangent prewarping the
    // cutoff. At 17640 Hz, a tenth of the rate, g is about 0.325 and the gain about 0.245. The
    // cutoff must stay below rate / 2, where the tangent has its pole.
    Ladder ladderAt (double cutoff, double feedback)
    {
        const auto g = std::tan (std::numbers::pi * cutoff / rate);
        Ladder ladder;
        ladder.gain = g / (1.0 + g);
        ladder.feedback = feedback;
        return ladder;
    }

    double sineInput (int i, double frequency, double amplitude)
    {
        return amplitude * std::sin (2.0 * std::numbers::pi * frequency * i / rate);
    }

    // The solve as written down: a fresh tanh in each of the six Newton steps, none skipped, and the
    // stages run one after the other.
    double referenceLadder (Ladder& ladder, double x)
    {
        const auto g = ladder.gain;
        const auto k = ladder.feedback;
        auto& s = ladder.stages;
        const auto g4 = g * g * (g * g);
        // Each stage gives y = g * u + (1 - g) * s, so the fourth output is g4 * u + sum, where
        // sum is the part already fixed by the stored states.
        const auto sum = (g * g * g * s[0] + g * g * s[1] + g * s[2] + s[3]) * (1.0 - g);

        auto u = std::clamp ((x - k * sum) / (1.0 + k * g4), -1.0, 1.0);
        for (int step = 0; step < 6; ++step)
        {
            const auto t = portable::tanh (x - k * (g4 * u + sum));
            // Newton's method on u - tanh (x - k * (g4 * u + sum)), whose slope is the divisor.
            // Without feedback the first step already lands on tanh (x).
            u = std::clamp (u - (u - t) / (1.0 + k * g4 * (1.0 - t * t)), -1.0, 1.0);
        }

        for (auto& state : s)
        {
            const auto v = (u - state) * g;
            const auto y = v + state;
            state = std::abs (y + v) < 1e-24 ? 0.0 : y + v;
            u = y;
        }
        return (1.0 + k / 2.0) * u;
    }
} // namespace

TEST (Ladder, solveShortcutsMatchAllSixNewtonStepsToRoundingError)
{
    for (const auto feedback : { 0.0, 1.0, ladderMaxFeedback })
        for (const auto cutoff : { 20.0, 800.0, 17640.0 })
        {
            auto ladder = ladderAt (cutoff, feedback);
            auto reference = ladder;
            for (int i = 0; i < 20000; ++i)
            {
                const auto x = sineInput (i, 110.0, 6.0) + ((i / 300) % 2 == 0 ? 0.5 : -0.5);
                // Both calls advance their own ladder, so their order of evaluation does not
                // matter.
                ASSERT_NEAR (processLadder (ladder, x), referenceLadder (reference, x), 1e-13)
                    << "feedback " << feedback << " cutoff " << cutoff << " sample " << i;
            }
        }
}

TEST (Ladder, withoutFeedbackIsFourOnePolesAfterTheInputSaturation)
{
    auto ladder = ladderAt (1200.0, 0.0);
    const auto g = ladder.gain;
    double reference[4] {};

    for (int i = 0; i < 2000; ++i)
    {
        const auto x = sineInput (i, 300.0, 2.0) + (i % 50 == 0 ? 1.0 : 0.0);

        auto u = std::tanh (x);
        for (auto& state : reference)
        {
            const auto v = (u - state) * g;
            u = v + state;
            state = u + v;
        }

        ASSERT_NEAR (processLadder (ladder, x), u, 1e-12) << "sample " << i;
    }
}

TEST (Ladder, withoutFeedbackPassesDcAndIsTwelveDecibelsDownAtCutoff)
{
    constexpr double cutoff = 2000.0;
    constexpr double small = 1e-3; // keeps the input saturation out of the way
    auto ladder = ladderAt (cutoff, 0.0);

    double peak = 0.0;
    for (int i = 0; i < 20000; ++i)
    {
        const auto y = processLadder (ladder, sineInput (i, cutoff, small));
        if (i >= 10000)
            peak = std::max (peak, std::abs (y));
    }
    // A one-pole passes 1 / sqrt (2) at its cutoff, and four in a row pass 0.25. The first 10000
    // samples are left out so that the starting transient cannot raise the peak.
    EXPECT_NEAR (peak / small, 0.25, 0.002);

    ladder.stages = {};
    double y = 0.0;
    for (int i = 0; i < 20000; ++i)
        y = processLadder (ladder, small);
    EXPECT_NEAR (y / std::tanh (small), 1.0, 1e-9);
}

TEST (Ladder, fullFeedbackStaysBoundedAndGivesLevelBack)
{
    // A small constant settles at x / (1 + k) at the fourth stage, then gains 1 + k / 2.
    auto quiet = ladderAt (500.0, ladderMaxFeedback);
    double y = 0.0;
    for (int i = 0; i < 100000; ++i)
        y = processLadder (quiet, 1e-4);
    EXPECT_NEAR (y / 1e-4, 2.9 / 4.8, 1e-3);

    // Loud square waves at any cutoff: every stage stays within the saturated input's range.
    for (const auto cutoff : { 20.0, 500.0, 5000.0, 17640.0 })
    {
        auto ladder = ladderAt (cutoff, ladderMaxFeedback);
        for (int i = 0; i < 50000; ++i)
        {
            const auto x = (i / 100) % 2 == 0 ? 20.0 : -20.0;
            const auto output = processLadder (ladder, x);
            ASSERT_TRUE (std::isfinite (output)) << "cutoff " << cutoff;
            // The fourth stage stays within 1, and the output gain of 1 + 3.8 / 2 makes that 2.9.
            ASSERT_LE (std::abs (output), 2.9 + 1e-12) << "cutoff " << cutoff;
        }
    }
}
TEST (Ladder, silentInputLetsTheStagesLandOnExactlyZero)
{
    Ladder ladder;
    ladder.stages = { 1.0, 1.0, 1.0, 1.0 };
    ladder.gain = 0.3;
    for (int i = 0; i < 20000; ++i)
        processLadder (ladder, 0.0);
    // Compared exactly, because even a tiny leftover in a stage has to fail.
    for (const auto stage : ladder.stages)
        EXPECT_EQ (stage, 0.0);
}

} // namespace kestovan
