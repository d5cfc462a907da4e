#pragma once

#include <cstdint>

namespace kestovan
{
// The audition voice's share of the output: it rises while the clicked note is held, falls after
// its release, and the voice keeps sounding through a short tail.
class AuditionMix
{
public:
    // Sets the smoothing for the rate and ends any audition.
    void prepare (double sampleRate);
    void clear();

    // A new note held for the given duration; restarts from whatever state the mix is in.
    void start (std::int32_t durationMs);

    // The note is held or in its tail, so the audition voice should follow the sound controls.
    bool isSounding() const { return holdSamples > 0 || tailSamples > 0; }

    struct Sample
    {
        bool renderVoice = false; // render the audition voice and mix it in with the share below
        bool releaseNote = false; // the held note ends at this sample, before rendering
        float share = 0.0f;       // weight of the audition voice: (1 - share) x main + share x audition
    };

    // Advances one output sample.
    Sample advance();

    std::int32_t getHoldSamples() const { return holdSamples; }
    std::int32_t getTailSamples() const { return tailSamples; }
    double getMix() const { return mix; }

private:
    double sampleRate = 44100.0;
    std::int32_t holdSamples = 0;
    std::int32_t tailSamples = 0;
    double mix = 0.0;
    double coefficient = 0.0;
};
} // namespace kestovan
