#pragma once

namespace kestovan
{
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
