#pragma once

#include "pattern/MidiFileBytes.h"
#include "pattern/ModelState.h"

#include <stdexcept>

namespace kestovan
{
inline bool sameModel (const ModelState& a, const ModelState& b)
{
    return a.history.entries == b.history.entries && a.history.count == b.history.count
           && a.history.cursor == b.history.cursor && a.rng == b.rng;
}

// What every pattern a reader accepts must be: on the step grid, in range, and exportable as it stands,
// with the slots beyond its notes left as the default pattern's.
inline bool isSoundLoadedPattern (const Pattern& pattern)
{
    try
    {
        validateForExport (pattern, 120.0, 1);
    }
    catch (const std::invalid_argument&)
    {
        return false;
    }

    for (int i = 0; i < pattern.numSteps; ++i)
        if (pattern.steps[static_cast<std::size_t> (i)].start % ticksPerStep != 0)
            return false;

    for (auto i = static_cast<std::size_t> (pattern.numSteps); i < pattern.steps.size(); ++i)
        if (! (pattern.steps[i] == Step {}))
            return false;

    return pattern.resolvedFeel >= 1 && pattern.resolvedFeel <= 6;
}

inline bool isSoundLoadedModel (const ModelState& model)
{
    const auto& history = model.history;
    if (history.count < 1 || history.count > historySize || history.cursor < 0 || history.cursor >= history.count
        || (model.rng.increment & 1U) == 0)
        return false;

    for (int i = 0; i < history.count; ++i)
        if (! isSoundLoadedPattern (history.entries[static_cast<std::size_t> (i)]))
            return false;

    return true;
}
} // namespace kestovan
