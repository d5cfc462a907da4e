#pragma once

#include <array>
#include <cstdint>

namespace kestovan
{
inline constexpr int oversamplingFactor = 4;
inline constexpr int decimatorTapCount = 129;

// The filter's group delay of 64 oversampled steps, in output samples: the delay the voice adds.
inline constexpr int decimatorLatencySamples = (decimatorTapCount - 1) / 2 / oversamplingFactor;

using DecimatorTaps = std::array<double, decimatorTapCount>;

// A Blackman-windowed low-pass at 0.45 of the output rate, normalised to unity gain at DC.
DecimatorTaps designDecimatorTaps();

// The low-pass that brings the oversampled signal down to the output rate: its taps and the
// last decimatorTapCount oversampled values, written in a circle that runs downwards. Each value is
// also stored decimatorTapCount further on, so that the newest value and the older ones after it
// always form one contiguous run that lines up with the taps.
struct Decimator
{
    DecimatorTaps taps {};
    std::array<double, 2 * decimatorTapCount> ring {};
    std::int32_t ringPosition = 0; // where the next value is written
};

// Writes one output sample's oversampled values and returns the output sample. The sum is taken
// right after the first value is written, with tap 0 on it; the other three enter the next sum.
double decimate (Decimator& decimator, const std::array<double, oversamplingFactor>& values);
} // namespace kestovan
