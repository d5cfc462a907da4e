#pragma once

#include "Pattern.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace kestovan
{
// One note event of a MIDI file before it is written.
struct MidiFileEvent
{
    std::int32_t tick = 0; // from the pattern start
    std::int32_t pitch = 0;
    std::int32_t velocity = 0; // 0 on a note-off
    bool isNoteOn = false;
};

// Checks that a pattern, tempo and channel can be written as a MIDI file; throws std::invalid_argument
// with a message for the user naming the first fault found.
void validateForExport (const Pattern& pattern, double tempoBpm, std::int32_t channel);

// Appends a MIDI variable-length quantity: 1 to 5 bytes.
void writeVarLen (std::vector<std::uint8_t>& bytes, std::uint32_t value);

// Appends the low byteCount (1..4) bytes of value, most significant first; throws std::invalid_argument
// for any other count.
void writeBigEndian (std::vector<std::uint8_t>& bytes, std::uint32_t value, int byteCount);

// Appends a meta event at delta 0 carrying text.
void writeMetaEvent (std::vector<std::uint8_t>& bytes, std::uint8_t type, std::string_view text);

// The complete bytes of a format 0 Standard MIDI File of the pattern at 960 ticks per quarter note;
// throws std::invalid_argument as validateForExport does, before building anything.
std::vector<std::uint8_t> buildMidiFile (const Pattern& pattern, double tempoBpm, std::int32_t channel);
} // namespace kestovan
