/*
 * Checks how sanitiseParams() repairs one setting at a time. Each table row names a float field by
 * member pointer, writes a value into otherwise default parameters and compares the whole struct,
 * so a side effect on another field fails too. The sound switch is a bool and is checked apart
 * from the table.
 */
#include "sound/SynthParams.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestovan
{
TEST (SynthParams, sanitiseReplacesNonFiniteValuesWithDefaultsAndClampsTheRest)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<float>::infinity();

    struct Case
    {
        float SynthParams::*field;
        float value;
        float expected;
    };
    // An infinity counts as non-finite, not as a very large value: a cutoff of infinity becomes
    // the default 500, while 25000 is clamped to the top of 18000.
    const Case cases[] = {
        { &SynthParams::volume, nan, 0.55f },         { &SynthParams::volume, -0.5f, 0.0f },
        { &SynthParams::volume, 1.5f, 1.0f },         { &SynthParams::cutoff, infinity, 500.0f },
        { &SynthParams::cutoff, -infinity, 500.0f },  { &SynthParams::cutoff, 5.0f, 20.0f },
        { &SynthParams::cutoff, 25000.0f, 18000.0f }, { &SynthParams::cutoff, 1234.5f, 1234.5f },
        { &SynthParams::resonance, nan, 0.25f },      { &SynthParams::resonance, 2.0f, 1.0f },
        { &SynthParams::envMod, -infinity, 0.5f },    { &SynthParams::envMod, -1.0f, 0.0f },
        { &SynthParams::decay, nan, 0.25f },          { &SynthParams::decay, 0.001f, 0.03f },
        { &SynthParams::decay, 5.0f, 2.0f },          { &SynthParams::accent, infinity, 0.5f },
        { &SynthParams::accent, 0.3f, 0.3f },         { &SynthParams::drive, nan, 0.2f },
        { &SynthParams::drive, 7.0f, 1.0f },          { &SynthParams::glide, infinity, 0.08f },
        { &SynthParams::glide, -0.1f, 0.0f },         { &SynthParams::glide, 1.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SynthParams params;
        params.*c.field = c.value;
        auto expected = SynthParams {};
        expected.*c.field = c.expected;

        const auto sanitised = sanitiseParams (params);
        EXPECT_EQ (sanitised, expected) << "value " << c.value << " expected " << c.expected;
    }

    // The switch has to pass through unchanged and not return to its default.
    SynthParams muted;
    muted.sound = false;
    EXPECT_FALSE (sanitiseParams (muted).sound);
}
} // namespace kestovan
