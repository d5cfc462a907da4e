#include "HostParameter.h"

#include <cmath>

namespace kestovan
{
juce::NormalisableRange<float> withNoNumberHeld (const juce::NormalisableRange<float>& range,
                                                 std::function<float()> currentValue)
{
    juce::NormalisableRange<float> held {
        range.start, range.end, [range] (float, float, float proportion) { return range.convertFrom0to1 (proportion); },
        [range] (float, float, float value) { return range.convertTo0to1 (value); },
        [range, currentValue = std::move (currentValue)] (float, float, float value)
        { return std::isnan (value) ? currentValue() : range.snapToLegalValue (value); }
    };
    held.interval = range.interval;
    held.skew = range.skew;
    held.symmetricSkew = range.symmetricSkew;
    return held;
}

float heldValue (const juce::AudioParameterFloat& parameter)
{
    return parameter.get();
}

float heldValue (const juce::AudioParameterInt& parameter)
{
    return static_cast<float> (parameter.get());
}

float heldValue (const juce::AudioParameterChoice& parameter)
{
    return static_cast<float> (parameter.getIndex());
}

float heldValue (const juce::AudioParameterBool& parameter)
{
    return parameter.get() ? 1.0f : 0.0f;
}
} // namespace kestovan
