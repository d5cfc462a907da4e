/*
 * Exercises the three-slot exchange of patterns between a writer and a reader on one thread. It
 * checks which slot each side holds after publishing and taking, and that the reader gets the
 * newest pattern once.
 */
#include "processor/PatternHandOver.h"
#include "../pattern/TestPatterns.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestovan
{
namespace
{
    // The pending index can carry the fresh mark besides its slot number, so it is masked with 3.
    // Sorting to 0, 1, 2 shows that no slot is shared or lost.
    bool slotsArePermutation (const PatternHandOver::Indices& indices)
    {
        std::array<int, 3> slots { indices.audio, indices.writer, indices.pending & 3 };
        std::sort (slots.begin(), slots.end());
        return slots == std::array<int, 3> { 0, 1, 2 };
    }
} // namespace

TEST (PatternHandOver, firstPublicationLeavesSlotTwoMarkedFresh)
{
    PatternHandOver handOver;
    handOver.publish (patternWithRoot (5));

    const auto indices = handOver.indices();
    EXPECT_EQ (indices.pending, 2 | PatternHandOver::freshMark);
    EXPECT_EQ (indices.writer, 1);
    EXPECT_EQ (indices.audio, 0);
    EXPECT_EQ (handOver.current(), Pattern {}) << "nothing is taken before the reader asks";

    ASSERT_TRUE (handOver.takeFresh());
    EXPECT_EQ (handOver.current().request.settings.root, 5);
    EXPECT_FALSE (handOver.takeFresh()) << "a pattern is taken once";
    EXPECT_EQ (handOver.current().request.settings.root, 5);
}

TEST (PatternHandOver, readerReceivesOnlyTheNewestOfSeveralPublications)
{
    PatternHandOver handOver;
    for (int round = 0; round < 20; ++round)
    {
        // The count cycles through 1, 2, 3. Round 4 publishes roots 12 and 13, and the reader must
        // see 4 * 3 + 2 - 1 = 13.
        const auto publications = 1 + round % 3;
        for (int p = 0; p < publications; ++p)
        {
            handOver.publish (patternWithRoot (round * 3 + p));
            ASSERT_TRUE (slotsArePermutation (handOver.indices()));
        }

        ASSERT_TRUE (handOver.takeFresh());
        EXPECT_EQ (handOver.current().request.settings.root, round * 3 + publications - 1);
        ASSERT_TRUE (slotsArePermutation (handOver.indices()));
    }
}
} // namespace kestovan
