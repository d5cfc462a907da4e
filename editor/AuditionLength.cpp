#include "AuditionLength.h"

#include "pattern/TimeGrid.h"

#include <algorithm>

namespace kestovan
{
namespace
{
    constexpr double shortestMs = 40.0;
    constexpr double longestMs = 750.0;
} // namespace

std::int32_t auditionLengthMs (double tempoBpm, std::int32_t gateTicks)
{
    const auto ms = 60000.0 / tempoBpm * static_cast<double> (gateTicks) / ticksPerQuarterNote;
    // Held before the truncation, which gives the same whole milliseconds and keeps the cast in range.
    return static_cast<std::int32_t> (std::clamp (ms, shortestMs, longestMs));
}
} // namespace kestovan
