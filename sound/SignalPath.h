#pragma once

#include "DcBlocker.h"
#include "Decimator.h"
#include "Ladder.h"
#include "Oscillator.h"

namespace kestovan
{
// The voice's audio path, run at oversamplingFactor times the output rate: oscillators, source blend,
// ladder filter, drive, DC blocker, output saturation and the decimating filter.
struct SignalPath
{
    Oscillator oscillator;
    Ladder ladder;
    DcBlocker dcBlocker;
    Decimator decimator;
};

// What the voice's control side sets once per output sample.
struct SignalControls
{
    double frequency;      // oscillator frequency in Hz
    double family;         // 0 Sub .. 1 Acid
    double preDrive;       // gain into the filter
    double postDrive;      // gain into the drive saturation
    double amplitude;      // gain into the output saturation
    double ladderGain;     // the ladder's one-pole gain g / (1 + g)
    double ladderFeedback; // the ladder's feedback k
};

// The most output samples renderSignalPath takes at once.
inline constexpr int maxSignalPathRun = 32;

// Designs the decimating filter and the DC blocker for an output sample rate.
void prepareSignalPath (SignalPath& path, double sampleRate);

// Silences the path at once; the ladder keeps its gain and feedback.
void clearSignalPath (SignalPath& path);

// Runs the oversampled steps of count output samples (at most maxSignalPathRun), one set of controls
// each, and writes their decimated values. The ladder is left with the last sample's gain and feedback.
void renderSignalPath (SignalPath& path, const SignalControls* controls, int count, double sampleRate,
                       double* decimated);
} // namespace kestovan
