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
    std::uint32_t next()
    {
        const auto old = state;
        state = old * multiplier + increment;
        const auto xorShifted = static_cast<std::uint32_t> (((old >> 18U) ^ old) >> 27U);
        const auto rotation = static_cast<std::uint32_t> (old >> 59U);
        return (xorShifted >> rotation) | (xorShifted << ((0U - rotation) & 31U));
    }

    // Returns an unbiased value in 0..bound-1; throws std::invalid_argument for a bound of 0.
    // Inline, so that the generator's constant bounds divide by multiplication.
    std::uint32_t nextBounded (std::uint32_t bound)
    {
        if (bound == 0)
            throwZeroBound();

        const auto threshold = (0U - bound) % bound;

        for (;;)
        {
            const auto r = next();

            if (r >= threshold)
                return r % bound;
        }
    }

    bool operator== (const Pcg32&) const = default;

private:
    [[noreturn]] static void throwZeroBound();
};

// The reference seeding with an initial state and a stream number.
Pcg32 seedStream (std::uint32_t seed, std::uint64_t sequence);
} // namespace kestovan
