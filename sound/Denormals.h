#pragma once

#include <cmath>

namespace kestovan
{
// Decaying recursions snap to 0 below this magnitude so that no denormal numbers linger in them.
inline constexpr double flushThreshold = 1e-24;

inline double flushTiny (double value)
{
    return std::abs (value) < flushThreshold ? 0.0 : value;
}
} // namespace kestovan
