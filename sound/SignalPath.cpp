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
    double blendSource (Oscillator& oscillator, double dt, double family)
    {
        double phase = 0.0;
        const auto waves = advanceOscillatorWithoutSine (oscillator, dt, phase);
        const auto bright = brightSawLevel * waves.saw + brightSquareLevel * waves.square;
        if (family == 1.0)
            return bright;

        const auto sub =
            subTriangleLevel * portable::tanh (subTriangleDrive * waves.triangle) + subSineLevel * sineAtPhase (phase);
        return sub + (bright - sub) * family;
    }

    // Drive saturation, DC blocker and output saturation of one output sample's four filtered steps,
    // into the decimator, in four parts: the saturations take all four steps at once.
    struct OutputStage
    {
        portable::Double4 values;
    };

    void advanceOutputStage (SignalPath& path, const SignalControls& controls, const double* filtered, int part,
                             OutputStage& stage, double& decimated)
    {
        static_assert (oversamplingFactor == 4);
        switch (part)
        {
        case 0:
        {
            const portable::Double4 input { filtered[0], filtered[1], filtered[2], filtered[3] };
            portable::tanh (controls.postDrive * input, stage.values);
            break;
        }
        case 1:
            for (int i = 0; i < oversamplingFactor; ++i)
                stage.values[i] = processDcBlocker (path.dcBlocker, stage.values[i]);
            break;
        case 2:
        {
            portable::Double4 shaped;
            portable::tanh (stage.values, shaped);
            stage.values = shaped * controls.amplitude * outputLevel;
            break;
        }
        default:
            decimated =
                decimate (path.decimator, { stage.values[0], stage.values[1], stage.values[2], stage.values[3] });
            break;
        }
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

void renderSignalPath (SignalPath& path, const SignalControls* controls, int count, double sampleRate,
                       double* decimated)
{
    const auto oversampledRate = oversamplingFactor * sampleRate;
    std::array<double, maxSignalPathRun * oversamplingFactor> values;

    // The oscillators do not depend on the filter: all of them first.
    for (int sample = 0; sample < count; ++sample)
    {
        const auto& c = controls[sample];
        const auto dt = phaseIncrement (c.frequency, oversampledRate);
        for (int step = 0; step < oversamplingFactor; ++step)
            values[static_cast<std::size_t> (sample * oversamplingFactor + step)] =
                blendSource (path.oscillator, dt, c.family) * c.preDrive;
    }

    // The ladder's serial steps of one output sample are interleaved with the output stages of the
    // sample before, which no longer wait for the ladder, so the processor works on both at once.
    OutputStage previous;
    for (int sample = 0; sample <= count; ++sample)
    {
        LadderRun run {};
        if (sample < count)
        {
            path.ladder.gain = controls[sample].ladderGain;
            path.ladder.feedback = controls[sample].ladderFeedback;
            run = startLadderRun (path.ladder);
        }

        auto* steps = values.data() + sample * oversamplingFactor;
        for (int step = 0; step < oversamplingFactor; ++step)
        {
            if (sample < count)
                steps[step] = processLadderStep (path.ladder, run, steps[step]);
            if (sample > 0)
                advanceOutputStage (path, controls[sample - 1], steps - oversamplingFactor, step, previous,
                                    decimated[sample - 1]);
        }
    }
}
} // namespace kestovan
