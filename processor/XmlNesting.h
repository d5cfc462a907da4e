#pragma once

namespace kestovan
{
// True when the XML text inside a stored state (JUCE's binary form of an XML document) nests no
// deeper than a saved state can, so that parsing it cannot exhaust the stack.
bool hasShallowXml (const void* data, int sizeInBytes);
} // namespace kestovan
