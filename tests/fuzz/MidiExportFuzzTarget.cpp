// Hands MIDI export any pattern, tempo and channel. Export validation decides alone what is built:
// a refused input builds nothing and gives validation's message; an accepted one gives a file that a
// strict reader parses back to the pattern's notes, tempo and length.
#include "ExportInputBytes.h"
#include "FuzzCheck.h"

#include "pattern/MidiFileBytes.h"
#include "tests/pattern/MidiFileReader.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace kestovan
{
namespace
{
    std::optional<std::string> refusal (const ExportInput& input)
    {
        try
        {
            validateForExport (input.pattern, input.tempoBpm, input.channel);
            return std::nullopt;
        }
        catch (const std::invalid_argument& error)
        {
            return error.what();
        }
    }

    ReadMidiFile readStrictly (const std::vector<std::uint8_t>& file)
    {
        try
        {
            return readMidiFile (file);
        }
        catch (const std::runtime_error& error)
        {
            std::fprintf (stderr, "Strict reader: %s\n", error.what());
            fuzzFailure ("an exported file passes the strict reader");
        }
    }

    // The file's notes are the pattern's, each ending at its gate; a slide into another pitch keeps
    // its note one tick into the next.
    bool holdsThePatternsNotes (const ReadMidiFile& file, const Pattern& pattern)
    {
        if (file.notes.size() != static_cast<std::size_t> (pattern.numSteps))
            return false;

        for (int i = 0; i < pattern.numSteps; ++i)
        {
            const auto& step = pattern.steps[static_cast<std::size_t> (i)];
            const auto& note = file.notes[static_cast<std::size_t> (i)];
            const bool isLast = i + 1 == pattern.numSteps;
            const bool overlapsNext =
                step.slide && ! isLast && pattern.steps[static_cast<std::size_t> (i + 1)].pitch != step.pitch;

            if (note.pitch != step.pitch || note.start != step.start || note.velocity != step.velocity
                || note.end != step.start + step.gate + (overlapsNext ? 1 : 0))
                return false;
        }
        return true;
    }
} // namespace
} // namespace kestovan

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    using namespace kestovan;

    const auto input = ExportInputReader (data, size).read();
    const auto refused = refusal (input);

    std::vector<std::uint8_t> file;
    try
    {
        file = buildMidiFile (input.pattern, input.tempoBpm, input.channel);
    }
    catch (const std::invalid_argument& error)
    {
        fuzzCheck (refused.has_value() && *refused == error.what(), "a refused export gives validation's message");
        return 0;
    }

    fuzzCheck (! refused.has_value(), "only a validated export builds a file");

    const auto read = readStrictly (file);
    fuzzCheck (read.division == ticksPerQuarterNote && read.channel == input.channel, "division and channel");
    fuzzCheck (static_cast<long> (read.microsecondsPerQuarterNote) == std::lround (60000000.0 / input.tempoBpm),
               "the tempo");
    fuzzCheck (read.endTick == input.pattern.lengthTicks, "the file ends with the pattern");
    fuzzCheck (holdsThePatternsNotes (read, input.pattern), "the file holds the pattern's notes");
    return 0;
}
