/*
 * Fades an auditioned note in and out, one sample per advance call. prepare must run first, as it
 * sets the rate and coefficient. start opens a hold; when it runs out, advance requests the note's
 * release and the voice keeps rendering through a tail.
 */
#include "AuditionMix.h"

#include "sound/PortableMath.h"

#include <cmath>

namespace kestovan
{
namespace
{
    constexpr double maximumShare = 0.65;
    constexpr double mixTimeSeconds = 0.008; // 99 % of the way in this time
    constexpr double ln100 = 4.605170186;
    constexpr double silentMix = 1e-10;
    constexpr double tailSeconds = 0.05;
} // namespace

void AuditionMix::prepare (double rate)
{
    sampleRate = rate;
    // After 8 ms, 384 samples at 48 kHz, a hundredth of the distance remains.
    coefficient = portable::exp (-ln100 / (sampleRate * mixTimeSeconds));
    clear();
}

void AuditionMix::clear()
{
    holdSamples = 0;
    tailSamples = 0;
    mix = 0.0;
}

void AuditionMix::start (std::int32_t durationMs)
{
    // The mix is left alone, so a restart continues from the current level.
    holdSamples = static_cast<std::int32_t> (durationMs * sampleRate / 1000.0);
    tailSamples = 0;
}

AuditionMix::Sample AuditionMix::advance()
{
    Sample result;

    if (holdSamples > 0)
    {
        if (--holdSamples == 0)
        {
            result.releaseNote = true;
            tailSamples = static_cast<std::int32_t> (sampleRate * tailSeconds);
        }
    }
    else if (tailSamples <= 0 && mix <= 0.0)
    {
        return result;
    }

    if (holdSamples > 0)
    {
        mix = (mix - 1.0) * coefficient + 1.0;
    }
    else
    {
        mix *= coefficient;
        // Snapping to zero lets the idle branch above be reached.
        if (mix < silentMix)
            mix = 0.0;
    }

    if (holdSamples == 0 && tailSamples > 0)
        --tailSamples;

    result.renderVoice = true;
    result.share = static_cast<float> (mix * maximumShare);
    return result;
}
} // namespace kestovan
