#pragma once

#include "sound/PlayerEvents.h"

#include <bitset>
#include <cstddef>

namespace kestovan
{
// The notes the instrument has sent on at its MIDI output and not yet ended. A note-on sent is owed
// its note-off also when the player forgets its note (a release, a reset, a bypass, a preparation),
// and during a slide two notes are on for a sample.
class HeldNotes
{
public:
    // Follows a note event as it goes out.
    void sent (const PlayerEvent& event)
    {
        if (event.note >= 0 && event.note < 128)
            held.set (static_cast<std::size_t> (event.note), event.isNoteOn);
    }

    // An all-notes-off went out: nothing is held any more.
    void allEnded() { held.reset(); }

    // Calls end with each held note, lowest first, and forgets them all; returns how many there were.
    template <typename End> int endAll (End&& end)
    {
        int ended = 0;
        for (std::size_t note = 0; note < held.size(); ++note)
            if (held.test (note))
            {
                end (static_cast<std::int32_t> (note));
                ++ended;
            }
        held.reset();
        return ended;
    }

private:
    std::bitset<128> held;
};
} // namespace kestovan
