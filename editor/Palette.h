#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kestovan::palette
{
// The editor's seven colours; every drawing of the instrument takes its colours from here.
inline const juce::Colour background { 0xff0d1419 };
inline const juce::Colour panel { 0xff151f26 };
inline const juce::Colour line { 0xff2b3b43 };
inline const juce::Colour teal { 0xff31e6c5 };
inline const juce::Colour text { 0xffede9dc };
inline const juce::Colour textDim { 0xff8b9fa7 };
inline const juce::Colour amber { 0xffffb86b };
} // namespace kestovan::palette
