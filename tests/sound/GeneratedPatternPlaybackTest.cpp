#include "PlayerRecording.h"

#include "pattern/MusicalTables.h"
#include "pattern/PatternGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
} // namespace kestovan
