/*
 * Times one 512-sample block of the same dense pattern twice per iteration, first through a
 * processor called directly and then through the hosted plugin, and compares the two medians. Both
 * sides get denseAcidSettings before they are prepared or activated. Only the two process calls
 * lie between the clock reads; clearing the MIDI, moving the play head and preparing or finishing
 * the plugin's block stay outside.
 */
#include "DenseAcidSettings.h"

#include "tests/host/ClapTestHost.h"
#include "tests/processor/ProcessorHarness.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace
{
// Takes the values by copy because nth_element reorders them. There must be at least one value. An
// even count gives the upper of the two middle values: for 4, 1, 3, 2 the index is 2 and the
// result 3.
double median (std::vector<double> values)
{
    std::nth_element (values.begin(), values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The blocks of processAcidPatternBlocks, played by the processor directly and through KESTOVAN.clap
// and a CLAP host's process call, in turns, so that both see the same load on the machine. The
// counters are the median time of a block each way and what the CLAP binding adds, in percent.
void processAcidPatternClapBlocks (benchmark::State& state)
{
    using namespace kestovan;
    using Clock = std::chrono::steady_clock;
    const auto sampleRate = static_cast<double> (state.range (0));
    constexpr std::uint32_t blockSize = 512;

    ProcessorHarness direct;
    for (const auto& [index, value] : denseAcidSettings)
        direct.setParameter (index, value);
    direct.playHead.play (0.0, 120.0);
    direct.prepare (sampleRate, static_cast<int> (blockSize));
    juce::AudioBuffer<float> audio (2, static_cast<int> (blockSize));
    juce::MidiBuffer midi;

    HostedClap plugin;
    for (const auto& [index, value] : denseAcidSettings)
        plugin.flushParameter (static_cast<clap_id> (index), static_cast<double> (value));
    plugin.activate (sampleRate, blockSize);

    std::vector<double> directMicroseconds;
    std::vector<double> clapMicroseconds;
    const auto microsecondsSince = [] (Clock::time_point start)
    { return std::chrono::duration<double, std::micro> (Clock::now() - start).count(); };

    for (auto _ : state)
    {
        midi.clear();
        auto start = Clock::now();
        direct.processor->processBlock (audio, midi);
        // The elapsed time is evaluated as the argument, before push_back runs, so a growing
        // vector is not timed.
        directMicroseconds.push_back (microsecondsSince (start));
        // At 120 BPM two quarter notes pass per second, so at 48000 Hz each block moves the
        // position by 512 * 2 / 48000, about 0.0213.
        direct.playHead.position->setPpqPosition (*direct.playHead.position->getPpqPosition()
                                                  + blockSize * 2.0 / sampleRate);

        plugin.prepareBlock (blockSize);
        start = Clock::now();
        plugin.callProcess();
        clapMicroseconds.push_back (microsecondsSince (start));
        plugin.finishBlock();
        plugin.notes.clear();
        benchmark::DoNotOptimize (plugin.audio.front().data());
    }

    plugin.deactivate();
    const auto directBlock = median (directMicroseconds);
    const auto clapBlock = median (clapMicroseconds);
    state.counters["direct_us"] = directBlock;
    state.counters["clap_us"] = clapBlock;
    // Relative to the direct call: medians of 50 and 51 microseconds give 2 percent.
    state.counters["clap_extra_percent"] = 100.0 * (clapBlock - directBlock) / directBlock;
}
BENCHMARK (processAcidPatternClapBlocks)->Arg (48000)->Arg (96000)->Unit (benchmark::kMicrosecond);
} // namespace
