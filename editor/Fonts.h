#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kestovan
{
// JUCE's default typeface at the given height, bold or regular.
juce::Font makeFont (float height, bool bold);

// JUCE's default monospaced typeface at the given height, in its regular style.
juce::Font makeMonoFont (float height);
} // namespace kestovan
