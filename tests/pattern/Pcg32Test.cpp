/*
 * Pins the random generator to exact states and outputs, so a change in its arithmetic that would
 * give other results for the same seed fails here, and checks which settings the validator
 * accepts. A generator is just its state and increment, and a draw moves the state on. Comparing
 * whole generators therefore shows how many outputs a call consumed.
 */
#include "pattern/Pcg32.h"
#include "pattern/SettingsValidation.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kestovan
{
namespace
{
    constexpr Pcg32 initialRollGenerator { 0xda64be37bd9d5dc5ULL, 75 };
}

TEST (Pcg32, seedStreamsMatchReferenceOutputs)
{
    auto style = seedStream (0, 17);
    EXPECT_EQ (style.state, 0x133462317870634aULL);
    // The increment is twice the stream number plus one, which keeps it odd: 17 gives 35 and 91
    // gives 183.
    EXPECT_EQ (style.increment, 35U);
    EXPECT_EQ (style.next(), 0x19a337e3U);
    EXPECT_EQ (style.next(), 0x18e11959U);
    EXPECT_EQ (style.next(), 0x82778b87U);

    auto variation = seedStream (0, 91);
    EXPECT_EQ (variation.state, 0x22958c61bedde9e2ULL);
    EXPECT_EQ (variation.increment, 183U);
    EXPECT_EQ (variation.next(), 0xb52b0989U);
    EXPECT_EQ (variation.next(), 0xe1e28dbaU);
    EXPECT_EQ (variation.next(), 0xafccdc4cU);
}

TEST (Pcg32, seedStreamAddsSeedBetweenTheTwoSteps)
{
    const std::uint32_t seed = 4000000000U;
    const auto stream = seedStream (seed, 17);
    // Stepping from state 0 leaves just the increment, 35; the seed is added and the second step
    // multiplies the sum and adds 35 again. The seed lies above 2^31, so a detour through a signed
    // int would change the result.
    EXPECT_EQ (stream.state, (seed + 35ULL) * Pcg32::multiplier + 35ULL);
}

TEST (Pcg32, initialRollGeneratorOutputs)
{
    auto rng = initialRollGenerator;
    EXPECT_EQ (rng.next(), 2451749449U);
    EXPECT_EQ (rng.next(), 963734523U);
    EXPECT_EQ (rng.next(), 2254847640U);
}

TEST (Pcg32, boundOfOneConsumesExactlyOneOutput)
{
    auto bounded = initialRollGenerator;
    auto reference = initialRollGenerator;
    // Any value modulo 1 is 0, yet an output is still drawn, so the position in the stream does
    // not depend on the bound being trivial.
    EXPECT_EQ (bounded.nextBounded (1), 0U);
    reference.next();
    EXPECT_EQ (bounded, reference);
}

TEST (Pcg32, boundedDrawConsumesEveryRejectedOutput)
{
    // Bound 0x80000001 has the threshold 0x7fffffff: the first two outputs of this stream
    // (0x19a337e3, 0x18e11959) fall below it and are drawn again; the third, 0x82778b87, is taken.
    auto rng = seedStream (0, 17);
    // The threshold is 2^32 modulo the bound, here 0x100000000 - 0x80000001. The accepted output
    // reduces to 0x02778b86.
    EXPECT_EQ (rng.nextBounded (0x80000001U), 0x82778b87U % 0x80000001U);

    auto reference = seedStream (0, 17);
    for (int i = 0; i < 3; ++i)
        reference.next();
    EXPECT_EQ (rng, reference);
}

TEST (Pcg32, boundOfZeroThrowsAndLeavesGeneratorUnchanged)
{
    auto rng = initialRollGenerator;
    try
    {
        rng.nextBounded (0);
        FAIL() << "expected an exception";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ (e.what(), "PCG bound must be positive");
    }
    // The bound is rejected before anything is drawn.
    EXPECT_EQ (rng, initialRollGenerator);
}

TEST (SettingsValidation, rejectsEveryFieldOutsideItsRange)
{
    struct Case
    {
        const char* name;
        GenerationSettings settings;
    };

    // Each row changes one field of the valid settings { 0, 1, 0, 2, 2, 0 }, so a failure points
    // at that field. Bars 3, 5, 6 and 7 lie between valid counts, which shows that bars is a set
    // of choices and not a range.
    const Case invalid[] = {
        { "bars 0", { 0, 1, 0, 2, 0, 0 } },     { "bars 3", { 0, 1, 0, 2, 3, 0 } },
        { "bars 5", { 0, 1, 0, 2, 5, 0 } },     { "bars 6", { 0, 1, 0, 2, 6, 0 } },
        { "bars 7", { 0, 1, 0, 2, 7, 0 } },     { "bars 16", { 0, 1, 0, 2, 16, 0 } },
        { "octave -4", { 0, 1, 0, 2, 2, -4 } }, { "octave 4", { 0, 1, 0, 2, 2, 4 } },
        { "root -1", { -1, 1, 0, 2, 2, 0 } },   { "root 12", { 12, 1, 0, 2, 2, 0 } },
        { "scale -1", { 0, -1, 0, 2, 2, 0 } },  { "scale 7", { 0, 7, 0, 2, 2, 0 } },
        { "family -1", { 0, 1, -1, 2, 2, 0 } }, { "family 2", { 0, 1, 2, 2, 2, 0 } },
        { "feel -1", { 0, 1, 0, -1, 2, 0 } },   { "feel 7", { 0, 1, 0, 7, 2, 0 } },
    };

    for (const auto& c : invalid)
    {
        try
        {
            validateSettings (c.settings);
            // Does not end the test, so the remaining rows still run.
            ADD_FAILURE() << c.name << " was accepted";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ (e.what(), "Invalid generation settings") << c.name;
        }
    }
}

TEST (SettingsValidation, acceptsEveryValidCornerAndReturnsACopy)
{
    const GenerationSettings valid[] = {
        { 0, 1, 0, 0, 2, 0 },  // feel Random
        { 11, 6, 1, 6, 8, 3 }, // every maximum
        { 0, 0, 0, 1, 1, -3 }, // every minimum
        { 5, 3, 1, 4, 4, 0 },
    };

    for (const auto& settings : valid)
        EXPECT_EQ (validateSettings (settings), settings);
}
} // namespace kestovan
