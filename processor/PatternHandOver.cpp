#include "PatternHandOver.h"

namespace kestovan
{
PatternHandOver::PatternHandOver()
{
    fillDefaultPatterns (audioPatterns.data(), audioPatterns.size());
}

void PatternHandOver::publish (const Pattern& pattern)
{
    audioPatterns[static_cast<std::size_t> (writerIndex)] = pattern;
    // An unread slot comes back as the next writer slot, so the reader only ever sees the newest pattern.
    writerIndex = pendingIndex.exchange (writerIndex | freshMark) & slotMask;
}

bool PatternHandOver::takeFresh()
{
    if ((pendingIndex.load() & freshMark) == 0)
        return false;

    audioIndex = pendingIndex.exchange (audioIndex) & slotMask;
    return true;
}
} // namespace kestovan
