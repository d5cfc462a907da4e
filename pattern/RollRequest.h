#pragma once

#include "Pattern.h"
#include "Pcg32.h"

namespace kestovan
{
// Which fields of the current request a roll keeps; the variation seed has no lock.
struct RollLocks
{
    bool root = false;
    bool scale = false;
    bool style = false;
    bool family = false;
    bool feel = false;
    bool bars = false;
    bool octave = false;
};

// Draws a new request for the Roll action, keeping the locked fields; only rng changes.
// The variation seed always changes, so the result never equals the current request.
PatternRequest rollRequest (PatternRequest current, const RollLocks& locks, Pcg32& rng);
} // namespace kestovan
