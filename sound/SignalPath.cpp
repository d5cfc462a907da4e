#include "SignalPath.h"

#include "PortableMath.h"

#include <cmath>

namespace kestovan
{
namespace
{
    constexpr double subSineLevel = 0.86;
    constexpr double subTriangleLevel = 0.14;
    constexpr double subTriangleDrive = 1.4;
    constexpr double brightSawLevel = 0.78;
    constexpr double brightSquareLevel = 0.22;
    constexpr double outputLevel = 0.52;

    // A sine-based sub for Sub (family 0), saw with some square for Acid (family 1), crossfaded between.
    // Once the blend has settled on Acid the sub is not heard, and its sine and tanh are skipped.
    double blendSource (Oscillator& oscillator, double frequency, double rate, double family)
    {
        double phase = 0.0;
        const auto waves = advanceOscillatorWithoutSine (oscillator, frequency, rate, phase);
        const auto bright = brightSawLevel * waves.saw + brightSquareLevel * waves.square;
        if (family == 1.0)
            return bright;

        const auto sub =
            subTriangleLevel * portable::tanh (subTriangleDrive * waves.triangle) + subSineLevel * sineAtPhase (phase);
        return sub + (bright - sub) * family;
    }
} // namespace

void prepareSignalPath (SignalPath& path, double sampleRate)
{
    path.decimator.taps = designDecimatorTaps();
    path.dcBlocker.coefficient = dcBlockerCoefficient (oversamplingFactor * sampleRate);
}

void clearSignalPath (SignalPath& path)
{
    path.oscillator = {};
    path.ladder.stages = {};
    path.decimator.ring = {};
    path.decimator.ringPosition = 0;
    path.dcBlocker.previousInput = 0.0;
    path.dcBlocker.previousOutput = 0.0;
}

double renderSignalPath (SignalPath& path, const SignalControls& controls, double sampleRate)
{
    const auto oversampledRate = oversamplingFactor * sampleRate;
    std::array<double, oversamplingFactor> values {};

    // Three passes rather than one: the oscillator steps do not depend on the ladder, and the output
    // stages depend on one another only through the DC blocker, so their sine and tanh calls can
    // overlap the ladder's serial solve.
    for (auto& value : values)
        value = blendSource (path.oscillator, controls.frequency, oversampledRate, controls.family) * controls.preDrive;

    processLadderRun (path.ladder, ladderCoefficients (path.ladder), values.data(), values.size());

    for (auto& value : values)
    {
        const auto driven = portable::tanh (controls.postDrive * value);
        value = portable::tanh (processDcBlocker (path.dcBlocker, driven)) * controls.amplitude * outputLevel;
    }

    return decimate (path.decimator, values);
}
} // namespace kestovan
