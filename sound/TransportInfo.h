#pragma once

#include <cmath>

namespace kestovan
{
// The tempos, in quarter notes per minute, at which a transport can play a pattern.
inline constexpr double minTempo = 10.0;
inline constexpr double maxTempo = 1000.0;

inline bool isUsableTempo (double bpm)
{
    return std::isfinite (bpm) && bpm >= minTempo && bpm <= maxTempo;
}

// One audio block's transport as the host reports it at the block's first sample.
struct TransportInfo
{
    double ppq = 0.0; // position in quarter notes
    double bpm = 120.0;
    double sampleRate = 44100.0;
    bool isPlaying = false;
    bool ppqValid = false; // ppq holds a position
    bool isLooping = false;
    double loopStartPpq = 0.0;
    double loopEndPpq = 0.0;
};
} // namespace kestovan
