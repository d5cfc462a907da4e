/*
 * Extrapolates the host's last reported transport to the sample about to be rendered. A report
 * stores the transport together with its sample, moving on changes only the current sample, and a
 * query works out the distance between the two and advances tempo, beats and seconds by it. The
 * sample rate must be set before queries, as it turns that distance into time.
 */
#include "ClapPlayHead.h"

#include <clap/fixedpoint.h>

#include <cmath>

namespace kestovan::clap
{
namespace
{
    // CLAP sends beats and seconds as fixed-point integers; these factors turn them into doubles.
    constexpr double beatsPerUnit = 1.0 / static_cast<double> (CLAP_BEATTIME_FACTOR);
    constexpr double secondsPerUnit = 1.0 / static_cast<double> (CLAP_SECTIME_FACTOR);

    bool has (const clap_event_transport_t& transport, std::uint32_t flag)
    {
        return (transport.flags & flag) != 0;
    }

    // Where a playing host's loop sends a position that has run past the loop's end.
    double wrappedIntoLoop (double position, double loopStart, double loopEnd)
    {
        // The end itself belongs to the next pass. With a loop from 4 to 8, position 9.5 becomes 4
        // + 1.5 = 5.5 and 8 becomes 4. An empty or reversed loop is left alone, as it has no
        // length to divide by.
        if (position < loopEnd || loopEnd <= loopStart)
            return position;
        return loopStart + std::fmod (position - loopEnd, loopEnd - loopStart);
    }
} // namespace

void ClapPlayHead::setSampleRate (double rate)
{
    sampleRate = rate;
}

void ClapPlayHead::setTransport (const clap_event_transport_t& newTransport, std::uint32_t atSample)
{
    transport = newTransport;
    transportSample = atSample;
    currentSample = atSample;
}

// The sample must not lie before that of the last transport, because the distance is an unsigned
// difference.
void ClapPlayHead::moveTo (std::uint32_t sample)
{
    currentSample = sample;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ClapPlayHead::getPosition() const
{
    PositionInfo info;
    const bool playing = has (transport, CLAP_TRANSPORT_IS_PLAYING);
    const bool looping = has (transport, CLAP_TRANSPORT_IS_LOOP_ACTIVE);
    info.setIsPlaying (playing);
    info.setIsRecording (has (transport, CLAP_TRANSPORT_IS_RECORDING));
    info.setIsLooping (looping);

    // A stopped transport stands still; a playing one has moved on since the host reported it.
    const auto elapsed = playing ? static_cast<double> (currentSample - transportSample) : 0.0;
    // The tempo increment is per sample, so this is the tempo reached at the current sample.
    const auto tempo = transport.tempo + transport.tempo_inc * elapsed;

    if (has (transport, CLAP_TRANSPORT_HAS_TEMPO))
        info.setBpm (tempo);

    if (has (transport, CLAP_TRANSPORT_HAS_BEATS_TIMELINE))
    {
        const auto loopStart = static_cast<double> (transport.loop_start_beats) * beatsPerUnit;
        const auto loopEnd = static_cast<double> (transport.loop_end_beats) * beatsPerUnit;
        auto beats = static_cast<double> (transport.song_pos_beats) * beatsPerUnit;
        // With a linear tempo ramp, the beats passed are the time times the mean of the first and
        // last tempo. One second from 120 to 132 bpm gives 126 / 60 = 2.1 beats.
        if (has (transport, CLAP_TRANSPORT_HAS_TEMPO))
            beats += elapsed * (transport.tempo + tempo) / (2.0 * 60.0 * sampleRate);
        if (looping)
            beats = wrappedIntoLoop (beats, loopStart, loopEnd);

        info.setPpqPosition (beats);
        info.setPpqPositionOfLastBarStart (static_cast<double> (transport.bar_start) * beatsPerUnit);
        info.setBarCount (transport.bar_number);
        info.setLoopPoints (LoopPoints { loopStart, loopEnd });
    }

    if (has (transport, CLAP_TRANSPORT_HAS_SECONDS_TIMELINE))
    {
        const auto seconds = static_cast<double> (transport.song_pos_seconds) * secondsPerUnit + elapsed / sampleRate;
        info.setTimeInSeconds (seconds);
        // The host gives no position in samples, so it is derived from the seconds; rounding
        // absorbs the small error of the fixed-point value.
        info.setTimeInSamples (static_cast<std::int64_t> (std::llround (seconds * sampleRate)));
    }

    if (has (transport, CLAP_TRANSPORT_HAS_TIME_SIGNATURE))
        info.setTimeSignature (TimeSignature { transport.tsig_num, transport.tsig_denom });

    return info;
}
} // namespace kestovan::clap
