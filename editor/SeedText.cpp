/*
 * Accepts text only when it is all digits and fits 32 bits, and leaves seed untouched on any
 * refusal.
 */
#include "SeedText.h"

namespace kestovan
{
bool parseSeed (const juce::String& text, std::uint32_t& seed)
{
    if (text.isEmpty() || text.length() > maxSeedDigits || ! text.containsOnly (seedDigits))
        return false;

    std::uint64_t value = 0;
    for (const auto character : text)
    {
        value = value * 10 + static_cast<std::uint64_t> (character - '0');
        // 4294967296 passes the length test and is refused here.
        if (value > 0xffffffffULL)
            return false;
    }

    seed = static_cast<std::uint32_t> (value);
    return true;
}
} // namespace kestovan
