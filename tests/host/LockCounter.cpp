#include "LockCounter.h"

#include <atomic>

#include <dlfcn.h>
#include <pthread.h>

// Every pthread mutex of the process, JUCE's critical sections and standard mutexes among them, is
// locked through this function, which is interposed here; the C library's own is looked up once.
namespace
{
using LockFunction = int (*) (pthread_mutex_t*);
std::atomic<LockFunction> libraryLock { nullptr };

thread_local bool counting = false;
thread_local std::size_t locks = 0;
} // namespace

extern "C" int pthread_mutex_lock (pthread_mutex_t* mutex)
{
    auto lock = libraryLock.load (std::memory_order_acquire);
    if (lock == nullptr)
    {
        lock = reinterpret_cast<LockFunction> (dlsym (RTLD_NEXT, "pthread_mutex_lock"));
        libraryLock.store (lock, std::memory_order_release);
    }

    if (counting)
        ++locks;
    return lock (mutex);
}

namespace kestovan
{
ScopedLockCount::ScopedLockCount()
{
    locks = 0;
    counting = true;
}

ScopedLockCount::~ScopedLockCount()
{
    counting = false;
}

std::size_t ScopedLockCount::count() const
{
    return locks;
}
} // namespace kestovan
