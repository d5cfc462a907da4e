/*
 * Steps envelopes one sample at a time at 48 kHz and compares levels and step counts with the
 * times each stage should take. Each test places an envelope directly in the stage it examines, so
 * no test depends on the stages before it.
 */
#include "sound/Envelope.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestovan
{
namespace
{
    constexpr double rate = 48000.0;

    // Steps until the envelope leaves the stage it is in; gives up after a second.
    int stepsInStage (Envelope& envelope, double decaySeconds, double target)
    {
        // The starting stage is remembered, and the step that leaves it is counted too. A stage
        // that does not end returns 48000, so the test fails instead of hanging.
        const auto stage = envelope.stage;
        int steps = 0;
        while (envelope.stage == stage && steps < static_cast<int> (rate))
        {
            advanceEnvelope (envelope, decaySeconds, target);
            ++steps;
        }
        return steps;
    }
} // namespace

TEST (Envelope, attackClimbsLinearlyToFullScaleInTwoAndAHalfMilliseconds)
{
    // 2.5 ms are 120 steps, so 60 of them reach half of full scale.
    Envelope envelope { EnvelopeStage::attack, 0.0, rate };
    for (int i = 0; i < 60; ++i)
        advanceEnvelope (envelope, 0.25, 0.18);
    EXPECT_NEAR (envelope.level, 0.5, 1e-12);

    Envelope fromZero { EnvelopeStage::attack, 0.0, rate };
    // One step of tolerance allows for rounding in the climb, which can shift the step that
    // reaches full scale.
    EXPECT_NEAR (stepsInStage (fromZero, 0.25, 0.18), 120, 1); // 2.5 ms
    EXPECT_EQ (fromZero.stage, EnvelopeStage::decay);
    EXPECT_EQ (fromZero.level, 1.0);

    // A retrigger climbs from where the envelope stands.
    Envelope halfway { EnvelopeStage::attack, 0.5, rate };
    EXPECT_NEAR (stepsInStage (halfway, 0.25, 0.18), 60, 1);
}

TEST (Envelope, decayCoversNinetyNinePercentInItsTimeWithATwentyMillisecondFloor)
{
    struct Case
    {
        double decaySeconds, effectiveSeconds;
    };
    // The last case asks for 1 ms but must take the 20 ms floor, 960 steps.
    for (const auto& c : { Case { 0.25, 0.25 }, Case { 2.0, 2.0 }, Case { 0.001, 0.02 } })
    {
        Envelope envelope { EnvelopeStage::decay, 1.0, rate };
        const auto steps = static_cast<int> (c.effectiveSeconds * rate);
        for (int i = 0; i < steps; ++i)
            advanceEnvelope (envelope, c.decaySeconds, 0.36);

        // Measures what is left of the way from 1 to the target: one percent of 0.64 puts the
        // level at 0.3664.
        EXPECT_NEAR ((envelope.level - 0.36) / (1.0 - 0.36), 0.01, 1e-6) << "decay " << c.decaySeconds;
        EXPECT_EQ (envelope.stage, EnvelopeStage::decay) << "decay " << c.decaySeconds;
    }
}

TEST (Envelope, releaseFallsToOneTenThousandthInEighteenMillisecondsThenRests)
{
    Envelope envelope { EnvelopeStage::release, 1.0, rate };
    // 864 steps; rounding keeps a product just below that from losing one.
    const auto steps = static_cast<int> (std::lround (0.018 * rate));
    for (int i = 0; i < steps; ++i)
        advanceEnvelope (envelope, 0.25, 0.18);
    EXPECT_NEAR (envelope.level, 1e-4, 1e-9);

    stepsInStage (envelope, 0.25, 0.18);
    EXPECT_EQ (envelope.stage, EnvelopeStage::idle);
    EXPECT_EQ (envelope.level, 0.0);
    EXPECT_EQ (advanceEnvelope (envelope, 0.25, 0.18), 0.0);
}
TEST (Envelope, decayTowardZeroLandsOnExactlyZero)
{
    Envelope envelope { EnvelopeStage::decay, 1.0, rate };
    // 20000 steps are nearly 21 decay times of 960 steps. A pure exponential would still stand
    // near 1e-42, so an exact zero shows that the tail is cut off.
    for (int i = 0; i < 20000; ++i)
        advanceEnvelope (envelope, 0.02, 0.0);
    EXPECT_EQ (envelope.level, 0.0);
}

} // namespace kestovan
