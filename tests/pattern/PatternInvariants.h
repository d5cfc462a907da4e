/*
 * Checks the notes of a pattern against its length and against each other, for use inside gtest
 * assertions. The used slots are walked in order, then the unused ones, and the first violation
 * ends the check with a message that locates it.
 */
#pragma once

#include "pattern/Pattern.h"

#include <gtest/gtest.h>

namespace kestovan
{
// The seven invariants every generated or loaded pattern keeps.
inline ::testing::AssertionResult satisfiesPatternInvariants (const Pattern& pattern)
{
    // Comes first because numSteps bounds the indexing below. An empty pattern fails, so a default
    // one does not pass.
    if (pattern.numSteps < 1 || pattern.numSteps > maxSteps)
        return ::testing::AssertionFailure() << "numSteps " << pattern.numSteps;

    for (int i = 0; i < pattern.numSteps; ++i)
    {
        const auto& step = pattern.steps[static_cast<std::size_t> (i)];
        const bool isLast = i == pattern.numSteps - 1;
        // The last note has no successor; its end is bounded by the pattern length alone.
        const auto* next = isLast ? nullptr : &pattern.steps[static_cast<std::size_t> (i + 1)];
        auto fail = [i] { return ::testing::AssertionFailure() << "note " << i << ": "; };

        if (step.start < 0 || step.start >= pattern.lengthTicks || step.start % ticksPerStep != 0)
            return fail() << "start " << step.start;
        // The comparison is strict, so two notes cannot share a start.
        if (i > 0 && step.start <= pattern.steps[static_cast<std::size_t> (i - 1)].start)
            return fail() << "not after the previous note";
        if (step.gate < 1 || step.start + step.gate > pattern.lengthTicks)
            return fail() << "gate " << step.gate;
        if (next != nullptr && step.start + step.gate > next->start)
            return fail() << "overlaps the next note";
        // A sliding note must end exactly where the next begins: starting at 0 with the next at
        // 240, its gate must be 240. The last note has nothing to slide into.
        if (step.slide && (isLast || step.start + step.gate != next->start))
            return fail() << "slide does not connect";
        if (step.pitch < 0 || step.pitch > 127 || step.velocity < 1 || step.velocity > 127)
            return fail() << "pitch " << step.pitch << " velocity " << step.velocity;
    }

    // Catches stale notes left behind when numSteps shrinks.
    for (auto i = static_cast<std::size_t> (pattern.numSteps); i < pattern.steps.size(); ++i)
        if (! (pattern.steps[i] == Step {}))
            return ::testing::AssertionFailure() << "slot " << i << " beyond numSteps is not default";

    return ::testing::AssertionSuccess();
}
} // namespace kestovan
