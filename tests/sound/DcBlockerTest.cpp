/*
 * Feeds a constant through the blocker and compares its decay with that of an ideal one-pole
 * high-pass, then checks the coefficient the signal path sets up.
 */
#include "sound/DcBlocker.h"
#include "sound/SignalPath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace kestovan
{
TEST (DcBlocker, removesAConstantWithATwoHertzCorner)
{
    constexpr double rate = 4 * 48000.0;
    DcBlocker blocker { 0.0, 0.0, dcBlockerCoefficient (rate) };

    EXPECT_DOUBLE_EQ (processDcBlocker (blocker, 1.0), 1.0);

    // A one-pole high-pass at 2 Hz lets a step fall to 1/e in 1 / (2 pi 2 Hz).
    const auto timeConstant = static_cast<int> (std::lround (rate / (2.0 * std::numbers::pi * 2.0)));
    double output = 0.0;
    // Counts from 1 because the call above was step 0; the time constant is 15279 steps.
    for (int i = 1; i <= timeConstant; ++i)
        output = processDcBlocker (blocker, 1.0);
    EXPECT_NEAR (output, std::exp (-1.0), 1e-4);

    // Two more seconds are about 25 time constants, which leaves roughly 5e-12.
    for (int i = 0; i < static_cast<int> (2.0 * rate); ++i)
        output = processDcBlocker (blocker, 1.0);
    EXPECT_LT (std::abs (output), 1e-9);
}
TEST (DcBlocker, signalPathSetsTheCornerAtTheOversampledRate)
{
    SignalPath path;
    prepareSignalPath (path, 48000.0);
    // 2 pi * 2 Hz / (4 * 48000) shortens to pi / 48000.
    EXPECT_DOUBLE_EQ (path.dcBlocker.coefficient, std::exp (-std::numbers::pi / 48000.0));
}

} // namespace kestovan
