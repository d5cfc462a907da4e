#include "Pcg32.h"

#include <stdexcept>

namespace kestovan
{
std::uint32_t Pcg32::next()
{
    const auto old = state;
    state = old * multiplier + increment;
    const auto xorShifted = static_cast<std::uint32_t> (((old >> 18U) ^ old) >> 27U);
    const auto rotation = static_cast<std::uint32_t> (old >> 59U);
    return (xorShifted >> rotation) | (xorShifted << ((0U - rotation) & 31U));
}

std::uint32_t Pcg32::nextBounded (std::uint32_t bound)
{
    if (bound == 0)
        throw std::invalid_argument ("PCG bound must be positive");

    const auto threshold = (0U - bound) % bound;

    for (;;)
    {
        const auto r = next();

        if (r >= threshold)
            return r % bound;
    }
}

Pcg32 seedStream (std::uint32_t seed, std::uint64_t sequence)
{
    Pcg32 stream { 0, 2 * sequence + 1 };
    stream.next();
    stream.state += seed;
    stream.next();
    return stream;
}
} // namespace kestovan
