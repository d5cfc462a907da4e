/*
 * Replaces the unlocked fields of a request with values drawn from one generator. A locked field
 * takes no draw, so changing a lock also shifts the values that later fields receive.
 */
#include "RollRequest.h"

#include "MusicalTables.h"

namespace kestovan
{
PatternRequest rollRequest (PatternRequest current, const RollLocks& locks, Pcg32& rng)
{
    auto result = current;
    auto& settings = result.settings;

    // The draw order is part of the saved-state contract: the same generator gives the same roll.
    if (! locks.root)
        settings.root = static_cast<std::int32_t> (rng.nextBounded (12));
    if (! locks.scale)
        settings.scale = static_cast<std::int32_t> (rng.nextBounded (7));
    if (! locks.family)
        settings.family = static_cast<std::int32_t> (rng.nextBounded (2));
    if (! locks.feel)
        settings.feel = static_cast<std::int32_t> (rng.nextBounded (7));
    // The draw is an index: 3 gives 8 bars.
    if (! locks.bars)
        settings.bars = barChoices[rng.nextBounded (4)];
    if (! locks.octave)
        settings.octave = static_cast<std::int32_t> (rng.nextBounded (7)) - 3;
    if (! locks.style)
        result.seeds.style = rng.next();

    // Repeats while the draw equals the current seed, so at least one draw is taken.
    do
        result.seeds.variation = rng.next();
    while (result.seeds.variation == current.seeds.variation);

    return result;
}
} // namespace kestovan
