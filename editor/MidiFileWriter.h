#pragma once

#include "pattern/Pattern.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>

namespace kestovan
{
// Writes a pattern as a Standard MIDI File through a temporary file in the destination's folder, so
// that the destination is either replaced whole or left untouched. Never throws: every refusal and
// failure comes back as a failed result with a message for the user.
//
// beforeReplace, when given, runs once the bytes are complete in the temporary file and just before
// the destination is looked at again; it stands for whatever else may touch the folder meanwhile
// (tests use it to create the destination at that moment).
juce::Result writeMidiFile (const Pattern& pattern, double tempoBpm, const juce::File& file, bool overwrite,
                            std::int32_t channel, const std::function<void()>& beforeReplace = {});
} // namespace kestovan
