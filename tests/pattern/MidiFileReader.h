#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestovan
{
// A note as a reader of the file hears it: from its note-on to its note-off.
struct ReadNote
{
    int pitch = 0;
    int start = 0;
    int end = 0;
    int velocity = 0;
};

// What a strict reader finds in a format 0 MIDI file of note-ons, note-offs and meta events.
struct ReadMidiFile
{
    int division = 0;
    std::vector<int> metaTypes; // in file order
    std::string trackName;
    std::string text;
    std::uint32_t microsecondsPerQuarterNote = 0;
    std::vector<std::uint8_t> timeSignature;
    int channel = 0;             // 1..16, shared by every note event
    std::vector<ReadNote> notes; // in order of their note-ons
    int endTick = 0;
    int maxSounding = 0; // most notes sounding at one moment
};

// Reads a file independently of the writer; throws std::runtime_error at the first thing a strict
// reader would reject: a wrong chunk, a length that does not match, running status, a note-on of a
// sounding pitch, a note-off of a silent one, notes left sounding, or bytes after the end of track.
inline ReadMidiFile readMidiFile (const std::vector<std::uint8_t>& bytes)
{
    std::size_t pos = 0;
    const auto fail = [&pos] (const std::string& what)
    { throw std::runtime_error (what + " at byte " + std::to_string (pos)); };
    const auto byte = [&]
    {
        if (pos >= bytes.size())
            fail ("unexpected end of file");
        return bytes[pos++];
    };
    const auto number = [&] (int count)
    {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | byte();
        return value;
    };
    const auto tag = [&] { return std::string { char (byte()), char (byte()), char (byte()), char (byte()) }; };
    const auto varLen = [&]
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const auto b = byte();
            value = (value << 7) | (b & 0x7fU);
            if ((b & 0x80) == 0)
                return value;
        }
        fail ("variable-length quantity longer than four bytes");
        return value;
    };

    ReadMidiFile file;
    if (tag() != "MThd" || number (4) != 6)
        fail ("bad header chunk");
    if (number (2) != 0 || number (2) != 1)
        fail ("not format 0 with one track");
    file.division = static_cast<int> (number (2));
    if (tag() != "MTrk")
        fail ("bad track chunk");
    const auto trackLength = number (4);
    const auto trackEnd = pos + trackLength;
    if (trackEnd != bytes.size())
        fail ("track length does not match the file");

    int tick = 0;
    std::vector<int> soundingNote (128, -1); // index into notes, per pitch
    int sounding = 0;
    bool ended = false;

    while (! ended)
    {
        tick += static_cast<int> (varLen());
        const auto status = byte();

        if (status == 0xff)
        {
            const auto type = byte();
            const auto length = varLen();
            std::vector<std::uint8_t> data;
            for (std::uint32_t i = 0; i < length; ++i)
                data.push_back (byte());

            file.metaTypes.push_back (type);
            if (type == 0x03)
                file.trackName.assign (data.begin(), data.end());
            else if (type == 0x01)
                file.text.assign (data.begin(), data.end());
            else if (type == 0x51 && length == 3)
                file.microsecondsPerQuarterNote =
                    (std::uint32_t (data[0]) << 16) | (std::uint32_t (data[1]) << 8) | data[2];
            else if (type == 0x58)
                file.timeSignature = data;
            else if (type == 0x2f && length == 0)
                ended = true;
            else
                fail ("unexpected meta event");
            continue;
        }

        const int kind = status & 0xf0;
        if (kind != 0x80 && kind != 0x90)
            fail ("not a note event (or running status)");
        const int channel = (status & 0x0f) + 1;
        if (file.channel != 0 && file.channel != channel)
            fail ("channel changes");
        file.channel = channel;

        const int pitch = byte();
        const int velocity = byte();
        if (pitch > 127 || velocity > 127)
            fail ("data byte above 127");

        auto& index = soundingNote[static_cast<std::size_t> (pitch)];
        if (kind == 0x90)
        {
            if (velocity == 0 || index >= 0)
                fail ("note-on of velocity 0 or of a sounding pitch");
            index = static_cast<int> (file.notes.size());
            file.notes.push_back ({ pitch, tick, -1, velocity });
            file.maxSounding = std::max (file.maxSounding, ++sounding);
        }
        else
        {
            if (velocity != 0 || index < 0)
                fail ("note-off with a velocity or of a silent pitch");
            file.notes[static_cast<std::size_t> (index)].end = tick;
            index = -1;
            --sounding;
        }
    }

    if (pos != bytes.size())
        fail ("bytes after the end of track");
    if (sounding != 0)
        fail ("notes still sounding at the end of track");
    file.endTick = tick;
    return file;
}
} // namespace kestovan
