#include "XmlNesting.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <string_view>

namespace kestovan
{
bool hasShallowXml (const void* data, int sizeInBytes)
{
    // JUCE's envelope: a magic number, the text length, then the UTF-8 text.
    constexpr juce::uint32 magic = 0x21324356;
    constexpr int headerBytes = 8;
    constexpr int maxDepth = 16; // the state itself nests four deep

    if (data == nullptr || sizeInBytes < headerBytes)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return false;

    const auto textLength = std::min (static_cast<juce::int64> (sizeInBytes - headerBytes),
                                      static_cast<juce::int64> (juce::ByteOrder::littleEndianInt (bytes + 4)));
    const std::string_view text (bytes + headerBytes, static_cast<std::size_t> (std::max<juce::int64> (0, textLength)));

    // Counts element nesting; declarations other than the leading <?xml ...?> (comments, CDATA,
    // doctypes) never appear in a saved state and are refused rather than interpreted.
    int depth = 0;
    std::size_t i = 0;

    if (text.substr (0, 5) == "<?xml")
    {
        i = text.find ("?>");
        if (i == std::string_view::npos)
            return false;
        i += 2;
    }

    while ((i = text.find ('<', i)) != std::string_view::npos)
    {
        if (++i >= text.size() || text[i] == '!' || text[i] == '?')
            return false;

        const bool closing = text[i] == '/';
        char quote = 0;
        char previous = 0;

        for (; i < text.size(); previous = text[i++])
        {
            const auto c = text[i];
            if (quote != 0)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }

        if (i >= text.size())
            return false;

        if (closing)
            --depth;
        else if (previous != '/' && ++depth > maxDepth)
            return false;
    }

    return true;
}
} // namespace kestovan
