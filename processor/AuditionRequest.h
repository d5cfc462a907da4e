#pragma once

#include <cstdint>

namespace kestovan
{
// One audition note from the editor, packed into a single atomic word that is never 0:
// note in bits 0-6, velocity 7-13, accent 14, duration in milliseconds 16-25, bit 31 always set.
// Out-of-range values are clamped, never refused.
std::uint32_t packAuditionRequest (std::int32_t note, std::int32_t velocity, bool accent, std::int32_t durationMs);

struct AuditionNote
{
    std::int32_t note;
    std::int32_t velocity;
    bool accent;
    std::int32_t durationMs;
};

AuditionNote unpackAuditionRequest (std::uint32_t word);
} // namespace kestovan
