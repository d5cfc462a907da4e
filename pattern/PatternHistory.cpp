/*
 * Appends to a fixed array by cutting the count back to the cursor, then shifting entries down
 * when no place is free.
 */
#include "PatternHistory.h"

#include <algorithm>

namespace kestovan
{
void PatternHistory::push (const Pattern& pattern)
{
    count = cursor + 1;

    if (count == historySize)
    {
        std::move (entries.begin() + 1, entries.end(), entries.begin());
        count = historySize - 1;
    }

    entries[static_cast<std::size_t> (count)] = pattern;
    ++count;
    cursor = count - 1;
}
} // namespace kestovan
