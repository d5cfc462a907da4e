/*
 * Counts the heap allocations a thread makes while a scope object lives. Depending on the build,
 * allocations are seen through sanitizer hooks or through replaced C functions and operators new;
 * both routes end in one function that raises a thread-local total while a thread-local flag is
 * set. Releases are not counted. The flag and total belong to the thread and not to the scope
 * object, so a thread may have only one scope at a time.
 */
#include "AllocationCounter.h"

#include "tests/SanitizedHeap.h"

#include <cstdlib>
#include <new>

namespace
{
// Both start from constants, so no initialiser has to run when an allocation first touches them on
// a thread.
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

void count()
{
    if (counting)
        ++allocations;
}
} // namespace

#ifdef KESTOVAN_SANITIZED_HEAP
#include <sanitizer/allocator_interface.h>

// A sanitizer owns the allocator and reports every allocation to a hook, operator new's included.
namespace
{
void onAllocation (const volatile void*, std::size_t)
{
    count();
}

// The hooks are installed as a pair, so a release hook is supplied although it has nothing to do.
void onRelease (const volatile void*) {}

// The variable exists for its initialiser, which installs the hooks during static initialisation,
// before main runs.
[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks (onAllocation, onRelease);
} // namespace
#else
// Every heap allocation of the test binary passes through the C allocator, which is interposed here:
// operator new as well as JUCE's containers, which call malloc and realloc directly.
extern "C" void* __libc_malloc (std::size_t);
// These glibc entry points let the interposed functions reach the real allocator without calling
// themselves.
extern "C" void* __libc_calloc (std::size_t, std::size_t);
extern "C" void* __libc_realloc (void*, std::size_t);

namespace
{
// Serves the operators new below and throws when memory runs out. The ordinary branch does not
// count, because the malloc it calls already does; counting here too would double the total.
void* allocate (std::size_t size, std::size_t alignment = 0)
{
    void* memory = nullptr;
    if (alignment > alignof (std::max_align_t))
    {
        count(); // aligned_alloc does not pass through the interposed functions
        // The size is rounded up to a multiple of the alignment: 100 bytes aligned to 64 become
        // (100 + 63) / 64 * 64 = 128.
        memory = std::aligned_alloc (alignment, (size + alignment - 1) / alignment * alignment);
    }
    else
    {
        // malloc may return null for size 0, which would be mistaken for failure; operator new
        // must return a real pointer.
        memory = std::malloc (size == 0 ? 1 : size);
    }

    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}
} // namespace

extern "C" void* malloc (std::size_t size)
{
    count();
    return __libc_malloc (size);
}

extern "C" void* calloc (std::size_t count_, std::size_t size)
{
    count();
    return __libc_calloc (count_, size);
}

extern "C" void* realloc (void* memory, std::size_t size)
{
    // Counts the call itself, whether or not the block moves or grows.
    count();
    return __libc_realloc (memory, size);
}

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocate (size, static_cast<std::size_t> (alignment));
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocate (size, static_cast<std::size_t> (alignment));
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms report failure as null, so the exception from allocate must not leave
    // them.
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete (void* memory) noexcept
{
    // free accepts memory from both malloc and aligned_alloc, so the sized and aligned forms below
    // can do the same.
    std::free (memory);
}
void operator delete[] (void* memory) noexcept
{
    std::free (memory);
}
void operator delete (void* memory, std::size_t) noexcept
{
    std::free (memory);
}
void operator delete[] (void* memory, std::size_t) noexcept
{
    std::free (memory);
}
void operator delete (void* memory, std::align_val_t) noexcept
{
    std::free (memory);
}
void operator delete[] (void* memory, std::align_val_t) noexcept
{
    std::free (memory);
}
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free (memory);
}
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free (memory);
}
#endif

namespace kestovan
{
ScopedAllocationCount::ScopedAllocationCount()
{
    allocations = 0;
    counting = true;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    counting = false;
}

std::size_t ScopedAllocationCount::count() const
{
    // Reads the total of the calling thread, so it must be called on the thread that constructed
    // the object.
    return allocations;
}
} // namespace kestovan
