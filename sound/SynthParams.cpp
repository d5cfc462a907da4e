/*
 * Brings raw host settings into the ranges the voice can work with. Float settings pass through
 * one finite check and clamp, with a default-built SynthParams as the source of fallbacks, and the
 * on/off setting is copied unchanged.
 */
#include "SynthParams.h"

#include <algorithm>
#include <cmath>

namespace kestovan
{
double clampOrDefault (float value, double minimum, double maximum, double fallback)
{
    // This has to come before the clamp, which would hand NaN straight back because its
    // comparisons with NaN are false.
    if (! std::isfinite (value))
        return fallback;

    return std::clamp (static_cast<double> (value), minimum, maximum);
}

SynthParams sanitiseParams (const SynthParams& params)
{
    const SynthParams defaults;
    const auto sanitise = [] (float value, ParamRange range, float fallback) {
        return static_cast<float> (
            clampOrDefault (value, range.minimum, range.maximum, static_cast<double> (fallback)));
    };

    // These initialisers are positional, so they must keep the field order of SynthParams.
    return { sanitise (params.volume, volumeRange, defaults.volume),
             sanitise (params.cutoff, cutoffRange, defaults.cutoff),
             sanitise (params.resonance, resonanceRange, defaults.resonance),
             sanitise (params.envMod, envModRange, defaults.envMod),
             sanitise (params.decay, decayRange, defaults.decay),
             sanitise (params.accent, accentRange, defaults.accent),
             sanitise (params.drive, driveRange, defaults.drive),
             sanitise (params.glide, glideRange, defaults.glide),
             params.sound };
}
} // namespace kestovan
