#pragma once

#include <clap/events.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace kestovan::clap
{
// The host's transport as JUCE's play head, for one stretch of a process call at a time: the host
// reports its transport at a sample of the block, and the play head answers for the sample at which
// the current stretch starts, as if the host had been asked there. Lives on the audio thread; copies
// what it is given, allocates nothing.
class ClapPlayHead : public juce::AudioPlayHead
{
public:
    // [main-thread, while inactive]
    void setSampleRate (double rate);

    // The transport at the given sample of the block (the block's own at 0, a transport event at its
    // time). [audio-thread]
    void setTransport (const clap_event_transport_t& transport, std::uint32_t atSample);

    // The first sample of the stretch the processor renders next. [audio-thread]
    void moveTo (std::uint32_t sample);

    juce::Optional<PositionInfo> getPosition() const override;

private:
    clap_event_transport_t transport {};
    std::uint32_t transportSample = 0;
    std::uint32_t currentSample = 0;
    double sampleRate = 44100.0;
};
} // namespace kestovan::clap
