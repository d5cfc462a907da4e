/*
 * Steps one smoother from 0 towards 2 and checks it after its smoothing time and again much later.
 */
#include "sound/Smoother.h"

#include <gtest/gtest.h>

namespace kestovan
{
TEST (Smoother, followsAStepToWithinOnePercentInItsTimeAndThenLands)
{
    constexpr double rate = 44100.0;
    Smoother smoother { 0.0, 2.0, smoothingCoefficient (rate, 0.012) };

    // 0.012 * 44100 is 529.2, truncated to 529 steps.
    const auto steps = static_cast<int> (0.012 * rate);
    for (int i = 0; i < steps; ++i)
        advanceSmoother (smoother);
    EXPECT_NEAR (smoother.current, 1.98, 1e-3);

    for (int i = 0; i < steps * 10; ++i)
        advanceSmoother (smoother);
    EXPECT_EQ (smoother.current, 2.0);
}
} // namespace kestovan
