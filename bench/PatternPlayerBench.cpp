#include "pattern/MusicalTables.h"
#include "pattern/PatternGenerator.h"
#include "sound/PatternPlayer.h"

#include <benchmark/benchmark.h>

namespace
{
// The player running through an 8-bar Acid pattern at 120 BPM and 48 kHz in blocks of 512 samples;
// the argument is the feel (2 Balanced, 4 Rolling: 128 notes, the most there can be).
void playEightBarAcidPattern (benchmark::State& state)
{
    constexpr int blockSize = 512;
    const auto pattern = kestovan::generatePattern (
        { 9, 1, kestovan::familyAcid, static_cast<int> (state.range (0)), 8, 0 }, { 12345, 1 });

    kestovan::PatternPlayer player;
    player.setPattern (&pattern);
    kestovan::TransportInfo transport;
    transport.bpm = 120.0;
    transport.sampleRate = 48000.0;
    transport.isPlaying = true;
    transport.ppqValid = true;
    const auto quarterNotesPerBlock = blockSize * transport.bpm / (60.0 * transport.sampleRate);

    for (auto _ : state)
    {
        player.setTransport (transport);
        for (int i = 0; i < blockSize; ++i)
        {
            auto events = player.advanceSample();
            benchmark::DoNotOptimize (events);
        }
        transport.ppq += quarterNotesPerBlock;
    }

    state.SetItemsProcessed (state.iterations() * blockSize);
    state.counters["perSample"] =
        benchmark::Counter (blockSize, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK (playEightBarAcidPattern)->Arg (2)->Arg (4);
} // namespace
