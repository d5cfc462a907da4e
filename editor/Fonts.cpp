/*
 * Builds the editor's fonts from a height, leaving the typeface to JUCE's defaults.
 */
#include "Fonts.h"

namespace kestovan
{
juce::Font makeFont (float height, bool bold)
{
    return { height, bold ? juce::Font::bold : juce::Font::plain };
}

juce::Font makeMonoFont (float height)
{
    return { juce::Font::getDefaultMonospacedFontName(), height, juce::Font::plain };
}
} // namespace kestovan
