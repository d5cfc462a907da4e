#pragma once

#include "pattern/Pattern.h"

namespace kestovan
{
// What an export or a drag writes: the pattern and the tempo of one moment, copied whole.
struct MidiSnapshot
{
    Pattern pattern;
    double tempoBpm = 120.0;
};
} // namespace kestovan
