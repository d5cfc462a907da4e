#pragma once

#include "Parameters.h"

#include "pattern/Pattern.h"
#include "pattern/RollRequest.h"
#include "sound/SynthParams.h"

#include <atomic>

namespace kestovan
{
// Lock-free reader of the parameters' current raw values by index; safe on every thread.
class ParameterCache
{
public:
    explicit ParameterCache (juce::AudioProcessorValueTreeState& state);

    float valueAt (int index) const;

    // A switch, or anything read as one, is on above one half; exactly one half is off.
    bool isOn (int index) const;
    PatternRequest getRequest() const;
    RollLocks getLocks() const;
    SynthParams getSynthParams() const;

private:
    std::array<const std::atomic<float>*, numParameters> values {};
};

// The request that 29 parameter values in index order describe (only values 0..9 are read).
PatternRequest requestFromValues (const std::array<float, numParameters>& values);
} // namespace kestovan
