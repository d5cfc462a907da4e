#pragma once

#include <cmath>

namespace kestovan
{
// The sample rates the sound engine runs at; the player is silent and the voice refuses any other.
inline constexpr double minSampleRate = 8000.0;
inline constexpr double maxSampleRate = 384000.0;

inline bool isSupportedSampleRate (double rate)
{
    return std::isfinite (rate) && rate >= minSampleRate && rate <= maxSampleRate;
}
} // namespace kestovan
