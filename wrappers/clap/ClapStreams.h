#pragma once

#include <clap/stream.h>

#include <juce_core/juce_core.h>

#include <cstddef>
#include <optional>

namespace kestovan::clap
{
// Writes the whole block to the host's stream, however many calls that takes; false on a write error.
bool writeWhole (const clap_ostream_t& stream, const juce::MemoryBlock& bytes);

// Reads the host's stream to its end, but never more than limit + 1 bytes, so that a block too large
// to be a state is read no further than needed to see that. Nothing on a read error.
std::optional<juce::MemoryBlock> readWhole (const clap_istream_t& stream, std::size_t limit);
} // namespace kestovan::clap
