#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace kestovan
{
// What a seed field takes: up to ten of these characters.
inline constexpr int maxSeedDigits = 10;
inline constexpr const char* seedDigits = "0123456789";

// Reads a typed seed: one to ten decimal digits (leading zeros allowed) worth at most 4294967295.
bool parseSeed (const juce::String& text, std::uint32_t& seed);
} // namespace kestovan
