/*
 * Pairs double-precision math functions with long double references and measures how far apart the
 * two come out, in units in the last place. mathFunctionCases() supplies the pairs,
 * mathSweepInputs() builds the inputs for one of them, and sweep() runs both functions over these
 * inputs and reports an error together with its input. No state is shared between the three, so a
 * caller chains them for each function and sets its own limit on the result.
 */
#pragma once

#include "UlpError.h"

#include "sound/PortableMath.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kestovan
{
// One function of the voice's portable math with its long double reference and the spans of input
// where it is used most or where its algorithm changes.
struct MathFunctionCase
{
    const char* name;
    double (*portable) (double);
    long double (*exact) (long double);
    std::vector<std::pair<double, double>> spans;
};

inline std::vector<MathFunctionCase> mathFunctionCases()
{
    // tanh has to stay first, because the four-lane tanh test takes the front case and asserts its
    // name. The lambdas settle which overload is called, and since they capture nothing they
    // convert to the plain function pointers of the case.
    return {
        { "tanh",
          [] (double x) { return portable::tanh (x); },
          [] (long double x) { return std::tanh (x); },
          { { -0.7, 0.7 }, { -25.0, 25.0 }, { 0.6, 0.65 }, { -1e-7, 1e-7 } } },
        { "sin",
          [] (double x) { return portable::sin (x); },
          [] (long double x) { return std::sin (x); },
          { { 0.0, 6.3 }, { -2000.0, 2000.0 }, { 1500.0, 1e6 }, { -1e22, 1e22 } } },
        { "cos",
          [] (double x) { return portable::cos (x); },
          [] (long double x) { return std::cos (x); },
          { { 0.0, 6.3 }, { -2000.0, 2000.0 }, { 1500.0, 1e6 }, { -1e22, 1e22 } } },
        { "tan",
          [] (double x) { return portable::tan (x); },
          [] (long double x) { return std::tan (x); },
          { { 0.0, 0.32 }, { -2000.0, 2000.0 }, { 1500.0, 1e6 }, { -1e22, 1e22 } } },
        { "exp",
          [] (double x) { return portable::exp (x); },
          [] (long double x) { return std::exp (x); },
          { { -20.0, 1.0 }, { -750.0, 712.0 }, { -746.0, -707.0 }, { 700.0, 710.0 } } },
        { "exp2",
          [] (double x) { return portable::exp2 (x); },
          [] (long double x) { return std::exp2 (x); },
          { { -6.0, 6.0 }, { -1080.0, 1025.0 }, { -1076.0, -1020.0 }, { 1020.0, 1024.0 } } },
        { "log",
          [] (double x) { return portable::log (x); },
          [] (long double x) { return std::log (x); },
          { { 0.5, 2.0 }, { 0.999, 1.001 }, { 20.0, 18000.0 }, { 0.0, 1e-300 } } },
    };
}

// Inputs for a sweep: random bit patterns (every magnitude, both signs, NaNs and subnormals), then
// uniform draws in each span, then the boundaries every function must get right.
inline std::vector<double> mathSweepInputs (const MathFunctionCase& function, std::size_t perKind, std::uint64_t seed)
{
    // The engine's sequence is fixed by the standard, so a seed gives the same bit patterns again
    // on each run and a failing one can be reproduced. The uniform draws also depend on the
    // standard library's distribution.
    std::mt19937_64 random (seed);
    std::vector<double> inputs;
    // One batch of raw bits, one batch per span and spare room for the 29 fixed values below: with
    // perKind 10 and four spans that is 50 random inputs plus 32 places.
    inputs.reserve (perKind * (1 + function.spans.size()) + 32);

    for (std::size_t i = 0; i < perKind; ++i)
        inputs.push_back (std::bit_cast<double> (random()));

    for (const auto& [low, high] : function.spans)
    {
        std::uniform_real_distribution<double> uniform (low, high);
        for (std::size_t i = 0; i < perKind; ++i)
            inputs.push_back (uniform (random));
    }

    // The list is the same for each function, so some values lie outside a domain, such as -1600
    // for log, where the reference gives NaN.
    const auto infinity = std::numeric_limits<double>::infinity();
    for (const auto x : { 0.0,
                          -0.0,
                          infinity,
                          -infinity,
                          std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::denorm_min(),
                          -std::numeric_limits<double>::denorm_min(),
                          std::numeric_limits<double>::min(),
                          std::numeric_limits<double>::max(),
                          -std::numeric_limits<double>::max(),
                          0x1p-27,
                          0.625,
                          22.0,
                          1600.0,
                          -1600.0,
                          709.782712893384,
                          -745.1332191019411,
                          -745.1332191019412,
                          1024.0,
                          -1074.0,
                          -1075.0,
                          1.0,
                          2.0,
                          0.5,
                          6381956970095103.0 * 0x1p797,
                          5.319372648326541e+255,
                          1.5707963267948966,
                          3.141592653589793,
                          0.7853981633974483 })
        inputs.push_back (x);
    return inputs;
}

struct SweepResult
{
    double largestError = 0.0;
    // Still the initial 0.0 when no input gave any error.
    double worstInput = 0.0;
};

inline SweepResult sweep (const MathFunctionCase& function, const std::vector<double>& inputs)
{
    SweepResult result;
    for (const auto x : inputs)
    {
        // Widening a double to long double is exact, so both functions get the same input.
        const auto error = ulpError (function.portable (x), function.exact (static_cast<long double> (x)));
        if (! (error <= result.largestError))
        {
            result.largestError = error;
            result.worstInput = x;
        }
    }
    return result;
}
} // namespace kestovan
