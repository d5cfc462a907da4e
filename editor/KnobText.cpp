#include "KnobText.h"

namespace kestovan
{
namespace
{
    bool isInSeconds (int knob)
    {
        return knob == knobIndex::decay || knob == knobIndex::glide;
    }

    // At most six significant digits, no trailing zeros, exponent form for very small or large numbers.
    juce::String generalForm (double value)
    {
        return juce::String (value, 0);
    }
} // namespace

juce::String knobValueToText (int knob, double value)
{
    if (knob == knobIndex::cutoff)
        return value >= 1000.0 ? juce::String (value / 1000.0, 2) + " kHz" : generalForm (value) + " Hz";
    if (isInSeconds (knob))
        return generalForm (value * 1000.0) + " ms";
    return generalForm (value * 100.0) + " %";
}

double knobTextToValue (int knob, const juce::String& text)
{
    const auto number = text.getDoubleValue();
    if (knob == knobIndex::cutoff)
        return text.containsChar ('k') ? number * 1000.0 : number;
    if (isInSeconds (knob))
        return number / 1000.0;
    return number / 100.0;
}
} // namespace kestovan
