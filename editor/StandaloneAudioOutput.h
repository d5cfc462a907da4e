#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace kestovan
{
// Whether the processor plays in JUCE's standalone application while that has no audio output device
// open, so that nothing would be heard. A plug-in plays through its host: always false there.
bool isStandaloneWithoutAudioOutput (const juce::AudioProcessor& processor);
} // namespace kestovan
