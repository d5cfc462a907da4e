#pragma once

#include <cstdint>

namespace kestovan
{
// How long a clicked note sounds: its gate at the tempo, held to 40..750 ms.
std::int32_t auditionLengthMs (double tempoBpm, std::int32_t gateTicks);
} // namespace kestovan
