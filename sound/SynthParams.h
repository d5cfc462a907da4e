#pragma once

namespace kestovan
{
// The voice's sound settings, as the host parameters deliver them.
struct SynthParams
{
    float volume = 0.55f;  // linear gain
    float cutoff = 500.0f; // Hz
    float resonance = 0.25f;
    float envMod = 0.5f;
    float decay = 0.25f; // seconds
    float accent = 0.5f;
    float drive = 0.2f;
    float glide = 0.08f; // seconds
    bool sound = true;

    bool operator== (const SynthParams&) const = default;
};

// The span a setting is held to.
struct ParamRange
{
    double minimum;
    double maximum;
};

inline constexpr ParamRange volumeRange { 0.0, 1.0 };
inline constexpr ParamRange cutoffRange { 20.0, 18000.0 };
inline constexpr ParamRange resonanceRange { 0.0, 1.0 };
inline constexpr ParamRange envModRange { 0.0, 1.0 };
inline constexpr ParamRange decayRange { 0.03, 2.0 };
inline constexpr ParamRange accentRange { 0.0, 1.0 };
inline constexpr ParamRange driveRange { 0.0, 1.0 };
inline constexpr ParamRange glideRange { 0.0, 0.5 };

// The fallback for a value that is NaN or infinite, otherwise the value clamped to minimum..maximum.
double clampOrDefault (float value, double minimum, double maximum, double fallback);

// Every setting clamped to its range; a value that is not finite becomes that setting's default.
SynthParams sanitiseParams (const SynthParams& params);
} // namespace kestovan
