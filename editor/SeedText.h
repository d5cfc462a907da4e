#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace kestovan
{
// Reads a typed seed: one to ten decimal digits (leading zeros allowed) worth at most 4294967295.
bool parseSeed (const juce::String& text, std::uint32_t& seed);
} // namespace kestovan
