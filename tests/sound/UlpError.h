#pragma once

#include <cmath>
#include <limits>

namespace kestovan
{
// How far a double result lies from the exact value, in units in the last place of the double nearest
// to it. A long double reference carries 11 bits more than a double, so this resolves about 0.001 ulp.
// Matching NaNs and matching infinities count as 0; any other disagreement about them as infinity.
inline double ulpError (double result, long double exact)
{
    const auto nearest = static_cast<double> (exact);
    if (std::isnan (exact) || std::isnan (result))
        return std::isnan (exact) && std::isnan (result) ? 0.0 : std::numeric_limits<double>::infinity();
    if (std::isinf (nearest) || std::isinf (result))
        return nearest == result ? 0.0 : std::numeric_limits<double>::infinity();

    int exponent = 0;
    std::frexp (nearest, &exponent);
    const auto ulp = std::ldexp (1.0L, std::max (exponent - 53, -1074));
    return static_cast<double> (std::fabs (static_cast<long double> (result) - exact) / ulp);
}
} // namespace kestovan
