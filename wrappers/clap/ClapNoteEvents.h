#pragma once

#include <clap/events.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace kestovan::clap
{
// Notes between the host's event lists and JUCE's MIDI buffers, both ways. All of it runs on the
// audio thread: nothing allocates beyond the room the caller has reserved.

// The MIDI bytes of an incoming note or raw MIDI event, for a buffer that has room for `budget` more
// bytes of events; false when the event is no note or MIDI message, or would not fit.
bool addIncomingEvent (juce::MidiBuffer& midi, const clap_event_header_t& event, int samplePosition, int& budget);

// Sends one of the instrument's MIDI messages to the host as it stands, as a raw MIDI event on the
// output note port: what hosts pass on to the next instrument. False when the host refused it.
bool sendOutgoingEvent (const clap_output_events_t& out, const juce::MidiMessageMetadata& message, std::uint32_t time);
} // namespace kestovan::clap
