/*
 * Builds a bass pattern from checked settings and two seeded random streams. The style stream
 * settles the feel, if it is left open, and the rhythm variants; the variation stream feeds the
 * rest. generateRhythm runs first and places the note starts, then generateMelody fills in the
 * other note fields and needs the next start to work out each gate. Both draw from the same
 * variation stream, so adding, removing or reordering a draw changes the patterns that existing
 * seeds give.
 */
#include "PatternGenerator.h"

#include "MusicalTables.h"
#include "Pcg32.h"
#include "SettingsValidation.h"

#include <algorithm>
#include <cstdlib>

namespace kestovan
{
namespace
{
    // Different sequence numbers keep the two streams apart even when both seeds are equal.
    constexpr std::uint64_t styleSequence = 17;
    constexpr std::uint64_t variationSequence = 91;

    // One 16-bit bar mask per family, resolved feel (1..6) and variant; bit k is step k of the bar.
    constexpr std::uint16_t rhythmMasks[2][6][2] = {
        { // Sub
          { 0x0101, 0x1001 },
          { 0x1141, 0x4109 },
          { 0x4949, 0x2929 },
          { 0x5555, 0x5155 },
          { 0x1249, 0x4924 },
          { 0x1111, 0x4444 } },
        { // Acid
          { 0x1121, 0x2141 },
          { 0x5555, 0x5a55 },
          { 0xeeee, 0xdbdb },
          { 0xffff, 0xf7ff },
          { 0x6d6d, 0xb6b6 },
          { 0x3333, 0x6666 } },
    };

    // Indexed by the distance in scale degrees, capped at 7.
    constexpr std::int32_t distanceWeights[8] = { 8, 12, 7, 4, 2, 1, 1, 1 };

    // Indexed by the interval above the root within the octave.
    constexpr std::int32_t intervalWeights[12] = { 12, 2, 3, 5, 2, 4, 2, 9, 3, 3, 4, 2 };

    constexpr int maxCandidates = 14; // two octaves of at most seven degrees

    std::int32_t draw (Pcg32& stream, std::uint32_t bound)
    {
        return static_cast<std::int32_t> (stream.nextBounded (bound));
    }

    std::int32_t lowBits (Pcg32& stream, std::uint32_t mask)
    {
        return static_cast<std::int32_t> (stream.next() & mask);
    }

    // Bits are visited upwards and bars in order, so the notes come out sorted by start. Step 6 of
    // bar 1 lands at 3840 + 1440 = 5280 ticks. Eight full bars give 128 notes, exactly maxSteps.
    void appendBarNotes (Pattern& pattern, int barIndex, std::uint32_t mask)
    {
        for (int k = 0; k < stepsPerBar; ++k)
        {
            if ((mask >> k) & 1U)
            {
                auto& step = pattern.steps[static_cast<std::size_t> (pattern.numSteps++)];
                step.start = ticksPerBar * barIndex + ticksPerStep * k;
            }
        }
    }

    void generateRhythm (Pattern& pattern, int family, int resolvedFeel, const int variantBits[2], Pcg32& variation)
    {
        const auto bars = pattern.request.settings.bars;

        for (int bar = 0; bar < bars; ++bar)
        {
            // Even and odd bars each use their own variant. The table has no row for Random, hence
            // the feel minus 1.
            std::uint32_t mask = rhythmMasks[family][resolvedFeel - 1][variantBits[bar % 2]];

            // Even bars take no draw here. The toggle removes step 14 where the mask has it, so
            // 0x5555 becomes 0x1555, and adds it elsewhere.
            if (bar % 2 == 1 && draw (variation, 100) < 45)
                mask ^= 1U << 14;

            // Each fill sets one of steps 12..15. Fills may hit the same step or one already set,
            // so a bar can gain fewer notes than fills.
            if (bars >= 4 && (bar == 3 || bar == 5 || bar == 7))
            {
                const int fills = family == familyAcid ? 3 : 1;

                for (int fill = 0; fill < fills; ++fill)
                    mask |= 1U << (12 + lowBits (variation, 3));
            }

            appendBarNotes (pattern, bar, mask);
        }
    }

    // A walk through the scale, one degree per note. The candidates' pitches and interval weights
    // are worked out once per pattern, so a pitch choice is a short loop without divisions.
    class MelodyWalk
    {
    public:
        MelodyWalk (const Scale& scale, std::int32_t base, std::int32_t numCandidates)
            : candidates (numCandidates)
        {
            for (std::int32_t k = 0; k < candidates; ++k)
            {
                // With seven degrees, candidate 9 is degree 2 one octave up.
                const auto interval = scale.intervals[static_cast<std::size_t> (k % scale.count)];
                pitches[k] = interval + 12 * (k / scale.count) + base;
                // A candidate above the MIDI range can never be chosen.
                intervalWeight[k] = pitches[k] > 127 ? 0 : intervalWeights[interval];
            }
        }

        std::int32_t pitch() const { return pitches[degree]; }

        // Picks a candidate with a probability proportional to its weight. The total is never
        // zero: the current degree is within the MIDI range, so staying on it has a positive
        // weight.
        void chooseNextDegree (Pcg32& variation)
        {
            std::int32_t weights[maxCandidates] {};
            std::uint32_t total = 0;
            const bool leapt = std::abs (lastMove) >= 3;

            for (std::int32_t k = 0; k < candidates; ++k)
            {
                const auto move = k - degree;
                auto weight = distanceWeights[std::min (std::abs (move), 7)] * intervalWeight[k];

                // After a leap of three or more degrees a step back is favoured.
                if (leapt && (move == 1 || move == -1) && (move > 0) != (lastMove > 0))
                    weight *= 6;

                weights[k] = weight;
                total += static_cast<std::uint32_t> (weight);
            }

            const auto r = static_cast<std::int32_t> (variation.nextBounded (total));
            std::int32_t chosen = 0;

            // Stops at the first candidate whose running sum exceeds r, which passes over zero
            // weights. With weights 12, 0, 5 and r = 12, candidate 2 is chosen. As r is below the
            // total, the index stays in range.
            for (std::int32_t sum = weights[0]; r >= sum; sum += weights[++chosen])
            {
            }

            // The move must be taken before degree is overwritten.
            lastMove = chosen - degree;
            degree = chosen;
        }

    private:
        std::int32_t candidates;
        std::int32_t pitches[maxCandidates] {};
        std::int32_t intervalWeight[maxCandidates] {};
        std::int32_t degree = 0;
        std::int32_t lastMove = 0;
    };

    void generateMelody (Pattern& pattern, int family, int resolvedFeel, Pcg32& variation)
    {
        const auto& settings = pattern.request.settings;
        const auto& scale = scaleTable[static_cast<std::size_t> (settings.scale)];
        const bool acid = family == familyAcid;

        // The lowest base is 0 + 12 * -3 + 36 = 0, so no pitch is negative.
        MelodyWalk walk (scale, settings.root + 12 * settings.octave + (acid ? 48 : 36),
                         acid ? 2 * scale.count : scale.count);

        const auto gatePercent = resolvedFeel == 6 ? 35 : (acid ? 55 : 82);

        for (std::int32_t i = 0; i < pattern.numSteps; ++i)
        {
            auto& step = pattern.steps[static_cast<std::size_t> (i)];
            const bool isLast = i == pattern.numSteps - 1;

            // The first note stays on degree 0, the root, and takes no draw for its pitch.
            if (i > 0)
                walk.chooseNextDegree (variation);

            step.pitch = walk.pitch();
            step.accent = draw (variation, 100) < (acid ? 28 : 12);
            // Accented notes get 112..127 and the others 76..104, so the two ranges never overlap.
            step.velocity = step.accent ? 112 + lowBits (variation, 15) : 76 + draw (variation, 29);

            const auto gap =
                (isLast ? pattern.lengthTicks : pattern.steps[static_cast<std::size_t> (i + 1)].start) - step.start;

            // The draw stands last so that only notes able to slide consume one.
            step.slide = acid && ! isLast && gap <= 2 * ticksPerStep && draw (variation, 100) < 23;

            if (step.slide)
            {
                // Filling the gap exactly meets the rule that a slide ends where the next note
                // starts.
                step.gate = gap;
            }
            else
            {
                // A gap of 240 at 55 percent with a draw of 5 gives 240 * 60 / 100 = 144 ticks.
                // The result is kept within 24 and the gap, so notes never overlap.
                const auto q = gap * (gatePercent + draw (variation, 12)) / 100;
                step.gate = std::min (gap, std::max (24, q));
            }
        }
    }
} // namespace

Pattern generatePattern (const GenerationSettings& settings, Seeds seeds)
{
    Pattern pattern;
    // Must come before the settings are used, because they index the tables unchecked.
    validateSettings (settings);

    pattern.request = { settings, seeds };
    pattern.lengthTicks = settings.bars * ticksPerBar;

    auto styleStream = seedStream (seeds.style, styleSequence);
    auto variationStream = seedStream (seeds.variation, variationSequence);

    // Only Random consumes a style draw, so the variant bits below depend on whether the feel was
    // fixed.
    pattern.resolvedFeel = settings.feel != 0 ? settings.feel : draw (styleStream, 6) + 1;

    int variantBits[2];
    variantBits[0] = lowBits (styleStream, 1);
    variantBits[1] = lowBits (styleStream, 1);

    generateRhythm (pattern, settings.family, pattern.resolvedFeel, variantBits, variationStream);
    generateMelody (pattern, settings.family, pattern.resolvedFeel, variationStream);
    return pattern;
}
} // namespace kestovan
