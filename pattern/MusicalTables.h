#pragma once

#include <array>
#include <string_view>

namespace kestovan
{
// Pitch class names, indexed by GenerationSettings::root.
inline constexpr std::array<std::string_view, 12> rootNames { "C",  "C#", "D",  "D#", "E",  "F",
                                                              "F#", "G",  "G#", "A",  "A#", "B" };

// A scale as intervals in semitones above the root; places beyond count hold 0.
struct Scale
{
    std::string_view name;
    std::array<int, 7> intervals;
    int count;
};

inline constexpr std::array<Scale, 7> scaleTable { {
    { "Melodic minor", { 0, 2, 3, 5, 7, 9, 11 }, 7 },
    { "Natural minor", { 0, 2, 3, 5, 7, 8, 10 }, 7 },
    { "Phrygian", { 0, 1, 3, 5, 7, 8, 10 }, 7 },
    { "Dorian", { 0, 2, 3, 5, 7, 9, 10 }, 7 },
    { "Harmonic minor", { 0, 2, 3, 5, 7, 8, 11 }, 7 },
    { "Minor pentatonic", { 0, 3, 5, 7, 10, 0, 0 }, 5 },
    { "Blues", { 0, 3, 5, 6, 7, 10, 0 }, 6 },
} };

inline constexpr std::array<std::string_view, 2> familyNames { "Sub", "Acid" };

// Indexed by GenerationSettings::feel and Pattern::resolvedFeel; 0 lets the style seed choose.
inline constexpr std::array<std::string_view, 7> feelNames { "Random",  "Sparse",     "Balanced", "Busy",
                                                             "Rolling", "Syncopated", "Stabby" };

// The valid bar counts in choice order; rolls and the bars parameter use the index.
inline constexpr std::array<int, 4> barChoices { 1, 2, 4, 8 };

inline constexpr int familySub = 0;
inline constexpr int familyAcid = 1;
} // namespace kestovan
