#include "Decimator.h"

#include "PortableMath.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <numbers>

namespace kestovan
{
namespace
{
    constexpr double cutoffPerOversampledRate = 0.1125; // 0.45 of the output rate
    constexpr int centreTap = (decimatorTapCount - 1) / 2;

    // The filter output with tap 0 on the value at newest, which is also given as fresh: read back
    // right after it was written, it would wait for the write to reach memory. The taps are symmetric,
    // so the two values that share a tap are added first; four lanes of partial sums, one for each
    // tap index modulo 4, break the chain of dependent additions so that the sum can run in parallel.
    double sumFrom (const Decimator& decimator, std::size_t newest, double fresh)
    {
        using portable::Double4;
        const auto* window = decimator.ring.data() + newest;
        const auto* taps = decimator.taps.data();
        constexpr std::size_t centre = centreTap;
        constexpr std::size_t last = decimatorTapCount - 1;
        Double4 sums {};

        for (std::size_t j = 0; j < centre; j += 4)
        {
            Double4 tap;
            Double4 newer;
            Double4 older;
            std::memcpy (&tap, taps + j, sizeof (tap));
            if (j == 0)
                newer = Double4 { fresh, window[1], window[2], window[3] };
            else
                std::memcpy (&newer, window + j, sizeof (newer));
            std::memcpy (&older, window + last - j - 3, sizeof (older));
            sums += tap * (newer + __builtin_shufflevector (older, older, 3, 2, 1, 0));
        }

        return ((sums[0] + sums[1]) + (sums[2] + sums[3])) + taps[centre] * window[centre];
    }

    void write (Decimator& decimator, double value)
    {
        const auto position = static_cast<std::size_t> (decimator.ringPosition);
        decimator.ring[position] = value;
        decimator.ring[position + decimatorTapCount] = value;
        decimator.ringPosition = decimator.ringPosition == 0 ? decimatorTapCount - 1 : decimator.ringPosition - 1;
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
    // The circle runs downwards, so the value written last sits one place above the next write.
    const auto newest = decimator.ringPosition == decimatorTapCount - 1 ? 0 : decimator.ringPosition + 1;
    const auto output = sumFrom (decimator, static_cast<std::size_t> (newest), values[0]);
    for (std::size_t i = 1; i < values.size(); ++i)
        write (decimator, values[i]);
    return output;
}
} // namespace kestovan
