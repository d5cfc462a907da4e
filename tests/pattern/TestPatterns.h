#pragma once

#include "pattern/MusicalTables.h"
#include "pattern/Pattern.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace kestovan
{
// A pattern of the given bars holding exactly these steps.
inline Pattern makePattern (int bars, std::initializer_list<Step> steps)
{
    Pattern pattern;
    pattern.request.settings.bars = bars;
    pattern.lengthTicks = bars * ticksPerBar;
    std::copy (steps.begin(), steps.end(), pattern.steps.begin());
    pattern.numSteps = static_cast<int> (steps.size());
    return pattern;
}

// A default pattern told apart from others by its root.
inline Pattern patternWithRoot (int root)
{
    Pattern pattern;
    pattern.request.settings.root = root;
    return pattern;
}

// Every scale, family, feel and bar count, with a spread of roots and octaves.
inline std::vector<GenerationSettings> sampleOfAllSettings()
{
    std::vector<GenerationSettings> all;
    for (int root = 0; root < 12; root += 5)
        for (int scale = 0; scale < 7; ++scale)
            for (int family = 0; family < 2; ++family)
                for (int feel = 0; feel < 7; ++feel)
                    for (const int bars : barChoices)
                        for (int octave = -3; octave <= 3; octave += 3)
                            all.push_back ({ root, scale, family, feel, bars, octave });
    return all;
}

// A note on every step of eight bars, the most a pattern can hold; every other note slides.
inline Pattern everyStepPattern()
{
    Pattern pattern;
    pattern.request.settings = { 9, 1, 1, 4, 8, 0 };
    pattern.resolvedFeel = 4;
    pattern.lengthTicks = 8 * ticksPerBar;
    pattern.numSteps = maxSteps;
    for (int i = 0; i < maxSteps; ++i)
    {
        const bool slides = i % 2 == 0;
        pattern.steps[static_cast<std::size_t> (i)] = { 40 + i % 24, i * ticksPerStep, slides ? ticksPerStep : 130,
                                                        80 + i % 40, i % 3 == 0,       slides };
    }
    return pattern;
}
} // namespace kestovan
