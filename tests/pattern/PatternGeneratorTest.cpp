/*
 * Checks generatePattern from two sides. Two requests are pinned note by note, so a change in the
 * order of random draws or in the tables shows at once. The other tests check rules that hold for
 * many requests: equal input gives equal output, the variation seed leaves most onsets alone, and
 * pitch, velocity and gate stay within the limits of family and feel. The helpers reduce a pattern
 * to what those rules speak of: the onsets of a bar, the base pitch and the distance to the next
 * note.
 */
#include "PatternInvariants.h"
#include "TestPatterns.h"

#include "pattern/MusicalTables.h"
#include "pattern/PatternGenerator.h"
#include "pattern/Pcg32.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace kestovan
{
namespace
{
    // Accent and slide default to false, so the tables below spell them out only for notes that
    // have them.
    struct ExpectedNote
    {
        int pitch, start, gate, velocity;
        bool accent = false;
        bool slide = false;
    };

    void expectNotes (const Pattern& pattern, const std::vector<ExpectedNote>& expected)
    {
        // Stops only this helper when the counts differ, so the loop does not compare unrelated
        // notes; the calling test carries on.
        ASSERT_EQ (pattern.numSteps, static_cast<int> (expected.size()));

        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            const auto& step = pattern.steps[i];
            const auto& e = expected[i];
            EXPECT_EQ (step.pitch, e.pitch) << "note " << i;
            EXPECT_EQ (step.start, e.start) << "note " << i;
            EXPECT_EQ (step.gate, e.gate) << "note " << i;
            EXPECT_EQ (step.velocity, e.velocity) << "note " << i;
            EXPECT_EQ (step.accent, e.accent) << "note " << i;
            EXPECT_EQ (step.slide, e.slide) << "note " << i;
        }
    }

    // Gives the onsets of one bar as bits, bit 0 being its first step. The second bar of the
    // default pattern has onsets 0, 720, 1920 and 3360 ticks into the bar; at 240 ticks a step
    // these are steps 0, 3, 8 and 14, so the mask is 0x4109.
    std::uint32_t barMask (const Pattern& pattern, int bar)
    {
        std::uint32_t mask = 0;
        for (int i = 0; i < pattern.numSteps; ++i)
        {
            const auto start = pattern.steps[static_cast<std::size_t> (i)].start;
            if (start / ticksPerBar == bar)
                mask |= 1U << ((start % ticksPerBar) / ticksPerStep);
        }
        return mask;
    }

    // Works out the lowest pitch a pattern may use, apart from the generator's own code. Root 9 in
    // the Acid family at octave 0 gives 9 + 48 = 57, the first pitch of the Acid pattern below.
    int baseOf (const GenerationSettings& settings)
    {
        return settings.root + 12 * settings.octave + (settings.family == familyAcid ? 48 : 36);
    }

    // The last note has no successor, so its gap runs to the end of the pattern: a note at 3120 in
    // a one-bar pattern has 3840 - 3120 = 720 ticks.
    int gapAfter (const Pattern& pattern, int i)
    {
        const auto next =
            i + 1 < pattern.numSteps ? pattern.steps[static_cast<std::size_t> (i + 1)].start : pattern.lengthTicks;
        return next - pattern.steps[static_cast<std::size_t> (i)].start;
    }
} // namespace

// Pins the full result for the default request. If these numbers change, the same seeds no longer
// give the same notes.
TEST (PatternGenerator, defaultRequestGivesItsEightNotes)
{
    const auto pattern = generatePattern (GenerationSettings {}, Seeds {});

    EXPECT_EQ (pattern.request, PatternRequest {});
    EXPECT_EQ (pattern.resolvedFeel, 2);
    EXPECT_EQ (pattern.lengthTicks, 7680);
    EXPECT_EQ (pattern.version, 1);
    EXPECT_EQ (pattern.tables, 1);
    expectNotes (pattern, {
                              { 36, 0, 1267, 126, true },
                              { 46, 1440, 398, 103 },
                              { 44, 1920, 873, 103 },
                              { 41, 2880, 854, 81 },
                              { 39, 3840, 590, 89 },
                              { 38, 4560, 1032, 80 },
                              { 41, 5760, 1195, 79 },
                              { 44, 7200, 403, 96 },
                          });
}

TEST (PatternGenerator, acidRandomFeelResolvesToStabbyWithASlide)
{
    const GenerationSettings settings { 9, 0, familyAcid, 0, 1, 0 };
    const auto pattern = generatePattern (settings, { 2, 777 });

    // The request keeps what was asked for and resolvedFeel what was drawn, so the two must stay
    // separate.
    EXPECT_EQ (pattern.request.settings.feel, 0) << "a Random feel stays 0 in the request";
    EXPECT_EQ (pattern.resolvedFeel, 6);
    EXPECT_EQ (pattern.lengthTicks, 3840);
    // The sliding note starts at 2880 and the next at 3120, so its gate is the full gap of 240.
    expectNotes (pattern, {
                              { 57, 0, 91, 96 },
                              { 59, 240, 266, 119, true },
                              { 57, 960, 84, 102 },
                              { 59, 1200, 280, 100 },
                              { 72, 1920, 86, 101 },
                              { 78, 2160, 252, 91 },
                              { 76, 2880, 240, 77, false, true },
                              { 62, 3120, 316, 112, true },
                          });
}

TEST (PatternGenerator, sameRequestGivesIdenticalPatterns)
{
    const GenerationSettings settings { 4, 5, familyAcid, 3, 8, -1 };
    const Seeds seeds { 0xdeadbeefU, 0x12345678U };
    const auto first = generatePattern (settings, seeds);
    const auto second = generatePattern (settings, seeds);

    EXPECT_EQ (first, second);
    EXPECT_TRUE (satisfiesPatternInvariants (first));
}

TEST (PatternGenerator, invalidSettingsThrowBeforeAnyNote)
{
    // Each entry has one bad field. Three bars lies between valid counts, so a plain range check
    // would not catch it.
    const GenerationSettings invalid[] = {
        { 0, 1, 0, 2, 3, 0 },  // bars 3
        { 0, 1, 0, 2, 2, 4 },  // octave 4
        { -1, 1, 0, 2, 2, 0 }, // negative root
    };

    for (const auto& settings : invalid)
    {
        try
        {
            generatePattern (settings, Seeds {});
            // Reached only when nothing was thrown. An exception of another type is not caught
            // here and fails the test too.
            ADD_FAILURE() << "accepted";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ (e.what(), "Invalid generation settings");
        }
    }
}

TEST (PatternGenerator, fixedFeelTakesVariantBitsFromFirstTwoStyleOutputs)
{
    // Style seed 0 gives the outputs 0x19a337e3 and 0x18e11959: variant 1 for the first bar
    // (odd output) and variant 1 for the second. A fixed feel must not draw before them.
    const auto pattern = generatePattern ({ 0, 1, familySub, 2, 2, 0 }, { 0, 5 });
    EXPECT_EQ (barMask (pattern, 0), 0x4109U);
    const auto second = barMask (pattern, 1);
    // Step 14 of the second bar may be flipped, which turns 0x4109 into 0x0109, so both masks are
    // right.
    EXPECT_TRUE (second == 0x4109U || second == (0x4109U ^ (1U << 14))) << std::hex << second;
}

TEST (PatternGenerator, changingOnlyVariationKeepsTheSkeleton)
{
    for (int family = 0; family < 2; ++family)
    {
        for (const int bars : barChoices)
        {
            // Feel 0 makes the generator choose the feel itself, so the test also shows that this
            // choice does not depend on the variation seed.
            const GenerationSettings settings { 2, 3, family, 0, bars, 0 };
            const auto reference = generatePattern (settings, { 99, 1 });

            for (std::uint32_t variation = 2; variation < 40; ++variation)
            {
                const auto other = generatePattern (settings, { 99, variation });
                // Another feel would bring other onsets, so comparing the bars would be pointless
                // after a mismatch.
                ASSERT_EQ (other.resolvedFeel, reference.resolvedFeel);

                for (int bar = 0; bar < bars; ++bar)
                {
                    // Collects the steps that the variation seed may change: step 14 in every
                    // second bar and, from four bars on, the last four steps of bars 3, 5 and 7,
                    // counted from 0. All other onsets must match the reference.
                    std::uint32_t mayDiffer = 0;
                    if (bar % 2 == 1)
                        mayDiffer |= 1U << 14;
                    if (bars >= 4 && (bar == 3 || bar == 5 || bar == 7))
                        mayDiffer |= 0xf000U;

                    EXPECT_EQ (barMask (other, bar) & ~mayDiffer, barMask (reference, bar) & ~mayDiffer)
                        << "family " << family << " bars " << bars << " bar " << bar << " variation " << variation;
                }
            }
        }
    }
}

TEST (PatternGenerator, sweepKeepsInvariantsAndTheFamilyRules)
{
    // A fixed stream gives the same seeds on each run, so a failure can be repeated.
    auto seeds = seedStream (2024, 5);

    for (const auto& settings : sampleOfAllSettings())
    {
        // Braces evaluate from left to right, so the style seed takes the first output and the
        // variation seed the second.
        const Seeds requestSeeds { seeds.next(), seeds.next() };
        const auto pattern = generatePattern (settings, requestSeeds);
        const auto context = ::testing::Message()
                             << "root " << settings.root << " scale " << settings.scale << " family " << settings.family
                             << " feel " << settings.feel << " bars " << settings.bars << " octave " << settings.octave
                             << " seeds " << requestSeeds.style << "/" << requestSeeds.variation;

        // Comes first because the checks below index the steps and measure gaps, which makes sense
        // only for a well-formed pattern.
        ASSERT_TRUE (satisfiesPatternInvariants (pattern)) << context;
        ASSERT_EQ (pattern.request, (PatternRequest { settings, requestSeeds })) << context;
        ASSERT_EQ (pattern.lengthTicks, settings.bars * ticksPerBar) << context;
        ASSERT_TRUE (settings.feel == 0 ? pattern.resolvedFeel >= 1 && pattern.resolvedFeel <= 6
                                        : pattern.resolvedFeel == settings.feel)
            << context;

        // No bar may be left without an onset.
        for (int bar = 0; bar < settings.bars; ++bar)
            ASSERT_NE (barMask (pattern, bar), 0U) << context << " bar " << bar;

        const bool acid = settings.family == familyAcid;
        const auto base = baseOf (settings);
        ASSERT_EQ (pattern.steps[0].pitch, base) << context;

        // The smallest share of its gap that a note without a slide sounds: 35 percent for feel 6
        // in both families, otherwise 55 for Acid and 82 for the other family.
        const auto percent = pattern.resolvedFeel == 6 ? 35 : (acid ? 55 : 82);

        for (int i = 0; i < pattern.numSteps; ++i)
        {
            const auto& step = pattern.steps[static_cast<std::size_t> (i)];
            const auto gap = gapAfter (pattern, i);

            ASSERT_GE (step.pitch, base) << context;
            // Acid patterns span two octaves above the base and the others one, with the upper
            // limit itself excluded.
            ASSERT_LT (step.pitch, base + (acid ? 24 : 12)) << context;
            ASSERT_TRUE (step.accent ? step.velocity >= 112 : step.velocity >= 76 && step.velocity <= 104) << context;

            if (step.slide)
            {
                ASSERT_TRUE (acid) << context;
                // A slide bridges at most two steps, 2 * 240 = 480 ticks.
                ASSERT_LE (gap, 480) << context;
                ASSERT_EQ (step.gate, gap) << context;
            }
            else
            {
                // The gate may exceed the base percentage by up to 11 points, is at least 24 ticks
                // and does not pass the next note. At feel 6 a gap of 720 allows 252 to 331 ticks,
                // and the second note of the Acid pattern above has 266. For a gap under 24 the
                // gap itself is the limit.
                ASSERT_GE (step.gate, std::min (gap, std::max (24, gap * percent / 100))) << context << " note " << i;
                ASSERT_LE (step.gate, std::min (gap, std::max (24, gap * (percent + 11) / 100)))
                    << context << " note " << i;
            }
        }
    }
}
} // namespace kestovan
