#pragma once

#include "pattern/Pattern.h"

#include <atomic>

namespace kestovan
{
// A triple buffer that hands patterns from the model (under its lock) to the audio thread without
// either side waiting: the writer fills its own slot and swaps it in as the fresh one; the reader
// swaps a fresh slot for the one it was playing.
class PatternHandOver
{
public:
    PatternHandOver();

    // Writer side; the caller holds the model lock.
    void publish (const Pattern& pattern);

    // Reader side (audio thread): takes the freshest published pattern, if any arrived since the last take.
    bool takeFresh();

    // The pattern the reader holds; stays unchanged until its next successful take.
    const Pattern& current() const { return audioPatterns[static_cast<std::size_t> (audioIndex)]; }

    struct Indices
    {
        std::int32_t audio, writer, pending;
    };

    Indices indices() const { return { audioIndex, writerIndex, pendingIndex.load() }; }

    static constexpr std::int32_t freshMark = 4;

private:
    static constexpr std::int32_t slotMask = 3;

    std::array<Pattern, 3> audioPatterns {};
    std::int32_t audioIndex = 0;
    std::int32_t writerIndex = 2;
    std::atomic<std::int32_t> pendingIndex { 1 };
};
} // namespace kestovan
