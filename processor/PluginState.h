#pragma once

#include "pattern/Pattern.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestovan
{
// The saved state's element names.
namespace pluginState
{
    inline const juce::Identifier stateType { "KestovanState" };
    inline const juce::Identifier schema { "schema" };
    inline const juce::Identifier parametersType { "KESTOVAN_PARAMS" };
    inline constexpr int currentSchema = 1;
    inline constexpr int maxStateBytes = 4194304;
} // namespace pluginState

// True when the tree is a complete, valid parameter tree for exactly these parameters: every
// identifier once, every value one plain number inside its range (whole for discrete parameters).
bool isValidParameterTree (const juce::ValueTree& tree, juce::AudioProcessorValueTreeState& parameters);

// The request that a parameter tree's values describe; unknown identifiers are ignored.
PatternRequest requestFromParameterTree (const juce::ValueTree& tree);

} // namespace kestovan
