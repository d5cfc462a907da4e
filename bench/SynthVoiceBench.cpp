#include "pattern/MusicalTables.h"
#include "pattern/PatternGenerator.h"
#include "sound/PatternPlayer.h"
#include "sound/SynthVoice.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>

namespace
{
// One voice playing an 8-bar Rolling pattern of the family at 120 BPM, as the processor drives it
// from the player, with full resonance, drive and Env Mod; the argument is the sample rate. The voice
// renders either one sample per call or in runs between the samples where events reach it.
void renderPattern (benchmark::State& state, std::int32_t family, bool inRuns)
{
    constexpr int blockSize = 512;
    const auto sampleRate = static_cast<double> (state.range (0));
    const auto pattern = kestovan::generatePattern ({ 9, 1, family, 4, 8, 0 }, { 12345, 67890 });

    kestovan::PatternPlayer player;
    player.setPattern (&pattern);
    kestovan::TransportInfo transport;
    transport.bpm = 120.0;
    transport.sampleRate = sampleRate;
    transport.isPlaying = true;
    transport.ppqValid = true;
    const auto quarterNotesPerBlock = blockSize * transport.bpm / (60.0 * sampleRate);

    kestovan::SynthParams params;
    params.resonance = 1.0f;
    params.drive = 1.0f;
    params.envMod = 1.0f;
    kestovan::SynthVoice voice;
    voice.setParams (params);
    voice.setFamily (family);
    voice.setSampleRate (sampleRate);
    std::array<double, blockSize> output {};

    for (auto _ : state)
    {
        player.setTransport (transport);
        int rendered = 0;
        for (int i = 0; i < blockSize; ++i)
        {
            const auto events = player.advanceSample();
            if (events.numSynth > 0 && inRuns)
            {
                voice.renderBlock (output.data() + rendered, i - rendered);
                rendered = i;
            }
            for (std::size_t e = 0; e < static_cast<std::size_t> (events.numSynth); ++e)
            {
                const auto& event = events.synth[e];
                if (event.isNoteOn)
                    voice.triggerNote (event.note, event.velocity, event.accent, event.slide);
                else
                    voice.releaseNote (-1);
            }
            if (! inRuns)
                benchmark::DoNotOptimize (voice.renderSample());
        }
        if (inRuns)
            voice.renderBlock (output.data() + rendered, blockSize - rendered);
        benchmark::DoNotOptimize (output.data());
        transport.ppq += quarterNotesPerBlock;
    }

    // Seconds of work per output sample, and seconds of audio per second of work.
    const auto samples = static_cast<double> (state.iterations() * blockSize);
    state.counters["time_per_sample"] =
        benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
}

void renderAcidPattern (benchmark::State& state)
{
    renderPattern (state, kestovan::familyAcid, false);
}

void renderAcidPatternInRuns (benchmark::State& state)
{
    renderPattern (state, kestovan::familyAcid, true);
}

void renderSubPatternInRuns (benchmark::State& state)
{
    renderPattern (state, kestovan::familySub, true);
}

BENCHMARK (renderAcidPattern)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000);
BENCHMARK (renderAcidPatternInRuns)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000);
BENCHMARK (renderSubPatternInRuns)->Arg (44100)->Arg (48000)->Arg (96000);
} // namespace
