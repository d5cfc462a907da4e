#pragma once

#include <cstddef>

namespace kestovan
{
// Counts the mutexes locked on the constructing thread while it lives: JUCE's critical sections and
// standard mutexes alike, in this program and in the plug-in it has loaded.
class ScopedLockCount
{
public:
    ScopedLockCount();
    ~ScopedLockCount();

    std::size_t count() const;

    ScopedLockCount (const ScopedLockCount&) = delete;
    ScopedLockCount& operator= (const ScopedLockCount&) = delete;
};
} // namespace kestovan
