#pragma once

#include "processor/KestovanProcessor.h"
#include "processor/ParameterWrites.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace kestovan
{
// A host transport under the test's control; an empty position stands for a play head that reports nothing.
class TestPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    void play (double ppq, double bpm)
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setPpqPosition (ppq);
        info.setBpm (bpm);
        position = info;
    }

    void stop()
    {
        PositionInfo info;
        info.setIsPlaying (false);
        info.setPpqPosition (position.hasValue() && position->getPpqPosition() ? *position->getPpqPosition() : 0.0);
        info.setBpm (120.0);
        position = info;
    }

    juce::Optional<PositionInfo> position;
};

// Counts the change gestures the host hears.
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    int begins = 0;
    int ends = 0;
};

// Listens to one processor for the lifetime of the counter.
struct ScopedGestureCount : GestureCounter
{
    explicit ScopedGestureCount (juce::AudioProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
    }
    ~ScopedGestureCount() override { processor.removeListener (this); }
    juce::AudioProcessor& processor;
};

struct TimedMidi
{
    std::int64_t sample; // counted from the first sample the harness rendered
    juce::MidiMessage message;
};

// Drives one processor as a host would: a play head, prepared at a rate, blocks rendered in order.
class ProcessorHarness
{
public:
    ProcessorHarness() { processor->setPlayHead (&playHead); }
    ~ProcessorHarness() { processor->releaseResources(); }

    void prepare (double rate, int block = 512)
    {
        sampleRate = rate;
        blockSize = block;
        processor->prepareToPlay (rate, block);
    }

    void setParameter (int index, float value) { setParameterValue (processor->parameters, index, value); }

    // Renders one block with the given incoming MIDI, bypassed while bypassed is set; the play head,
    // when playing, moves on with it.
    juce::AudioBuffer<float> renderBlock (int numSamples, juce::MidiBuffer incoming = {}, int numChannels = 2)
    {
        juce::AudioBuffer<float> audio (numChannels, numSamples);
        if (bypassed)
            processor->processBlockBypassed (audio, incoming);
        else
            processor->processBlock (audio, incoming);

        for (const auto event : incoming)
            midiOut.push_back ({ samplesRendered + event.samplePosition, event.getMessage() });

        samplesRendered += numSamples;
        if (playHead.position.hasValue() && playHead.position->getIsPlaying())
        {
            const auto bpm = playHead.position->getBpm().orFallback (120.0);
            const auto ppq = playHead.position->getPpqPosition().orFallback (0.0);
            playHead.position->setPpqPosition (ppq + numSamples * bpm / (60.0 * sampleRate));
        }
        return audio;
    }

    // Renders the given number of samples in blocks of the prepared size and returns channel 0.
    std::vector<float> render (std::int64_t numSamples)
    {
        std::vector<float> samples;
        while (numSamples > 0)
        {
            const auto n = static_cast<int> (std::min<std::int64_t> (numSamples, blockSize));
            const auto block = renderBlock (n);
            samples.insert (samples.end(), block.getReadPointer (0), block.getReadPointer (0) + n);
            numSamples -= n;
        }
        return samples;
    }

    std::vector<TimedMidi> noteOns() const
    {
        std::vector<TimedMidi> result;
        for (const auto& event : midiOut)
            if (event.message.isNoteOn())
                result.push_back (event);
        return result;
    }

    std::unique_ptr<KestovanProcessor> processor = std::make_unique<KestovanProcessor>();
    TestPlayHead playHead;
    std::vector<TimedMidi> midiOut;
    std::int64_t samplesRendered = 0;
    double sampleRate = 48000.0;
    int blockSize = 512;
    bool bypassed = false;
};

// Waits for a condition that another thread (the worker) brings about; fails after a generous time.
inline bool eventually (const std::function<bool()>& condition,
                        std::chrono::milliseconds limit = std::chrono::seconds (2))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}

// The largest magnitude in a run of samples.
inline float peakOf (const std::vector<float>& samples, std::size_t from = 0)
{
    float peak = 0.0f;
    for (auto i = from; i < samples.size(); ++i)
        peak = std::max (peak, std::abs (samples[i]));
    return peak;
}
} // namespace kestovan
