#pragma once

namespace kestovan
{
// The time grid every part of the instrument shares.
inline constexpr int ticksPerQuarterNote = 960;
inline constexpr int ticksPerStep = 240; // one sixteenth
inline constexpr int stepsPerBar = 16;
inline constexpr int ticksPerBar = ticksPerStep * stepsPerBar;
inline constexpr int maxSteps = 128; // eight bars of sixteenths
inline constexpr int historySize = 64;
} // namespace kestovan
