#pragma once

#include "Envelope.h"
#include "KeptResult.h"
#include "SampleRates.h"
#include "SignalPath.h"
#include "Smoother.h"
#include "SynthParams.h"

#include <cstdint>

namespace kestovan
{
// The monophonic bass voice: one note at a time, legato on slides, a family blended from a sine sub
// (Sub) to saw and square (Acid), rendered one output sample per call. Allocates nothing; one thread
// at a time.
class SynthVoice
{
public:
    // Idle at 44100 Hz with the default settings and the Sub family.
    SynthVoice();

    // Stores the output rate, designs the filters for it and resets. Throws std::invalid_argument for a
    // rate that is not finite or lies outside 8000..384000 Hz, and then changes nothing.
    void setSampleRate (double rate);

    // Silences the voice at once; every smoother rests on the current settings, velocity gain and
    // accent on 0, so the next note fades in.
    void reset();

    // Sanitises and stores the settings; the sound follows them smoothly.
    void setParams (const SynthParams& newParams);

    // 1 selects Acid, any other value Sub; the sound crossfades over about 12 ms.
    void setFamily (std::int32_t newFamily);

    // Starts a note, or glides to it when slide is set and a note is held. A velocity of 0 or less
    // releases the note instead.
    void triggerNote (std::int32_t noteNumber, std::int32_t velocity, bool accent, bool slide);

    // Releases the sounding note when it is noteNumber, or whatever sounds when noteNumber is negative.
    void releaseNote (std::int32_t noteNumber);

    // The next output sample.
    float renderSample();

    // The next numSamples output samples in double precision, as renderSample computes them before
    // rounding to float.
    void renderBlock (double* destination, std::int32_t numSamples);

    double getSampleRate() const { return sampleRate; }
    double getFrequency() const { return frequency; }
    double getTargetFrequency() const { return targetFrequency; }
    std::int32_t getNote() const { return note; }
    bool isGateOn() const { return gate; }
    bool isSliding() const { return sliding; }
    double getVelocityGain() const { return smoothVelocityGain.current; }
    const Envelope& getAmpEnvelope() const { return ampEnvelope; }
    const Envelope& getFilterEnvelope() const { return filterEnvelope; }
    const Ladder& getLadder() const { return signalPath.ladder; }

private:
    // One output sample's control values, and the gains the decimated value is scaled by.
    struct SampleControls
    {
        SignalControls signal;
        double volume;
        double soundGain;
    };

    SampleControls advanceControls();
    void aimSmoothersAtParams();
    double familyValue() const;

    double sampleRate = 44100.0;
    double frequency;
    double targetFrequency;
    std::int32_t note = -1;
    bool gate = false;
    bool sliding = false;
    std::int32_t family = 0;
    SynthParams params;

    Smoother smoothVolume;
    Smoother smoothLogCutoff;
    Smoother smoothResonance;
    Smoother smoothEnvMod;
    Smoother smoothDecay;
    Smoother smoothAccent;
    Smoother smoothDrive;
    Smoother smoothGlide;
    Smoother smoothFamily;
    Smoother smoothSoundGain;
    Smoother smoothVelocityGain;
    Smoother smoothAccentFlag;

    Envelope ampEnvelope;
    Envelope filterEnvelope;
    SignalPath signalPath;

    EnvelopeExps ampEnvelopeExps;
    EnvelopeExps filterEnvelopeExps;
    KeptExp glideFactor;
    KeptExp baseCutoff;
    KeptResult<portable::exp2> envModFactor;
    KeptResult<portable::tan> prewarpedCutoff;
};
} // namespace kestovan
