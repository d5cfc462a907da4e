// On demand: ./build/tests/sound/kestovan_math_sweep [inputs per kind, default 100000000]
// The deep version of the portable math test: far more inputs per function, and every float of the
// cutoff range through the single-precision logarithm.
#include "PortableMathCases.h"

#include <cstdio>
#include <cstdlib>

int main (int argc, char** argv)
{
    using namespace kestovan;
    const auto perKind = argc > 1 ? std::strtoull (argv[1], nullptr, 10) : 100000000ULL;
    int failures = 0;

    for (const auto& function : mathFunctionCases())
    {
        const auto result = sweep (function, mathSweepInputs (function, perKind, 1));
        std::printf ("%-5s largest error %.3f ulp at %a\n", function.name, result.largestError, result.worstInput);
        failures += result.largestError > 2.0 ? 1 : 0;
    }

    std::uint64_t misrounded = 0;
    for (auto x = 20.0f; x <= 18000.0f; x = std::nextafter (x, 18001.0f))
        if (portable::log (x) != static_cast<float> (std::log (static_cast<long double> (x))))
        {
            std::printf ("log(float) misrounded at %a\n", static_cast<double> (x));
            ++misrounded;
        }
    std::printf ("log(float) over every cutoff float: %llu misrounded\n", static_cast<unsigned long long> (misrounded));

    return failures + (misrounded > 0 ? 1 : 0);
}
