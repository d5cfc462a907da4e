#pragma once

#include "ModelState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>

namespace kestovan
{
// The element names of the saved model, shared with the plug-in state that holds it.
namespace modelXml
{
    inline const juce::Identifier modelType { "Model" };
    inline const juce::Identifier patternType { "Pattern" };
    inline const juce::Identifier noteType { "Note" };
} // namespace modelXml

// The tree form of a model: its cursor, generator words and one Pattern child per history entry.
juce::ValueTree modelToTree (const ModelState& model);

// The tree form of a pattern: request, resolved feel, version, tables and one Note child per note.
juce::ValueTree patternToTree (const Pattern& pattern);

// Reads a strictly decimal integer property within min..max; on false the result is not written.
bool readIntProperty (const juce::ValueTree& tree, const juce::Identifier& name, std::int32_t min, std::int32_t max,
                      std::int32_t& result);

// Reads a pattern and checks every range and note invariant; pattern must start as the default
// pattern. On false its content is unspecified. Invalid settings give false, never an exception.
bool patternFromTree (const juce::ValueTree& tree, Pattern& pattern);

// Replaces the whole model with a valid tree's content; on false the model is untouched.
// Hostile input (any shape, any size, non-text properties) only ever gives false; nothing throws.
bool modelFromTree (const juce::ValueTree& tree, ModelState& model);
} // namespace kestovan
