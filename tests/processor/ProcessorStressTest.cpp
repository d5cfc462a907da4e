/*
 * Runs eight processors under load from two sides: each has an audio thread that renders blocks
 * against a restless transport, while four host threads change randomly chosen instances through
 * parameters, seeds, history steps, rolls and saved states. The host threads finish first, then a
 * shared flag lets the audio threads stop, and the test reads what they recorded. It expects a
 * saved state to survive loading and saving again, note-ons and note-offs to pair up, and the
 * audio to be finite.
 */
#include "ProcessorHarness.h"

#include "pattern/Pcg32.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace kestovan
{
namespace
{
    constexpr int numInstances = 8;
    constexpr int numHostThreads = 4;
    constexpr int actionsPerHostThread = 300;
    constexpr int minBlocksPerInstance = 400;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    // A host transport that its audio thread moves on after every block: it plays through a loop,
    // and now and then stops, jumps, changes its tempo or its loop.
    class RollingTransport : public juce::AudioPlayHead
    {
    public:
        // The stream number 11 differs from the 5 that the host threads use, and a fixed seed
        // gives the same course of stops, jumps, tempos and loops on each run.
        explicit RollingTransport (std::uint32_t seed)
            : random (seedStream (seed, 11))
        {
            info.setIsPlaying (true);
            info.setBpm (120.0);
            info.setPpqPosition (0.0);
            info.setIsLooping (true);
            info.setLoopPoints (juce::AudioPlayHead::LoopPoints { 0.0, 8.0 });
        }

        juce::Optional<PositionInfo> getPosition() const override { return info; }

        void advance (int numSamples)
        {
            auto ppq = *info.getPpqPosition();
            const auto bpm = *info.getBpm();
            const auto loop = *info.getLoopPoints();

            // Quarter notes per block: 256 * 120 / (60 * 48000) is about 0.0107.
            if (info.getIsPlaying())
                ppq += numSamples * bpm / (60.0 * sampleRate);
            // The overshoot carries into the loop: with a loop from 0 to 8, position 8.01 becomes
            // 0.01, and a jump to 20 becomes about 4 on the next call.
            if (info.getIsLooping() && ppq >= loop.ppqEnd)
                ppq = loop.ppqStart + std::fmod (ppq - loop.ppqEnd, loop.ppqEnd - loop.ppqStart);

            if (happens (150))
                info.setIsPlaying (! info.getIsPlaying());
            if (happens (120))
                ppq = random.nextBounded (64 * 4) / 4.0;
            if (happens (100))
                info.setBpm (60.0 + random.nextBounded (140));
            if (happens (200))
            {
                const auto start = static_cast<double> (random.nextBounded (8));
                // The length is 1 to 16 quarter notes and so never zero, which the fmod above
                // needs for its divisor.
                info.setLoopPoints (juce::AudioPlayHead::LoopPoints { start, start + 1.0 + random.nextBounded (16) });
                info.setIsLooping (random.nextBounded (4) != 0);
            }

            info.setPpqPosition (ppq);
        }

        void stop() { info.setIsPlaying (false); }

    private:
        bool happens (std::uint32_t oneIn) { return random.nextBounded (oneIn) == 0; }

        Pcg32 random;
        PositionInfo info;
    };

    struct NoteEvent
    {
        int pitch;
        bool on;
    };

    // One instance as a host runs it: its own audio thread renders blocks until told to stop, keeping
    // every note event the instance sends.
    class HostedInstance
    {
    public:
        explicit HostedInstance (int index)
            : transport (static_cast<std::uint32_t> (index))
        {
            processor->setPlayHead (&transport);
            // One instance renders offline, so its audio thread also polls the model under the lock.
            processor->setNonRealtime (index == numInstances - 1);
        }

        void start (const std::atomic<bool>& hostsDone)
        {
            // The thread holds this and a reference to the flag, so the instance must stay where
            // it is and both must live until join.
            audioThread = std::thread ([this, &hostsDone] { renderUntil (hostsDone); });
        }

        // noteEvents and audioStayedFinite are plain fields written by the audio thread, so they
        // may be read only after this returns.
        void join() { audioThread.join(); }

        std::unique_ptr<KestovanProcessor> processor = std::make_unique<KestovanProcessor>();
        std::vector<NoteEvent> noteEvents;
        bool audioStayedFinite = true;

    private:
        void renderUntil (const std::atomic<bool>& hostsDone)
        {
            processor->prepareToPlay (sampleRate, blockSize);
            juce::AudioBuffer<float> audio (2, blockSize);
            juce::MidiBuffer midi;

            // Runs for at least 400 blocks and on until the host threads are done, so that they
            // meet a rendering instance however long they take.
            for (int block = 0; block < minBlocksPerInstance || ! hostsDone.load(); ++block)
            {
                renderBlock (audio, midi);
                transport.advance (blockSize);
                if (block % 4 == 0)
                    std::this_thread::yield();
            }

            // Stopping ends whatever still sounds.
            transport.stop();
            // isBalanced depends on this block: it brings the note-offs of notes cut short by the
            // end of the loop.
            renderBlock (audio, midi);
        }

        void renderBlock (juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi)
        {
            // The buffer still holds what the processor sent last time; uncleared, those events
            // would come back as incoming notes.
            midi.clear();
            processor->processBlock (audio, midi);

            for (const auto event : midi)
            {
                const auto message = event.getMessage();
                if (message.isNoteOnOrOff())
                    noteEvents.push_back ({ message.getNoteNumber(), message.isNoteOn() });
            }

            // Accumulated with &&, so one infinite or NaN sample in any block leaves the flag
            // false for good.
            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    audioStayedFinite = audioStayedFinite && std::isfinite (audio.getSample (channel, i));
        }

        RollingTransport transport;
        std::thread audioThread;
    };

    // States saved by any host thread from any instance, for any host thread to load into any other.
    class StatePool
    {
    public:
        void add (juce::MemoryBlock state, std::uint32_t slot)
        {
            const std::scoped_lock lock (mutex);
            // The pool fills up to 16 states, after which a new one replaces an old one: slot 35
            // lands on index 3.
            if (states.size() < capacity)
                states.push_back (std::move (state));
            else
                states[slot % capacity] = std::move (state);
        }

        juce::MemoryBlock pick (std::uint32_t slot)
        {
            const std::scoped_lock lock (mutex);
            // Returns a copy made under the lock, since another thread may replace the entry right
            // after. An empty pool gives an empty block, which also avoids a remainder by zero.
            return states.empty() ? juce::MemoryBlock {} : states[slot % states.size()];
        }

    private:
        static constexpr std::size_t capacity = 16;
        std::mutex mutex;
        std::vector<juce::MemoryBlock> states;
    };

    // Does what hosts and editors do at random moments: rolls through the trigger, sets seeds, steps
    // through the history, saves and loads states and moves settings and sound controls.
    void actOnInstances (std::vector<std::unique_ptr<HostedInstance>>& instances, StatePool& pool, std::uint32_t seed)
    {
        // The draws repeat from run to run for a given seed; how the threads interleave does not.
        auto random = seedStream (seed, 5);

        for (int action = 0; action < actionsPerHostThread; ++action)
        {
            auto& processor = *instances[random.nextBounded (numInstances)]->processor;
            auto& parameters = processor.parameters;

            switch (random.nextBounded (9))
            {
            case 0:
            {
                const auto trigger = parameters.getRawParameterValue (parameterIds[parameterIndex::rollTrigger]);
                // Flipping the trigger matters because only a rise rolls; setting it high again
                // and again would roll once.
                setParameterValue (parameters, parameterIndex::rollTrigger, trigger->load() > 0.5f ? 0.0f : 1.0f);
                break;
            }
            case 1:
                processor.setSeed (random.nextBounded (2) == 0, random.next());
                break;
            case 2:
                processor.goToPreviousPattern();
                break;
            case 3:
                processor.goToNextPattern();
                break;
            case 4:
            {
                juce::MemoryBlock state;
                processor.getStateInformation (state);
                pool.add (std::move (state), random.next());
                break;
            }
            case 5:
            {
                const auto state = pool.pick (random.next());
                processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
                break;
            }
            case 6:
            {
                // A sound control, anywhere in its range.
                const auto index =
                    parameterIndex::volume
                    + static_cast<int> (random.nextBounded (parameterIndex::sound - parameterIndex::volume + 1));
                auto* parameter = parameters.getParameter (parameterIds[static_cast<std::size_t> (index)]);
                // setParameterValue takes the parameter's own units, so the fraction is converted
                // first. Of the 1001 steps, 0 and 1000 give the two ends of the range.
                setParameterValue (
                    parameters, index,
                    parameter->convertFrom0to1 (static_cast<float> (random.nextBounded (1001)) / 1000.0f));
                break;
            }
            case 7:
                // A host automating a setting.
                setParameterValue (parameters, parameterIndex::root, static_cast<float> (random.nextBounded (12)));
                break;
            default:
                processor.rollNewPattern();
                break;
            }

            if (action % 8 == 0)
                std::this_thread::yield();
        }
    }

    // Every note-on is followed by the note-off of its pitch before that pitch sounds again.
    ::testing::AssertionResult isBalanced (const std::vector<NoteEvent>& events)
    {
        std::array<bool, 128> sounding {};

        for (std::size_t i = 0; i < events.size(); ++i)
        {
            auto& isSounding = sounding[static_cast<std::size_t> (events[i].pitch)];
            // Equal values are the two errors: on while sounding, or off while silent. Two
            // note-ons of pitch 40 in a row fail at the second.
            if (isSounding == events[i].on)
                return ::testing::AssertionFailure() << "event " << i << " of " << events.size() << ": note "
                                                     << (events[i].on ? "on" : "off") << " of pitch " << events[i].pitch
                                                     << (events[i].on ? " while it sounds" : " while it is silent");
            isSounding = events[i].on;
        }

        // A missing last note-off breaks no pair above, so it shows only here.
        for (std::size_t pitch = 0; pitch < sounding.size(); ++pitch)
            if (sounding[pitch])
                return ::testing::AssertionFailure() << "pitch " << pitch << " still sounds at the end";

        return ::testing::AssertionSuccess();
    }
} // namespace

TEST (ProcessorStress, instancesUnderConcurrentHostThreadsKeepWholeStatesAndBalancedMidi)
{
    std::vector<std::unique_ptr<HostedInstance>> instances;
    for (int i = 0; i < numInstances; ++i)
        instances.push_back (std::make_unique<HostedInstance> (i));

    std::atomic<bool> hostsDone { false };
    for (auto& instance : instances)
        instance->start (hostsDone);

    StatePool pool;
    std::vector<std::thread> hosts;
    for (std::uint32_t t = 0; t < numHostThreads; ++t)
        hosts.emplace_back ([&instances, &pool, t] { actOnInstances (instances, pool, 100 + t); });
    // The order matters: the audio threads wait for the flag, so joining them before it is set
    // would never return, and setting it before the hosts finish could leave them acting on
    // instances that no longer render.
    for (auto& host : hosts)
        host.join();

    hostsDone = true;
    for (auto& instance : instances)
        instance->join();

    for (int i = 0; i < numInstances; ++i)
    {
        auto& instance = *instances[static_cast<std::size_t> (i)];
        juce::MemoryBlock saved;
        instance.processor->getStateInformation (saved);

        // A new processor has to give back the same bytes, so loading may neither lose nor alter
        // anything in the saved state.
        KestovanProcessor fresh;
        fresh.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        juce::MemoryBlock savedAgain;
        fresh.getStateInformation (savedAgain);

        EXPECT_EQ (savedAgain, saved) << "instance " << i;
        EXPECT_TRUE (isBalanced (instance.noteEvents)) << "instance " << i;
        // An empty list counts as balanced, so this makes sure that notes were played at all.
        EXPECT_FALSE (instance.noteEvents.empty()) << "instance " << i;
        EXPECT_TRUE (instance.audioStayedFinite) << "instance " << i;
    }
}
} // namespace kestovan
