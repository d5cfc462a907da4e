#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <string>

namespace kestovan
{
// What an instrument downstream makes of a MIDI output, note by note: which notes are on, how many
// note-ons and note-offs arrived, and the faults a stuck note shows as: a note-on of a note that is
// already on, a note-off of a note that is not on, and notes still on at the end.
class NoteBalance
{
public:
    void noteOn (int key)
    {
        ++noteOns;
        if (on.at (static_cast<std::size_t> (key)))
            ++noteOnsOfSoundingNotes;
        on.at (static_cast<std::size_t> (key)) = true;
    }

    void noteOff (int key)
    {
        ++noteOffs;
        if (! on.at (static_cast<std::size_t> (key)))
            ++noteOffsOfSilentNotes;
        on.at (static_cast<std::size_t> (key)) = false;
    }

    void allNotesOff() { on.fill (false); }

    // A note-on, a note-off (a note-on of velocity 0 is one) or an all-notes-off; anything else is passed over.
    void add (const juce::MidiMessage& message)
    {
        if (message.isNoteOn())
            noteOn (message.getNoteNumber());
        else if (message.isNoteOff())
            noteOff (message.getNoteNumber());
        else if (message.isAllNotesOff())
            allNotesOff();
    }

    int notesOn() const
    {
        int count = 0;
        for (const auto key : on)
            count += key ? 1 : 0;
        return count;
    }

    // Every note-on has had its note-off, and nothing else happened.
    bool balanced() const { return notesOn() == 0 && noteOnsOfSoundingNotes == 0 && noteOffsOfSilentNotes == 0; }

    std::string summary() const
    {
        return std::to_string (noteOns) + " note-ons, " + std::to_string (noteOffs) + " note-offs, "
               + std::to_string (notesOn()) + " notes left on, " + std::to_string (noteOnsOfSoundingNotes)
               + " note-ons of a sounding note, " + std::to_string (noteOffsOfSilentNotes)
               + " note-offs of a silent note";
    }

    int noteOns = 0;
    int noteOffs = 0;
    int noteOnsOfSoundingNotes = 0;
    int noteOffsOfSilentNotes = 0;

private:
    std::array<bool, 128> on {};
};
} // namespace kestovan
