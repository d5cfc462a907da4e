#pragma once

#include "Denormals.h"
#include "PortableMath.h"

#include <cmath>
#include <numbers>

namespace kestovan
{
// A one-pole high-pass that keeps the drive stages' offsets out of the output.
struct DcBlocker
{
    double previousInput = 0.0;
    double previousOutput = 0.0;
    double coefficient = 0.0;
};

inline constexpr double dcBlockerCornerHz = 2.0;

inline double dcBlockerCoefficient (double rate)
{
    return portable::exp (-2.0 * std::numbers::pi * dcBlockerCornerHz / rate);
}

inline double processDcBlocker (DcBlocker& blocker, double input)
{
    const auto output = flushTiny (blocker.coefficient * blocker.previousOutput + input - blocker.previousInput);
    blocker.previousInput = input;
    blocker.previousOutput = output;
    return output;
}
} // namespace kestovan
