#pragma once

#include "PortableMath.h"

#include <cmath>

namespace kestovan
{
// ln 100: a one-pole recursion with coefficient exp(-lnOneHundred / n) covers 99 % of a step in n samples.
inline constexpr double lnOneHundred = 4.605170186;

// A one-pole follower that moves `current` toward `target`.
struct Smoother
{
    double current = 0.0;
    double target = 0.0;
    double coefficient = 0.0;
};

// Closer than this, the smoother lands on its target, so it settles exactly and leaves no denormals.
inline constexpr double smootherSnapDistance = 1e-12;

// The coefficient that follows a step to within 1 % in the given time.
inline double smoothingCoefficient (double sampleRate, double seconds)
{
    return portable::exp (-lnOneHundred / (sampleRate * seconds));
}

inline void advanceSmoother (Smoother& smoother)
{
    // At rest the step below would give the target again; most smoothers are at rest most of the time.
    if (smoother.current == smoother.target)
        return;

    smoother.current = (smoother.current - smoother.target) * smoother.coefficient + smoother.target;

    if (std::abs (smoother.current - smoother.target) < smootherSnapDistance)
        smoother.current = smoother.target;
}

// Puts the smoother at rest on a value with a new coefficient.
inline void settleSmoother (Smoother& smoother, double value, double coefficient)
{
    smoother = { value, value, coefficient };
}
} // namespace kestovan
