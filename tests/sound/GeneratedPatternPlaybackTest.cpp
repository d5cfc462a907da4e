#include "PlayerRecording.h"

#include "pattern/MusicalTables.h"
#include "pattern/PatternGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace kestovan
{
namespace
{
    struct Playback
    {
        GenerationSettings settings;
        Seeds seeds;
        double bpm, sampleRate;
    };

    const Step& stepAt (const Pattern& pattern, int index)
    {
        return pattern.steps[static_cast<std::size_t> (index)];
    }

    // The first sample of a playback from tick 0 whose position counts as having reached the tick: a
    // position within 1e-8 ticks below it already does.
    int sampleReaching (double ticks, double ticksPerSample)
    {
        return static_cast<int> (std::ceil ((ticks - 1.0e-8) / ticksPerSample));
    }

    // What one cycle played from tick 0 must produce, read from the notes themselves: each note from the
    // sample its start is reached, ended when its gate runs out, or handed over legato when it slides.
    Recording expectedCycle (const Pattern& pattern, double ticksPerSample)
    {
        Recording expected;
        for (int i = 0; i < pattern.numSteps; ++i)
        {
            const auto& step = stepAt (pattern, i);
            const auto on = sampleReaching (step.start, ticksPerSample);
            const bool slidInto = i > 0 && stepAt (pattern, i - 1).slide;
            const auto previousPitch = i > 0 ? stepAt (pattern, i - 1).pitch : -1;

            if (slidInto && previousPitch == step.pitch)
                expected.midi.push_back ({ on, noteOff (previousPitch) });
            expected.midi.push_back ({ on, midiOn (step.pitch, step.velocity) });
            if (slidInto && previousPitch != step.pitch)
                expected.midi.push_back ({ on + 1, noteOff (previousPitch) });
            expected.synth.push_back ({ on, voiceOn (step.pitch, step.velocity, step.accent, slidInto) });

            if (! step.slide)
            {
                const auto off = sampleReaching (step.start + step.gate, ticksPerSample);
                expected.midi.push_back ({ off, noteOff (step.pitch) });
                expected.synth.push_back ({ off, noteOff (step.pitch) });
            }
        }

        const auto bySample = [] (const TimedEvent& a, const TimedEvent& b) { return a.sample < b.sample; };
        std::stable_sort (expected.midi.begin(), expected.midi.end(), bySample);
        std::stable_sort (expected.synth.begin(), expected.synth.end(), bySample);
        return expected;
    }

    bool hasSlideIntoOtherPitch (const Pattern& pattern)
    {
        for (int i = 0; i + 1 < pattern.numSteps; ++i)
            if (stepAt (pattern, i).slide && stepAt (pattern, i).pitch != stepAt (pattern, i + 1).pitch)
                return true;
        return false;
    }

    // A fault when a list turns on a held note, turns off one that is not held, or leaves one held.
    ::testing::AssertionResult midiBalances (const std::vector<TimedEvent>& midi)
    {
        std::set<int> held;
        for (const auto& e : midi)
        {
            const bool wasHeld = held.count (e.event.note) != 0;
            if (e.event.isNoteOn == wasHeld)
                return ::testing::AssertionFailure() << "note " << e.event.note << " at sample " << e.sample;
            if (e.event.isNoteOn)
                held.insert (e.event.note);
            else
                held.erase (e.event.note);
        }
        return held.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "notes left on";
    }

    // The voice only glides from a sounding note, only starts afresh from silence, and ends silent.
    ::testing::AssertionResult voiceBalances (const std::vector<TimedEvent>& synth)
    {
        bool sounding = false;
        for (const auto& e : synth)
        {
            const bool fits = e.event.isNoteOn ? e.event.slide == sounding : sounding;
            if (! fits)
                return ::testing::AssertionFailure() << "event at sample " << e.sample;
            sounding = e.event.isNoteOn;
        }
        return sounding ? ::testing::AssertionFailure() << "voice left sounding" : ::testing::AssertionSuccess();
    }

    // How a host reports a block's position: as it is, rounded down to a grid (Ardour keeps 1920 lines
    // to the quarter note), or off by a random amount of up to half a millisecond either way.
    struct PositionGrid
    {
        const char* name;
        double linesPerQuarterNote; // 0: not rounded
        double jitterMs;
    };

    constexpr PositionGrid positionGrids[] = {
        { "exact", 0.0, 0.0 },      { "1/1920 qn", 1920.0, 0.0 },     { "1/960 qn", 960.0, 0.0 },
        { "1/480 qn", 480.0, 0.0 }, { "jitter of 0.5 ms", 0.0, 0.5 },
    };

    PositionReport reportOn (const PositionGrid& grid, double bpm, std::uint32_t seed)
    {
        if (grid.linesPerQuarterNote > 0.0)
            return [lines = grid.linesPerQuarterNote] (double ppq) { return std::floor (ppq * lines) / lines; };

        const auto jitter = grid.jitterMs * bpm / 60000.0;
        auto random = std::make_shared<std::mt19937> (seed);
        return [jitter, random] (double ppq)
        { return ppq + std::uniform_real_distribution<double> (-jitter, jitter) (*random); };
    }

    // The samples by which a grid's reports may move an event from where exact positions put it:
    // rounding down makes the player late by up to one grid line, jitter early or late by its amount.
    struct Window
    {
        int earliest, latest;
    };

    Window windowOf (const PositionGrid& grid, double bpm, double ticksPerSample)
    {
        const auto spreadTicks = grid.linesPerQuarterNote > 0.0 ? ticksPerQuarterNote / grid.linesPerQuarterNote
                                                                : grid.jitterMs * bpm * ticksPerQuarterNote / 60000.0;
        const auto samples = static_cast<int> (std::ceil (spreadTicks / ticksPerSample));
        return { grid.jitterMs > 0.0 ? -samples : 0, samples };
    }

    // The events before a sample near the end of a run that no expected event comes within reach of,
    // so that two runs are cut alike even when one plays a little earlier or later than the other.
    std::vector<TimedEvent> untilQuietSample (const std::vector<TimedEvent>& events,
                                              const std::vector<TimedEvent>& expected, int end, int reach)
    {
        auto cut = end - reach - 1;
        for (auto e = expected.rbegin(); e != expected.rend() && e->sample >= cut - reach; ++e)
            if (e->sample <= cut + reach)
                cut = e->sample - reach - 1;

        std::vector<TimedEvent> kept;
        std::copy_if (events.begin(), events.end(), std::back_inserter (kept),
                      [cut] (const TimedEvent& e) { return e.sample < cut; });
        return kept;
    }

    // A fault when the events of a run that ended at the given sample differ from the expected ones in
    // what they are or in their order, or when one lies outside the window around its expected sample.
    ::testing::AssertionResult sameEventsWithin (const std::vector<TimedEvent>& played,
                                                 const std::vector<TimedEvent>& expectedRun, Window window, int end)
    {
        const auto reach = std::max (-window.earliest, window.latest);
        const auto actual = untilQuietSample (played, expectedRun, end, reach);
        const auto expected = untilQuietSample (expectedRun, expectedRun, end, reach);

        for (std::size_t i = 0; i < std::max (actual.size(), expected.size()); ++i)
        {
            if (i >= actual.size() || i >= expected.size() || ! (actual[i].event == expected[i].event))
                return ::testing::AssertionFailure()
                       << "event " << i << " of " << actual.size() << " differs from the " << expected.size()
                       << " expected, at sample " << (i < actual.size() ? actual[i].sample : -1);

            const auto offset = actual[i].sample - expected[i].sample;
            if (offset < window.earliest || offset > window.latest)
                return ::testing::AssertionFailure()
                       << "event " << i << " is " << offset << " samples off, at sample " << actual[i].sample;
        }
        return ::testing::AssertionSuccess();
    }
} // namespace

TEST (GeneratedPatternPlayback, everyNoteSoundsFromTheSampleItsStartIsReached)
{
    const Playback playbacks[] = {
        { { 9, 1, familyAcid, 4, 8, 0 }, { 12345, 1 }, 120.0, 48000.0 },
        { { 0, 1, familyAcid, 3, 4, 0 }, { 12345, 67890 }, 127.0, 44100.0 },
        { { 5, 6, familyAcid, 6, 1, -1 }, { 777, 4252 }, 174.0, 44100.0 },
        { {}, {}, 90.0, 96000.0 },
    };

    for (const auto& playback : playbacks)
    {
        const auto pattern = generatePattern (playback.settings, playback.seeds);
        SCOPED_TRACE (::testing::Message() << pattern.request.settings.bars << " bars, family "
                                           << pattern.request.settings.family << ", " << playback.bpm << " BPM");
        if (pattern.request.settings.family == familyAcid)
        {
            ASSERT_TRUE (hasSlideIntoOtherPitch (pattern));
        }

        const auto start = playingAt (0.0, playback.bpm, playback.sampleRate);
        const auto ticksPerSample = quarterNotesPerSample (start) * ticksPerQuarterNote;
        const auto cycleSamples = sampleReaching (pattern.lengthTicks, ticksPerSample);

        PatternPlayer player;
        player.setPattern (&pattern);
        Recording recording;
        playFor (player, start, cycleSamples, recording);
        // Stopping ends a note that lasts to the end of the cycle at the sample its gate would have.
        runBlock (player, TransportInfo {}, 64, recording);

        const auto expected = expectedCycle (pattern, ticksPerSample);
        EXPECT_EQ (recording.midi, expected.midi);
        EXPECT_EQ (recording.synth, expected.synth);
    }
}

TEST (GeneratedPatternPlayback, notesBalanceAcrossCyclesJumpsAndStop)
{
    const auto start = playingAt (0.0, 174.0, 44100.0);
    const auto quarterNotesPerBlock = 333 * quarterNotesPerSample (start);

    for (const auto family : { familySub, familyAcid })
        for (const auto bars : barChoices)
            for (int feel = 0; feel < static_cast<int> (feelNames.size()); ++feel)
            {
                const auto pattern = generatePattern ({ 2, 3, family, feel, bars, 0 },
                                                      { 99, 1234U + static_cast<std::uint32_t> (feel) });
                SCOPED_TRACE (::testing::Message() << "family " << family << ", " << bars << " bars, feel " << feel);

                PatternPlayer player;
                player.setPattern (&pattern);
                Recording recording;
                const auto cycleSamples = static_cast<int> (bars * 4 / quarterNotesPerSample (start));
                playFor (player, start, cycleSamples * 5 / 2, recording, 333);
                playFor (player, playingAt (0.3, 174.0, 44100.0), cycleSamples / 3, recording, 333);
                player.setPattern (&pattern);
                playFor (player, playingAt (0.3 + 7 * quarterNotesPerBlock, 174.0, 44100.0), 5000, recording, 333);
                runBlock (player, TransportInfo {}, 333, recording);

                EXPECT_TRUE (midiBalances (recording.midi));
                EXPECT_TRUE (voiceBalances (recording.synth));
            }
}

TEST (GeneratedPatternPlayback, roundedOrJitteryHostPositionsPlayTheExactNotesWithinTheirSpread)
{
    const Pattern patterns[] = {
        generatePattern ({ 0, 1, familySub, 2, 1, 0 }, { 12345, 67890 }), // Balanced
        generatePattern ({ 9, 1, familyAcid, 4, 1, 0 }, { 12345, 1 }),    // Rolling, with slides
        generatePattern ({ 5, 6, familyAcid, 5, 1, -1 }, { 777, 4252 }),  // Syncopated
        generatePattern ({ 2, 3, familySub, 6, 1, 0 }, { 99, 1234 }),     // Stabby
        generatePattern ({ 7, 0, familyAcid, 3, 1, 0 }, { 31337, 2024 }), // Busy
        generatePattern ({ 4, 2, familySub, 1, 1, 1 }, { 4242, 8 }),      // Sparse
    };
    ASSERT_TRUE (std::any_of (std::begin (patterns), std::end (patterns), hasSlideIntoOtherPitch));

    const int blockSizes[] = { 1, 64, 333, 1000, 1024, 4096 };
    const double tempos[] = { 60.0, 93.75, 120.0, 133.0, 174.0, 300.0 };
    const double sampleRates[] = { 44100.0, 48000.0, 96000.0 };
    // One cycle of the one-bar patterns and half a beat into the next.
    constexpr double quarterNotesPlayed = 4.5;

    // Every grid meets every block size at every tempo. The sample rate takes turns so that each rate
    // still meets every grid, block size and tempo; the pattern takes turns with the tempo and rate, so
    // that each pattern meets every grid and block size, and every tempo and rate both families.
    std::uint32_t seed = 1;
    for (std::size_t t = 0; t < std::size (tempos); ++t)
        for (std::size_t r = 0; r < std::size (sampleRates); ++r)
        {
            const auto& pattern = patterns[(t + 2 * r) % std::size (patterns)];
            const auto start = playingAt (0.0, tempos[t], sampleRates[r]);
            const auto ticksPerSample = quarterNotesPerSample (start) * ticksPerQuarterNote;
            const auto numSamples = static_cast<int> (quarterNotesPlayed / quarterNotesPerSample (start));

            PatternPlayer exactPlayer;
            exactPlayer.setPattern (&pattern);
            Recording exact;
            playFor (exactPlayer, start, numSamples, exact);

            for (std::size_t g = 0; g < std::size (positionGrids); ++g)
                for (std::size_t b = 0; b < std::size (blockSizes); ++b)
                {
                    if ((g + b + t) % std::size (sampleRates) != r)
                        continue;

                    const auto& grid = positionGrids[g];
                    SCOPED_TRACE (::testing::Message()
                                  << grid.name << ", blocks of " << blockSizes[b] << ", " << tempos[t] << " BPM, "
                                  << sampleRates[r] << " Hz, family " << pattern.request.settings.family << ", feel "
                                  << pattern.request.settings.feel);
                    PatternPlayer player;
                    player.setPattern (&pattern);
                    Recording recording;
                    playFor (player, start, numSamples, recording, blockSizes[b], reportOn (grid, tempos[t], seed++));

                    const auto window = windowOf (grid, tempos[t], ticksPerSample);
                    EXPECT_TRUE (sameEventsWithin (recording.midi, exact.midi, window, numSamples));
                    EXPECT_TRUE (sameEventsWithin (recording.synth, exact.synth, window, numSamples));
                }
        }
}

TEST (GeneratedPatternPlayback, relocationsAndHostLoopsUnderRoundedOrJitteryPositionsRetriggerAsWithExactOnes)
{
    const Pattern patterns[] = {
        generatePattern ({ 9, 1, familyAcid, 4, 1, 0 }, { 12345, 1 }),
        generatePattern ({ 0, 1, familySub, 2, 1, 0 }, { 12345, 67890 }),
    };
    const int blockSizes[] = { 1, 64, 333, 1000, 1024, 4096 };
    const double tempos[] = { 60.0, 93.75, 120.0, 133.0, 174.0, 300.0 };
    const double sampleRates[] = { 44100.0, 48000.0, 96000.0 };

    // A sixteenth forward, back to the line, and a sixteenth back, each from the first block that
    // starts at or after the given quarter note.
    const auto relocated = [] (double ppq) {
        return ppq + (ppq >= 1.3 && ppq < 2.6 ? 0.25 : ppq >= 3.9 ? -0.25 : 0.0);
    };
    // A loop from quarter note 1 to between two sixteenths, so that no note starts at its end; the host
    // reports the wrapped positions.
    constexpr double loopStart = 1.0, loopEnd = 3.45;
    const auto looped = [] (double ppq)
    { return ppq < loopEnd ? ppq : loopStart + std::fmod (ppq - loopEnd, loopEnd - loopStart); };

    struct Scenario
    {
        const char* name;
        PositionReport position;
        bool looping;
        double quarterNotes;
    };
    const Scenario scenarios[] = { { "relocations", relocated, false, 5.5 }, { "host loop", looped, true, 8.5 } };

    std::uint32_t seed = 1;
    for (const auto& scenario : scenarios)
        for (std::size_t g = 1; g < std::size (positionGrids); ++g)
            for (std::size_t b = 0; b < std::size (blockSizes); ++b)
            {
                // Tempo, rate and pattern take turns over the grids and block sizes.
                const auto bpm = tempos[(g + b) % std::size (tempos)];
                const auto sampleRate = sampleRates[(g + 2 * b) % std::size (sampleRates)];
                const auto& pattern = patterns[(g + b) % std::size (patterns)];
                const auto& grid = positionGrids[g];
                SCOPED_TRACE (::testing::Message()
                              << scenario.name << ", " << grid.name << ", blocks of " << blockSizes[b] << ", " << bpm
                              << " BPM, " << sampleRate << " Hz, family " << pattern.request.settings.family);

                auto start = playingAt (0.0, bpm, sampleRate);
                start.isLooping = scenario.looping;
                start.loopStartPpq = loopStart;
                start.loopEndPpq = loopEnd;
                const auto ticksPerSample = quarterNotesPerSample (start) * ticksPerQuarterNote;
                const auto numSamples = static_cast<int> (scenario.quarterNotes / quarterNotesPerSample (start));

                PatternPlayer exactPlayer;
                exactPlayer.setPattern (&pattern);
                Recording exact;
                playFor (exactPlayer, start, numSamples, exact, blockSizes[b], scenario.position);

                PatternPlayer player;
                player.setPattern (&pattern);
                Recording recording;
                const auto report = reportOn (grid, bpm, seed++);
                playFor (player, start, numSamples, recording, blockSizes[b],
                         [&] (double ppq) { return report (scenario.position (ppq)); });

                const auto window = windowOf (grid, bpm, ticksPerSample);
                EXPECT_TRUE (sameEventsWithin (recording.midi, exact.midi, window, numSamples));
                EXPECT_TRUE (sameEventsWithin (recording.synth, exact.synth, window, numSamples));
            }
}

TEST (GeneratedPatternPlayback, hostWhosePositionsRunAwayFromItsTempoIsFollowedWithoutJumps)
{
    // The host reports 120 BPM while its positions advance as at 121 or 119 BPM: 0.17 ticks off in every
    // block of 512 samples at 48 kHz, more than a sixteenth over the 16 seconds.
    const auto pattern = generatePattern ({ 9, 1, familyAcid, 4, 2, 0 }, { 12345, 1 });
    constexpr int numSamples = 16 * 48000;

    for (const auto positionBpm : { 121.0, 119.0 })
    {
        SCOPED_TRACE (positionBpm);
        const auto reported = playingAt (0.0, 120.0, 48000.0);
        const auto actual = playingAt (0.0, positionBpm, 48000.0);

        PatternPlayer exactPlayer;
        exactPlayer.setPattern (&pattern);
        Recording exact;
        playFor (exactPlayer, actual, numSamples, exact);

        PatternPlayer player;
        player.setPattern (&pattern);
        Recording recording;
        playFor (player, reported, numSamples, recording, 512,
                 [positionBpm] (double ppq) { return ppq * positionBpm / 120.0; });

        // The player stays within one block's 0.17 ticks, 5 samples, of the host's positions.
        const Window window { -5, 5 };
        EXPECT_TRUE (sameEventsWithin (recording.midi, exact.midi, window, numSamples));
        EXPECT_TRUE (sameEventsWithin (recording.synth, exact.synth, window, numSamples));
    }
}
} // namespace kestovan
