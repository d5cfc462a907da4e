#include "pattern/MusicalTables.h"
#include "pattern/PatternGenerator.h"
#include "sound/SynthVoice.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace
{
struct VoiceEvent
{
    long sample;
    int note; // -1 releases
    int velocity;
    bool accent;
    bool slide;
};

// One loop of an 8-bar Acid pattern at 120 BPM as voice events: a slide glides into the next note
// instead of releasing the previous one.
std::vector<VoiceEvent> acidPatternEvents (double sampleRate, long& loopSamples)
{
    const auto pattern = kestovan::generatePattern ({ 9, 1, kestovan::familyAcid, 4, 8, 0 }, { 12345, 67890 });
    constexpr double quartersPerSecond = 2.0;
    const auto toSample = [&] (int ticks)
    { return static_cast<long> (ticks * sampleRate / (quartersPerSecond * kestovan::ticksPerQuarterNote)); };

    std::vector<VoiceEvent> events;
    auto previousSlides = false;

    for (int i = 0; i < pattern.numSteps; ++i)
    {
        const auto& step = pattern.steps[static_cast<std::size_t> (i)];
        events.push_back ({ toSample (step.start), step.pitch, step.velocity, step.accent, previousSlides });

        if (! step.slide)
            events.push_back ({ toSample (step.start + step.gate), -1, 0, false, false });

        previousSlides = step.slide;
    }

    loopSamples = toSample (pattern.lengthTicks);
    return events;
}

// One voice playing the pattern with full resonance and drive; the argument is the sample rate.
void renderAcidPattern (benchmark::State& state)
{
    const auto sampleRate = static_cast<double> (state.range (0));
    long loopSamples = 0;
    const auto events = acidPatternEvents (sampleRate, loopSamples);

    kestovan::SynthVoice voice;
    kestovan::SynthParams params;
    params.resonance = 1.0f;
    params.drive = 1.0f;
    params.envMod = 1.0f;
    voice.setParams (params);
    voice.setFamily (kestovan::familyAcid);
    voice.setSampleRate (sampleRate);

    constexpr long blockSize = 512;
    long position = 0;
    std::size_t nextEvent = 0;

    for (auto _ : state)
    {
        for (long i = 0; i < blockSize; ++i, ++position)
        {
            if (position == loopSamples)
            {
                position = 0;
                nextEvent = 0;
            }

            for (; nextEvent < events.size() && events[nextEvent].sample == position; ++nextEvent)
            {
                const auto& event = events[nextEvent];
                if (event.note < 0)
                    voice.releaseNote (-1);
                else
                    voice.triggerNote (event.note, event.velocity, event.accent, event.slide);
            }

            benchmark::DoNotOptimize (voice.renderSample());
        }
    }

    const auto samples = static_cast<double> (state.iterations() * blockSize);
    // Seconds of work per output sample, and seconds of audio per second of work.
    state.counters["time_per_sample"] =
        benchmark::Counter (samples, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] = benchmark::Counter (samples / sampleRate, benchmark::Counter::kIsRate);
}
BENCHMARK (renderAcidPattern)->Arg (44100)->Arg (48000)->Arg (96000)->Arg (192000);
} // namespace
