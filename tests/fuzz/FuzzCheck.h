#pragma once

#include <cstdio>
#include <cstdlib>

namespace kestovan
{
// Ends the fuzz run with the property the input broke; libFuzzer keeps the input.
[[noreturn]] inline void fuzzFailure (const char* property)
{
    std::fprintf (stderr, "Broken property: %s\n", property);
    std::abort();
}

inline void fuzzCheck (bool holds, const char* property)
{
    if (! holds)
        fuzzFailure (property);
}
} // namespace kestovan
