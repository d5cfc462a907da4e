#pragma once

#include "Parameters.h"

#include "pattern/Pattern.h"

namespace kestovan
{
// Sets one parameter (a value in its own range) as a host-visible change inside its own gesture.
void setParameterValue (juce::AudioProcessorValueTreeState& state, int index, float value);

// Writes the ten values of a request into parameters 0..9, each in its own gesture, changed or not.
void writeRequestToParameters (juce::AudioProcessorValueTreeState& state, const PatternRequest& request);
} // namespace kestovan
