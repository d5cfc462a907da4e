#include "ClapNoteEvents.h"

#include <algorithm>
#include <cmath>

namespace kestovan::clap
{
namespace
{
    constexpr std::uint8_t noteOffStatus = 0x80;
    constexpr std::uint8_t noteOnStatus = 0x90;
    constexpr std::uint8_t controllerStatus = 0xb0;
    constexpr std::uint8_t allSoundOff = 120;
    // A MIDI buffer spends a sample position and a size on every event besides its bytes.
    constexpr int bytesPerEventHeader = static_cast<int> (sizeof (std::int32_t) + sizeof (std::uint16_t));

    // CLAP uses -1 for "every channel", which a MIDI status byte cannot express, so anything
    // outside 0 to 15 falls back to channel 0.
    std::uint8_t channelOf (std::int16_t channel)
    {
        return static_cast<std::uint8_t> (channel >= 0 && channel < 16 ? channel : 0);
    }

    // Scales 0..1 to 0..127, rounding to nearest: 0.5 gives 63.5 and so 64. The result is held
    // between lowest and 127, and a NaN or infinity becomes lowest, since rounding one to an
    // integer has no defined result.
    std::uint8_t sevenBit (double unit, int lowest)
    {
        const auto scaled = std::isfinite (unit) ? static_cast<int> (std::lround (unit * 127.0)) : lowest;
        return static_cast<std::uint8_t> (std::clamp (scaled, lowest, 127));
    }

    bool add (juce::MidiBuffer& midi, const std::uint8_t* bytes, int numBytes, int samplePosition, int& budget)
    {
        // A three-byte message costs 3 + 4 + 2 = 9, so a budget of 20 takes two and refuses the
        // third with 2 left. A refusal leaves the budget as it was, and a shorter event may still
        // fit.
        if (numBytes + bytesPerEventHeader > budget)
            return false;
        budget -= numBytes + bytesPerEventHeader;
        return midi.addEvent (bytes, numBytes, samplePosition);
    }

    bool addNote (juce::MidiBuffer& midi, const clap_event_note_t& note, std::uint16_t type, int samplePosition,
                  int& budget)
    {
        const auto channel = channelOf (note.channel);
        // A choke without a key means every key, which becomes one all-sound-off controller on the
        // channel instead of 128 note-offs.
        if (type == CLAP_EVENT_NOTE_CHOKE && note.key < 0)
        {
            const std::uint8_t silence[] { static_cast<std::uint8_t> (controllerStatus | channel), allSoundOff, 0 };
            return add (midi, silence, 3, samplePosition, budget);
        }
        // This also keeps the key a valid data byte: above 127 its top bit would read as a new
        // status.
        if (note.key < 0 || note.key > 127)
            return false;

        const auto key = static_cast<std::uint8_t> (note.key);
        // A CLAP note-on of velocity 0 is still a note-on; MIDI would read it as a note-off.
        const std::uint8_t bytes[] = { type == CLAP_EVENT_NOTE_ON ? static_cast<std::uint8_t> (noteOnStatus | channel)
                                                                  : static_cast<std::uint8_t> (noteOffStatus | channel),
                                       key,
                                       type == CLAP_EVENT_NOTE_ON    ? sevenBit (note.velocity, 1)
                                       : type == CLAP_EVENT_NOTE_OFF ? sevenBit (note.velocity, 0)
                                                                     : std::uint8_t { 0 } };
        // A choke of a single key arrives here as a note-off with velocity 0.
        return add (midi, bytes, 3, samplePosition, budget);
    }
} // namespace

bool addIncomingEvent (juce::MidiBuffer& midi, const clap_event_header_t& event, int samplePosition, int& budget)
{
    // Type numbers have meaning only within their event space, so this check must come before the
    // switch and its casts.
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID)
        return false;

    switch (event.type)
    {
    case CLAP_EVENT_NOTE_ON:
    case CLAP_EVENT_NOTE_OFF:
    case CLAP_EVENT_NOTE_CHOKE:
        return addNote (midi, reinterpret_cast<const clap_event_note_t&> (event), event.type, samplePosition, budget);
    case CLAP_EVENT_MIDI:
    {
        const auto& raw = reinterpret_cast<const clap_event_midi_t&> (event);
        const auto length = juce::MidiMessage::getMessageLengthFromFirstByte (raw.data[0]);
        // Status bytes only: sysex and stray data bytes carry nothing the instrument plays.
        if ((raw.data[0] & 0x80) == 0 || raw.data[0] >= 0xf0)
            return false;
        // Program changes and channel pressure are two bytes long, so the length comes from the
        // status byte and not from the size of the CLAP array.
        return add (midi, raw.data, length, samplePosition, budget);
    }
    default:
        return false;
    }
}

bool sendOutgoingEvent (const clap_output_events_t& out, const juce::MidiMessageMetadata& message, std::uint32_t time)
{
    if (message.numBytes < 1 || message.numBytes > 3)
        return false;

    clap_event_midi_t midi {};
    midi.header = { sizeof (midi), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
    midi.port_index = 0;
    std::copy (message.data, message.data + message.numBytes, midi.data);
    return out.try_push (&out, &midi.header);
}
} // namespace kestovan::clap
