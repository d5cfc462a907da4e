/*
 * Ties captions to parameters by position: entry i of a label array belongs to entry i of its ID
 * array, so both must be reordered together.
 */
#pragma once

#include <array>

namespace kestovan
{
// The editor's captions and the parameters its widgets are bound to, in editor order.
inline constexpr std::array<const char*, 6> settingLabels { "ROOT", "SCALE", "FAMILY", "FEEL", "BARS", "OCTAVE" };
inline constexpr std::array<const char*, 6> settingIds { "root", "scale", "family", "feel", "bars", "octave" };
// Entry i locks setting i.
inline constexpr std::array<const char*, 6> lockIds { "lockRoot", "lockScale", "lockFamily",
                                                      "lockFeel", "lockBars",  "lockOctave" };

inline constexpr std::array<const char*, 8> knobLabels { "VOLUME", "CUTOFF", "RESONANCE", "ENV MOD",
                                                         "DECAY",  "ACCENT", "DRIVE",     "GLIDE" };
// The index also selects the text conversion in knobValueToText and knobTextToValue, so reordering
// affects them too.
inline constexpr std::array<const char*, 8> knobIds { "volume", "cutoff", "resonance", "envMod",
                                                      "decay",  "accent", "drive",     "glide" };
} // namespace kestovan
