#include "AllocationCounter.h"
#include "ProcessorHarness.h"

#include "pattern/MusicalTables.h"
#include "processor/ParameterCache.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace kestovan
{
namespace
{
    constexpr double rate = 48000.0;
    // With 960 ticks to a quarter note, 120 BPM makes 1920 ticks a second, and 48000 / 1920 = 25.
    // Being a whole number, it lets the tests compute event positions without rounding.
    constexpr int samplesPerTickAt120 = 25; // 120 BPM at 48 kHz: 0.04 ticks per sample

    juce::MidiBuffer midiAt (std::initializer_list<std::pair<int, juce::MidiMessage>> events)
    {
        juce::MidiBuffer buffer;
        for (const auto& [position, message] : events)
            buffer.addEvent (message, position);
        return buffer;
    }

    // Copies the samples, so the result outlives the buffer and can be compared as a whole.
    std::vector<float> channel (const juce::AudioBuffer<float>& buffer, int index)
    {
        return { buffer.getReadPointer (index), buffer.getReadPointer (index) + buffer.getNumSamples() };
    }

    // A voice set up as the processor's main voice is with default parameters.
    SynthVoice referenceVoice (const KestovanProcessor& processor, double sampleRate)
    {
        SynthVoice voice;
        // The cast is needed because ParameterCache takes the parameters as non-const; here they
        // are only read.
        voice.setParams (ParameterCache (const_cast<KestovanProcessor&> (processor).parameters).getSynthParams());
        // Fits only a processor still on its default family. A test that changes the family cannot
        // compare with this voice.
        voice.setFamily (familySub);
        voice.setSampleRate (sampleRate);
        return voice;
    }

    // The harness is prepared with default parameters before the test body runs. Tests that need
    // other settings at preparation build a harness of their own.
    class ProcessorAudio : public ::testing::Test
    {
    protected:
        void SetUp() override { harness.prepare (rate, 512); }
        KestovanProcessor& processor() { return *harness.processor; }
        ProcessorHarness harness;
    };
} // namespace

TEST_F (ProcessorAudio, acceptsOnlyMonoOrStereoOutputWithoutInput)
{
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set input, output;
        bool accepted;
    };
    // A single discrete channel is refused although mono is accepted, so the decision rests on the
    // kind of layout and not on the channel count.
    const Case cases[] = {
        { Set::disabled(), Set::mono(), true },
        { Set::disabled(), Set::stereo(), true },
        { Set::mono(), Set::stereo(), false },
        { Set::disabled(), Set::create5point1(), false },
        { Set::disabled(), Set::discreteChannels (1), false },
        { Set::disabled(), Set::disabled(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // A disabled input is expressed by having no input bus at all, while a disabled output is
        // still added as a bus.
        if (! c.input.isDisabled())
            layout.inputBuses.add (c.input);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor().checkBusesLayoutSupported (layout), c.accepted)
            << c.input.getDescription() << " -> " << c.output.getDescription();
    }
}

TEST_F (ProcessorAudio, reportsLatencyOf16Samples)
{
    EXPECT_EQ (processor().getLatencySamples(), 16);
}

TEST_F (ProcessorAudio, playsTheGeneratedPatternAsMidiOnChannelOneInTime)
{
    harness.playHead.play (0.0, 120.0);
    const auto pattern = processor().getCurrentPattern();
    // Renders exactly one cycle, for example 3840 ticks * 25 = 96000 samples. The first note of
    // the next cycle would fall on the sample after the last one, so each step is heard once.
    const auto cycleSamples = static_cast<std::int64_t> (pattern.lengthTicks) * samplesPerTickAt120;
    const auto audio = harness.render (cycleSamples);

    const auto noteOns = harness.noteOns();
    ASSERT_EQ (noteOns.size(), static_cast<std::size_t> (pattern.numSteps));
    for (int i = 0; i < pattern.numSteps; ++i)
    {
        const auto& step = pattern.steps[static_cast<std::size_t> (i)];
        const auto& event = noteOns[static_cast<std::size_t> (i)];
        // The position is the plain tick time, so outgoing MIDI is not shifted by the 16 samples
        // of reported latency.
        EXPECT_EQ (event.sample, static_cast<std::int64_t> (step.start) * samplesPerTickAt120) << "note " << i;
        EXPECT_EQ (event.message.getNoteNumber(), step.pitch);
        EXPECT_EQ (event.message.getVelocity(), step.velocity);
        EXPECT_EQ (event.message.getChannel(), 1);
    }

    int noteOffs = 0;
    for (const auto& event : harness.midiOut)
    {
        // Passing false leaves out note-ons with velocity 0, so only true note-off messages are
        // counted.
        if (event.message.isNoteOff (false))
        {
            EXPECT_EQ (event.message.getChannel(), 1);
            // Status byte 0x80 is a note-off on channel 1.
            EXPECT_EQ (event.message.getRawData()[0], 0x80);
            EXPECT_EQ (event.message.getVelocity(), 0);
            ++noteOffs;
        }
    }
    EXPECT_EQ (noteOffs, pattern.numSteps) << "a default Sub pattern has no slides";
    EXPECT_GT (peakOf (audio), 0.05f);
}

TEST_F (ProcessorAudio, soundOffSilencesTheSynthButMidiContinues)
{
    harness.setParameter (parameterIndex::sound, 0.0f);
    harness.playHead.play (0.0, 120.0);
    const auto audio = harness.render (48000);

    // The fade takes 8 * 48 = 384 samples, so measuring from sample 4800 leaves ample room. The
    // silence must be exact, not just quiet.
    EXPECT_EQ (peakOf (audio, 4800), 0.0f) << "silent once the 8 ms fade has settled";
    EXPECT_GE (harness.noteOns().size(), 2U);
}

TEST_F (ProcessorAudio, nonRealtimeBlockPlaysAChangedSettingAtOnce)
{
    // When the host renders offline, the change of root below has to be heard in the very next
    // block, whether or not the worker has had time to run.
    processor().setNonRealtime (true);
    harness.playHead.play (0.0, 120.0);
    harness.render (512);
    // Removes the events of the first block. The sample count goes on, so the next block starts at
    // 512.
    harness.midiOut.clear();

    harness.setParameter (parameterIndex::root, 7.0f);
    harness.render (512);
    const auto noteOns = harness.noteOns();
    ASSERT_FALSE (noteOns.empty());
    EXPECT_EQ (noteOns.front().sample, 512) << "the new pattern re-triggers at the block start";
    // The default pattern begins on note 36, and root 7 raises that by seven semitones to 43.
    EXPECT_EQ (noteOns.front().message.getNoteNumber(), 43) << "the root of G, octave 0";
}

TEST_F (ProcessorAudio, zeroSampleBlockReturnsNoMidiAndChangesNothing)
{
    // Position and tempo differ from the values expected below, so a block that read the play head
    // despite having no samples would be noticed.
    harness.playHead.play (3.0, 90.0);
    juce::AudioBuffer<float> empty (2, 0);
    auto incoming = midiAt ({ { 0, juce::MidiMessage::noteOn (1, 60, 0.5f) } });
    processor().processBlock (empty, incoming);

    // The incoming note must be removed as well, because the same buffer carries the processor's
    // output back to the host.
    EXPECT_TRUE (incoming.isEmpty());
    EXPECT_FALSE (processor().hasHostPlayHead.load());
    EXPECT_FLOAT_EQ (processor().lastTempo.load(), 120.0f);
    EXPECT_EQ (processor().lastPpq.load(), 0.0);
}

TEST_F (ProcessorAudio, incomingMidiWhileStoppedPlaysTheMainVoice)
{
    using Action = std::function<void (SynthVoice&)>;
    // The expected list holds the calls to make on the reference voice, each with the sample at
    // which it is due.
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, juce::MidiMessage>> incoming;
        std::vector<std::pair<int, Action>> expected;
    };

    // Takes the accent before the velocity, while triggerNote wants the velocity first. The values
    // are captured by copy because the action runs long after this call has returned.
    const auto on = [] (int note, bool accent, int velocity)
    { return Action ([=] (SynthVoice& v) { v.triggerNote (note, velocity, accent, false); }); };
    // A note of -1 releases whatever is sounding, as all notes off does.
    const auto release = [] (int note) { return Action ([=] (SynthVoice& v) { v.releaseNote (note); }); };

    // The accent threshold is 110, checked from both sides. A note-on with velocity 0 is a
    // note-off by MIDI convention. Channels 1, 3, 9 and 16 all have an effect, so the channel
    // plays no part.
    const Case cases[] = {
        { "velocity 110 is accented",
          { { 10, juce::MidiMessage::noteOn (3, 60, (juce::uint8)110) } },
          { { 10, on (60, true, 110) } } },
        { "velocity 109 is plain",
          { { 10, juce::MidiMessage::noteOn (1, 60, (juce::uint8)109) } },
          { { 10, on (60, false, 109) } } },
        { "velocity 0 releases the note",
          { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8)100) },
            { 300, juce::MidiMessage::noteOn (1, 48, (juce::uint8)0) } },
          { { 0, on (48, false, 100) }, { 300, release (48) } } },
        { "note-off of another note changes nothing",
          { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8)100) }, { 300, juce::MidiMessage::noteOff (1, 50) } },
          { { 0, on (48, false, 100) } } },
        { "all notes off on any channel",
          { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8)100) }, { 300, juce::MidiMessage::allNotesOff (9) } },
          { { 0, on (48, false, 100) }, { 300, release (-1) } } },
        { "all sound off on any channel",
          { { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8)100) }, { 300, juce::MidiMessage::allSoundOff (16) } },
          { { 0, on (48, false, 100) }, { 300, release (-1) } } },
    };

    for (const auto& c : cases)
    {
        // A new harness for each case keeps the tail of one note out of the next comparison.
        ProcessorHarness stopped;
        stopped.playHead.stop();
        stopped.prepare (rate, 1024);
        auto incoming = juce::MidiBuffer();
        for (const auto& [position, message] : c.incoming)
            incoming.addEvent (message, position);
        const auto audio = channel (stopped.renderBlock (1024, incoming), 0);

        auto voice = referenceVoice (*stopped.processor, rate);
        std::vector<float> reference;
        for (int i = 0; i < 1024; ++i)
        {
            // Actions due at sample i run before that sample is rendered, so an event already
            // affects the sample it is placed on.
            for (const auto& [position, action] : c.expected)
                if (position == i)
                    action (voice);
            reference.push_back (voice.renderSample());
        }

        EXPECT_EQ (audio, reference) << c.name;
        // Guards against two silent results passing as equal.
        EXPECT_GT (peakOf (audio), 0.0f) << c.name;
        EXPECT_TRUE (stopped.midiOut.empty()) << "incoming MIDI never passes through: " << c.name;
    }
}

TEST_F (ProcessorAudio, incomingMidiIsIgnoredWhilePlayingAndPastTheBlockEnd)
{
    // Builds a new processor for each run, so two runs differ only in the MIDI they receive. The
    // further 2048 samples would reveal an event that was kept and obeyed late.
    const auto renderWith = [] (bool playing, juce::MidiBuffer incoming, int firstBlock)
    {
        ProcessorHarness h;
        h.setParameter (parameterIndex::root, 3.0f);
        if (playing)
            h.playHead.play (0.0, 120.0);
        else
            h.playHead.stop();
        h.prepare (rate, 512);
        auto audio = channel (h.renderBlock (firstBlock, incoming), 0);
        const auto rest = h.render (2048);
        audio.insert (audio.end(), rest.begin(), rest.end());
        return audio;
    };

    const auto note = midiAt ({ { 2, juce::MidiMessage::noteOn (1, 60, (juce::uint8)100) } });
    EXPECT_EQ (renderWith (true, note, 512), renderWith (true, {}, 512));

    const auto late = midiAt ({ { 5, juce::MidiMessage::noteOn (1, 60, (juce::uint8)100) } });
    // The block covers positions 0 to 3, so position 5 is outside it and must neither sound now
    // nor be carried over into the next block.
    const auto silent = renderWith (false, late, 4);
    EXPECT_EQ (peakOf (silent), 0.0f) << "an event at position 5 of a 4-sample block is never obeyed";
}

TEST_F (ProcessorAudio, stoppingWhileANoteSoundsSendsItsNoteOffAtTheNextBlockStart)
{
    harness.playHead.play (0.0, 120.0);
    // After 1024 samples the pattern is at about tick 41. The first note lasts until tick 1267, so
    // it is still sounding when the transport stops.
    harness.render (1024);
    ASSERT_EQ (harness.noteOns().size(), 1U);
    harness.midiOut.clear();

    harness.playHead.stop();
    // The second block after the stop shows that the note-off is sent once and not repeated.
    harness.renderBlock (512);
    harness.renderBlock (512);

    ASSERT_EQ (harness.midiOut.size(), 1U);
    EXPECT_TRUE (harness.midiOut[0].message.isNoteOff());
    EXPECT_EQ (harness.midiOut[0].message.getNoteNumber(), 36);
    // The two playing blocks end at sample 1024, which is where the first stopped block begins.
    EXPECT_EQ (harness.midiOut[0].sample, 1024);
}

TEST_F (ProcessorAudio, startingTheTransportReleasesANoteHeldFromMidiInput)
{
    ProcessorHarness h;
    h.playHead.stop();
    h.prepare (rate, 512);
    h.renderBlock (512, midiAt ({ { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8)100) } }));

    // Tick 1300 of the default pattern lies between two notes: the player itself sends nothing.
    h.playHead.play (1300.0 / 960.0, 120.0);
    // The block covers ticks 1300 to about 1320, so any change in the sound comes from the start
    // of the transport and not from the pattern.
    const auto started = channel (h.renderBlock (512), 0);
    ASSERT_TRUE (h.midiOut.empty());

    auto voice = referenceVoice (*h.processor, rate);
    voice.triggerNote (48, 100, false, false);
    // These samples are thrown away. They only bring the voice to the point the processor had
    // reached after its first block.
    for (int i = 0; i < 512; ++i)
        voice.renderSample();
    voice.releaseNote (-1);
    std::vector<float> expected;
    for (int i = 0; i < 512; ++i)
        expected.push_back (voice.renderSample());

    EXPECT_EQ (started, expected);
}

TEST_F (ProcessorAudio, hostLoopPointsWrapThePattern)
{
    struct Case
    {
        const char* name;
        bool withLoopPoints;
        std::vector<std::pair<std::int64_t, bool>> expectedNote36; // sample, note-on
    };
    // From quarter note 0.9 the first note (ticks 0..1267) sounds; the loop 0..1 wraps 2400 samples later.
    const Case cases[] = {
        { "loop 0..1", true, { { 0, true }, { 2400, false }, { 2400, true } } },
        { "looping without loop points", false, { { 0, true }, { (1267 - 864) * samplesPerTickAt120, false } } },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h;
        h.playHead.play (0.9, 120.0);
        // The position is optional and is filled by play, so looping has to be set afterwards.
        h.playHead.position->setIsLooping (true);
        if (c.withLoopPoints)
            h.playHead.position->setLoopPoints (juce::AudioPlayHead::LoopPoints { 0.0, 1.0 });
        h.prepare (rate, 480);
        // 12000 samples cover both expected endings: the wrap after (960 - 864) * 25 = 2400
        // samples, and the note's own end after 403 * 25 = 10075.
        h.render (12000);

        std::vector<std::pair<std::int64_t, bool>> heard;
        for (const auto& event : h.midiOut)
            if (event.message.getNoteNumber() == 36)
                heard.emplace_back (event.sample, event.message.isNoteOn());
        // Later events on the same note are cut off before comparing. Taking the smaller size
        // keeps a list that is too short as it is, so a missing event still fails.
        heard.resize (std::min (heard.size(), c.expectedNote36.size()));
        EXPECT_EQ (heard, c.expectedNote36) << c.name;
    }
}

TEST_F (ProcessorAudio, moreThan8000NoteEventsInABlockEndWithAllNotesOff)
{
    // A one-bar Acid pattern with a note on every sixteenth at 1000 BPM and 8 kHz: 120 samples a note.
    ProcessorHarness dense;
    dense.setParameter (parameterIndex::family, 1.0f);
    dense.setParameter (parameterIndex::feel, 4.0f);
    dense.setParameter (parameterIndex::bars, 0.0f);
    const auto pattern = dense.processor->getCurrentPattern();
    dense.playHead.play (0.0, 1000.0);
    // At 120 samples a note, a block of 500000 samples holds about 4166 notes and so some 8300
    // events, enough to pass the limit of 8000.
    dense.prepare (8000.0, 500000);

    // The player on its own tells where the 8001st event falls.
    PatternPlayer player;
    player.setPattern (&pattern);
    TransportInfo transport;
    transport.ppq = 0.0;
    transport.bpm = 1000.0;
    transport.sampleRate = 8000.0;
    transport.isPlaying = true;
    transport.ppqValid = true;
    // The transport is given once. From then on the player moves by itself, one sample for each
    // call.
    player.setTransport (transport);
    std::int64_t sampleOf8001st = -1;
    for (int i = 0, events = 0; i < 500000 && sampleOf8001st < 0; ++i)
    {
        // One sample can bring several events, for example the end of one note and the start of
        // the next, so the total may pass 8000 by more than one.
        events += player.advanceSample().numMidi;
        if (events > 8000)
            sampleOf8001st = i;
    }
    ASSERT_GE (sampleOf8001st, 0);

    // The second block must reach the full 8000 again, which shows that the limit applies to each
    // block and not to the whole run.
    for (int block = 0; block < 2; ++block)
    {
        dense.midiOut.clear();
        dense.renderBlock (500000);

        int noteEvents = 0;
        for (const auto& event : dense.midiOut)
            if (event.message.isNoteOnOrOff())
                ++noteEvents;
        EXPECT_EQ (noteEvents, 8000) << "block " << block;
        ASSERT_FALSE (dense.midiOut.empty());
        const auto& last = dense.midiOut.back();
        // All notes off has to be the last message, since notes whose own note-off was dropped
        // would otherwise hang in the receiving instrument.
        EXPECT_TRUE (last.message.isAllNotesOff()) << "block " << block;
        EXPECT_EQ (last.message.getChannel(), 1);
        // The position is known only for the first block, because the player above was run for
        // that stretch alone.
        EXPECT_TRUE (block != 0 || last.sample == sampleOf8001st) << last.sample << " vs " << sampleOf8001st;
    }
}

TEST_F (ProcessorAudio, everyChannelGetsTheSameSample)
{
    harness.playHead.play (0.0, 120.0);
    // Asks for three channels, more than an accepted layout has, so the copying must follow the
    // buffer it is given.
    const auto audio = harness.renderBlock (512, {}, 3);
    EXPECT_GT (peakOf (channel (audio, 0)), 0.0f);
    EXPECT_EQ (channel (audio, 1), channel (audio, 0));
    EXPECT_EQ (channel (audio, 2), channel (audio, 0));
}

TEST_F (ProcessorAudio, auditionSoundsWhileStoppedAndOnlyTheLastRequestPlays)
{
    const auto auditioned = [] (std::initializer_list<int> notes)
    {
        ProcessorHarness h;
        h.playHead.stop();
        h.prepare (rate, 512);
        // Both requests arrive before the first block, so the later one must replace the earlier
        // one completely. The comparison below is exact, leaving no room for a trace of note 40.
        for (const auto note : notes)
            h.processor->requestAudition (note, 100, false, 200);
        return h.render (48000);
    };

    const auto second = auditioned ({ 52 });
    EXPECT_GT (peakOf (second), 0.01f);
    EXPECT_EQ (peakOf (second, 24000), 0.0f) << "silent again after the note and its tail";
    EXPECT_EQ (auditioned ({ 40, 52 }), second);
}

TEST_F (ProcessorAudio, preparationDropsAnAuditionNotYetTaken)
{
    harness.playHead.stop();
    processor().requestAudition (52, 100, false, 200);
    // The fixture has already prepared once. This second preparation comes after the request and
    // before a block could take it.
    harness.prepare (rate, 512);
    EXPECT_EQ (peakOf (harness.render (4800)), 0.0f);
}

TEST (ProcessorTransport, localTransportRunsWithoutAPlayHead)
{
    ProcessorHarness h;
    h.processor->setPlayHead (nullptr);
    h.setParameter (parameterIndex::localTempo, 120.0f);
    h.setParameter (parameterIndex::localPlay, 1.0f);
    h.prepare (rate, 480);

    // A block of 480 samples lasts 10 ms, which is 0.02 quarter notes at 120 BPM. The reported
    // position is that of the block's start, so the first block gives 0.
    for (const double expected : { 0.0, 0.02, 0.04, 0.06 })
    {
        h.renderBlock (480);
        EXPECT_NEAR (h.processor->lastPpq.load(), expected, 1e-12);
        EXPECT_TRUE (h.processor->playbackActive.load());
        EXPECT_FALSE (h.processor->hasHostPlayHead.load());
    }
    EXPECT_EQ (h.noteOns().size(), 1U) << "the local transport plays the pattern";

    h.setParameter (parameterIndex::localPlay, 0.0f);
    h.renderBlock (480);
    EXPECT_NEAR (h.processor->lastPpq.load(), 0.08, 1e-12) << "the stopping block reports the last position";
    EXPECT_FALSE (h.processor->playbackActive.load());
    h.renderBlock (480);
    EXPECT_EQ (h.processor->lastPpq.load(), 0.0);
}

TEST (ProcessorTransport, standaloneApplicationUsesTheLocalTransport)
{
    // JUCE hands this type to the processor when it is constructed, so it must be set before the
    // harness. It is put back right afterwards to keep later tests from getting standalone
    // processors.
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    ProcessorHarness h;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_EQ (h.processor->wrapperType, juce::AudioProcessor::wrapperType_Standalone);

    h.playHead.position.reset(); // JUCE's standalone play head reports no position
    h.setParameter (parameterIndex::localPlay, 1.0f);
    h.prepare (rate, 480);
    h.renderBlock (480);
    h.renderBlock (480);

    EXPECT_FALSE (h.processor->hasHostPlayHead.load());
    EXPECT_TRUE (h.processor->playbackActive.load());
    EXPECT_NEAR (h.processor->lastPpq.load(), 0.02, 1e-12);
    EXPECT_EQ (h.noteOns().size(), 1U);
}

TEST (ProcessorTransport, playHeadWithoutPositionOrTempo)
{
    ProcessorHarness h;
    h.prepare (rate, 512);
    h.playHead.play (2.0, 90.0);
    h.renderBlock (512);
    ASSERT_FLOAT_EQ (h.processor->lastTempo.load(), 90.0f);
    const auto lastPpq = h.processor->lastPpq.load();

    h.playHead.position.reset();
    h.renderBlock (512);
    // The host still counts as present when it has a play head without a position. The local
    // transport must not step in here, unlike in the standalone case.
    EXPECT_TRUE (h.processor->hasHostPlayHead.load());
    EXPECT_FLOAT_EQ (h.processor->lastTempo.load(), 120.0f) << "no position reads as 120 BPM";
    EXPECT_FALSE (h.processor->playbackActive.load());
    EXPECT_EQ (h.processor->lastPpq.load(), lastPpq);

    // Brings the last tempo back to 90. After the block without a position it was 120, which could
    // not be told apart from a default.
    h.playHead.play (4.0, 90.0);
    h.renderBlock (512);
    juce::AudioPlayHead::PositionInfo noTempo;
    noTempo.setIsPlaying (true);
    noTempo.setPpqPosition (8.0);
    h.playHead.position = noTempo;
    h.renderBlock (512);
    EXPECT_FLOAT_EQ (h.processor->lastTempo.load(), 90.0f) << "a missing tempo keeps the last one";
    EXPECT_TRUE (h.processor->playbackActive.load());

    // 1000 BPM is played in the test with more than 8000 events, so this value lies just above
    // what is usable. Besides keeping the old tempo, the processor must treat playback as
    // inactive.
    h.playHead.play (8.0, 1000.5);
    h.renderBlock (512);
    EXPECT_FLOAT_EQ (h.processor->lastTempo.load(), 90.0f) << "an unusable tempo is not taken";
    EXPECT_FALSE (h.processor->playbackActive.load());
}

TEST (ProcessorSampleRate, unsupportedRateIsSilentUntilPreparedAgain)
{
    ProcessorHarness h;
    h.playHead.stop();
    ASSERT_NO_THROW (h.prepare (4000.0, 512));

    const auto note = [] { return midiAt ({ { 0, juce::MidiMessage::noteOn (1, 48, (juce::uint8)100) } }); };
    auto incoming = note();
    // JUCE does not clear a new buffer, so the silence checked below has to be written by the
    // processor.
    juce::AudioBuffer<float> audio (2, 512);
    h.processor->processBlock (audio, incoming);
    EXPECT_EQ (audio.getMagnitude (0, 512), 0.0f);
    EXPECT_TRUE (incoming.isEmpty());

    // Two rates lie just outside 8000 to 384000. NaN compares false with everything, so a check
    // that only looks for too low or too high would let it through.
    for (const double bad : { 7999.9, 384000.1, std::numeric_limits<double>::quiet_NaN() })
        ASSERT_NO_THROW (h.prepare (bad, 512));

    // A refused rate must leave nothing behind that keeps a later valid one from working.
    h.prepare (rate, 512);
    EXPECT_GT (peakOf (channel (h.renderBlock (512, note()), 0)), 0.0f);
}

TEST (ProcessorRealtime, blocksAfterTheFirstAllocateNothing)
{
    ProcessorHarness h;
    h.setParameter (parameterIndex::family, 1.0f);
    h.playHead.play (0.0, 140.0);
    h.prepare (rate, 256);
    juce::AudioBuffer<float> audio (2, 256);
    juce::MidiBuffer midi;
    h.processor->processBlock (audio, midi);

    // Between blocks the model and the host change everything the audio thread reacts to; only the
    // blocks themselves are counted.
    std::size_t allocations = 0;
    for (int block = 0; block < 600; ++block)
    {
        if (block == 100)
            h.processor->rollNewPattern();
        if (block == 200)
            h.processor->requestAudition (60, 100, true, 100);
        if (block == 300)
            h.playHead.stop();
        if (block == 400)
            h.processor->setPlayHead (nullptr);
        if (block == 450)
            h.setParameter (parameterIndex::localPlay, 1.0f);
        if (block == 500)
        {
            h.processor->setPlayHead (&h.playHead);
            h.playHead.play (16.0, 140.0);
        }

        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (1, 50, (juce::uint8)90), 3);
        midi.addEvent (juce::MidiMessage::noteOff (1, 50), 200);

        // A host's reset and a stretch of bypassed blocks run on the audio thread too.
        const ScopedAllocationCount counter;
        if (block == 520)
            h.processor->reset();
        if (block >= 540 && block < 560)
            h.processor->processBlockBypassed (audio, midi);
        else
            h.processor->processBlock (audio, midi);
        allocations += counter.count();
    }
    EXPECT_EQ (allocations, 0U);
}

TEST (ProcessorRealtime, blockCompletesWhileAnotherThreadHoldsTheModelLock)
{
    // A host's parameter callback during a seed write runs under the model lock; hold it there.
    struct HoldDuringWrite : juce::AudioProcessorParameter::Listener
    {
        // Runs on the thread that writes the seed. It reports that the lock is held and then
        // waits, which keeps the model locked until the test lets go.
        void parameterValueChanged (int, float) override
        {
            std::unique_lock lock (mutex);
            holding = true;
            changed.notify_all();
            // Waiting gives up this mutex, so the test thread can take it to read holding and set
            // released. As released is never cleared, later callbacks pass straight through.
            changed.wait (lock, [this] { return released; });
        }
        void parameterGestureChanged (int, bool) override {}

        std::mutex mutex;
        std::condition_variable changed;
        bool holding = false, released = false;
    } holder;

    ProcessorHarness h;
    h.playHead.play (0.0, 120.0);
    h.prepare (rate, 512);
    h.processor->parameters.getParameter ("variationHi")->addListener (&holder);

    // The upper half of 0x20000 is 2, so the write changes variationHi and thereby calls the
    // listener.
    std::thread editor ([&] { h.processor->setSeed (false, 0x20000); });
    {
        std::unique_lock lock (holder.mutex);
        // Rendering must not begin before the lock is really held, or the test could pass without
        // testing anything.
        holder.changed.wait (lock, [&] { return holder.holding; });
    }

    // The lock is let go only after this call, so a block that waited for it would hang the test
    // here.
    const auto audio = h.render (4096);
    EXPECT_GT (peakOf (audio), 0.0f);

    {
        const std::lock_guard lock (holder.mutex);
        holder.released = true;
    }
    holder.changed.notify_all();
    editor.join();
    // The listener is removed only after the thread has ended, so no callback is still running in
    // it.
    h.processor->parameters.getParameter ("variationHi")->removeListener (&holder);
}
} // namespace kestovan
