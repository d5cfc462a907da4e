/*
 * Plays one note at a time by splitting the work into a control side and an oversampled signal
 * path. Note and setting calls do no audio work: they move smoother targets, envelope stages and
 * the target pitch. Rendering then advances those once per output sample, turns them into signal
 * controls, and runs the signal path over short batches. A new sample rate redesigns the filters
 * and resets the voice, since its coefficients and envelopes depend on the rate.
 */
#include "SynthVoice.h"

#include "pattern/MusicalTables.h"
#include "PortableMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace kestovan
{
namespace
{
    constexpr double restingFrequency = 65.406391325; // MIDI note 36
    // Caps both the oscillator pitch and the filter cutoff below half the output rate: 3200 Hz at
    // a rate of 8000 Hz.
    constexpr double maxFrequencyPerSampleRate = 0.4;
    constexpr int lowestNote = 0;
    constexpr int highestNote = 127;
    constexpr int lowestVelocity = 1;
    constexpr int highestVelocity = 127;

    constexpr double paramSmoothingSeconds = 0.012;
    constexpr double soundSmoothingSeconds = 0.008;
    constexpr double noteSmoothingSeconds = 0.004; // velocity gain and accent flag

    constexpr double velocityGainSpan = 0.65;
    constexpr double velocityGainFloor = 0.35;
    constexpr double minGlideSeconds = 1e-5; // at or below this a slide jumps

    // Family-dependent quantities: the Sub value plus the Acid extra times the smoothed family.
    constexpr double subSustain = 0.18;
    // The sustain level thus runs from 0.18 at Sub to 0.36 at Acid; the pairs below add up in the
    // same way.
    constexpr double acidExtraSustain = 0.18;
    constexpr double subFilterDecayScale = 0.7;
    constexpr double acidExtraFilterDecayScale = 0.3;
    constexpr double subEnvModOctaves = 2.0;
    constexpr double acidExtraEnvModOctaves = 3.0;
    constexpr double subResonanceScale = 0.22;
    constexpr double acidExtraResonanceScale = 0.78;
    constexpr double subPreDrive = 1.8;
    constexpr double acidExtraPreDrive = 5.2;

    constexpr double accentEnvModBoost = 0.65;
    constexpr double accentAmplitudeBoost = 0.45;
    constexpr double postDriveAmount = 0.25;
} // namespace

SynthVoice::SynthVoice()
    : frequency (restingFrequency)
    , targetFrequency (restingFrequency)
{
    setSampleRate (sampleRate);
}

void SynthVoice::setSampleRate (double rate)
{
    // Tested before anything is changed, so a refused rate leaves the voice as it was.
    if (! isSupportedSampleRate (rate))
        throw std::invalid_argument ("Sample rate must be finite and between 8000 and 384000 Hz");

    sampleRate = rate;
    params = sanitiseParams (params);
    prepareSignalPath (signalPath, sampleRate);
    // Comes last because it reads the new rate and the sanitised settings.
    reset();
}

void SynthVoice::reset()
{
    clearSignalPath (signalPath);
    frequency = restingFrequency;
    targetFrequency = restingFrequency;
    ampEnvelope = { EnvelopeStage::idle, 0.0, sampleRate };
    filterEnvelope = { EnvelopeStage::idle, 0.0, sampleRate };
    gate = false;
    sliding = false;
    note = -1;

    // Targets are set first, because the settling below puts these smoothers at rest on their own
    // targets. Otherwise a reset would be followed by a drift from old values.
    aimSmoothersAtParams();
    smoothFamily.target = familyValue();

    const auto paramCoefficient = smoothingCoefficient (sampleRate, paramSmoothingSeconds);
    for (auto* smoother : { &smoothVolume, &smoothLogCutoff, &smoothResonance, &smoothEnvMod, &smoothDecay,
                            &smoothAccent, &smoothDrive, &smoothGlide, &smoothFamily })
        settleSmoother (*smoother, smoother->target, paramCoefficient);

    settleSmoother (smoothSoundGain, smoothSoundGain.target, smoothingCoefficient (sampleRate, soundSmoothingSeconds));

    // Restarting from 0 fades the first note after a reset in.
    const auto noteCoefficient = smoothingCoefficient (sampleRate, noteSmoothingSeconds);
    settleSmoother (smoothVelocityGain, 0.0, noteCoefficient);
    settleSmoother (smoothAccentFlag, 0.0, noteCoefficient);
}

void SynthVoice::setParams (const SynthParams& newParams)
{
    // Only targets change here, so a setting moves gradually while rendering: at 48000 Hz, 12 ms
    // is 576 samples for 99 % of a step.
    params = sanitiseParams (newParams);
    aimSmoothersAtParams();
}

void SynthVoice::setFamily (std::int32_t newFamily)
{
    // Any value other than familyAcid counts as Sub.
    family = newFamily == familyAcid ? familyAcid : familySub;
    smoothFamily.target = familyValue();
}

void SynthVoice::triggerNote (std::int32_t noteNumber, std::int32_t velocity, bool accent, bool slide)
{
    // A velocity of zero or below acts as a note-off.
    if (velocity <= 0)
    {
        releaseNote (noteNumber);
        return;
    }

    note = std::clamp (noteNumber, lowestNote, highestNote);
    velocity = std::clamp (velocity, lowestVelocity, highestVelocity);

    // Legato needs a note that is still held; a slide after a release retriggers.
    sliding = gate && slide;
    // Set only after sliding has been worked out, which needs the gate as the previous note left
    // it.
    gate = true;

    // Equal temperament around note 69: note 81 gives 440 x 2^1 = 880 Hz. Note 127, about 12544
    // Hz, would be capped at 3200 Hz for a rate of 8000 Hz.
    targetFrequency = std::min (440.0 * portable::exp2 ((note - 69) / 12.0), maxFrequencyPerSampleRate * sampleRate);

    // A slide skips this, so the envelopes carry on and the frequency travels from its present
    // value in advanceControls.
    if (! sliding)
    {
        // The attack climbs from wherever the envelopes stand.
        frequency = targetFrequency;
        ampEnvelope.stage = EnvelopeStage::attack;
        filterEnvelope.stage = EnvelopeStage::attack;
    }

    // Velocity 127 gives a gain of 1.0 and velocity 1 about 0.355, so soft notes stay audible.
    smoothVelocityGain.target = velocity * velocityGainSpan / highestVelocity + velocityGainFloor;
    smoothAccentFlag.target = accent ? 1.0 : 0.0;
}

void SynthVoice::releaseNote (std::int32_t noteNumber)
{
    // A negative number releases whatever is held. Otherwise only the latest note counts, so
    // letting go of an earlier key during overlapping playing does not cut off the new one.
    if (noteNumber >= 0 && noteNumber != note)
        return;

    gate = false;
    sliding = false;
    note = -1;

    // An idle envelope stays idle, as it has nothing to release.
    for (auto* envelope : { &ampEnvelope, &filterEnvelope })
        if (envelope->stage != EnvelopeStage::idle)
            envelope->stage = EnvelopeStage::release;
}

float SynthVoice::renderSample()
{
    double value = 0.0;
    renderBlock (&value, 1);
    return static_cast<float> (value);
}

void SynthVoice::renderBlock (double* destination, std::int32_t numSamples)
{
    // The control side of a run first: it does not depend on the signal path, which then runs the
    // whole run's oscillators, filter and output stages together.
    for (std::int32_t start = 0; start < numSamples; start += maxSignalPathRun)
    {
        // The last run takes the remainder: 70 samples are rendered as 32, 32 and 6.
        const auto count = std::min (maxSignalPathRun, numSamples - start);
        std::array<SampleControls, maxSignalPathRun> samples;
        std::array<SignalControls, maxSignalPathRun> signal;
        for (std::size_t i = 0; i < static_cast<std::size_t> (count); ++i)
        {
            samples[i] = advanceControls();
            signal[i] = samples[i].signal;
        }

        std::array<double, maxSignalPathRun> decimated;
        renderSignalPath (signalPath, signal.data(), count, sampleRate, decimated.data());
        // Volume and the sound gain are applied after the saturation stages, so they change
        // loudness without changing the amount of distortion.
        for (std::size_t i = 0; i < static_cast<std::size_t> (count); ++i)
            destination[static_cast<std::size_t> (start) + i] = samples[i].volume * decimated[i] * samples[i].soundGain;
    }
}

SynthVoice::SampleControls SynthVoice::advanceControls()
{
    // Smoothers move before anything reads them, so all values below belong to the same sample.
    for (auto* smoother :
         { &smoothVolume, &smoothLogCutoff, &smoothResonance, &smoothEnvMod, &smoothDecay, &smoothAccent, &smoothDrive,
           &smoothGlide, &smoothFamily, &smoothSoundGain, &smoothVelocityGain, &smoothAccentFlag })
        advanceSmoother (*smoother);

    const auto familyBlend = smoothFamily.current;
    const auto decay = smoothDecay.current;
    const auto glide = smoothGlide.current;
    // Zero for an unaccented note once the flag has settled. An accent setting of 0.5 on an
    // accented note raises the amplitude by a factor of 1.225.
    const auto accentAmount = smoothAccent.current * smoothAccentFlag.current;

    const auto amplitude =
        advanceEnvelope (ampEnvelope, decay, subSustain + acidExtraSustain * familyBlend, ampEnvelopeExps);
    const auto filterLevel =
        advanceEnvelope (filterEnvelope, (subFilterDecayScale + acidExtraFilterDecayScale * familyBlend) * decay, 0.0,
                         filterEnvelopeExps);

    // The remaining distance to the target shrinks by a factor each sample. The glide range starts
    // at 0, so the test also keeps the division away from zero.
    if (sliding && glide > minGlideSeconds)
        frequency =
            targetFrequency + (frequency - targetFrequency) * glideFactor (-lnOneHundred / (glide * sampleRate));
    else
        frequency = targetFrequency;

    // With envelope modulation at 0.5, a filter level of 1 and no accent, Acid opens the cutoff by
    // 5 x 0.5 = 2.5 octaves and Sub by 1.
    const auto envModOctaves = (subEnvModOctaves + acidExtraEnvModOctaves * familyBlend) * smoothEnvMod.current
                               * filterLevel * (1.0 + accentEnvModBoost * accentAmount);
    // The upper limit is 17640 Hz at 44100 Hz and 18000 Hz at 48000 Hz. Supported rates keep it
    // above the lower limit, as std::clamp requires.
    const auto cutoff =
        std::clamp (envModFactor (envModOctaves) * baseCutoff (smoothLogCutoff.current), cutoffRange.minimum,
                    std::min (maxFrequencyPerSampleRate * sampleRate, cutoffRange.maximum));

    // The cutoff is pre-warped for the oversampled rate the filter runs at.
    const auto g = prewarpedCutoff (std::numbers::pi * cutoff / (oversamplingFactor * sampleRate));
    // Full resonance reaches the whole of ladderMaxFeedback on Acid but only 22 % of it on Sub.
    const auto feedback =
        std::clamp ((subResonanceScale + acidExtraResonanceScale * familyBlend) * smoothResonance.current, 0.0, 1.0)
        * ladderMaxFeedback;

    const auto drive = smoothDrive.current;
    // Filled by position in the field order of SignalControls. With drive at 0 both drive gains
    // are 1; at full drive on Acid they are 8 and 1.25.
    const SignalControls signal { frequency,
                                  familyBlend,
                                  (subPreDrive + acidExtraPreDrive * familyBlend) * drive + 1.0,
                                  postDriveAmount * drive + 1.0,
                                  smoothVelocityGain.current * amplitude * (1.0 + accentAmplitudeBoost * accentAmount),
                                  g / (1.0 + g),
                                  feedback };
    return { signal, smoothVolume.current, smoothSoundGain.current };
}

void SynthVoice::aimSmoothersAtParams()
{
    smoothVolume.target = static_cast<double> (params.volume);
    // Smoothing the logarithm makes sweeps even in pitch: halfway from 500 to 2000 Hz is 1000 Hz.
    // The sanitised cutoff is at least 20 Hz, so the logarithm is finite.
    smoothLogCutoff.target =
        static_cast<double> (portable::log (params.cutoff)); // the float logarithm of the float setting
    smoothResonance.target = static_cast<double> (params.resonance);
    smoothEnvMod.target = static_cast<double> (params.envMod);
    smoothDecay.target = static_cast<double> (params.decay);
    smoothAccent.target = static_cast<double> (params.accent);
    smoothDrive.target = static_cast<double> (params.drive);
    smoothGlide.target = static_cast<double> (params.glide);
    // Switching the sound off is therefore a short fade rather than a cut.
    smoothSoundGain.target = params.sound ? 1.0 : 0.0;
}

double SynthVoice::familyValue() const
{
    // Acid must be exactly 1.0: the smoother lands on it, and the source blend then skips the sub
    // by an equality test.
    return family == familyAcid ? 1.0 : 0.0;
}
} // namespace kestovan
