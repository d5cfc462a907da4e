#include "ClapStreams.h"

#include <algorithm>
#include <vector>

namespace kestovan::clap
{
bool writeWhole (const clap_ostream_t& stream, const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    std::size_t written = 0;

    while (written < bytes.getSize())
    {
        const auto result = stream.write (&stream, data + written, bytes.getSize() - written);
        // A stream that takes nothing would never finish.
        if (result <= 0)
            return false;
        written += static_cast<std::size_t> (result);
    }
    return true;
}

std::optional<juce::MemoryBlock> readWhole (const clap_istream_t& stream, std::size_t limit)
{
    juce::MemoryBlock bytes;
    std::vector<char> chunk (65536);

    while (bytes.getSize() <= limit)
    {
        const auto wanted = std::min (chunk.size(), limit + 1 - bytes.getSize());
        const auto result = stream.read (&stream, chunk.data(), wanted);
        if (result < 0)
            return std::nullopt;
        if (result == 0)
            break;
        // A stream that claims more than it was asked for is taken at its word only as far as asked.
        bytes.append (chunk.data(), std::min (static_cast<std::size_t> (result), wanted));
    }
    return bytes;
}
} // namespace kestovan::clap
