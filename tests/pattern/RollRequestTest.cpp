/*
 * Checks how a new request is rolled from the current one, a set of locks and a generator that the
 * call advances. A fixed starting state makes the draws predictable, so results can be compared
 * with known outputs or with a second generator replaying the same stream. A locked field draws
 * nothing, which moves the later fields to earlier outputs. The variation has no lock and must
 * change on every roll.
 */
#include "pattern/RollRequest.h"
#include "pattern/SettingsValidation.h"

#include <gtest/gtest.h>

namespace kestovan
{
namespace
{
    constexpr Pcg32 initialRollGenerator { 0xda64be37bd9d5dc5ULL, 75 };

    constexpr RollLocks allLocks { true, true, true, true, true, true, true };
} // namespace

TEST (RollRequest, twoUnlockedRollsOfDefaultRequest)
{
    auto rng = initialRollGenerator;

    const auto first = rollRequest (PatternRequest {}, RollLocks {}, rng);
    // The first three outputs give root 2451749449 % 12 = 1, scale 963734523 % 7 = 3 and family
    // 2254847640 % 2 = 0.
    EXPECT_EQ (first, (PatternRequest { { 1, 3, 0, 1, 1, 3 }, { 3087689669U, 2056459626U } }));
    EXPECT_EQ (rng.state, 0x16e04558d627c2adULL);
    EXPECT_EQ (rng.increment, 75U);

    // Continues with the same generator, so the expected values also depend on how many outputs
    // the first roll consumed.
    const auto second = rollRequest (first, RollLocks {}, rng);
    EXPECT_EQ (second, (PatternRequest { { 10, 0, 1, 4, 8, -3 }, { 3162247938U, 1750932820U } }));
}

TEST (RollRequest, allLocksChangeOnlyTheVariation)
{
    auto rng = initialRollGenerator;
    const auto rolled = rollRequest (PatternRequest {}, allLocks, rng);

    PatternRequest expected;
    // With every other field locked, the first output of the stream goes to the variation.
    expected.seeds.variation = 2451749449U;
    EXPECT_EQ (rolled, expected);
    EXPECT_EQ (rng.state, 0x562d6aec75d736ecULL);
}

TEST (RollRequest, variationEqualToCurrentIsDrawnAgain)
{
    PatternRequest current;
    current.seeds.variation = 2451749449U; // the first output of the generator

    auto rng = initialRollGenerator;
    const auto rolled = rollRequest (current, allLocks, rng);
    // The first output equals the current variation and is discarded, so the second one is taken.
    EXPECT_EQ (rolled.seeds.variation, 963734523U);
    EXPECT_EQ (rolled.settings, current.settings);
    EXPECT_EQ (rolled.seeds.style, current.seeds.style);
}

TEST (RollRequest, eachLockKeepsItsFieldAndShiftsLaterDraws)
{
    // With only the root locked, the first output goes to the scale instead.
    PatternRequest current;
    // Neither the default 0 nor the 1 that an unlocked roll would give, so only a kept root
    // passes.
    current.settings.root = 7;

    auto locked = initialRollGenerator;
    RollLocks rootOnly;
    rootOnly.root = true;
    const auto rolled = rollRequest (current, rootOnly, locked);

    auto reference = initialRollGenerator;
    EXPECT_EQ (rolled.settings.root, 7);
    // The scale is now 2451749449 % 7 = 2, where the unlocked roll gave 3 from the second output.
    EXPECT_EQ (rolled.settings.scale, static_cast<int> (reference.nextBounded (7)));
    EXPECT_EQ (rolled.settings.family, static_cast<int> (reference.nextBounded (2)));
}

TEST (RollRequest, rollsStayValidAndNeverRepeatTheRequest)
{
    auto rng = initialRollGenerator;
    PatternRequest current;

    for (int i = 0; i < 2000; ++i)
    {
        RollLocks locks;
        // The low seven bits of i select the locks, so the 128 combinations recur every 128 rounds
        // and each comes up at least 15 times in 2000.
        locks.root = (i & 1) != 0;
        locks.scale = (i & 2) != 0;
        locks.style = (i & 4) != 0;
        locks.family = (i & 8) != 0;
        locks.feel = (i & 16) != 0;
        locks.bars = (i & 32) != 0;
        locks.octave = (i & 64) != 0;

        const auto next = rollRequest (current, locks, rng);
        // Holds even when all seven locks are set, because the variation still differs.
        ASSERT_NE (next, current);
        ASSERT_NE (next.seeds.variation, current.seeds.variation);
        ASSERT_NO_THROW (validateSettings (next.settings));
        const auto& was = current.settings;
        const auto& now = next.settings;
        // Reads as an implication: if the field is locked, it must be unchanged.
        ASSERT_TRUE (! locks.root || now.root == was.root);
        ASSERT_TRUE (! locks.scale || now.scale == was.scale);
        ASSERT_TRUE (! locks.style || next.seeds.style == current.seeds.style);
        ASSERT_TRUE (! locks.family || now.family == was.family);
        ASSERT_TRUE (! locks.feel || now.feel == was.feel);
        ASSERT_TRUE (! locks.bars || now.bars == was.bars);
        ASSERT_TRUE (! locks.octave || now.octave == was.octave);
        // Chains the rolls, so later rounds start from rolled values and not from the defaults.
        current = next;
    }
}
} // namespace kestovan
