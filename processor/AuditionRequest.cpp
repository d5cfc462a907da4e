/*
 * Packs an audition note into one 32-bit word and unpacks it again, so the whole note can change
 * hands in a single atomic exchange.
 */
#include "AuditionRequest.h"

#include <algorithm>

namespace kestovan
{
namespace
{
    constexpr std::uint32_t requestMark = 1U << 31U;
}

std::uint32_t packAuditionRequest (std::int32_t note, std::int32_t velocity, bool accent, std::int32_t durationMs)
{
    // A velocity of 0 becomes 1, and a duration of 5000 becomes 1000, which still fits the ten
    // bits it gets.
    return static_cast<std::uint32_t> (std::clamp (note, 0, 127))
           | static_cast<std::uint32_t> (std::clamp (velocity, 1, 127)) << 7U
           | static_cast<std::uint32_t> (accent ? 1 : 0) << 14U
           | static_cast<std::uint32_t> (std::clamp (durationMs, 40, 1000)) << 16U | requestMark;
}

AuditionNote unpackAuditionRequest (std::uint32_t word)
{
    return { static_cast<std::int32_t> (word & 127U), static_cast<std::int32_t> ((word >> 7U) & 127U),
             ((word >> 14U) & 1U) != 0, static_cast<std::int32_t> ((word >> 16U) & 1023U) };
}
} // namespace kestovan
