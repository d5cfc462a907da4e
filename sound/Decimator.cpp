#include "Decimator.h"

#include <cmath>
#include <cstddef>
#include <numbers>

namespace kestovan
{
namespace
{
    constexpr double cutoffPerOversampledRate = 0.1125; // 0.45 of the output rate
    constexpr int centreTap = (decimatorTapCount - 1) / 2;

    void write (Decimator& decimator, double value)
    {
        decimator.ring[static_cast<std::size_t> (decimator.ringPosition)] = value;
    }

    void advance (Decimator& decimator)
    {
        if (++decimator.ringPosition == decimatorTapCount)
            decimator.ringPosition = 0;
    }

    // The filter output with tap 0 on the value at ringPosition.
    double sumAtRingPosition (const Decimator& decimator)
    {
        const auto newest = static_cast<std::size_t> (decimator.ringPosition);
        const auto& taps = decimator.taps;
        const auto& ring = decimator.ring;
        auto sum = 0.0;

        // Taps 0..newest walk back to the start of the ring, the rest wrap around from its end.
        for (std::size_t j = 0; j <= newest; ++j)
            sum += taps[j] * ring[newest - j];

        for (std::size_t j = newest + 1; j < taps.size(); ++j)
            sum += taps[j] * ring[newest + taps.size() - j];

        return sum;
    }
} // namespace

DecimatorTaps designDecimatorTaps()
{
    constexpr auto pi = std::numbers::pi;
    constexpr auto span = static_cast<double> (decimatorTapCount - 1);
    DecimatorTaps taps {};
    auto total = 0.0;

    for (int i = 0; i < decimatorTapCount; ++i)
    {
        const auto n = static_cast<double> (i - centreTap);
        const auto ideal = i == centreTap ? 2.0 * cutoffPerOversampledRate
                                          : std::sin (2.0 * cutoffPerOversampledRate * pi * n) / (pi * n);
        const auto x = static_cast<double> (i);
        const auto window = 0.42 - 0.5 * std::cos (2.0 * pi * x / span) + 0.08 * std::cos (4.0 * pi * x / span);

        taps[static_cast<std::size_t> (i)] = ideal * window;
        total += ideal * window;
    }

    for (auto& tap : taps)
        tap /= total;

    return taps;
}

double decimate (Decimator& decimator, const std::array<double, oversamplingFactor>& values)
{
    write (decimator, values[0]);
    const auto output = sumAtRingPosition (decimator);
    advance (decimator);

    for (std::size_t i = 1; i < values.size(); ++i)
    {
        write (decimator, values[i]);
        advance (decimator);
    }

    return output;
}
} // namespace kestovan
