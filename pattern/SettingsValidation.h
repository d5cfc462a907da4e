#pragma once

#include "Pattern.h"

namespace kestovan
{
// True when every field of the settings holds one of its valid values.
bool areValidSettings (const GenerationSettings& settings) noexcept;

// Returns a copy of valid settings; throws std::invalid_argument "Invalid generation settings".
GenerationSettings validateSettings (const GenerationSettings& settings);
} // namespace kestovan
