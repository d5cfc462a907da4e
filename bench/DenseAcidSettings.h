#pragma once

#include "processor/Parameters.h"

#include <utility>

namespace kestovan
{
// The parameter values of the benchmarks' busiest case: an 8-bar Acid pattern of the densest feel,
// with full resonance and drive.
inline constexpr std::pair<int, float> denseAcidSettings[] {
    { parameterIndex::family, 1.0f },    { parameterIndex::feel, 4.0f },  { parameterIndex::bars, 3.0f },
    { parameterIndex::resonance, 1.0f }, { parameterIndex::drive, 1.0f },
};
} // namespace kestovan
