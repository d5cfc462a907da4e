#pragma once

#include <juce_core/juce_core.h>

namespace kestovan
{
// The eight sound knobs in editor order: volume, cutoff, resonance, env mod, decay, accent, drive, glide.
namespace knobIndex
{
    inline constexpr int cutoff = 1;
    inline constexpr int decay = 4;
    inline constexpr int glide = 7;
} // namespace knobIndex

// The text a knob's box shows for a value in its parameter's own unit: Hz or kHz for the cutoff,
// milliseconds for decay and glide, per cent for the rest.
juce::String knobValueToText (int knob, double value);

// The value typed text stands for: the leading number in the unit the box shows (a lower-case k
// anywhere in a cutoff text means kHz); text without a leading number reads as 0.
double knobTextToValue (int knob, const juce::String& text);
} // namespace kestovan
