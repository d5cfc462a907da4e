#pragma once

#include "pattern/Pattern.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kestovan
{
// What MIDI export is handed: any pattern, any tempo, any channel.
struct ExportInput
{
    Pattern pattern;
    double tempoBpm = 120.0;
    std::int32_t channel = 1;
};

// The fuzz input's layout: the tempo's eight bytes, then every field of the pattern as little-endian
// 32-bit words in declaration order, the steps last (one flag byte each for accent and slide) for as
// many steps as the bytes hold. Bytes that run out read as zeros; unread slots keep the default step.
class ExportInputReader
{
public:
    ExportInputReader (const std::uint8_t* bytes, std::size_t size)
        : data (bytes)
        , remaining (size)
    {
    }

    ExportInput read()
    {
        ExportInput input;
        const auto tempoBits = word() | (std::uint64_t { word() } << 32U);
        std::memcpy (&input.tempoBpm, &tempoBits, sizeof (input.tempoBpm));
        input.channel = signedWord();

        auto& pattern = input.pattern;
        auto& settings = pattern.request.settings;
        for (auto* field :
             { &settings.root, &settings.scale, &settings.family, &settings.feel, &settings.bars, &settings.octave })
            *field = signedWord();
        pattern.request.seeds = { word(), word() };
        for (auto* field :
             { &pattern.resolvedFeel, &pattern.version, &pattern.tables, &pattern.lengthTicks, &pattern.numSteps })
            *field = signedWord();

        for (auto& step : pattern.steps)
        {
            if (remaining == 0)
                break;
            for (auto* field : { &step.pitch, &step.start, &step.gate, &step.velocity })
                *field = signedWord();
            step.accent = byte() != 0;
            step.slide = byte() != 0;
        }
        return input;
    }

private:
    std::uint8_t byte()
    {
        if (remaining == 0)
            return 0;
        --remaining;
        return *data++;
    }

    std::uint32_t word()
    {
        std::uint32_t value = 0;
        for (unsigned shift = 0; shift < 32; shift += 8)
            value |= std::uint32_t { byte() } << shift;
        return value;
    }

    std::int32_t signedWord() { return static_cast<std::int32_t> (word()); }

    const std::uint8_t* data;
    std::size_t remaining;
};

// The bytes that read back as the given input (all of its pattern's used steps).
inline std::vector<std::uint8_t> exportInputBytes (const ExportInput& input)
{
    std::vector<std::uint8_t> bytes;
    const auto word = [&bytes] (std::uint32_t value)
    {
        for (unsigned shift = 0; shift < 32; shift += 8)
            bytes.push_back (static_cast<std::uint8_t> (value >> shift));
    };
    const auto signedWord = [&word] (std::int32_t value) { word (static_cast<std::uint32_t> (value)); };

    std::uint64_t tempoBits = 0;
    std::memcpy (&tempoBits, &input.tempoBpm, sizeof (tempoBits));
    word (static_cast<std::uint32_t> (tempoBits));
    word (static_cast<std::uint32_t> (tempoBits >> 32U));
    signedWord (input.channel);

    const auto& pattern = input.pattern;
    const auto& settings = pattern.request.settings;
    for (const auto field :
         { settings.root, settings.scale, settings.family, settings.feel, settings.bars, settings.octave })
        signedWord (field);
    word (pattern.request.seeds.style);
    word (pattern.request.seeds.variation);
    for (const auto field :
         { pattern.resolvedFeel, pattern.version, pattern.tables, pattern.lengthTicks, pattern.numSteps })
        signedWord (field);

    for (int i = 0; i < std::clamp (pattern.numSteps, 0, maxSteps); ++i)
    {
        const auto& step = pattern.steps[static_cast<std::size_t> (i)];
        for (const auto field : { step.pitch, step.start, step.gate, step.velocity })
            signedWord (field);
        bytes.push_back (step.accent ? 1 : 0);
        bytes.push_back (step.slide ? 1 : 0);
    }
    return bytes;
}
} // namespace kestovan
