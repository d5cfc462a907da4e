#pragma once

#include "sound/PatternPlayer.h"
#include "tests/pattern/TestPatterns.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <ostream>
#include <vector>

namespace kestovan
{
// One event as the player produced it, stamped with the sample it belongs to.
struct TimedEvent
{
    int sample = 0;
    PlayerEvent event;

    bool operator== (const TimedEvent&) const = default;
};

inline void PrintTo (const PlayerEvent& e, std::ostream* os)
{
    *os << (e.isNoteOn ? "on " : "off ") << e.note << " vel " << e.velocity << (e.accent ? " accent" : "")
        << (e.slide ? " slide" : "");
}

inline void PrintTo (const TimedEvent& e, std::ostream* os)
{
    *os << "@" << e.sample << " ";
    PrintTo (e.event, os);
}

inline PlayerEvent midiOn (int pitch, int velocity)
{
    return { true, pitch, velocity, false, false };
}
inline PlayerEvent voiceOn (int pitch, int velocity, bool accent, bool slide)
{
    return { true, pitch, velocity, accent, slide };
}
inline PlayerEvent noteOff (int pitch)
{
    return { false, pitch, 0, false, false };
}

// Everything a player produced since the recording began, both lists.
struct Recording
{
    std::vector<TimedEvent> midi;
    std::vector<TimedEvent> synth;
    int samples = 0; // samples run so far: the stamp of the next one

    std::vector<PlayerEvent> midiAt (int sample) const { return at (midi, sample); }
    std::vector<PlayerEvent> synthAt (int sample) const { return at (synth, sample); }

private:
    static std::vector<PlayerEvent> at (const std::vector<TimedEvent>& list, int sample)
    {
        std::vector<PlayerEvent> found;
        for (const auto& e : list)
            if (e.sample == sample)
                found.push_back (e.event);
        return found;
    }
};

inline TransportInfo playingAt (double ppq, double bpm = 120.0, double sampleRate = 48000.0)
{
    TransportInfo transport;
    transport.ppq = ppq;
    transport.bpm = bpm;
    transport.sampleRate = sampleRate;
    transport.isPlaying = true;
    transport.ppqValid = true;
    return transport;
}

inline double quarterNotesPerSample (const TransportInfo& transport)
{
    return transport.bpm / (60.0 * transport.sampleRate);
}

// Runs samples without a new transport, as the rest of a block does.
inline void runSamples (PatternPlayer& player, int numSamples, Recording& recording)
{
    for (int i = 0; i < numSamples; ++i, ++recording.samples)
    {
        const auto events = player.advanceSample();
        for (int m = 0; m < events.numMidi; ++m)
            recording.midi.push_back ({ recording.samples, events.midi[static_cast<std::size_t> (m)] });
        for (int s = 0; s < events.numSynth; ++s)
            recording.synth.push_back ({ recording.samples, events.synth[static_cast<std::size_t> (s)] });
    }
}

// One audio block: the block's transport, then each of its samples.
inline void runBlock (PatternPlayer& player, const TransportInfo& transport, int numSamples, Recording& recording)
{
    player.setTransport (transport);
    runSamples (player, numSamples, recording);
}

// What a host reports for a block that truly starts at the given position in quarter notes; an empty
// one reports the position itself.
using PositionReport = std::function<double (double)>;

// Plays on from a transport for a number of samples in blocks, each block's position following on
// from the last as a host's does.
inline void playFor (PatternPlayer& player, const TransportInfo& from, int numSamples, Recording& recording,
                     int blockSize = 512, const PositionReport& report = {})
{
    for (int done = 0; done < numSamples; done += blockSize)
    {
        auto transport = from;
        transport.ppq = from.ppq + done * quarterNotesPerSample (from);
        if (report)
            transport.ppq = report (transport.ppq);
        runBlock (player, transport, std::min (blockSize, numSamples - done), recording);
    }
}
} // namespace kestovan
