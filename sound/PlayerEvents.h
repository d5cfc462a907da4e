#pragma once

#include <array>
#include <cstdint>

namespace kestovan
{
// One note event from the pattern player.
struct PlayerEvent
{
    bool isNoteOn = false;
    std::int32_t note = 0;
    std::int32_t velocity = 0; // 0 on a note-off
    bool accent = false;       // set only on a voice note-on
    bool slide = false;        // set only on a voice note-on entered legato

    bool operator== (const PlayerEvent&) const = default;
};

// The events of one sample, each list in the order in which it is to be applied. The MIDI list
// can hold a slide's deferred note-off besides the note-off and note-on of a change.
struct PlayerEvents
{
    std::array<PlayerEvent, 4> midi {};
    std::int32_t numMidi = 0;
    std::array<PlayerEvent, 2> synth {};
    std::int32_t numSynth = 0;
};
} // namespace kestovan
