#pragma once

#include "Denormals.h"
#include "PortableMath.h"

#include <algorithm>
#include <array>
#include <cstddef>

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

// What the solve needs from the gain and feedback, worked out once for all oversampled steps that
// share them.
struct LadderCoefficients
{
    double gain;
    double feedback;
    double loopGain;                   // k g^4: how strongly the first stage's input feeds back onto itself
    double inverseLoop;                // 1 / (1 + k g^4)
    double feedbackOverLoop;           // k / (1 + k g^4)
    double sumSlope;                   // how the next step's stage sum moves with this step's first-stage input
    std::array<double, 4> stateSlopes; // the same for each stage state
    double outputGain;                 // 1 + k / 2
};

inline LadderCoefficients ladderCoefficients (const Ladder& ladder)
{
    const auto g = ladder.gain;
    const auto k = ladder.feedback;
    const auto g2 = g * g;
    const auto g4 = g2 * g2;
    return { g,
             k,
             k * g4,
             1.0 / (1.0 + k * g4),
             k / (1.0 + k * g4),
             8.0 * g4 * (1.0 - g),
             { 2.0 * g, 2.0 * g2, 2.0 * g2 * g, 2.0 * g4 },
             1.0 + k / 2.0 };
}

namespace detail
{
    // Newton steps stop once the tanh argument moves by less than this: the next step would move u
    // by less than 0.4 x (this)^2, far below one ulp.
    inline constexpr double ladderArgumentSettled = 0x1p-28;

    // The same for the first step, Halley's, which leaves an error of about a third of the cube of
    // its move.
    inline constexpr double ladderArgumentSettledByHalley = 0x1p-19;

    inline double clampUnit (double u)
    {
        return std::clamp (u, -1.0, 1.0);
    }

    // tanh(d) for |d| <= 0.03, its series to d^9.
    inline double tanhOfSmall (double d)
    {
        constexpr std::array<double, 5> series { 1.0, -0x1.5555555555555p-2, 0x1.1111111111111p-3,
                                                 -0x1.ba1ba1ba1ba1cp-5, 0x1.664f4882c10fap-6 };
        return d * portable::detail::estrin (d * d, series);
    }
} // namespace detail

namespace detail
{
    // tanh(a) as a quotient n / d, with q = d^2 - n^2 = d^2 (1 - tanh^2(a)): a Newton step that takes
    // it needs only its own division. Below 0.625 it is the portable tanh's fit over 1; above, with
    // e = e^(2|a|), (e - 1) / (e + 1) and q = 4e.
    struct TanhQuotient
    {
        double n;
        double d;
        double q;
    };

    inline TanhQuotient tanhQuotient (double a)
    {
        const auto magnitude = portable::detail::magnitude (a);
        if (magnitude < 0.625)
        {
            const auto t = portable::detail::tanhBelowSwitch (a);
            return { t, 1.0, (1.0 - t) * (1.0 + t) };
        }

        // Past 22 the quotient is 1 to the last bit; the limit also keeps e^(2|a|) finite.
        const auto e = portable::detail::expFinite (2.0 * std::min (magnitude, 22.0));
        return { portable::detail::withSignOf (e - 1.0, a), e + 1.0, 4.0 * e };
    }
} // namespace detail

// The first-stage input u that solves u = tanh(drive - k g^4 u), where drive = input - k x sum. Starts
// from the solution without saturation with a Halley step, which settles the solve alone unless the
// loop gain is large; a second step, Newton's, takes tanh at its moved argument from the first one's
// by the addition formula, so only the first needs a full tanh, and each step needs one division.
// Inlined into the step whatever the compiler's size budget, like the step into its loop: a call would
// take the run's state through memory on every step.
[[gnu::always_inline]] inline double solveLadderInput (double input, double sum, const LadderCoefficients& c)
{
    using detail::clampUnit;
    const auto m = c.loopGain;
    const auto drive = input - c.feedback * sum;

    // The solution without saturation, worked out from the input and the sum directly so that it does
    // not wait for drive; unclamped, its tanh argument drive - m u0 is the solution itself.
    const auto linear = input * c.inverseLoop - c.feedbackOverLoop * sum;
    const auto u0 = clampUnit (linear);
    const auto a0 = u0 == linear ? linear : drive - m * u0;

    // Halley's step u - 2 f f' / (2 f'^2 - f f'') on f(u) = u - tanh(drive - m u), with t = n / d and
    // 1 - t^2 = q / d^2: u - F P d / (P^2 - m^2 n q F), F = u d - n, P = d^2 + m q.
    const auto [n0, d0, q0] = detail::tanhQuotient (a0);
    const auto mq0 = m * q0;
    const auto f = u0 * d0 - n0;
    const auto p = d0 * d0 + mq0;
    const auto u1 = clampUnit (u0 - (f * p * d0) / (p * p - (mq0 * m) * n0 * f));

    const auto delta1 = m * (u0 - u1);
    if (portable::detail::magnitude (delta1) < detail::ladderArgumentSettledByHalley)
        return u1;

    // Newton's step u - (u - t) / (1 + m (1 - t^2)) with t = n / d, over d^2, and
    // tanh(a0 + delta) = (n0 + d0 tau) / (d0 + n0 tau), where q takes the factor 1 - tau^2.
    const auto tau = detail::tanhOfSmall (delta1);
    const auto n = n0 + d0 * tau;
    const auto d = d0 + n0 * tau;
    const auto mq1 = mq0 * (1.0 - tau * tau);
    auto u = clampUnit ((n * d + mq1 * u1) / (d * d + mq1));
    auto delta = m * (u1 - u);

    for (int step = 2;
         step < ladderNewtonSteps && ! (portable::detail::magnitude (delta) < detail::ladderArgumentSettled); ++step)
    {
        const auto t = portable::tanh (drive - m * u);
        const auto next = clampUnit (u - (u - t) / (1.0 + m * (1.0 - t * t)));
        delta = m * (u - next);
        u = next;
    }
    return u;
}

// A run of oversampled steps with the same gain and feedback: the coefficients, and the stage sum the
// next step starts from.
struct LadderRun
{
    LadderCoefficients coefficients;
    double sum;
};

inline LadderRun startLadderRun (const Ladder& ladder)
{
    const auto c = ladderCoefficients (ladder);
    const auto g = c.gain;
    const auto& s = ladder.stages;

    // The fourth stage's output is g^4 u + sum for a first-stage input u.
    return { c, (g * g * g * s[0] + g * g * s[1] + g * s[2] + s[3]) * (1.0 - g) };
}

// One oversampled step of a run; returns the filter output. Always inlined, like the solve.
[[gnu::always_inline]] inline double processLadderStep (Ladder& ladder, LadderRun& run, double input)
{
    const auto& c = run.coefficients;
    const auto g = c.gain;
    const auto h = 1.0 - g;
    auto& s = ladder.stages;
    const auto sum = run.sum;

    // Each stage's output is linear in u; their u-free parts do not wait for the solve.
    const auto b0 = h * s[0];
    const auto b1 = g * b0 + h * s[1];
    const auto b2 = g * b1 + h * s[2];
    const std::array<double, 4> rest { 2.0 * b0 - s[0], 2.0 * b1 - s[1], 2.0 * b2 - s[2], 2.0 * sum - s[3] };
    const auto nextSumRest = (g * g * g * rest[0] + g * g * rest[1] + g * rest[2] + rest[3]) * h;

    const auto u = solveLadderInput (input, sum, c);

    for (std::size_t stage = 0; stage < s.size(); ++stage)
        s[stage] = flushTiny (c.stateSlopes[stage] * u + rest[stage]);
    run.sum = c.sumSlope * u + nextSumRest;

    // Resonance costs level; the output gain gives part of it back.
    return c.outputGain * (c.stateSlopes[3] * 0.5 * u + sum);
}

// One oversampled step; returns the filter output.
inline double processLadder (Ladder& ladder, double input)
{
    auto run = startLadderRun (ladder);
    return processLadderStep (ladder, run, input);
}
} // namespace kestovan
