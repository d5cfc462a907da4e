#pragma once

#include "KeptResult.h"

#include <cstdint>

namespace kestovan
{
enum class EnvelopeStage : std::int32_t
{
    idle = 0,
    attack = 1,
    decay = 2,
    release = 3
};

// An attack-decay-release envelope: a linear attack to 1, an exponential decay toward a target held
// for as long as the note is, and an exponential release to silence.
struct Envelope
{
    EnvelopeStage stage = EnvelopeStage::idle;
    double level = 0.0;
    double sampleRate = 44100.0; // Hz
};

inline constexpr double envelopeAttackSeconds = 0.0025;
inline constexpr double envelopeMinDecaySeconds = 0.02;
inline constexpr double envelopeReleaseSeconds = 0.018;
inline constexpr double lnTenThousand = 9.210340372; // the release falls to 0.01 % in its time
inline constexpr double envelopeSilence = 1e-10;     // a release ends below this level

// The per-sample factors of the decay and the release, kept while their arguments stand still.
struct EnvelopeExps
{
    KeptExp decay;
    KeptExp release;
};

// Advances the envelope by one sample and returns its value; the decay heads for `target` and covers
// 99 % of the way in decaySeconds.
double advanceEnvelope (Envelope& envelope, double decaySeconds, double target, EnvelopeExps& exps);
double advanceEnvelope (Envelope& envelope, double decaySeconds, double target);
} // namespace kestovan
