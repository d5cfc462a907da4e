#pragma once

#include "PatternHistory.h"
#include "Pcg32.h"

namespace kestovan
{
// Everything of the pattern model that the saved state stores besides the host parameters.
struct ModelState
{
    PatternHistory history;
    Pcg32 rng;
};
} // namespace kestovan
