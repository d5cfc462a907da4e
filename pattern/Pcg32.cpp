/*
 * Seeds a generator with an odd increment made from the sequence number, adding the seed between
 * two steps.
 */
#include "Pcg32.h"

#include <stdexcept>

namespace kestovan
{
void Pcg32::throwZeroBound()
{
    throw std::invalid_argument ("PCG bound must be positive");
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
