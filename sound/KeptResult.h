#pragma once

#include "PortableMath.h"

#include <limits>

namespace kestovan
{
// A function of one double that keeps its last result: the voice's coefficients mostly stand still
// between notes and settings changes, and then they are not worked out again.
template <double (*function) (double)> struct KeptResult
{
    double argument = std::numeric_limits<double>::quiet_NaN();
    double value = std::numeric_limits<double>::quiet_NaN();

    double operator() (double x)
    {
        if (! (x == argument))
        {
            argument = x;
            value = function (x);
        }
        return value;
    }
};

using KeptExp = KeptResult<portable::exp>;
} // namespace kestovan
