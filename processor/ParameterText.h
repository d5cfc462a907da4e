#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

namespace kestovan
{
// The value, in the parameter's own range, that a host's text names. A text is read as JUCE's
// parameter of the kind reads it: a float from the number it starts with, an integer from the whole
// number it starts with (both clamped into the range; what follows the number is not read), a switch
// from on, off, yes, no, true, false or a whole number, a choice from an item's exact name. A text
// that names no value gives nothing: no number where one is read (nan and inf are none), a number
// beyond any floating-point type, no such word, no item of that name.
std::optional<float> valueForText (const juce::RangedAudioParameter& parameter, const juce::String& text);
} // namespace kestovan
