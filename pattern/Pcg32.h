#pragma once

#include <cstdint>

namespace kestovan
{
// The reference PCG32 generator (XSH-RR output); its two words are set directly.
struct Pcg32
{
    std::uint64_t state = 0;
    std::uint64_t increment = 0; // odd for every generator in use

    static constexpr std::uint64_t multiplier = 6364136223846793005ULL;

    // Returns the next 32-bit output and advances the state by one step.
    std::uint32_t next();

    // Returns an unbiased value in 0..bound-1; throws std::invalid_argument for a bound of 0.
    std::uint32_t nextBounded (std::uint32_t bound);

    bool operator== (const Pcg32&) const = default;
};

// The reference seeding with an initial state and a stream number.
Pcg32 seedStream (std::uint32_t seed, std::uint64_t sequence);
} // namespace kestovan
