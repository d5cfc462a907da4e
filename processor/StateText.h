#pragma once

namespace kestovan
{
// True when the text inside a stored state (JUCE's binary form of an XML document) is plain XML of
// the kind JUCE writes for a saved state, nested no deeper than a saved state can be: the only text
// that JUCE's parser is handed, since on other text it can loop for ever, read past the end of the
// text or exhaust the stack.
bool isParseableStateText (const void* data, int sizeInBytes);
} // namespace kestovan
