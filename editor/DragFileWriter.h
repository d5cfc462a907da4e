#pragma once

#include "pattern/Pattern.h"

#include <juce_core/juce_core.h>

namespace kestovan
{
// Orvalund/Kestovan/MidiDrag in the user's application-data folder; computed, not created.
juce::File getDragFolder();

// Writes each dragged pattern as a new MIDI file in its folder; drag files are never deleted, since
// whatever received the drop may still read them.
class DragFileWriter
{
public:
    // Creates the folder when needed and writes the pattern under a new name
    // KESTOVAN-<style>-<variation>-<uuid>.mid; on success written holds that file, else it is empty.
    juce::Result writeDragFile (const Pattern& pattern, double tempoBpm, juce::File& written) const;

    juce::File folder;
};
} // namespace kestovan
