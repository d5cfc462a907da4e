/*
 * Plays short patterns through a PatternPlayer and compares the result with exact event lists, one
 * for MIDI and one for the synth voice. A test sets a pattern and then feeds transports: runBlock
 * takes the position of one block from the test, while playFor carries a starting position on over
 * a longer stretch. Event times count samples from the start of the Recording, so they run on
 * across calls that share it. The lists differ where a note slides into another pitch: MIDI gets a
 * late note-off, the voice a glide and no release. Positions are in quarter notes, note starts and
 * lengths in ticks, 960 to the quarter.
 */
#include "PlayerRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// At 120 BPM and 48 kHz a tick lasts 25 samples, a sixteenth 6000 and a bar 96000.
namespace kestovan
{
namespace
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();

    // One note that sounds over the whole of a one-bar cycle.
    const Pattern wholeBarNote = makePattern (1, { { 36, 0, ticksPerBar, 100, false, false } });

    // Gives EXPECT_EQ a real vector to compare with. A bare braced list would not do, since the
    // macro splits its arguments at commas inside braces, while the parentheses of this call
    // protect them.
    std::vector<TimedEvent> timed (std::initializer_list<TimedEvent> events)
    {
        return events;
    }
} // namespace

TEST (PatternPlayer, advancesFourHundredthsOfATickPerSampleAt120BpmAnd48kHz)
{
    // The fields are pitch, start tick, length in ticks, velocity, accent and slide. The second
    // note starts at tick 240, which is 240 * 25 = sample 6000, and ends at tick 480, sample
    // 12000.
    const auto pattern = makePattern (1, { { 36, 0, 120, 100, false, false }, { 38, 240, 240, 90, true, false } });
    PatternPlayer player;
    player.setPattern (&pattern);

    Recording recording;
    playFor (player, playingAt (0.0), 13000, recording);

    EXPECT_EQ (
        recording.midi,
        timed (
            { { 0, midiOn (36, 100) }, { 3000, noteOff (36) }, { 6000, midiOn (38, 90) }, { 12000, noteOff (38) } }));
    // Same times as in the MIDI list, but the note-on also carries the accent and whether to glide
    // from the note before. MIDI carries the velocity alone.
    EXPECT_EQ (recording.synth, timed ({ { 0, voiceOn (36, 100, false, false) },
                                         { 3000, noteOff (36) },
                                         { 6000, voiceOn (38, 90, true, false) },
                                         { 12000, noteOff (38) } }));
}

TEST (PatternPlayer, playsOnlyWithAPlayingTransportInRange)
{
    struct Case
    {
        const char* what;
        TransportInfo transport;
        bool plays;
    };
    auto stopped = playingAt (0.0);
    stopped.isPlaying = false;
    auto positionless = playingAt (0.0);
    positionless.ppqValid = false;

    // The limits themselves still play: 10 and 1000 BPM, 8000 and 384000 Hz. A value just outside
    // silences the player rather than being clamped to the limit. The position a million quarter
    // notes before zero is exactly 250000 bars back, so it falls on the start of a cycle.
    const Case cases[] = {
        { "120 BPM at 48 kHz", playingAt (0.0), true },
        { "9.99 BPM", playingAt (0.0, 9.99), false },
        { "10 BPM", playingAt (0.0, 10.0), true },
        { "1000 BPM", playingAt (0.0, 1000.0), true },
        { "1000.01 BPM", playingAt (0.0, 1000.01), false },
        { "NaN BPM", playingAt (0.0, nan), false },
        { "7999 Hz", playingAt (0.0, 120.0, 7999.0), false },
        { "8000 Hz", playingAt (0.0, 120.0, 8000.0), true },
        { "384000 Hz", playingAt (0.0, 120.0, 384000.0), true },
        { "384001 Hz", playingAt (0.0, 120.0, 384001.0), false },
        { "infinite rate", playingAt (0.0, 120.0, infinity), false },
        { "stopped", stopped, false },
        { "no position", positionless, false },
        { "NaN position", playingAt (nan), false },
        { "position 1e12", playingAt (1.0e12), false },
        { "position -1e12", playingAt (-1.0e12), false },
        { "far before zero", playingAt (-1.0e6), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatternPlayer player;
        player.setPattern (&wholeBarNote);
        Recording recording;
        runBlock (player, c.transport, 64, recording);

        // The note covers the whole cycle, so an accepted transport has to strike it on the
        // block's first sample, whatever the position. Silence can therefore only come from the
        // transport being refused.
        if (c.plays)
            EXPECT_EQ (recording.midi, timed ({ { 0, midiOn (36, 100) } }));
        else
            EXPECT_TRUE (recording.midi.empty() && recording.synth.empty());
    }
}

TEST (PatternPlayer, unusablePatternsStaySilent)
{
    // The note is stretched along with the length, so that the pattern disagrees only with its own
    // bar count. A player that trusted lengthTicks would sound it.
    auto mismatchedLength = makePattern (1, { { 36, 0, 2 * ticksPerBar, 100, false, false } });
    mismatchedLength.lengthTicks = 2 * ticksPerBar;
    auto threeBars = makePattern (3, { { 36, 0, 3 * ticksPerBar, 100, false, false } });
    auto noSteps = wholeBarNote;
    noSteps.numSteps = 0;
    auto tooManySteps = wholeBarNote;
    // Only the count goes past the limit; no step is written beyond the array. The player has to
    // refuse the count before it reads that many steps.
    tooManySteps.numSteps = maxSteps + 1;

    struct Case
    {
        const char* what;
        const Pattern* pattern;
    };
    const Case cases[] = { { "no pattern", nullptr },
                           { "one bar of 7680 ticks", &mismatchedLength },
                           { "three bars", &threeBars },
                           { "no steps", &noSteps },
                           { "129 steps", &tooManySteps } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatternPlayer player;
        player.setPattern (c.pattern);
        Recording recording;
        // 2 ticks per sample: three bars in 5760 samples.
        playFor (player, playingAt (0.0, 1000.0, 8000.0), 6000, recording);
        EXPECT_TRUE (recording.midi.empty() && recording.synth.empty());
    }
}

// Each case places two notes, or one note and its own repeat, end to end and checks the order of
// events where they meet. Both lists are compared in full, so an extra or missing event fails as
// well as a misplaced one.
TEST (PatternPlayer, seamsBetweenNotesInEachList)
{
    struct Case
    {
        const char* what;
        Pattern pattern;
        double startPpq;
        int samples;
        std::vector<TimedEvent> midi, synth;
    };
    // Three rules show in the expected lists. A slide into a new pitch starts the new MIDI note
    // first and ends the old one a sample later, so the two overlap. A slide into the same pitch
    // must end the old note first, because a later note-off would cut the new one. At a cycle
    // boundary the slide flag counts for nothing, and the voice is released and struck afresh.
    const Case cases[] = {
        { "a slide into another pitch defers the MIDI note-off and never releases the voice",
          makePattern (1, { { 36, 0, 240, 100, false, true }, { 39, 240, 240, 90, true, false } }), 0.0, 13000,
          timed (
              { { 0, midiOn (36, 100) }, { 6000, midiOn (39, 90) }, { 6001, noteOff (36) }, { 12000, noteOff (39) } }),
          timed ({ { 0, voiceOn (36, 100, false, false) },
                   { 6000, voiceOn (39, 90, true, true) },
                   { 12000, noteOff (39) } }) },
        { "a slide into the same pitch restarts the MIDI note at once",
          makePattern (1, { { 36, 0, 240, 100, false, true }, { 36, 240, 240, 90, false, false } }), 0.0, 13000,
          timed (
              { { 0, midiOn (36, 100) }, { 6000, noteOff (36) }, { 6000, midiOn (36, 90) }, { 12000, noteOff (36) } }),
          timed ({ { 0, voiceOn (36, 100, false, false) },
                   { 6000, voiceOn (36, 90, false, true) },
                   { 12000, noteOff (36) } }) },
        { "a slide never crosses the cycle boundary (from tick 3744, 96 ticks before it)",
          makePattern (1, { { 36, 0, 240, 100, false, false }, { 39, 3600, 240, 90, false, true } }), 3.9, 2401,
          timed ({ { 0, midiOn (39, 90) }, { 2400, noteOff (39) }, { 2400, midiOn (36, 100) } }),
          timed ({ { 0, voiceOn (39, 90, false, false) },
                   { 2400, noteOff (39) },
                   { 2400, voiceOn (36, 100, false, false) } }) },
        { "a whole-cycle note re-triggers at each cycle (from tick 3360, 480 ticks before it)", wholeBarNote, 3.5,
          12001, timed ({ { 0, midiOn (36, 100) }, { 12000, noteOff (36) }, { 12000, midiOn (36, 100) } }),
          timed ({ { 0, voiceOn (36, 100, false, false) },
                   { 12000, noteOff (36) },
                   { 12000, voiceOn (36, 100, false, false) } }) },
        { "starting inside a note sounds it at once, without glide",
          makePattern (1, { { 36, 0, 240, 100, false, true }, { 40, 240, 720, 90, false, false } }), 0.5, 512,
          timed ({ { 0, midiOn (40, 90) } }), timed ({ { 0, voiceOn (40, 90, false, false) } }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatternPlayer player;
        player.setPattern (&c.pattern);
        Recording recording;
        playFor (player, playingAt (c.startPpq), c.samples, recording);

        EXPECT_EQ (recording.midi, c.midi);
        EXPECT_EQ (recording.synth, c.synth);
    }
}

// A transport that becomes unusable must not leave a note hanging, whether the host stops, loses
// its position or moves to a tempo outside the limits.
TEST (PatternPlayer, transportThatStopsPlayingEndsTheNoteOnceInBothLists)
{
    auto stopped = playingAt (0.5);
    stopped.isPlaying = false;
    auto positionLost = playingAt (0.5);
    positionLost.ppqValid = false;
    const struct
    {
        const char* what;
        TransportInfo transport;
    } endings[] = { { "stopped", stopped },
                    { "position lost", positionLost },
                    { "tempo too fast", playingAt (0.5, 1001.0) } };

    for (const auto& [what, ending] : endings)
    {
        SCOPED_TRACE (what);
        PatternPlayer player;
        player.setPattern (&wholeBarNote);
        Recording recording;
        runBlock (player, playingAt (0.0), 512, recording);
        runBlock (player, ending, 512, recording);
        // The second block under the same ending must add nothing: the note-off belongs to the
        // first one, at sample 512, and is not repeated while the player stays silent.
        runBlock (player, ending, 512, recording);

        EXPECT_EQ (recording.midi, timed ({ { 0, midiOn (36, 100) }, { 512, noteOff (36) } }));
        EXPECT_EQ (recording.synth, timed ({ { 0, voiceOn (36, 100, false, false) }, { 512, noteOff (36) } }));
    }
}

// Setting a pattern always cuts the sounding note, even when it is the same pattern again. The
// note under the current position then starts at once and without glide, although it began earlier
// in the cycle.
TEST (PatternPlayer, newPatternCutsTheSoundingNoteAndStartsTheOneUnderThePosition)
{
    const auto other = makePattern (1, { { 40, 0, 1920, 80, false, false }, { 43, 1920, 1920, 70, false, false } });

    struct Case
    {
        const char* what;
        const Pattern* next;
        int nextPitch, nextVelocity;
    };
    const Case cases[] = { { "another pattern", &other, 43, 70 },
                           { "the same pattern again", &wholeBarNote, 36, 100 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatternPlayer player;
        player.setPattern (&wholeBarNote);
        Recording recording;
        runBlock (player, playingAt (2.0), 512, recording);
        player.setPattern (c.next);
        // At 24000 samples to the quarter note, this is where the first block left off, so the
        // position does not jump and the cut can only come from setPattern. It is tick 1940.48,
        // inside the second note of the other pattern.
        runBlock (player, playingAt (2.0 + 512 / 24000.0), 512, recording);

        EXPECT_EQ (
            recording.midi,
            timed ({ { 0, midiOn (36, 100) }, { 512, noteOff (36) }, { 512, midiOn (c.nextPitch, c.nextVelocity) } }));
        EXPECT_EQ (recording.synth, timed ({ { 0, voiceOn (36, 100, false, false) },
                                             { 512, noteOff (36) },
                                             { 512, voiceOn (c.nextPitch, c.nextVelocity, false, false) } }));
    }
}

TEST (PatternPlayer, newPatternStillSendsTheDeferredNoteOffFirst)
{
    const auto pattern = makePattern (1, { { 36, 0, 240, 100, false, true }, { 39, 240, 240, 90, false, false } });
    PatternPlayer player;
    player.setPattern (&pattern);

    // The first block ends with the slide's seam.
    Recording recording;
    // Samples 0 to 6000 fit in this block. The new note starts on the last of them, which leaves
    // the old note's deferred note-off due at sample 6001, the first of the next block.
    runBlock (player, playingAt (0.0), 6001, recording);
    player.setPattern (&pattern);
    runBlock (player, playingAt (6001 / 24000.0), 512, recording);

    // MIDI still has two notes open here, and both must end before the new strike. If the deferred
    // note-off for 36 were dropped with the old pattern, that note would hang. The voice slid from
    // 36 to 39, so it has one release to make.
    EXPECT_EQ (recording.midiAt (6001), (std::vector { noteOff (36), noteOff (39), midiOn (39, 90) }));
    EXPECT_EQ (recording.synthAt (6001), (std::vector { noteOff (39), voiceOn (39, 90, false, false) }));
}

// The note-off has to come from what the player remembers of the sounding note, since with a null
// pattern there is no step left to look the pitch up in.
TEST (PatternPlayer, unusableNewPatternEndsTheSoundingNote)
{
    const auto mismatched = []
    {
        auto p = wholeBarNote;
        p.lengthTicks = 2 * ticksPerBar;
        return p;
    }();
    const Pattern* const nexts[] = { nullptr, &mismatched };

    for (const auto* next : nexts)
    {
        PatternPlayer player;
        player.setPattern (&wholeBarNote);
        Recording recording;
        runBlock (player, playingAt (0.0), 512, recording);
        player.setPattern (next);
        // Runs well past the change to show that the player stays silent after the one note-off.
        playFor (player, playingAt (512 / 24000.0), 20000, recording);

        EXPECT_EQ (recording.midi, timed ({ { 0, midiOn (36, 100) }, { 512, noteOff (36) } }));
        EXPECT_EQ (recording.synth, timed ({ { 0, voiceOn (36, 100, false, false) }, { 512, noteOff (36) } }));
    }
}

// The block starts at tick 7670.496, so the loop end at tick 7680 is 9.504 ticks or 237.6 samples
// away, and sample 238 is the first one past it. From there the position continues at the loop
// start, and the old note ends and the new one starts on that same sample.
TEST (PatternPlayer, hostLoopWrapsInsideTheBlockAsAJump)
{
    const auto twoNotes = makePattern (1, { { 40, 0, 240, 100, false, false }, { 43, 3600, 240, 90, false, false } });

    struct Case
    {
        const char* what;
        const Pattern* pattern;
        int pitchBefore, velocityBefore, pitchAfter, velocityAfter;
    };
    const Case cases[] = { { "into another note", &twoNotes, 43, 90, 40, 100 },
                           { "within the same note", &wholeBarNote, 36, 100, 36, 100 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatternPlayer player;
        player.setPattern (c.pattern);

        // Quarter notes 4 to 8; the block crosses the loop end at its sample 238 (tick 7680.016).
        auto transport = playingAt (7.9901);
        transport.isLooping = true;
        transport.loopStartPpq = 4.0;
        transport.loopEndPpq = 8.0;
        Recording recording;
        runBlock (player, transport, 512, recording);
        // The position a host reports after wrapping: the block's end, 8.0114, less the loop's
        // four quarter notes. The player has wrapped by itself already, so this must match its own
        // position and cause no second jump; the lists below end at sample 238.
        transport.ppq = 4.0 + (7.9901 + 512 / 24000.0 - 8.0);
        runBlock (player, transport, 512, recording);

        EXPECT_EQ (recording.midi, timed ({ { 0, midiOn (c.pitchBefore, c.velocityBefore) },
                                            { 238, noteOff (c.pitchBefore) },
                                            { 238, midiOn (c.pitchAfter, c.velocityAfter) } }));
        EXPECT_EQ (recording.synth, timed ({ { 0, voiceOn (c.pitchBefore, c.velocityBefore, false, false) },
                                             { 238, noteOff (c.pitchBefore) },
                                             { 238, voiceOn (c.pitchAfter, c.velocityAfter, false, false) } }));
    }
}

// The loop end is exclusive. Without the wrap, quarter note 8 would be the start of the next
// two-bar cycle and sound 36 instead of 41.
TEST (PatternPlayer, positionAtTheLoopEndPlaysTheLoopStart)
{
    // Two bars, so that quarter notes 4 and 8 fall on different notes.
    const auto pattern = makePattern (2, { { 36, 0, 240, 100, false, false }, { 41, 3840, 240, 90, false, false } });
    PatternPlayer player;
    player.setPattern (&pattern);

    auto transport = playingAt (8.0);
    transport.isLooping = true;
    transport.loopStartPpq = 4.0;
    transport.loopEndPpq = 8.0;
    Recording recording;
    runBlock (player, transport, 1, recording);

    EXPECT_EQ (recording.midi, timed ({ { 0, midiOn (41, 90) } }));
}

// With loop points that make no sense the position has to be taken as it stands. Wrapping the
// empty loop, for example, would land on quarter note 4, tick 3840, where this pattern has no
// note, and the block would stay silent.
TEST (PatternPlayer, unusableLoopPointsSwitchTheWrapOff)
{
    const auto pattern = makePattern (2, { { 41, 480, 480, 90, false, false } });
    struct Case
    {
        const char* what;
        double loopStart, loopEnd;
    };
    const Case cases[] = { { "start after end", 6.0, 4.0 },
                           { "empty loop", 4.0, 4.0 },
                           { "NaN start", nan, 4.0 },
                           { "infinite end", 4.0, infinity },
                           { "far beyond any position", -1.0e300, -1.0e299 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatternPlayer player;
        player.setPattern (&pattern);
        // Quarter note 8.5 is tick 480 of the second cycle.
        auto transport = playingAt (8.5);
        transport.isLooping = true;
        transport.loopStartPpq = c.loopStart;
        transport.loopEndPpq = c.loopEnd;
        Recording recording;
        runBlock (player, transport, 64, recording);

        EXPECT_EQ (recording.midi, timed ({ { 0, midiOn (41, 90) } }));
    }
}

TEST (PatternPlayer, positionOffByMoreThanTheFollowBoundIsAJump)
{
    // The bound is 3 ticks, or 1.5 ms where that is more: 7.2 ticks at 300 BPM.
    struct Case
    {
        double bpm, offsetTicks;
        bool jump;
    };
    // Both directions are tried just inside and just outside the bound. At 120 BPM, 1.5 ms is only
    // 2.88 ticks, so the 3 ticks apply there.
    const Case cases[] = { { 120.0, 0.0, false }, { 120.0, 2.9, false },   { 120.0, -2.9, false }, { 120.0, 3.1, true },
                           { 120.0, -3.1, true }, { 300.0, 7.1, false },   { 300.0, -7.1, false }, { 300.0, 7.3, true },
                           { 300.0, -7.3, true }, { 120.0, -960.0, true }, { 120.0, 960.0, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.bpm << " BPM, " << c.offsetTicks << " ticks");
        PatternPlayer player;
        player.setPattern (&wholeBarNote);
        Recording recording;
        const auto first = playingAt (1.5, c.bpm);
        runBlock (player, first, 512, recording);
        // Where the host would be without any jump, plus the offset. The first block starts at
        // tick 1440, so even an offset of 960 ticks either way stays inside the whole-bar note,
        // and any new event must come from jump handling and not from a note boundary.
        const auto next = 1.5 + 512 * quarterNotesPerSample (first) + c.offsetTicks / ticksPerQuarterNote;
        runBlock (player, playingAt (next, c.bpm), 512, recording);

        // A jump shows as the same note ending and starting again. Otherwise the recording still
        // holds nothing but the first note-on.
        if (c.jump)
            EXPECT_EQ (recording.midiAt (512), (std::vector { noteOff (36), midiOn (36, 100) }));
        else
            EXPECT_EQ (recording.midi.size(), 1U);
    }
}

// A step back of one tick is within the follow bound, so it is no jump, yet the host's position
// now lies in the first note again. The player must neither go back to that note nor strike the
// second one twice when the position passes its start again.
TEST (PatternPlayer, hostSteppingBackAcrossANoteStartDoesNotStrikeItAgain)
{
    struct Case
    {
        const char* what;
        Pattern pattern;
        std::vector<PlayerEvent> seamMidi, seamSynth;
    };
    const Case cases[] = {
        { "a plain seam",
          makePattern (1, { { 36, 0, 240, 100, false, false }, { 38, 240, 240, 90, false, false } }),
          { noteOff (36), midiOn (38, 90) },
          { noteOff (36), voiceOn (38, 90, false, false) } },
        { "a slide",
          makePattern (1, { { 36, 0, 240, 100, false, true }, { 39, 240, 240, 90, false, false } }),
          { midiOn (39, 90) },
          { voiceOn (39, 90, false, true) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        PatternPlayer player;
        player.setPattern (&c.pattern);
        Recording recording;
        // The second note starts at sample 6000 (tick 240); the next block's host position lies a tick
        // before its start, and the host carries on from there.
        runBlock (player, playingAt (0.0), 6010, recording);
        playFor (player, playingAt ((240.4 - 1.0) / ticksPerQuarterNote), 7000, recording);

        EXPECT_EQ (recording.midiAt (6000), c.seamMidi);
        EXPECT_EQ (recording.synthAt (6000), c.seamSynth);
        // Nothing more until the second note ends, a tick later than it would have without the step.
        ASSERT_EQ (recording.synth.size(), c.seamSynth.size() + 2);
        const auto end = recording.synth.back();
        EXPECT_EQ (end.event, noteOff (c.pattern.steps[1].pitch));
        EXPECT_GT (end.sample, 12000);
        // From tick 239.4 to the note's end at tick 480 is 240.6 ticks or 6015 samples, and 6010 +
        // 6015 = 12025. Without the step back it would be 12000.
        EXPECT_LE (end.sample, 12025);
    }
}

// Tick -960 has to become 6720 in a cycle of 7680. The remainder in C++ keeps the sign of a
// negative position, so it needs moving up by one cycle. The cycle at zero then begins 960 ticks
// later, at sample 24000.
TEST (PatternPlayer, negativePositionPlaysAsIfLoopingBeforeZero)
{
    const auto pattern = makePattern (2, { { 36, 0, 240, 100, false, false }, { 50, 6720, 240, 90, false, false } });
    PatternPlayer player;
    player.setPattern (&pattern);

    // -1 quarter note is local tick 6720, grid step 28.
    Recording recording;
    playFor (player, playingAt (-1.0), 24001, recording);

    EXPECT_EQ (recording.midi, timed ({ { 0, midiOn (50, 90) }, { 6000, noteOff (50) }, { 24000, midiOn (36, 100) } }));
}

// Taken literally, this position still lies in the note at tick 3600, which would sound for a
// single sample. The block has two samples so that such a false start, followed by the right note,
// would show in the list.
TEST (PatternPlayer, positionAHairBeforeACycleStartPlaysTheNextCycle)
{
    const auto pattern = makePattern (1, { { 36, 0, 240, 100, false, false }, { 43, 3600, 240, 90, false, false } });
    PatternPlayer player;
    player.setPattern (&pattern);

    // Far from zero a hair is a whole unit in the last place: the start of cycle 32768 minus 1.5e-8 ticks.
    Recording recording;
    runBlock (player, playingAt (std::nextafter (32768.0 * 4.0, 0.0)), 2, recording);

    EXPECT_EQ (recording.midi, timed ({ { 0, midiOn (36, 100) } }));
}

TEST (PatternPlayer, offGridNoteSoundsFromTheNextGridLine)
{
    const auto reaching = makePattern (1, { { 36, 250, 400, 100, false, false } });
    const auto tooShort = makePattern (1, { { 36, 250, 200, 100, false, false } });

    PatternPlayer player;
    player.setPattern (&reaching);
    Recording recording;
    playFor (player, playingAt (0.0), 20000, recording);
    EXPECT_EQ (recording.midi, timed ({ { 12000, midiOn (36, 100) }, { 16250, noteOff (36) } }));

    player.setPattern (&tooShort);
    Recording silent;
    playFor (player, playingAt (0.0), 20000, silent);
    EXPECT_TRUE (silent.midi.empty());
}

// After a reset the player owes no note-off, so the recording shows two note-ons in a row. The
// caller has to silence whatever was sounding.
TEST (PatternPlayer, resetForgetsTheNoteWithoutNoteOff)
{
    PatternPlayer player;
    player.setPattern (&wholeBarNote);
    Recording recording;
    runBlock (player, playingAt (1.0), 512, recording);

    player.reset();
    // These 16 samples lie between the reset and the next block, and nothing may sound in them.
    // The note returns with the block at sample 512 + 16 = 528, struck without glide.
    runSamples (player, 16, recording);
    runBlock (player, playingAt (1.0 + 528 / 24000.0), 512, recording);

    EXPECT_EQ (recording.midi, timed ({ { 0, midiOn (36, 100) }, { 528, midiOn (36, 100) } }));
    EXPECT_EQ (recording.synth,
               timed ({ { 0, voiceOn (36, 100, false, false) }, { 528, voiceOn (36, 100, false, false) } }));
}
TEST (PatternPlayer, tempoChangeAtABlockBoundaryIsNotAJump)
{
    // The expected advance into a new block is the previous block's, not the new tempo's.
    struct Case
    {
        double bpmBefore, bpmAfter;
    };
    // At 1000 BPM a block of 512 samples covers about 170.7 ticks, at 10 BPM about 1.7. Judged by
    // the new tempo, the next position would be some 169 ticks off, far over the follow bound, and
    // the held note would be struck again.
    for (const auto& c : { Case { 1000.0, 10.0 }, Case { 10.0, 1000.0 } })
    {
        const auto wholeBar = makePattern (1, { { 36, 0, ticksPerBar, 100, false, false } });
        PatternPlayer player;
        player.setPattern (&wholeBar);
        Recording recording;
        const auto first = playingAt (0.5, c.bpmBefore);
        runBlock (player, first, 512, recording);
        runBlock (player, playingAt (0.5 + 512 * quarterNotesPerSample (first), c.bpmAfter), 512, recording);
        EXPECT_EQ (recording.midi.size(), 1U) << c.bpmBefore << " to " << c.bpmAfter;
    }
}

} // namespace kestovan
