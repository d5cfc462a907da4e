#include "ProcessorHarness.h"

#include "pattern/MusicalTables.h"
#include "pattern/PatternGenerator.h"
#include "tests/NoteBalance.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestovan
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr int samplesPerTick = 25; // 120 BPM at 48 kHz
    constexpr int firstPitch = 36;     // the first note of the default pattern, ticks 0 to 1267

    NoteBalance balanceOf (const std::vector<TimedMidi>& midi)
    {
        NoteBalance balance;
        for (const auto& event : midi)
            balance.add (event.message);
        return balance;
    }

    std::vector<TimedMidi> midiFrom (const std::vector<TimedMidi>& midi, std::int64_t from)
    {
        std::vector<TimedMidi> result;
        for (const auto& event : midi)
            if (event.sample >= from)
                result.push_back (event);
        return result;
    }

    void expectNoteOff (const TimedMidi& event, int note, std::int64_t sample)
    {
        EXPECT_EQ (event.sample, sample);
        EXPECT_EQ (event.message.getRawData()[0], 0x80) << "a note-off on channel 1";
        EXPECT_EQ (event.message.getNoteNumber(), note);
        EXPECT_EQ (event.message.getVelocity(), 0);
    }

    // Plays the default pattern from its start at 120 BPM until the given sample.
    std::unique_ptr<ProcessorHarness> playingUntil (std::int64_t sample)
    {
        auto h = std::make_unique<ProcessorHarness>();
        h->playHead.play (0.0, 120.0);
        h->prepare (rate, blockSize);
        h->render (sample);
        return h;
    }

    // A fresh instance that starts playing at the given position: how the pattern plays on after a jump
    // of the host's position.
    std::unique_ptr<ProcessorHarness> freshFrom (double ppq)
    {
        auto h = std::make_unique<ProcessorHarness>();
        h->playHead.play (ppq, 120.0);
        h->prepare (rate, blockSize);
        return h;
    }

    std::vector<float> channelOf (const juce::AudioBuffer<float>& audio)
    {
        return { audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples() };
    }
} // namespace

TEST (ProcessorLifecycle, reportsItsLatencyFromConstructionOn)
{
    KestovanProcessor processor;
    EXPECT_EQ (processor.getLatencySamples(), 16);
    processor.prepareToPlay (96000.0, 64);
    EXPECT_EQ (processor.getLatencySamples(), 16);
    processor.releaseResources();
    EXPECT_EQ (processor.getLatencySamples(), 16);
}

TEST (ProcessorLifecycle, aNoteCutByTheHostGetsItsNoteOffInTheNextBlockThatCarriesMidi)
{
    struct Case
    {
        const char* name;
        std::function<void (ProcessorHarness&)> cut;
    };
    const Case cases[] = {
        { "release, prepare",
          [] (ProcessorHarness& h)
          {
              h.processor->releaseResources();
              h.prepare (rate, blockSize);
          } },
        { "prepare again", [] (ProcessorHarness& h) { h.prepare (44100.0, 256); } },
        { "reset", [] (ProcessorHarness& h) { h.processor->reset(); } },
        { "release, prepare at a rate the instrument cannot play",
          [] (ProcessorHarness& h)
          {
              h.processor->releaseResources();
              h.prepare (4000.0, blockSize);
          } },
    };

    for (const auto& c : cases)
    {
        auto h = playingUntil (1024);
        ASSERT_EQ (h->noteOns().size(), 1U) << c.name;

        c.cut (*h);
        h->playHead.stop();
        h->renderBlock (0);
        h->render (4 * static_cast<std::int64_t> (rate));

        const auto after = midiFrom (h->midiOut, 1024);
        ASSERT_EQ (after.size(), 1U) << c.name << ": " << balanceOf (h->midiOut).summary();
        expectNoteOff (after[0], firstPitch, 1024);
        EXPECT_TRUE (balanceOf (h->midiOut).balanced()) << c.name << ": " << balanceOf (h->midiOut).summary();
    }
}

TEST (ProcessorLifecycle, aCutWhileASlideHoldsTwoNotesEndsBoth)
{
    // An Acid pattern with a slide into another pitch: for one sample both notes are on.
    const GenerationSettings acid { 0, 1, familyAcid, 2, 2, 0 };
    Pattern pattern;
    std::int64_t bothOn = -1;
    for (std::uint32_t variation = 1; bothOn < 0 && variation < 1000; ++variation)
    {
        pattern = generatePattern (acid, { 12345, variation });
        for (int k = 0; k + 1 < pattern.numSteps && bothOn < 0; ++k)
        {
            const auto& step = pattern.steps[static_cast<std::size_t> (k)];
            const auto& next = pattern.steps[static_cast<std::size_t> (k + 1)];
            if (step.slide && next.pitch != step.pitch && step.start + step.gate >= next.start && next.start % 240 == 0)
                bothOn = static_cast<std::int64_t> (next.start) * samplesPerTick;
        }
    }
    ASSERT_GE (bothOn, 0);

    ProcessorHarness h;
    h.setParameter (parameterIndex::family, static_cast<float> (familyAcid));
    h.processor->setSeed (false, pattern.request.seeds.variation);
    h.playHead.play (0.0, 120.0);
    h.prepare (rate, blockSize);
    ASSERT_EQ (h.processor->getCurrentPattern(), pattern);
    h.render (bothOn + 1);
    ASSERT_EQ (balanceOf (h.midiOut).notesOn(), 2) << "the slide's second note is on, its first not yet off";

    h.processor->releaseResources();
    h.prepare (rate, blockSize);
    h.playHead.stop();
    h.render (blockSize);

    const auto after = midiFrom (h.midiOut, bothOn + 1);
    ASSERT_EQ (after.size(), 2U);
    for (const auto& event : after)
    {
        EXPECT_TRUE (event.message.isNoteOff());
        EXPECT_EQ (event.sample, bothOn + 1);
    }
    EXPECT_TRUE (balanceOf (h.midiOut).balanced()) << balanceOf (h.midiOut).summary();
}

TEST (ProcessorLifecycle, bypassEndsTheNoteInItsFirstBlockAndThePatternPlaysOnAfterIt)
{
    auto h = playingUntil (1024);
    ASSERT_EQ (h->noteOns().size(), 1U);

    // Bypassed for 4.4 s; a block of no samples carries nothing, and incoming notes do nothing.
    h->bypassed = true;
    h->renderBlock (0);
    const auto bypassSamples = static_cast<std::int64_t> (4.4 * rate);
    float bypassedPeak = 0.0f;
    for (std::int64_t done = 0; done < bypassSamples; done += blockSize)
    {
        juce::MidiBuffer incoming;
        incoming.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8)100), 3);
        bypassedPeak = std::max (bypassedPeak, h->renderBlock (blockSize, incoming).getMagnitude (0, blockSize));
    }
    const auto bypassEnd = h->samplesRendered;

    EXPECT_EQ (bypassedPeak, 0.0f);
    const auto duringBypass = midiFrom (h->midiOut, 1024);
    ASSERT_EQ (duringBypass.size(), 1U) << balanceOf (h->midiOut).summary();
    expectNoteOff (duringBypass[0], firstPitch, 1024);

    // The transport was read all along: the editor's values followed it.
    const auto position = *h->playHead.position->getPpqPosition();
    EXPECT_NEAR (h->processor->lastPpq.load(), position - blockSize * 120.0 / (60.0 * rate), 1e-9);
    EXPECT_TRUE (h->processor->playbackActive.load());

    // Afterwards it plays on as an instance that starts at that position, sample for sample.
    h->bypassed = false;
    auto fresh = freshFrom (position);
    for (int block = 0; block < 400; ++block)
        EXPECT_EQ (channelOf (h->renderBlock (blockSize)), channelOf (fresh->renderBlock (blockSize)))
            << "block " << block;
    std::vector<TimedMidi> afterBypass;
    for (const auto& event : midiFrom (h->midiOut, bypassEnd))
        afterBypass.push_back ({ event.sample - bypassEnd, event.message });
    ASSERT_FALSE (fresh->midiOut.empty());
    ASSERT_EQ (afterBypass.size(), fresh->midiOut.size());
    for (std::size_t i = 0; i < afterBypass.size(); ++i)
    {
        EXPECT_EQ (afterBypass[i].sample, fresh->midiOut[i].sample) << i;
        EXPECT_EQ (afterBypass[i].message.getDescription(), fresh->midiOut[i].message.getDescription()) << i;
    }

    h->playHead.stop();
    h->render (blockSize);
    EXPECT_TRUE (balanceOf (h->midiOut).balanced()) << balanceOf (h->midiOut).summary();
}

TEST (ProcessorLifecycle, bypassedBlocksKeepTheLocalTransportMoving)
{
    ProcessorHarness h;
    h.processor->setPlayHead (nullptr);
    h.setParameter (parameterIndex::localPlay, 1.0f);
    h.prepare (rate, 480);
    h.bypassed = true;
    h.render (480 * 100);
    EXPECT_NEAR (h.processor->lastPpq.load(), 99 * 0.02, 1e-9) << "480 samples are 0.02 quarter notes at 120 BPM";
    EXPECT_TRUE (h.processor->playbackActive.load());
    EXPECT_TRUE (h.midiOut.empty());
}

TEST (ProcessorLifecycle, resetSilencesTheVoicesAndEndsTheNoteInTheNextBlock)
{
    // Playing: the note under the position starts afresh, as after a jump.
    auto h = playingUntil (1024);
    const auto position = *h->playHead.position->getPpqPosition();
    h->processor->reset();
    auto fresh = freshFrom (position);
    EXPECT_EQ (channelOf (h->renderBlock (blockSize)), channelOf (fresh->renderBlock (blockSize)));

    const auto after = midiFrom (h->midiOut, 1024);
    ASSERT_EQ (after.size(), 2U) << balanceOf (h->midiOut).summary();
    expectNoteOff (after[0], firstPitch, 1024);
    EXPECT_TRUE (after[1].message.isNoteOn());
    EXPECT_EQ (after[1].sample, 1024);
    h->playHead.stop();
    h->render (blockSize);
    EXPECT_TRUE (balanceOf (h->midiOut).balanced()) << balanceOf (h->midiOut).summary();

    // Stopped: a note played from the MIDI input falls silent at once.
    ProcessorHarness stopped;
    stopped.playHead.stop();
    stopped.prepare (rate, blockSize);
    juce::MidiBuffer note;
    note.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8)100), 0);
    stopped.renderBlock (blockSize, note);
    ASSERT_GT (stopped.renderBlock (blockSize).getMagnitude (0, blockSize), 0.01f);
    stopped.processor->reset();
    EXPECT_EQ (stopped.renderBlock (blockSize).getMagnitude (0, blockSize), 0.0f);
    EXPECT_TRUE (stopped.midiOut.empty());
}
} // namespace kestovan
