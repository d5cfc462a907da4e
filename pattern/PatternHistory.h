#pragma once

#include "Pattern.h"

namespace kestovan
{
// The last patterns the user can step back and forth through, oldest first.
struct PatternHistory
{
    std::array<Pattern, historySize> entries {};
    std::int32_t count = 0;
    std::int32_t cursor = -1; // -1 only while empty

    // Makes a copy of the pattern the newest and current entry, dropping the entries after the
    // cursor and, when full, the oldest.
    void push (const Pattern& pattern);
};
} // namespace kestovan
