/*
 * Two tables pin how a knob's value becomes text and how typed text becomes a value, with the knob
 * number deciding the unit in both directions.
 */
#include "editor/KnobText.h"

#include <gtest/gtest.h>

namespace kestovan
{
namespace
{
    constexpr int volume = 0, cutoff = 1, resonance = 2, decay = 4, glide = 7;
} // namespace

TEST (KnobText, valuesReadInTheKnobsUnits)
{
    // Values widened from float must still read as round numbers: double (0.55f) is about
    // 0.55000001 and gives "55 %". The unit follows the value, not the rounded text, so 999.9996
    // stays "1000 Hz".
    const struct
    {
        int knob;
        double value;
        const char* text;
    } cases[] = {
        { volume, double (0.55f), "55 %" },
        { resonance, 0.5523, "55.23 %" },
        { cutoff, double (500.0f), "500 Hz" },
        { cutoff, 1000.0, "1.00 kHz" },
        { cutoff, 18000.0, "18.00 kHz" },
        { cutoff, 999.9996, "1000 Hz" },
        { cutoff, 20.0, "20 Hz" },
        { decay, double (0.25f), "250 ms" },
        { glide, double (0.08f), "80 ms" },
        { glide, 0.0, "0 ms" },
        { glide, 0.0000002, "0.0002 ms" },
        { glide, 0.00000001, "1e-05 ms" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (knobValueToText (c.knob, c.value), c.text) << c.value;
}

TEST (KnobText, typedTextSetsTheValueInTheKnobsUnits)
{
    // Bare numbers count in the displayed unit, so "40" for decay becomes 0.04. Only a lowercase k
    // multiplies by 1000, and text without a number gives 0.
    const struct
    {
        int knob;
        const char* text;
        double value;
    } cases[] = {
        { cutoff, "2.5k", 2500.0 },  { cutoff, "2.5 kHz", 2500.0 }, { cutoff, "2.5K", 2.5 },
        { cutoff, "500 Hz", 500.0 }, { decay, "40", 0.04 },         { glide, "0.00001", 0.00000001 },
        { volume, "70", 0.7 },       { volume, "70 %", 0.7 },       { resonance, "loud", 0.0 },
        { cutoff, "", 0.0 },
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (knobTextToValue (c.knob, c.text), c.value) << c.text;
}
} // namespace kestovan
