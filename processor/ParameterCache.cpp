/*
 * Reads raw parameter values through pointers looked up once and turns them into the structures
 * the generator, the roll and the voices take. Requests pass through a plain array of values, so
 * live parameters and other sources of values share one conversion.
 */
#include "ParameterCache.h"

#include "pattern/MusicalTables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestovan
{
namespace
{
    // Halves away from zero; anything that is not a finite 32-bit integer after rounding gives 0.
    std::int32_t roundToInt32 (float value)
    {
        // The limits are compared in double, which holds both exactly, and before the cast, whose
        // result is undefined for NaN or a value out of range. 2.5 gives 3 and -2.5 gives -3.
        const auto rounded = std::round (static_cast<double> (value));
        if (! std::isfinite (rounded) || rounded < std::numeric_limits<std::int32_t>::min()
            || rounded > std::numeric_limits<std::int32_t>::max())
            return 0;
        return static_cast<std::int32_t> (rounded);
    }

    std::uint32_t seedFromHalves (float low, float high)
    {
        // Halves of 5 and 3 give 3 x 65536 + 5 = 196613. The low half must stay within 0 to 65535,
        // or it would spill into the upper bits.
        return static_cast<std::uint32_t> (roundToInt32 (low))
               | (static_cast<std::uint32_t> (roundToInt32 (high)) << 16U);
    }
} // namespace

ParameterCache::ParameterCache (juce::AudioProcessorValueTreeState& state)
{
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // The pointers refer into the state object, which therefore has to outlive this cache.
        values[i] = state.getRawParameterValue (parameterIds[i]);
        jassert (values[i] != nullptr);
    }
}

float ParameterCache::valueAt (int index) const
{
    return values[static_cast<std::size_t> (index)]->load();
}

bool ParameterCache::isOn (int index) const
{
    return valueAt (index) > 0.5f;
}

PatternRequest ParameterCache::getRequest() const
{
    // Entries outside the range copied below stay 0; the conversion does not read them.
    std::array<float, numParameters> snapshot {};
    for (int i = parameterIndex::root; i <= parameterIndex::variationHi; ++i)
        snapshot[static_cast<std::size_t> (i)] = valueAt (i);

    return requestFromValues (snapshot);
}

RollLocks ParameterCache::getLocks() const
{
    // Relies on the seven lock parameters being consecutive and in the field order of RollLocks.
    const auto locked = [this] (int offset) { return isOn (parameterIndex::lockRoot + offset); };
    return { locked (0), locked (1), locked (2), locked (3), locked (4), locked (5), locked (6) };
}

SynthParams ParameterCache::getSynthParams() const
{
    // The eight values from volume on must likewise keep the field order of SynthParams.
    const auto value = [this] (int offset) { return valueAt (parameterIndex::volume + offset); };
    return { value (0), value (1), value (2),
             value (3), value (4), value (5),
             value (6), value (7), isOn (parameterIndex::sound) };
}

PatternRequest requestFromValues (const std::array<float, numParameters>& values)
{
    const auto at = [&values] (int index) { return values[static_cast<std::size_t> (index)]; };
    // The parameter holds a position in barChoices, not a number of bars; clamping keeps a stray
    // value from indexing outside the table.
    const auto barsIndex =
        std::clamp (roundToInt32 (at (parameterIndex::bars)), 0, static_cast<int> (barChoices.size()) - 1);

    PatternRequest request;
    request.settings = { roundToInt32 (at (parameterIndex::root)),         roundToInt32 (at (parameterIndex::scale)),
                         roundToInt32 (at (parameterIndex::family)),       roundToInt32 (at (parameterIndex::feel)),
                         barChoices[static_cast<std::size_t> (barsIndex)], roundToInt32 (at (parameterIndex::octave)) };
    request.seeds = { seedFromHalves (at (parameterIndex::styleLo), at (parameterIndex::styleHi)),
                      seedFromHalves (at (parameterIndex::variationLo), at (parameterIndex::variationHi)) };
    return request;
}
} // namespace kestovan
