/*
 * Checks the exporter that turns a Pattern into the bytes of a MIDI file, from single number
 * encodings up to whole files. The early tests compare output with hand-written bytes, most of
 * them starting from one small example pattern that is changed to reach a particular case. Helpers
 * cut a finished file at fixed offsets, so they depend on the order header, track name, generation
 * text, tempo, time signature, notes. Refusals are tested through the exception message, which
 * also fixes the order in which the rules are checked. The last test sends generated patterns
 * through the exporter and a separate reader, then compares the notes.
 */
#include "MidiFileReader.h"
#include "TestPatterns.h"

#include "pattern/MidiFileBytes.h"
#include "pattern/MusicalTables.h"
#include "pattern/PatternGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestovan
{
namespace
{
    using Bytes = std::vector<std::uint8_t>;

    // Copies the characters without a terminating zero, since a string_view's range ends at its
    // length. The result can therefore sit directly between the byte lists of an expected file.
    Bytes ascii (std::string_view text)
    {
        return { text.begin(), text.end() };
    }

    // Lets an expected file be written one event per row, with text and bytes mixed; the parts are
    // appended in the order given.
    Bytes joined (std::initializer_list<Bytes> parts)
    {
        Bytes all;
        for (const auto& part : parts)
            all.insert (all.end(), part.begin(), part.end());
        return all;
    }

    // The caller must keep from + count within the size of bytes, as the iterators are not
    // checked.
    Bytes slice (const Bytes& bytes, std::size_t from, std::size_t count)
    {
        return { bytes.begin() + static_cast<std::ptrdiff_t> (from),
                 bytes.begin() + static_cast<std::ptrdiff_t> (from + count) };
    }

    // The count may not exceed the size, or the unsigned subtraction wraps round to a huge start.
    Bytes lastBytes (const Bytes& bytes, std::size_t count)
    {
        return slice (bytes, bytes.size() - count, count);
    }

    // The arguments follow the order of Step's first four members; the fifth is fixed at false, so
    // slide is the only flag a test can set here.
    Step note (int pitch, int start, int gate, int velocity = 100, bool slide = false)
    {
        return { pitch, start, gate, velocity, false, slide };
    }

    // The one-bar example: a plain note, a slide into another pitch, and the note it slides into.
    Pattern examplePattern()
    {
        // The sliding note ends at 480 + 240 = 720, exactly where the next one starts. A slide has
        // to touch its successor like this, or the export is refused.
        return makePattern (1, { note (36, 0, 240, 96), note (36, 480, 240, 110, true), note (39, 720, 360, 100) });
    }

    // The note events and the end of track: what follows the tempo and time signature.
    Bytes notesAndEndOfTrack (const Bytes& file)
    {
        // The length is read as a single byte, which is right only for a generation text under 128
        // bytes; the example's text has 104.
        const auto textLength = file[22 + 12 + 3]; // after the header and the track name event
        // The sum is header and track start (22), track name event (12), the four bytes before the
        // text, the text itself, tempo event (7) and time signature (8). For the example that is
        // 157, which leaves 33 bytes of notes and end of track.
        const auto notesStart = 22 + 12 + 4 + std::size_t { textLength } + 7 + 8;
        return slice (file, notesStart, file.size() - notesStart);
    }

    // Returns the refusal's message, or an empty string when the export succeeds, so one
    // comparison covers both outcomes. Only std::invalid_argument is caught; another exception
    // type would fail the test by escaping.
    std::string refusalOf (const Pattern& pattern, double tempoBpm = 120.0, int channel = 1)
    {
        try
        {
            buildMidiFile (pattern, tempoBpm, channel);
        }
        catch (const std::invalid_argument& e)
        {
            return e.what();
        }
        return "";
    }
} // namespace

TEST (MidiFileBytes, exampleGivesItsExact190Bytes)
{
    // The track length 0xa8 is 168, the 190 bytes less the 22 up to and including that length. In
    // the notes, pitch 0x24 slides into 0x27 at tick 720, so its note-off comes one tick later, at
    // 721. The last note ends at 1080, which leaves 3840 - 1080 = 2760 ticks, written 0x95 0x48,
    // before the end of track.
    const auto expected = joined ({
        { 0x4d, 0x54, 0x68, 0x64, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x01, 0x03, 0xc0 },
        { 0x4d, 0x54, 0x72, 0x6b, 0x00, 0x00, 0x00, 0xa8 },
        { 0x00, 0xff, 0x03, 0x08 },
        ascii ("KESTOVAN"),
        { 0x00, 0xff, 0x01, 0x68 },
        ascii ("KESTOVAN generator=1 tables=1 style=12345 variation=67890 root=0 scale=1 family=0 feel=2 "
               "bars=1 octave=0"),
        { 0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20 },
        { 0x00, 0xff, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08 },
        { 0x00, 0x90, 0x24, 0x60 },
        { 0x81, 0x70, 0x80, 0x24, 0x00 },
        { 0x81, 0x70, 0x90, 0x24, 0x6e },
        { 0x81, 0x70, 0x90, 0x27, 0x64 },
        { 0x01, 0x80, 0x24, 0x00 },
        { 0x82, 0x67, 0x80, 0x27, 0x00 },
        { 0x95, 0x48, 0xff, 0x2f, 0x00 },
    });

    const auto file = buildMidiFile (examplePattern(), 120.0, 1);
    EXPECT_EQ (file.size(), 190U);
    EXPECT_EQ (file, expected);
}

TEST (MidiFileBytes, writeVarLenUsesOneToFiveBytes)
{
    // The values sit on both sides of the points where another group of 7 bits is needed. For
    // instance 240 is 1 * 128 + 112, giving 0x81 0x70: each byte but the last has its top bit set.
    // The largest 32-bit value has four bits left for its first byte, hence 0x8f.
    const struct
    {
        std::uint32_t value;
        Bytes bytes;
    } cases[] = {
        { 0, { 0x00 } },
        { 127, { 0x7f } },
        { 128, { 0x81, 0x00 } },
        { 240, { 0x81, 0x70 } },
        { 16383, { 0xff, 0x7f } },
        { 16384, { 0x81, 0x80, 0x00 } },
        { 268435455, { 0xff, 0xff, 0xff, 0x7f } },
        { 268435456, { 0x81, 0x80, 0x80, 0x80, 0x00 } },
        { 4294967295U, { 0x8f, 0xff, 0xff, 0xff, 0x7f } },
    };

    for (const auto& c : cases)
    {
        Bytes bytes { 0xaa }; // appends, never replaces
        writeVarLen (bytes, c.value);
        EXPECT_EQ (bytes, joined ({ { 0xaa }, c.bytes })) << c.value;
    }
}

TEST (MidiFileBytes, writeBigEndianAppendsTheLowBytesMostSignificantFirst)
{
    Bytes bytes;
    writeBigEndian (bytes, 0x12345678, 4);
    // With fewer than four bytes the high ones are dropped, so three bytes of 0x12345678 are 0x34
    // 0x56 0x78.
    writeBigEndian (bytes, 0x12345678, 3);
    writeBigEndian (bytes, 0x12345678, 1);
    EXPECT_EQ (bytes, (Bytes { 0x12, 0x34, 0x56, 0x78, 0x34, 0x56, 0x78, 0x78 }));

    // A count outside 1 to 4 is refused with an exception rather than clamped.
    EXPECT_THROW (writeBigEndian (bytes, 1, 0), std::invalid_argument);
    EXPECT_THROW (writeBigEndian (bytes, 1, 5), std::invalid_argument);
}

TEST (MidiFileBytes, writeMetaEventWritesALongTextLengthAsVariableLength)
{
    // 200 is past the 127 that fit in one length byte: 1 * 128 + 72 gives 0x81 0x48.
    const std::string text (200, 'x');
    Bytes bytes;
    writeMetaEvent (bytes, 0x01, text);
    EXPECT_EQ (bytes, joined ({ { 0x00, 0xff, 0x01, 0x81, 0x48 }, ascii (text) }));
}

TEST (MidiFileBytes, tempoIsRoundedToWholeMicrosecondsInThreeBytes)
{
    // The expected values are 60000000 / bpm. The first two are the limits of the accepted tempo
    // range, the other two show rounding in each direction.
    const struct
    {
        double bpm;
        Bytes bytes;
    } cases[] = {
        { 10.0, { 0x5b, 0x8d, 0x80 } },   // 6000000
        { 1000.0, { 0x00, 0xea, 0x60 } }, // 60000
        { 512.0, { 0x01, 0xc9, 0xc4 } },  // 117187.5 rounds up to 117188
        { 133.33, { 0x06, 0xdd, 0xdb } }, // 450011.25 rounds down to 450011
    };

    for (const auto& c : cases)
    {
        const auto file = buildMidiFile (examplePattern(), c.bpm, 1);
        // The 104 is the length of the example's generation text; changing that text moves the
        // tempo event and this offset with it.
        const auto tempoAt = 22 + 12 + 4 + 104; // header, track name, text event
        EXPECT_EQ (slice (file, tempoAt, 7), joined ({ { 0x00, 0xff, 0x51, 0x03 }, c.bytes })) << c.bpm;
    }
}

TEST (MidiFileBytes, channelSixteenSetsTheLowNibbleOfEveryStatus)
{
    // Channels count from 1 but the status byte holds them from 0, so channel 16 turns 0x90 into
    // 0x9f and 0x80 into 0x8f. Apart from that the bytes equal those of the exact example.
    const auto notes = notesAndEndOfTrack (buildMidiFile (examplePattern(), 120.0, 16));
    EXPECT_EQ (notes, (Bytes { 0x00, 0x9f, 0x24, 0x60, 0x81, 0x70, 0x8f, 0x24, 0x00, 0x81, 0x70,
                               0x9f, 0x24, 0x6e, 0x81, 0x70, 0x9f, 0x27, 0x64, 0x01, 0x8f, 0x24,
                               0x00, 0x82, 0x67, 0x8f, 0x27, 0x00, 0x95, 0x48, 0xff, 0x2f, 0x00 }));
}

TEST (MidiFileBytes, generationTextPrintsSeedsUnsignedAndOctaveSigned)
{
    auto pattern = examplePattern();
    // The largest 32-bit seed would print as -1 if it were treated as signed.
    pattern.request.seeds = { 4294967295U, 0 };
    pattern.request.settings = { 11, 6, 1, 0, 1, -3 };
    pattern.version = 7;
    pattern.resolvedFeel = 5; // the chosen feel is printed, not the resolved one

    const auto read = readMidiFile (buildMidiFile (pattern, 120.0, 1));
    EXPECT_EQ (read.text, "KESTOVAN generator=7 tables=1 style=4294967295 variation=0 root=11 scale=6 family=1 "
                          "feel=0 bars=1 octave=-3");
    EXPECT_EQ (read.trackName, "KESTOVAN");
}

TEST (MidiFileBytes, seamsBetweenNotesOrderNoteOffsBeforeNoteOns)
{
    // Touching notes, with and without a slide into the same pitch: off, then on, at the seam.
    EXPECT_EQ (
        notesAndEndOfTrack (buildMidiFile (
            makePattern (1, { note (36, 0, 240, 96), note (36, 240, 240, 97, true), note (36, 480, 240, 98) }), 120.0,
            1)),
        (Bytes { 0x00, 0x90, 0x24, 0x60, 0x81, 0x70, 0x80, 0x24, 0x00, 0x00, 0x90, 0x24, 0x61, 0x81, 0x70, 0x80,
                 0x24, 0x00, 0x00, 0x90, 0x24, 0x62, 0x81, 0x70, 0x80, 0x24, 0x00, 0x98, 0x30, 0xff, 0x2f, 0x00 }));

    // A slide into another pitch, then a note of one tick: two note-offs at one tick keep the order of
    // their steps, and both come before the note-on there.
    EXPECT_EQ (notesAndEndOfTrack (buildMidiFile (
                   makePattern (1, { note (36, 0, 240, 96, true), note (39, 240, 1, 97), note (41, 241, 239, 98) }),
                   120.0, 1)),
               (Bytes { 0x00, 0x90, 0x24, 0x60, 0x81, 0x70, 0x90, 0x27, 0x61, 0x01, 0x80, 0x24, 0x00, 0x00, 0x80, 0x27,
                        0x00, 0x00, 0x90, 0x29, 0x62, 0x81, 0x6f, 0x80, 0x29, 0x00, 0x9a, 0x20, 0xff, 0x2f, 0x00 }));
}

TEST (MidiFileBytes, noteOffsAtOneTickKeepStepOrderInALongPattern)
{
    // Long enough that a sort which is not stable reorders equal note-offs.
    Pattern pattern = makePattern (8, {});
    // The expected bytes are built in the same loop as the steps, so each pair of notes stays
    // beside the events it must produce.
    Bytes expected;
    for (int k = 0; k < 32; ++k)
    {
        // In each pair the first note slides at tick 240 and so ends at 241, just where the
        // one-tick second note ends. Differing pitches matter: a slide into the same pitch would
        // end at the seam instead, and the two note-offs would no longer share a tick.
        const auto first = static_cast<std::uint8_t> (30 + k); // never equal to second
        const auto second = static_cast<std::uint8_t> (100 - k);
        pattern.steps[static_cast<std::size_t> (2 * k)] = note (first, 960 * k, 240, 100, true);
        pattern.steps[static_cast<std::size_t> (2 * k + 1)] = note (second, 960 * k + 240, 1, 101);
        if (k == 0)
            expected.push_back (0x00);
        else
            expected.insert (expected.end(), { 0x85, 0x4f }); // 719 ticks after the previous note-offs
        expected.insert (expected.end(), { 0x90, first, 100, 0x81, 0x70, 0x90, second, 101, 0x01, 0x80, first, 0x00,
                                           0x00, 0x80, second, 0x00 });
    }
    // The steps were written straight into their slots, so the count has to be set by hand: 32
    // pairs make 64. The last note-offs are at 31 * 960 + 241 = 30001, which again leaves 719
    // ticks to the end at 30720.
    pattern.numSteps = 64;
    expected.insert (expected.end(), { 0x85, 0x4f, 0xff, 0x2f, 0x00 });

    EXPECT_EQ (notesAndEndOfTrack (buildMidiFile (pattern, 120.0, 1)), expected);
}

TEST (MidiFileBytes, noteEndingAtThePatternEndGivesAZeroEndOfTrackDelta)
{
    // 3600 + 240 = 3840 is the full length of one bar, so no ticks remain after the note-off.
    const auto file = buildMidiFile (makePattern (1, { note (36, 3600, 240) }), 120.0, 1);
    EXPECT_EQ (lastBytes (file, 9), (Bytes { 0x81, 0x70, 0x80, 0x24, 0x00, 0x00, 0xff, 0x2f, 0x00 }));
}

TEST (MidiFileBytes, slotsBeyondTheUsedStepsAreIgnored)
{
    auto pattern = examplePattern();
    // The example uses slots 0 to 2. Slot 3 gets values that would be refused in a used step, so
    // reading past numSteps would throw or change the bytes.
    pattern.steps[3] = note (-5, -1, 0, 0, true);
    EXPECT_EQ (buildMidiFile (pattern, 120.0, 1), buildMidiFile (examplePattern(), 120.0, 1));
}

TEST (MidiFileBytes, refusalsReportTheFirstFailedRule)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    const std::string settings = "Invalid generation settings";
    const std::string tempo = "Tempo must be between 10 and 1000 BPM";
    const std::string channel = "MIDI channel must be between 1 and 16";
    const std::string phrase = "The pattern has no valid phrase to export";
    const std::string revision = "Pattern revision is invalid";
    const std::string invalidNote = "A note has an invalid pitch, velocity or gate";
    const std::string finalSlide = "The final note cannot slide beyond the phrase";
    const std::string unsorted = "Pattern notes are not sorted and monophonic";
    const std::string slideGap = "A slide does not connect to the next note";

    // Each case starts from a fresh valid example and changes only what it names, so the message
    // can be traced to that change.
    const auto with = [] (auto change)
    {
        auto pattern = examplePattern();
        change (pattern);
        return pattern;
    };
    const auto badRoot = with ([] (Pattern& p) { p.request.settings.root = 12; });
    const auto zeroSteps = with ([] (Pattern& p) { p.numSteps = 0; });

    // Cases named "before" break two rules at once and expect the message of the one checked
    // first. Steps are checked in turn, each against its successor before the successor's own
    // values: with step 1 at start 0 and gate 0, step 0 already fails as unsorted, before the zero
    // gate is seen.
    const struct
    {
        const char* name;
        Pattern pattern;
        double bpm;
        int channel;
        // Empty means that the pattern must be accepted.
        std::string message;
    } cases[] = {
        { "valid at the lowest tempo and channel", examplePattern(), 10.0, 1, "" },
        { "valid at the highest tempo and channel", examplePattern(), 1000.0, 16, "" },
        { "settings", badRoot, 120.0, 1, settings },
        { "settings before tempo", badRoot, nan, 0, settings },
        { "tempo just below", examplePattern(), 9.99, 1, tempo },
        { "tempo just above", examplePattern(), 1000.01, 1, tempo },
        { "tempo NaN", examplePattern(), nan, 1, tempo },
        { "tempo infinite", examplePattern(), infinity, 1, tempo },
        { "tempo minus infinity", examplePattern(), -infinity, 1, tempo },
        { "tempo before channel", examplePattern(), 0.0, 0, tempo },
        { "channel 0", examplePattern(), 120.0, 0, channel },
        { "channel 17", examplePattern(), 120.0, 17, channel },
        { "channel before phrase", zeroSteps, 120.0, 17, channel },
        { "no steps", zeroSteps, 120.0, 1, phrase },
        { "too many steps", with ([] (Pattern& p) { p.numSteps = 129; }), 120.0, 1, phrase },
        { "length not bars x 3840", with ([] (Pattern& p) { p.lengthTicks = 2 * ticksPerBar; }), 120.0, 1, phrase },
        { "phrase before revision", with ([] (Pattern& p) { p.numSteps = 0, p.version = 0; }), 120.0, 1, phrase },
        { "version 0", with ([] (Pattern& p) { p.version = 0; }), 120.0, 1, revision },
        { "tables 0", with ([] (Pattern& p) { p.tables = 0; }), 120.0, 1, revision },
        { "revision before notes", with ([] (Pattern& p) { p.tables = 0, p.steps[0].pitch = 128; }), 120.0, 1,
          revision },
        { "pitch -1", with ([] (Pattern& p) { p.steps[0].pitch = -1; }), 120.0, 1, invalidNote },
        { "pitch 128", with ([] (Pattern& p) { p.steps[0].pitch = 128; }), 120.0, 1, invalidNote },
        { "velocity 0", with ([] (Pattern& p) { p.steps[2].velocity = 0; }), 120.0, 1, invalidNote },
        { "velocity 128", with ([] (Pattern& p) { p.steps[2].velocity = 128; }), 120.0, 1, invalidNote },
        { "start -1", with ([] (Pattern& p) { p.steps[0].start = -1; }), 120.0, 1, invalidNote },
        { "start at the end", with ([] (Pattern& p) { p.numSteps = 1, p.steps[0].start = 3840; }), 120.0, 1,
          invalidNote },
        { "gate 0", with ([] (Pattern& p) { p.steps[2].gate = 0; }), 120.0, 1, invalidNote },
        { "gate past the end", with ([] (Pattern& p) { p.steps[2].gate = 3841 - 720; }), 120.0, 1, invalidNote },
        { "gate to the end", with ([] (Pattern& p) { p.steps[2].gate = 3840 - 720; }), 120.0, 1, "" },
        { "last step slides to the very end",
          with ([] (Pattern& p) { p.steps[2].gate = 3840 - 720, p.steps[2].slide = true; }), 120.0, 1, finalSlide },
        { "same start", with ([] (Pattern& p) { p.steps[1].start = 0; }), 120.0, 1, unsorted },
        { "gate runs into the next", with ([] (Pattern& p) { p.steps[0].gate = 481; }), 120.0, 1, unsorted },
        { "slide followed by a gap", with ([] (Pattern& p) { p.steps[1].gate = 239; }), 120.0, 1, slideGap },
        { "earlier step's order before later step's values",
          with ([] (Pattern& p) { p.steps[0].gate = 481, p.steps[2].pitch = 200; }), 120.0, 1, unsorted },
        { "order against the next before the next's own values",
          with ([] (Pattern& p) { p.steps[1].start = 0, p.steps[1].gate = 0; }), 120.0, 1, unsorted },
        { "slide gap before the next step's values",
          with ([] (Pattern& p) { p.steps[1].gate = 200, p.steps[2].velocity = 0; }), 120.0, 1, slideGap },
    };

    for (const auto& c : cases)
    {
        // Both entry points are tried on each case, so buildMidiFile and validateForExport must
        // agree on what is refused.
        EXPECT_EQ (refusalOf (c.pattern, c.bpm, c.channel), c.message) << c.name;
        if (c.message.empty())
            EXPECT_NO_THROW (validateForExport (c.pattern, c.bpm, c.channel)) << c.name;
        else
            EXPECT_THROW (validateForExport (c.pattern, c.bpm, c.channel), std::invalid_argument) << c.name;
    }
}

TEST (MidiFileBytes, everyGeneratedPatternReadsBackAsItsNotes)
{
    const Seeds seeds[] = { { 0, 0 }, { 12345, 67890 }, { 4294967295U, 4294967295U }, { 2654435761U, 40503 } };
    const double tempos[] = { 10.0, 87.5, 120.0, 174.0, 1000.0 };
    int slidesIntoOtherPitch = 0;
    int slidesIntoSamePitch = 0;
    int exported = 0;

    for (const auto& settings : sampleOfAllSettings())
        for (const auto& seed : seeds)
        {
            const auto pattern = generatePattern (settings, seed);
            // Channel and tempo rotate with the export count instead of adding loops. As 16 and 5
            // share no factor, 80 exports in a row cover each pairing once.
            const int channel = 1 + exported % 16;
            const double tempo = tempos[exported % 5];
            ++exported;

            ReadMidiFile read;
            try
            {
                read = readMidiFile (buildMidiFile (pattern, tempo, channel));
            }
            catch (const std::exception& e)
            {
                // FAIL leaves the test at once, so the settings and seeds are printed here to let
                // the failing pattern be generated again.
                FAIL() << e.what() << " for settings " << settings.root << ' ' << settings.scale << ' '
                       << settings.family << ' ' << settings.feel << ' ' << settings.bars << ' ' << settings.octave
                       << " seeds " << seed.style << ' ' << seed.variation;
            }

            ASSERT_EQ (read.division, 960);
            ASSERT_EQ (read.metaTypes, (std::vector<int> { 0x03, 0x01, 0x51, 0x58, 0x2f }));
            ASSERT_EQ (read.microsecondsPerQuarterNote, std::lround (60000000.0 / tempo));
            ASSERT_EQ (read.timeSignature, (Bytes { 4, 2, 24, 8 }));
            ASSERT_EQ (read.channel, channel);
            ASSERT_EQ (read.endTick, pattern.lengthTicks);
            // Two notes may sound together because a slide into another pitch overlaps its
            // successor by one tick.
            ASSERT_LE (read.maxSounding, 2);
            // This has to hold before the loop below, which uses one index for both the steps and
            // the notes read back.
            ASSERT_EQ (read.notes.size(), static_cast<std::size_t> (pattern.numSteps));

            for (std::size_t i = 0; i < read.notes.size(); ++i)
            {
                const auto& step = pattern.steps[i];
                const auto& heard = read.notes[i];
                ASSERT_EQ (heard.pitch, step.pitch) << i;
                ASSERT_EQ (heard.start, step.start) << i;
                ASSERT_EQ (heard.velocity, step.velocity) << i;

                // The bound on i keeps the last note from looking at a successor that does not
                // exist.
                const bool slidesOn = step.slide && i + 1 < read.notes.size();
                if (slidesOn && pattern.steps[i + 1].pitch != step.pitch)
                {
                    ++slidesIntoOtherPitch;
                    // The slid note is held one tick past the next note's start, so a reader sees
                    // the two overlap.
                    ASSERT_EQ (heard.end, read.notes[i + 1].start + 1) << i;
                }
                else
                {
                    slidesIntoSamePitch += slidesOn ? 1 : 0;
                    // A slide into the same pitch ends at its own gate like a plain note, as an
                    // overlap would have two notes of one pitch sounding at once.
                    ASSERT_EQ (heard.end, step.start + step.gate) << i;
                }
            }
        }

    // The sweep must reach both kinds of slide for the checks above to mean anything.
    EXPECT_GT (slidesIntoOtherPitch, 0);
    EXPECT_GT (slidesIntoSamePitch, 0);
}
} // namespace kestovan
