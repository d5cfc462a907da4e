/*
 * Checks the decimator's taps first as plain numbers, then by their frequency response, and last
 * by sending an impulse through the running filter. The helpers evaluate the response straight
 * from the taps, so the first two tests need no filter state.
 */
#include "sound/Decimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <numeric>

namespace kestovan
{
namespace
{
    // The taps' gain at a frequency given as a fraction of the output rate.
    double gainAt (const DecimatorTaps& taps, double outputFraction)
    {
        // Sums the Fourier transform of the taps at one frequency. Dividing by the oversampling
        // factor turns the fraction into cycles per input step, the spacing of the taps: 0.5
        // becomes 0.125 at a factor of 4.
        std::complex<double> sum;
        for (std::size_t j = 0; j < taps.size(); ++j)
            sum += taps[j]
                   * std::polar (1.0, -2.0 * std::numbers::pi * outputFraction / oversamplingFactor
                                          * static_cast<double> (j));
        return std::abs (sum);
    }

    double decibels (double gain)
    {
        return 20.0 * std::log10 (gain);
    }
} // namespace

TEST (Decimator, tapsAreNormalisedSymmetricAndVanishAtTheEnds)
{
    const auto taps = designDecimatorTaps();

    EXPECT_NEAR (std::accumulate (taps.begin(), taps.end(), 0.0), 1.0, 1e-15);
    // An ideal low-pass that cuts off at 0.45 of the output rate has the centre value 2 * 0.45 / 4
    // = 0.225.
    EXPECT_NEAR (taps[64], 0.225, 1e-5);
    EXPECT_EQ (std::max_element (taps.begin(), taps.end()) - taps.begin(), 64);
    EXPECT_LT (std::abs (taps.front()), 1e-19);
    EXPECT_LT (std::abs (taps.back()), 1e-19);

    for (std::size_t i = 0; i < taps.size(); ++i)
        EXPECT_NEAR (taps[i], taps[taps.size() - 1 - i], 1e-17) << "tap " << i;
}

TEST (Decimator, passesTheBandAndRejectsTheOutputNyquist)
{
    const auto taps = designDecimatorTaps();

    EXPECT_NEAR (gainAt (taps, 0.0), 1.0, 1e-12);
    EXPECT_NEAR (decibels (gainAt (taps, 0.2)), 0.0, 0.01);
    EXPECT_NEAR (decibels (gainAt (taps, 0.45)), -6.0, 0.1);
    EXPECT_NEAR (decibels (gainAt (taps, 0.5)), -28.0, 1.0);
}

TEST (Decimator, impulseInAFirstStepPeaksSixteenOutputSamplesLater)
{
    Decimator decimator;
    decimator.taps = designDecimatorTaps();

    int peakSample = -1;
    double peak = 0.0;
    for (int sample = 0; sample < 40; ++sample)
    {
        // Each call takes four input steps and gives one output. The impulse is the first step of
        // sample 0, so it meets the centre tap, 64, after 64 / 4 = 16 outputs.
        const auto output = decimate (decimator, { sample == 0 ? 1.0 : 0.0, 0.0, 0.0, 0.0 });
        if (std::abs (output) > peak)
        {
            peak = std::abs (output);
            peakSample = sample;
        }
    }

    EXPECT_EQ (peakSample, 16);
    EXPECT_EQ (decimatorLatencySamples, 16);
    EXPECT_DOUBLE_EQ (peak, designDecimatorTaps()[64]);
}
} // namespace kestovan
