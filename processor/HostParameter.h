#pragma once

#include "ParameterText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <utility>

namespace kestovan
{
// A copy of a parameter's range that converts as the range does, except where a value that is no
// number reaches its snap: there it gives the parameter's current value. JUCE snaps every value it
// converts through the range, both ways, while the range's clamp lets a value that is no number pass,
// since it compares as neither below nor above the range.
juce::NormalisableRange<float> withNoNumberHeld (const juce::NormalisableRange<float>& range,
                                                 std::function<float()> currentValue);

// The value a parameter holds, in its own range.
float heldValue (const juce::AudioParameterFloat& parameter);
float heldValue (const juce::AudioParameterInt& parameter);
float heldValue (const juce::AudioParameterChoice& parameter);
float heldValue (const juce::AudioParameterBool& parameter);

// One of JUCE's parameter kinds as a host meets it, everything else left to the kind. Whatever the
// host hands in is either a value of the parameter or changes nothing: a normalised value that is no
// number converts to the value the parameter holds, a text that names no value reads as it, and the
// host is told the value as the parameter holds it (for a switch 0 or 1, whatever number a host gave
// it: JUCE's switch keeps a host's number as it comes and is on from one half up).
template <typename Kind> class HostParameter final : public Kind
{
public:
    template <typename... Args>
    explicit HostParameter (Args&&... args)
        : Kind (std::forward<Args> (args)...)
        , range (withNoNumberHeld (Kind::getNormalisableRange(), [this] { return heldValue (*this); }))
    {
    }

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }

private:
    float getValue() const override { return this->convertTo0to1 (heldValue (*this)); }

    float getValueForText (const juce::String& text) const override
    {
        return this->convertTo0to1 (valueForText (*this, text).value_or (heldValue (*this)));
    }

    juce::NormalisableRange<float> range;
};
} // namespace kestovan
