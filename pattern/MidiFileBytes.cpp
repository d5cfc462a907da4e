/*
 * Turns a pattern into the bytes of a MIDI file, entirely in memory. buildMidiFile first runs
 * validateForExport, and the later steps rely on its checks for valid indices, ordered ticks and
 * data values that fit seven bits. It then fills the track with the text, tempo and time signature
 * events at tick 0, the sorted notes as time differences, and the end marker. The file around it
 * is assembled last, because the track chunk states its length in front of its data.
 */
#include "MidiFileBytes.h"

#include "SettingsValidation.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace kestovan
{
namespace
{
    constexpr double minExportTempo = 10.0;
    constexpr double maxExportTempo = 1000.0;
    constexpr std::int32_t minChannel = 1;
    constexpr std::int32_t maxChannel = 16;
    constexpr std::int32_t maxMidiValue = 127;

    constexpr std::string_view trackName = "KESTOVAN";
    constexpr double microsecondsPerMinute = 60000000.0;

    constexpr std::uint8_t metaEventStatus = 0xff;
    constexpr std::uint8_t metaText = 0x01;
    constexpr std::uint8_t metaTrackName = 0x03;
    constexpr std::uint8_t metaEndOfTrack = 0x2f;
    constexpr std::uint8_t metaTempo = 0x51;
    constexpr std::uint8_t noteOnStatus = 0x90;
    constexpr std::uint8_t noteOffStatus = 0x80;

    // 4/4, 24 MIDI clocks per metronome click, 8 thirty-second notes per quarter note.
    constexpr std::uint8_t timeSignatureEvent[] = { 0x00, 0xff, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08 };

    constexpr std::size_t headerChunkSize = 14;
    constexpr std::size_t trackChunkHeaderSize = 8;
    // Holds the meta events and the at most 256 note events of any valid pattern.
    constexpr std::size_t trackCapacity = 4096;

    // Appends the bare characters without a length or terminator; writeMetaEvent puts the length
    // in front itself.
    void appendText (std::vector<std::uint8_t>& bytes, std::string_view text)
    {
        for (const auto c : text)
            bytes.push_back (static_cast<std::uint8_t> (c));
    }

    // Records the revisions, seeds and settings as name=value pairs, so that the file itself says
    // what its pattern was generated from.
    std::string generationText (const Pattern& pattern)
    {
        const auto& settings = pattern.request.settings;
        const auto& seeds = pattern.request.seeds;

        return "KESTOVAN generator=" + std::to_string (pattern.version) + " tables=" + std::to_string (pattern.tables)
               + " style=" + std::to_string (seeds.style) + " variation=" + std::to_string (seeds.variation)
               + " root=" + std::to_string (settings.root) + " scale=" + std::to_string (settings.scale)
               + " family=" + std::to_string (settings.family) + " feel=" + std::to_string (settings.feel)
               + " bars=" + std::to_string (settings.bars) + " octave=" + std::to_string (settings.octave);
    }

    const Step& stepAt (const Pattern& pattern, std::int32_t index)
    {
        return pattern.steps[static_cast<std::size_t> (index)];
    }

    // A slide into another pitch keeps the first note sounding one tick into the next, so that a
    // receiving instrument plays the two notes legato.
    std::vector<MidiFileEvent> sortedNoteEvents (const Pattern& pattern)
    {
        std::vector<MidiFileEvent> events;
        events.reserve (2 * static_cast<std::size_t> (pattern.numSteps));

        for (std::int32_t i = 0; i < pattern.numSteps; ++i)
        {
            const auto& step = stepAt (pattern, i);
            const bool slidesIntoOtherPitch =
                step.slide && i + 1 < pattern.numSteps && stepAt (pattern, i + 1).pitch != step.pitch;
            // A note at 0 with a gate of 240 that slides into another pitch ends at 241, just
            // after that pitch starts. On a repeated pitch it must end at 240, or its note-off
            // would cut the new note.
            const auto noteOffTick = step.start + step.gate + (slidesIntoOtherPitch ? 1 : 0);

            events.push_back ({ step.start, step.pitch, step.velocity, true });
            events.push_back ({ noteOffTick, step.pitch, 0, false });
        }

        // On a shared tick the note-offs go first, so that a repeated pitch is released before it
        // is struck again.
        std::stable_sort (events.begin(), events.end(),
                          [] (const MidiFileEvent& a, const MidiFileEvent& b)
                          { return a.tick < b.tick || (a.tick == b.tick && ! a.isNoteOn && b.isNoteOn); });
        return events;
    }

    void writeTempoEvent (std::vector<std::uint8_t>& bytes, double tempoBpm)
    {
        // std::lround takes halves away from zero; 10..1000 BPM always fits three bytes.
        const auto microsecondsPerQuarterNote =
            static_cast<std::uint32_t> (std::lround (microsecondsPerMinute / tempoBpm));

        // Delta 0, then a data length of 3. 120 BPM becomes 500000 microseconds, written as the
        // bytes 07 A1 20.
        bytes.insert (bytes.end(), { 0x00, metaEventStatus, metaTempo, 0x03 });
        writeBigEndian (bytes, microsecondsPerQuarterNote, 3);
    }
} // namespace

void validateForExport (const Pattern& pattern, double tempoBpm, std::int32_t channel)
{
    validateSettings (pattern.request.settings);

    // Written so that a NaN fails as well.
    if (! (tempoBpm >= minExportTempo && tempoBpm <= maxExportTempo))
        throw std::invalid_argument ("Tempo must be between 10 and 1000 BPM");

    if (channel < minChannel || channel > maxChannel)
        throw std::invalid_argument ("MIDI channel must be between 1 and 16");

    const auto length = pattern.lengthTicks;
    // numSteps has to be within maxSteps before the loop below, since stepAt does no range check
    // of its own.
    if (pattern.numSteps < 1 || pattern.numSteps > maxSteps || length != pattern.request.settings.bars * ticksPerBar)
        throw std::invalid_argument ("The pattern has no valid phrase to export");

    if (pattern.version < 1 || pattern.tables < 1)
        throw std::invalid_argument ("Pattern revision is invalid");

    // Step by step, so that an earlier step's fault is reported before a later one's.
    for (std::int32_t i = 0; i < pattern.numSteps; ++i)
    {
        const auto& step = stepAt (pattern, i);

        // The gate is compared with the room left after the start, because start + gate could
        // overflow for a huge gate. The tests before it have already placed the start inside the
        // phrase.
        if (step.pitch < 0 || step.pitch > maxMidiValue || step.velocity < 1 || step.velocity > maxMidiValue
            || step.start < 0 || step.start >= length || step.gate < 1 || step.gate > length - step.start)
            throw std::invalid_argument ("A note has an invalid pitch, velocity or gate");

        if (i == pattern.numSteps - 1)
        {
            if (step.slide)
                throw std::invalid_argument ("The final note cannot slide beyond the phrase");
            // The last note has no successor, so it must not reach the reads of step i + 1 below.
            continue;
        }

        const auto nextStart = stepAt (pattern, i + 1).start;
        const auto end = step.start + step.gate;

        // Gaps are allowed, overlaps are not: after a note at 0 with a gate of 240, a next start
        // of 240 or 480 passes and 120 fails.
        if (nextStart <= step.start || end > nextStart)
            throw std::invalid_argument ("Pattern notes are not sorted and monophonic");

        if (step.slide && end != nextStart)
            throw std::invalid_argument ("A slide does not connect to the next note");
    }
}

// Writes groups of 7 bits, most significant first, with the high bit set on every byte but the
// last. 200 splits into 1 and 72 and becomes the bytes 81 48; 0 still takes one byte.
void writeVarLen (std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    constexpr int maxGroups = 5; // 32 bits in 7-bit groups
    int groups = 1;
    // The limit is tested before the shift, which therefore stays at 28 bits or less; shifting a
    // 32-bit value by 35 would be undefined.
    while (groups < maxGroups && (value >> (7 * groups)) != 0)
        ++groups;

    for (int i = groups - 1; i >= 0; --i)
    {
        const auto group = static_cast<std::uint8_t> ((value >> (7 * i)) & 0x7f);
        bytes.push_back (i > 0 ? static_cast<std::uint8_t> (group | 0x80) : group);
    }
}

void writeBigEndian (std::vector<std::uint8_t>& bytes, std::uint32_t value, int byteCount)
{
    // Checked before anything is appended, so a refused count leaves the bytes as they were.
    if (byteCount < 1 || byteCount > 4)
        throw std::invalid_argument ("Byte count must be between 1 and 4");

    for (int i = byteCount - 1; i >= 0; --i)
        bytes.push_back (static_cast<std::uint8_t> ((value >> (8 * i)) & 0xff));
}

// The length is counted in bytes and written as a variable-length quantity. The track name
// KESTOVAN becomes 00 FF 03 08 followed by its eight characters.
void writeMetaEvent (std::vector<std::uint8_t>& bytes, std::uint8_t type, std::string_view text)
{
    bytes.insert (bytes.end(), { 0x00, metaEventStatus, type });
    writeVarLen (bytes, static_cast<std::uint32_t> (text.size()));
    appendText (bytes, text);
}

std::vector<std::uint8_t> buildMidiFile (const Pattern& pattern, double tempoBpm, std::int32_t channel)
{
    validateForExport (pattern, tempoBpm, channel);

    std::vector<std::uint8_t> track;
    track.reserve (trackCapacity);
    writeMetaEvent (track, metaTrackName, trackName);
    writeMetaEvent (track, metaText, generationText (pattern));
    writeTempoEvent (track, tempoBpm);
    track.insert (track.end(), std::begin (timeSignatureEvent), std::end (timeSignatureEvent));

    // Channels count from 1 for the user but from 0 in the low four bits of the status byte:
    // channel 10 gives a note-on of 0x99.
    const auto channelBits = static_cast<std::uint8_t> (channel - 1);
    std::int32_t previousTick = 0;
    for (const auto& event : sortedNoteEvents (pattern))
    {
        // Each event stores the ticks since the one before it, so the events must come sorted or
        // the unsigned difference would wrap round.
        writeVarLen (track, static_cast<std::uint32_t> (event.tick) - static_cast<std::uint32_t> (previousTick));
        previousTick = event.tick;
        track.push_back (static_cast<std::uint8_t> ((event.isNoteOn ? noteOnStatus : noteOffStatus) | channelBits));
        track.push_back (static_cast<std::uint8_t> (event.pitch & 0xff));
        track.push_back (static_cast<std::uint8_t> (event.velocity & 0xff));
    }

    // Places the end marker at the phrase length, which keeps any silence after the last note. No
    // note-off lies beyond that point: the last note cannot slide, and a slide's extra tick falls
    // within the next note, whose gate is at least 1.
    writeVarLen (track, static_cast<std::uint32_t> (pattern.lengthTicks) - static_cast<std::uint32_t> (previousTick));
    track.insert (track.end(), { metaEventStatus, metaEndOfTrack, 0x00 });

    std::vector<std::uint8_t> file;
    file.reserve (headerChunkSize + trackChunkHeaderSize + track.size());
    appendText (file, "MThd");
    writeBigEndian (file, 6, 4); // header length
    writeBigEndian (file, 0, 2); // format 0
    writeBigEndian (file, 1, 2); // one track
    writeBigEndian (file, ticksPerQuarterNote, 2);
    appendText (file, "MTrk");
    // Counts the events and the end marker, but not the 8 bytes of the chunk's own name and
    // length.
    writeBigEndian (file, static_cast<std::uint32_t> (track.size()), 4);
    file.insert (file.end(), track.begin(), track.end());
    return file;
}
} // namespace kestovan
