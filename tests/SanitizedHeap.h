#pragma once

// Defined when a sanitizer owns the heap: its allocator replaces the C library's, which then neither
// sees allocations nor counts them, and the sanitizer's own interface reports them instead.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KESTOVAN_SANITIZED_HEAP 1
#endif
#endif
