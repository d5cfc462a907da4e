#pragma once

#include "processor/StateText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace kestovan
{
// JUCE's binary envelope of a stored state around the given bytes as its XML text.
inline juce::MemoryBlock stateBlobOfText (const std::uint8_t* text, std::size_t size)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.writeInt (0x21324356);
    out.writeInt (static_cast<int> (size));
    out.write (text, size);
    out.writeByte (0);
    out.flush();
    return blob;
}

// The tree that a stored state with this XML text gives, read the way a state load reads it; invalid
// when the load would refuse the text before any tree exists.
inline juce::ValueTree stateTreeOfText (const std::uint8_t* text, std::size_t size)
{
    const auto blob = stateBlobOfText (text, size);
    const auto blobSize = static_cast<int> (blob.getSize());

    if (! isParseableStateText (blob.getData(), blobSize))
        return {};

    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), blobSize);
    return xml != nullptr ? juce::ValueTree::fromXml (*xml) : juce::ValueTree {};
}

// Hands that tree and each of its children to a check: a reader meets its element as the document
// itself and inside one.
template <typename Check> void checkTreeAndChildren (const std::uint8_t* text, std::size_t size, const Check& check)
{
    const auto tree = stateTreeOfText (text, size);
    check (tree);
    for (const auto& child : tree)
        check (child);
}
} // namespace kestovan
