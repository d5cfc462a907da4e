#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace kestovan::clap
{
// Marks the calling thread in an atomic word while it lives, so that callbacks can tell whether they
// run on the thread that is doing a certain job. Restores the previous mark, so marks nest.
class ScopedThreadMark
{
public:
    explicit ScopedThreadMark (std::atomic<juce::Thread::ThreadID>& markToSet)
        : mark (markToSet)
        , previous (mark.exchange (juce::Thread::getCurrentThreadId()))
    {
    }
    ~ScopedThreadMark() { mark.store (previous); }

    static bool isMarked (const std::atomic<juce::Thread::ThreadID>& mark)
    {
        return mark.load() == juce::Thread::getCurrentThreadId();
    }

    ScopedThreadMark (const ScopedThreadMark&) = delete;
    ScopedThreadMark& operator= (const ScopedThreadMark&) = delete;

private:
    std::atomic<juce::Thread::ThreadID>& mark;
    juce::Thread::ThreadID previous;
};
} // namespace kestovan::clap
