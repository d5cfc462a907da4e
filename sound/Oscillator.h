#pragma once

#include "PortableMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestovan
{
// One phase drives all four waveforms; the triangle is the integrated square.
struct Oscillator
{
    double phase = 0.0; // 0 <= phase < 1
    double triangle = -1.0;
    double previousSquare = 0.0;
};

// The four waveforms of one step, all read at the phase before the step.
struct OscillatorOutput
{
    double sine;
    double saw;
    double square;
    double triangle;
};

inline constexpr double minPhaseIncrement = 1e-9;
inline constexpr double maxPhaseIncrement = 0.45;
inline constexpr double triangleLeak = 0.04; // per unit of phase increment: pulls any offset back to 0

// The polynomial correction that band-limits a unit jump at phase 0, for a phase increment dt.
inline double polyBlep (double t, double dt)
{
    if (t < dt)
    {
        const auto x = t / dt;
        return 2.0 * x - x * x - 1.0;
    }

    if (t > 1.0 - dt)
    {
        const auto x = (t - 1.0) / dt;
        return x * x + 2.0 * x + 1.0;
    }

    return 0.0;
}

// The phase increment of one step at a frequency and step rate.
inline double phaseIncrement (double frequency, double rate)
{
    return std::clamp (frequency / rate, minPhaseIncrement, maxPhaseIncrement);
}

// One step of every waveform but the sine, which is left to the caller as sin(2 pi x phase): a
// source that does not hear the sine need not work it out. The increment dt is the caller's, so that
// steps at one frequency share its division.
inline OscillatorOutput advanceOscillatorWithoutSine (Oscillator& oscillator, double dt, double& phase)
{
    const auto p = oscillator.phase;
    phase = p;

    const auto saw = 2.0 * p - 1.0 - polyBlep (p, dt);
    const auto halfTurn = p < 0.5 ? p + 0.5 : p - 0.5;
    const auto square = (p < 0.5 ? 1.0 : -1.0) + polyBlep (p, dt) - polyBlep (halfTurn, dt);

    oscillator.triangle =
        2.0 * dt * (square + oscillator.previousSquare) + (1.0 - triangleLeak * dt) * oscillator.triangle;
    oscillator.previousSquare = square;

    oscillator.phase = p + dt;
    if (oscillator.phase >= 1.0)
        oscillator.phase -= 1.0;

    return { 0.0, saw, square, oscillator.triangle };
}

inline double sineAtPhase (double phase)
{
    return portable::sin (2.0 * std::numbers::pi * phase);
}

inline OscillatorOutput advanceOscillator (Oscillator& oscillator, double frequency, double rate)
{
    double phase = 0.0;
    auto waves = advanceOscillatorWithoutSine (oscillator, phaseIncrement (frequency, rate), phase);
    waves.sine = sineAtPhase (phase);
    return waves;
}
} // namespace kestovan
