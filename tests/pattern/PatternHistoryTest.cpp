/*
 * Checks what a default pattern and request contain, and where a history puts a pushed pattern
 * relative to its cursor. The histories are filled with patterns whose root doubles as an
 * identity, so reading a root back shows which push ended up in a slot. A push writes just after
 * the cursor and leaves the cursor on the new entry, and the cases differ in what has to make way
 * for it.
 */
#include "TestPatterns.h"

#include "pattern/PatternHistory.h"

#include <gtest/gtest.h>

namespace kestovan
{
namespace
{
    // Entry i has root i as long as count stays within historySize. The cursor is overwritten
    // after the pushes to stand for stepping back, so it must be an index below count.
    PatternHistory historyOf (int count, int cursor)
    {
        PatternHistory history;
        for (int i = 0; i < count; ++i)
            history.push (patternWithRoot (i));
        history.cursor = cursor;
        return history;
    }

    int rootAt (const PatternHistory& history, int index)
    {
        return history.entries[static_cast<std::size_t> (index)].request.settings.root;
    }
} // namespace

TEST (PatternModel, defaultPatternHoldsNoNotes)
{
    const Pattern pattern;
    EXPECT_EQ (pattern.numSteps, 0);
    EXPECT_EQ (pattern.lengthTicks, 7680);
    EXPECT_EQ (pattern.resolvedFeel, 2);
    EXPECT_EQ (pattern.version, 1);
    EXPECT_EQ (pattern.tables, 1);
    // The settings read root, scale, family, feel, bars, octave; the seeds read style, then
    // variation.
    EXPECT_EQ (pattern.request, (PatternRequest { { 0, 1, 0, 2, 2, 0 }, { 12345, 67890 } }));

    for (const auto& step : pattern.steps)
        EXPECT_EQ (step, (Step { 36, 0, 120, 96, false, false }));
}

TEST (PatternModel, requestsDifferingOnlyInVariationAreNotEqual)
{
    PatternRequest other;
    other.seeds.variation = 67891;
    EXPECT_FALSE (PatternRequest {} == other);
}

TEST (PatternModel, fillDefaultPatternsResetsEveryPattern)
{
    std::array<Pattern, 3> patterns { patternWithRoot (5), patternWithRoot (6), patternWithRoot (7) };
    // Makes one pattern differ outside its request too, so a reset of the request alone would not
    // pass.
    patterns[1].numSteps = 4;
    fillDefaultPatterns (patterns.data(), patterns.size());

    for (const auto& pattern : patterns)
        EXPECT_EQ (pattern, Pattern {});
}

TEST (PatternHistory, pushOntoEmptyHistoryMakesFirstEntryCurrent)
{
    PatternHistory history;
    history.push (patternWithRoot (7));

    EXPECT_EQ (history.count, 1);
    EXPECT_EQ (history.cursor, 0);
    EXPECT_EQ (rootAt (history, 0), 7);
}

TEST (PatternHistory, pushAfterSteppingBackDropsLaterEntries)
{
    auto history = historyOf (10, 3);
    // With the cursor on 3, entries 4 to 9 go and the new one takes slot 4, so count falls from 10
    // to 5.
    history.push (patternWithRoot (11));

    EXPECT_EQ (history.count, 5);
    EXPECT_EQ (history.cursor, 4);
    EXPECT_EQ (rootAt (history, 3), 3);
    EXPECT_EQ (rootAt (history, 4), 11);
}

TEST (PatternHistory, pushOntoFullHistoryWithCursorOnLastDropsOldest)
{
    auto history = historyOf (historySize, historySize - 1);
    // Nothing follows the cursor and no slot is free, so the entries move down by one: root 1
    // lands in slot 0 and root 63 in slot 62.
    history.push (patternWithRoot (100));

    EXPECT_EQ (history.count, 64);
    EXPECT_EQ (history.cursor, 63);
    for (int i = 0; i < 63; ++i)
        EXPECT_EQ (rootAt (history, i), i + 1) << i;
    EXPECT_EQ (rootAt (history, 63), 100);
}

TEST (PatternHistory, pushOntoFullHistoryWithCursorInsideShiftsNothing)
{
    auto history = historyOf (historySize, 10);
    // Entries 11 to 63 are dropped, which makes room in slot 11, so the oldest entry can stay.
    history.push (patternWithRoot (42));

    EXPECT_EQ (history.count, 12);
    EXPECT_EQ (history.cursor, 11);
    EXPECT_EQ (rootAt (history, 10), 10);
    EXPECT_EQ (rootAt (history, 11), 42);
}
} // namespace kestovan
