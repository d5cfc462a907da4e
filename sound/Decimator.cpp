#include "Decimator.h"

#include "PortableMath.h"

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
        const auto position = static_cast<std::size_t> (decimator.ringPosition);
        decimator.ring[position] = value;
        decimator.ring[position + decimatorTapCount] = value;
    }

    void advance (Decimator& decimator)
    {
        decimator.ringPosition = decimator.ringPosition == 0 ? decimatorTapCount - 1 : decimator.ringPosition - 1;
    }

    constexpr std::size_t partialSums = 4;

    // The filter output with tap 0 on the value at ringPosition. The taps are symmetric, so the two
    // values that share a tap are added first; partial sums, one for each tap index modulo 4, break
    // the chain of dependent additions so that the sum can run in parallel.
    double sumAtRingPosition (const Decimator& decimator)
    {
        const auto* window = decimator.ring.data() + decimator.ringPosition;
        const auto& taps = decimator.taps;
        constexpr auto centre = static_cast<std::size_t> (centreTap);
        constexpr auto last = static_cast<std::size_t> (decimatorTapCount - 1);
        std::array<double, partialSums> sums {};

        for (std::size_t j = 0; j < centre; j += partialSums)
            for (std::size_t lane = 0; lane < partialSums; ++lane)
                sums[lane] += taps[j + lane] * (window[j + lane] + window[last - j - lane]);

        return ((sums[0] + sums[1]) + (sums[2] + sums[3])) + taps[centre] * window[centre];
    }
} // namespace

DecimatorTaps designDecimatorTaps()
{
    constexpr auto pi = std::numbers::pi;
    constexpr auto span = static_cast<double> (decimatorTapCount - 1);
    DecimatorTaps taps {};
    auto total = 0.0;

    // Designed on one half and mirrored, so that the taps are exactly symmetric.
    for (int i = 0; i <= centreTap; ++i)
    {
        const auto n = static_cast<double> (i - centreTap);
        const auto ideal = i == centreTap ? 2.0 * cutoffPerOversampledRate
                                          : portable::sin (2.0 * cutoffPerOversampledRate * pi * n) / (pi * n);
        const auto x = static_cast<double> (i);
        const auto window =
            0.42 - 0.5 * portable::cos (2.0 * pi * x / span) + 0.08 * portable::cos (4.0 * pi * x / span);

        taps[static_cast<std::size_t> (i)] = ideal * window;
        taps[static_cast<std::size_t> (decimatorTapCount - 1 - i)] = ideal * window;
    }

    for (const auto tap : taps)
        total += tap;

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
