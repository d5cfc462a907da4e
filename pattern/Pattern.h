#pragma once

#include "TimeGrid.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestovan
{
// The six musical choices a pattern is generated from.
struct GenerationSettings
{
    std::int32_t root = 0;   // 0..11, C = 0
    std::int32_t scale = 1;  // index into scaleTable
    std::int32_t family = 0; // 0 Sub, 1 Acid
    std::int32_t feel = 2;   // index into feelNames; 0 is Random
    std::int32_t bars = 2;   // 1, 2, 4 or 8
    std::int32_t octave = 0; // -3..3

    bool operator== (const GenerationSettings&) const = default;
};

// The two seeds: style picks the rhythmic skeleton, variation everything else.
struct Seeds
{
    std::uint32_t style = 12345;
    std::uint32_t variation = 67890;

    bool operator== (const Seeds&) const = default;
};

// What one pattern is generated from; equal requests give equal patterns.
struct PatternRequest
{
    GenerationSettings settings;
    Seeds seeds;

    bool operator== (const PatternRequest&) const = default;
};

// One note of a pattern.
struct Step
{
    std::int32_t pitch = 36;
    std::int32_t start = 0;  // ticks from the pattern start
    std::int32_t gate = 120; // sounding length in ticks
    std::int32_t velocity = 96;
    bool accent = false;
    bool slide = false; // legato into the next note

    bool operator== (const Step&) const = default;
};

// One generated bass pattern: a fixed-size value, copied whole.
struct Pattern
{
    PatternRequest request;
    std::int32_t resolvedFeel = 2;
    std::int32_t version = 1;
    std::int32_t tables = 1;
    std::int32_t lengthTicks = 2 * ticksPerBar;
    std::array<Step, maxSteps> steps {};
    std::int32_t numSteps = 0;

    bool operator== (const Pattern&) const = default;
};

// Sets each of a run of patterns to the default pattern.
void fillDefaultPatterns (Pattern* patterns, std::size_t count);
} // namespace kestovan
