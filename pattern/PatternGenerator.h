#pragma once

#include "Pattern.h"

namespace kestovan
{
// Turns settings and seeds into a bass pattern: pure, deterministic, integer-only and free of
// allocation. Throws std::invalid_argument "Invalid generation settings" before any draw.
Pattern generatePattern (const GenerationSettings& settings, Seeds seeds);
} // namespace kestovan
