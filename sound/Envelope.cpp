/*
 * Steps an envelope by one sample according to its stage. Attack passes into decay and release
 * into idle here, while starting an attack or a release is left to the caller.
 */
#include "Envelope.h"

#include "Denormals.h"
#include "PortableMath.h"
#include "Smoother.h"

#include <algorithm>
#include <cmath>

namespace kestovan
{
double advanceEnvelope (Envelope& envelope, double decaySeconds, double target, EnvelopeExps& exps)
{
    switch (envelope.stage)
    {
    case EnvelopeStage::idle:
        return 0.0;

    case EnvelopeStage::attack:
        // At 44100 Hz a rise from 0 spans 110.25 steps, so the 111th reaches 1 and is clamped.
        envelope.level += 1.0 / (envelope.sampleRate * envelopeAttackSeconds);

        if (envelope.level >= 1.0)
        {
            envelope.level = 1.0;
            envelope.stage = EnvelopeStage::decay;
        }
        break;

    case EnvelopeStage::decay:
    {
        const auto seconds = std::max (decaySeconds, envelopeMinDecaySeconds);
        envelope.level =
            target + (envelope.level - target) * exps.decay (-lnOneHundred / (seconds * envelope.sampleRate));
        break;
    }

    case EnvelopeStage::release:
        // From level 1 the fall to envelopeSilence takes 2.5 release times, about 45 ms.
        envelope.level *= exps.release (-lnTenThousand / (envelope.sampleRate * envelopeReleaseSeconds));

        if (envelope.level < envelopeSilence)
        {
            envelope.level = 0.0;
            envelope.stage = EnvelopeStage::idle;
        }
        break;
    }

    envelope.level = flushTiny (envelope.level);
    return envelope.level;
}

double advanceEnvelope (Envelope& envelope, double decaySeconds, double target)
{
    EnvelopeExps exps;
    return advanceEnvelope (envelope, decaySeconds, target, exps);
}
} // namespace kestovan
