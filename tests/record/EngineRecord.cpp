// Writes what the engines make of a fixed set of inputs as text, so that the Linux and the Windows
// build can be compared byte for byte: the generated patterns, their MIDI file bytes, or the voice's
// audio as it plays some of them. One line per pattern, file or run of samples, so that a
// difference points at its place.
//
// Usage: kestovan_engine_record patterns|midi|audio FILE

#include "pattern/MidiFileBytes.h"
#include "pattern/MusicalTables.h"
#include "pattern/PatternGenerator.h"
#include "pattern/Pcg32.h"
#include "sound/PatternPlayer.h"
#include "sound/SynthVoice.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <string_view>
#include <vector>

namespace kestovan
{
namespace
{
    // Every feel, family and bar count, each with several draws of the other settings and the seeds.
    std::vector<Pattern> generatedPatterns()
    {
        // Seven passes over all combinations take their root, scale, octave and seeds from one
        // continuing random stream.
        constexpr int drawsPerCombination = 7;
        // The fixed seed makes the list repeat on each run. The generator is not reseeded inside
        // the loops, so reordering them, or adding or removing a draw, changes every pattern that
        // follows.
        auto rng = seedStream (20240615U, 15U);
        std::vector<Pattern> patterns;

        for (int draw = 0; draw < drawsPerCombination; ++draw)
            for (const auto bars : barChoices)
                for (const auto family : { familySub, familyAcid })
                    for (int feel = 0; feel < static_cast<int> (feelNames.size()); ++feel)
                    {
                        GenerationSettings settings;
                        settings.root = static_cast<std::int32_t> (rng.nextBounded (12));
                        // The bound follows the scale table, so a change in the table's size also
                        // alters the recorded patterns.
                        settings.scale = static_cast<std::int32_t> (rng.nextBounded (scaleTable.size()));
                        settings.family = family;
                        settings.feel = feel;
                        settings.bars = bars;
                        // The cast comes before the subtraction, so that a draw of 0 becomes -3 in
                        // signed arithmetic; the draws 0 to 6 give octaves -3 to 3.
                        settings.octave = static_cast<std::int32_t> (rng.nextBounded (7)) - 3;
                        // Braces evaluate their contents from left to right, so the first member
                        // gets the earlier draw with every compiler. Arguments of an ordinary
                        // function call have no such fixed order, and the two builds could then
                        // differ.
                        const Seeds seeds { rng.next(), rng.next() };
                        patterns.push_back (generatePattern (settings, seeds));
                    }
        return patterns;
    }

    void writePatterns (std::ostream& out)
    {
        // The MIDI section builds this same list again, so an index names the same pattern in both
        // records.
        const auto patterns = generatedPatterns();
        for (std::size_t i = 0; i < patterns.size(); ++i)
        {
            const auto& p = patterns[i];
            const auto& s = p.request.settings;
            // The request stands before the arrow and what the generator made of it after, so the
            // feel asked for and the feel it resolved to can be told apart.
            out << "pattern " << i << ": " << s.root << ' ' << s.scale << ' ' << s.family << ' ' << s.feel << ' '
                << s.bars << ' ' << s.octave << ' ' << p.request.seeds.style << ' ' << p.request.seeds.variation
                << " -> feel " << p.resolvedFeel << " length " << p.lengthTicks << " notes";
            // Only the first numSteps entries belong to the pattern.
            for (int n = 0; n < p.numSteps; ++n)
            {
                const auto& step = p.steps[static_cast<std::size_t> (n)];
                // Accent and slide share the last field without a separator: flags of 1 and 0
                // print as 10.
                out << ' ' << step.pitch << '/' << step.start << '/' << step.gate << '/' << step.velocity << '/'
                    << step.accent << step.slide;
            }
            out << '\n';
        }
    }

    void writeMidiFiles (std::ostream& out)
    {
        // Pattern i takes tempo i modulo 6, so pattern 7 is written at 60 BPM.
        constexpr std::array tempos { 120.0, 60.0, 93.7, 174.0, 999.5, 10.0 };
        const auto patterns = generatedPatterns();
        out << std::hex << std::setfill ('0');
        for (std::size_t i = 0; i < patterns.size(); ++i)
        {
            const auto tempo = tempos[i % tempos.size()];
            // The number base stays set on the stream, so the index needs decimal and the bytes
            // after it need hex again.
            out << "midi " << std::dec << i << " at " << tempo << " BPM:" << std::hex;
            // The cast makes a byte print as a number, not as a character, so 10 becomes 0a. The
            // width holds for one output only and is set anew for each byte, while the zero fill
            // stays.
            for (const auto byte : buildMidiFile (patterns[i], tempo, 1))
                out << ' ' << std::setw (2) << static_cast<unsigned> (byte);
            out << '\n';
        }
    }

    // One second of the voice playing a pattern from its start, as the processor plays it.
    struct Performance
    {
        GenerationSettings settings;
        Seeds seeds;
        SynthParams params;
        double bpm;
        // Also sets the length of the recording, as one second holds this many samples.
        double sampleRate;
    };

    // Both families, soft and hard settings, glides and several rates: about four seconds in all.
    const std::array performances {
        Performance { { 0, 1, familySub, 2, 2, 0 }, {}, {}, 120.0, 48000.0 },
        Performance { { 9, 2, familyAcid, 3, 1, 0 },
                      { 7U, 4242U },
                      { 0.8f, 350.0f, 0.95f, 0.9f, 0.6f, 1.0f, 0.85f, 0.12f, true },
                      133.0,
                      44100.0 },
        Performance { { 4, 6, familyAcid, 4, 2, 1 },
                      { 99U, 0xFFFFFFFFU },
                      { 0.6f, 4000.0f, 0.4f, 0.3f, 0.1f, 0.2f, 0.0f, 0.3f, true },
                      174.0,
                      96000.0 },
        Performance { { 2, 5, familySub, 6, 1, -2 },
                      { 0U, 1U },
                      { 1.0f, 90.0f, 0.7f, 1.0f, 2.0f, 0.8f, 1.0f, 0.0f, true },
                      90.0,
                      22050.0 },
    };

    // Plays the pattern through the player and hands its synth events to the voice, sample by
    // sample. Player and voice are new in each call, so no performance inherits state from the one
    // before.
    std::vector<float> render (const Performance& performance)
    {
        constexpr int blockSize = 512;
        // The player is given this pattern's address. Declared before the player, the pattern also
        // outlives it.
        const auto pattern = generatePattern (performance.settings, performance.seeds);

        PatternPlayer player;
        player.setPattern (&pattern);
        SynthVoice voice;
        voice.setParams (performance.params);
        voice.setFamily (performance.settings.family);
        voice.setSampleRate (performance.sampleRate);

        std::vector<float> samples (static_cast<std::size_t> (performance.sampleRate));
        // The last block may be short: 48000 samples are 93 blocks of 512 and one of 384.
        for (std::size_t done = 0; done < samples.size(); done += blockSize)
        {
            TransportInfo transport;
            // The position in quarter notes is worked out from the sample count, not summed block
            // by block, so rounding errors do not build up. At 120 BPM and 48 kHz the second block
            // starts at 512 * 120 / (60 * 48000), about 0.0213.
            transport.ppq = static_cast<double> (done) * performance.bpm / (60.0 * performance.sampleRate);
            transport.bpm = performance.bpm;
            transport.sampleRate = performance.sampleRate;
            transport.isPlaying = true;
            transport.ppqValid = true;
            player.setTransport (transport);

            for (auto i = done; i < std::min (done + blockSize, samples.size()); ++i)
            {
                // The events of a sample reach the voice before that sample is rendered, so a note
                // acts from its own sample on.
                const auto events = player.advanceSample();
                for (int e = 0; e < events.numSynth; ++e)
                {
                    const auto& event = events.synth[static_cast<std::size_t> (e)];
                    if (event.isNoteOn)
                        voice.triggerNote (event.note, event.velocity, event.accent, event.slide);
                    else
                        voice.releaseNote (-1);
                }
                samples[i] = voice.renderSample();
            }
        }
        return samples;
    }

    void writeAudio (std::ostream& out)
    {
        constexpr std::size_t samplesPerLine = 16;
        out << std::setfill ('0');
        for (std::size_t p = 0; p < performances.size(); ++p)
        {
            const auto samples = render (performances[p]);
            for (std::size_t i = 0; i < samples.size(); ++i)
            {
                // Each header but the first ends the line before it; the newline after the loop
                // ends the last one.
                if (i % samplesPerLine == 0)
                    out << (i == 0 ? "" : "\n") << "audio " << std::dec << p << " from " << i << ':' << std::hex;
                // The float's bits are written in hex, so 1.0f reads 3f800000. Even a difference
                // in the last bit shows, which rounded decimals could hide.
                out << ' ' << std::setw (8) << std::bit_cast<std::uint32_t> (samples[i]);
            }
            out << '\n';
        }
    }
} // namespace
} // namespace kestovan

// Returns 0 on success, 1 when the file could not be written and 2 on wrong usage.
int main (int argc, char** argv)
{
    using namespace kestovan;

    // The count is checked before argv[1] is read. With any other count the section stays empty,
    // matches no name and leads to the usage message.
    const std::string_view section = argc == 3 ? argv[1] : "";
    const auto writer = section == "patterns" ? writePatterns
                        : section == "midi"   ? writeMidiFiles
                        : section == "audio"  ? writeAudio
                                              : nullptr;
    if (writer == nullptr)
    {
        std::cerr << "usage: " << argv[0] << " patterns|midi|audio FILE\n";
        return 2;
    }

    // Binary, so that Windows writes the same line ends as Linux.
    std::ofstream file (argv[2], std::ios::binary);
    // The stream is not checked here: if opening failed, the writer's output is dropped and the
    // stream stays failed. The one check after closing thus covers opening, writing and the final
    // flush.
    writer (file);
    file.close();
    if (! file)
    {
        std::cerr << "could not write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
