#include "StateText.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <string_view>

namespace kestovan
{
namespace
{
    // Reads the plain XML that JUCE writes for a saved state and nothing else: printable ASCII, an
    // optional <?xml ...?> header, then elements with quoted attributes and white space between them.
    // On such text JUCE's parser agrees with this reader on where every tag and value ends, so the
    // nesting counted here is the depth its recursion reaches. Outside it the parser can loop for ever
    // (a processing instruction among child elements), step past the end of the text (a broken
    // multi-byte character) or recurse without bound where its idea of a tag differs from a scan's.
    class PlainXmlReader
    {
    public:
        explicit PlainXmlReader (std::string_view textToRead)
            : text (textToRead)
        {
        }

        bool isShallowDocument()
        {
            constexpr int maxDepth = 16; // the state itself nests four deep

            skipWhiteSpace();
            if (skip ("<?xml") && ! skipHeader())
                return false;

            int depth = 0;
            do
            {
                skipWhiteSpace();
                if (! skip ('<'))
                    return false;

                if (skip ('/'))
                {
                    if (depth == 0 || ! skipName())
                        return false;
                    skipWhiteSpace();
                    if (! skip ('>'))
                        return false;
                    --depth;
                }
                else if (! skipStartTag (depth) || depth > maxDepth)
                {
                    return false;
                }
            } while (depth > 0);

            skipWhiteSpace();
            return pos == text.size();
        }

    private:
        static bool isNameCharacter (char c)
        {
            return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
                   || c == ':' || c == '.';
        }

        bool skip (char c)
        {
            if (pos >= text.size() || text[pos] != c)
                return false;
            ++pos;
            return true;
        }

        bool skip (std::string_view word)
        {
            if (text.substr (pos, word.size()) != word)
                return false;
            pos += word.size();
            return true;
        }

        bool skipWhiteSpace()
        {
            const auto start = pos;
            while (pos < text.size()
                   && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\r' || text[pos] == '\n'))
                ++pos;
            return pos > start;
        }

        bool skipName()
        {
            const auto start = pos;
            while (pos < text.size() && isNameCharacter (text[pos]))
                ++pos;
            return pos > start;
        }

        // After the "<?xml": the rest of the header up to its "?>".
        bool skipHeader()
        {
            const auto end = text.find ("?>", pos);
            if (end == std::string_view::npos)
                return false;

            const auto header = text.substr (pos, end - pos);
            pos = end + 2;
            return std::all_of (header.begin(), header.end(),
                                [] (char c) { return c >= ' ' && c <= '~' && c != '<' && c != '>'; });
        }

        // After the '<': the name, the attributes, and "/>" or '>' (which opens one more level).
        bool skipStartTag (int& depth)
        {
            if (! skipName())
                return false;

            for (;;)
            {
                const bool spaced = skipWhiteSpace();
                if (skip ('>'))
                {
                    ++depth;
                    return true;
                }
                if (skip ("/>"))
                    return true;
                if (! spaced || ! skipAttribute())
                    return false;
            }
        }

        bool skipAttribute()
        {
            if (! skipName())
                return false;
            skipWhiteSpace();
            if (! skip ('='))
                return false;
            skipWhiteSpace();

            if (pos >= text.size() || (text[pos] != '"' && text[pos] != '\''))
                return false;
            const auto quote = text[pos++];

            while (pos < text.size())
            {
                const auto c = text[pos];
                if (c == quote)
                {
                    ++pos;
                    return true;
                }
                if (c == '&')
                {
                    if (! skipEntity())
                        return false;
                }
                else if (c < ' ' || c > '~' || c == '<' || c == '>')
                {
                    return false;
                }
                else
                {
                    ++pos;
                }
            }
            return false;
        }

        // The named entities and decimal character references that JUCE writes, consumed exactly as
        // its parser consumes them.
        bool skipEntity()
        {
            ++pos;
            for (const auto* named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
                if (skip (std::string_view (named)))
                    return true;

            if (! skip ('#'))
                return false;

            constexpr std::size_t maxDigits = 7;
            constexpr long maxCodePoint = 0x10ffff;
            long value = 0;
            std::size_t digits = 0;
            for (; pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < maxDigits; ++pos, ++digits)
                value = value * 10 + (text[pos] - '0');

            return digits > 0 && value > 0 && value <= maxCodePoint && skip (';');
        }

        std::string_view text;
        std::size_t pos = 0;
    };
} // namespace

bool isParseableStateText (const void* data, int sizeInBytes)
{
    // JUCE's envelope: a magic number, the text length, then the text.
    constexpr juce::uint32 magic = 0x21324356;
    constexpr int headerBytes = 8;

    if (data == nullptr || sizeInBytes < headerBytes)
        return false;

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return false;

    const auto textLength = std::min (static_cast<juce::int64> (sizeInBytes - headerBytes),
                                      static_cast<juce::int64> (juce::ByteOrder::littleEndianInt (bytes + 4)));
    const std::string_view text (bytes + headerBytes, static_cast<std::size_t> (std::max<juce::int64> (0, textLength)));

    return PlainXmlReader (text).isShallowDocument();
}
} // namespace kestovan
