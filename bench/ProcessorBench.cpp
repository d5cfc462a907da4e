/*
 * Measures the whole processor: rendering pattern blocks in two families, and saving and loading
 * its state with a full history. The rendering benchmarks share processPatternBlocks, which sets
 * the parameters, attaches a play head, prepares the processor and then advances the play head by
 * hand after each block. The state benchmarks share processorWithFullHistory, whose rolling
 * happens before their timed loops. The file has its own main because JUCE must be running before
 * a processor is made.
 */
#include "DenseAcidSettings.h"

#include "processor/KestovanProcessor.h"
#include "processor/ParameterWrites.h"

#include <benchmark/benchmark.h>

namespace
{
// A play head that reports playing at 120 BPM from wherever ppq stands. It does not move by
// itself: the caller adds each block's length to ppq, or the processor would see the same position
// again.
class PlayingTransport : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setPpqPosition (ppq);
        return info;
    }

    double ppq = 0.0;
};

// The whole instrument playing an 8-bar Rolling pattern of the family with full resonance and drive,
// stereo, in 512-sample blocks; the argument is the sample rate. The audio-seconds counter per second
// of CPU time is the realtime factor.
void processPatternBlocks (benchmark::State& state, float family)
{
    using namespace kestovan;
    const auto sampleRate = static_cast<double> (state.range (0));
    constexpr int blockSize = 512;

    KestovanProcessor processor;
    for (const auto& [index, value] : denseAcidSettings)
        setParameterValue (processor.parameters, index, value);
    // Set after the table, whose own family value it replaces; the other dense settings remain.
    setParameterValue (processor.parameters, parameterIndex::family, family);

    PlayingTransport transport;
    processor.setPlayHead (&transport);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        midi.clear();
        processor.processBlock (audio, midi);
        // At 120 BPM a second holds two quarter notes, so 512 samples at 48000 Hz add about
        // 0.0213.
        transport.ppq += blockSize * 2.0 / sampleRate;
        benchmark::DoNotOptimize (audio.getReadPointer (0));
    }

    processor.releaseResources();
    // The count of audio seconds is divided by CPU time: 1000 blocks at 48000 Hz are about 10.7
    // seconds of audio, and rendering them in 0.1 seconds gives a factor near 107.
    state.counters["realtime"] = benchmark::Counter (static_cast<double> (state.iterations()) * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
}

void processAcidPatternBlocks (benchmark::State& state)
{
    processPatternBlocks (state, 1.0f);
}
BENCHMARK (processAcidPatternBlocks)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);

void processSubPatternBlocks (benchmark::State& state)
{
    processPatternBlocks (state, 0.0f);
}
BENCHMARK (processSubPatternBlocks)->Arg (44100)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);

// A processor whose history holds 64 eight-bar Acid patterns (the feel argument: 4 Rolling is the densest).
std::unique_ptr<kestovan::KestovanProcessor> processorWithFullHistory (int feel)
{
    using namespace kestovan;
    auto processor = std::make_unique<KestovanProcessor>();
    setParameterValue (processor->parameters, parameterIndex::family, 1.0f);
    setParameterValue (processor->parameters, parameterIndex::feel, static_cast<float> (feel));
    setParameterValue (processor->parameters, parameterIndex::bars, 3.0f);
    // The locks keep family, feel and bars at the values set above while patterns are rolled.
    for (const auto index : { parameterIndex::lockFamily, parameterIndex::lockFeel, parameterIndex::lockBars })
        setParameterValue (processor->parameters, index, 1.0f);
    // Rolls on until the history holds 64 patterns and the current one has 8 bars; a full count
    // alone does not end the loop.
    while (processor->getHistoryCount() < 64 || processor->getCurrentPattern().request.settings.bars != 8)
        processor->rollNewPattern();
    return processor;
}

void saveFullState (benchmark::State& state)
{
    const auto processor = processorWithFullHistory (static_cast<int> (state.range (0)));
    juce::MemoryBlock block;
    for (auto _ : state)
    {
        processor->getStateInformation (block);
        benchmark::DoNotOptimize (block.getData());
    }
    state.counters["bytes"] = static_cast<double> (block.getSize());
}
BENCHMARK (saveFullState)->Arg (2)->Arg (4)->Unit (benchmark::kMillisecond);

void loadFullState (benchmark::State& state)
{
    const auto processor = processorWithFullHistory (static_cast<int> (state.range (0)));
    juce::MemoryBlock block;
    processor->getStateInformation (block);
    for (auto _ : state)
        processor->setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    if (processor->getHistoryCount() != 64)
        state.SkipWithError ("the state did not load");
}
BENCHMARK (loadFullState)->Arg (2)->Arg (4)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    // Lives until main returns, so JUCE's message manager exists for all benchmarks and is shut
    // down after them.
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
