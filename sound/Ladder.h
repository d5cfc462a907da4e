#pragma once

#include "Denormals.h"
#include "PortableMath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kestovan
{
// A 4-pole zero-delay-feedback low-pass: four linear trapezoidal one-poles in a feedback loop that is
// saturated once, at the filter input.
struct Ladder
{
    std::array<double, 4> stages {}; // from input to output
    double gain = 0.01;              // one-pole gain g / (1 + g), g the pre-warped cutoff
    double feedback = 0.0;           // 0..ladderMaxFeedback
};

inline constexpr double ladderMaxFeedback = 3.8;
inline constexpr int ladderNewtonSteps = 6;

inline double processLadder (Ladder& ladder, double input)
{
    const auto g = ladder.gain;
    const auto k = ladder.feedback;
    const auto& s = ladder.stages;
    const auto g2 = g * g;
    const auto g4 = g2 * g2;

    // The fourth stage's output is g4 * u + sum for a first-stage input u.
    const auto sum = (g2 * g * s[0] + g2 * s[1] + g * s[2] + s[3]) * (1.0 - g);

    // Solve u = tanh(input - k * (g4 * u + sum)), starting from the solution without saturation.
    // Near the solution g4 * u often no longer moves the argument, and then tanh is not evaluated again.
    auto u = std::clamp ((input - k * sum) / (1.0 + k * g4), -1.0, 1.0);
    auto argument = std::numeric_limits<double>::quiet_NaN();
    auto t = 0.0;

    for (int step = 0; step < ladderNewtonSteps; ++step)
    {
        const auto nextArgument = input - k * (g4 * u + sum);
        if (! (nextArgument == argument))
        {
            argument = nextArgument;
            t = portable::tanh (argument);
        }

        const auto next = std::clamp (u - (u - t) / (1.0 + k * g4 * (1.0 - t * t)), -1.0, 1.0);

        // At a fixed point every further step returns the same value, so the rest can be skipped.
        if (next == u)
            break;

        u = next;
    }

    for (auto& state : ladder.stages)
    {
        const auto v = (u - state) * g;
        const auto y = v + state;
        state = flushTiny (y + v);
        u = y;
    }

    // Resonance costs level; this gives part of it back.
    return (1.0 + k / 2.0) * u;
}
} // namespace kestovan
