/*
 * Writes a dragged pattern to a new MIDI file whose name joins its seeds and a random UUID, and
 * returns the failed Result if the folder or the file cannot be written.
 */
#include "DragFileWriter.h"

#include "MidiFileWriter.h"

namespace kestovan
{
juce::File getDragFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Orvalund")
        .getChildFile ("Kestovan")
        .getChildFile ("MidiDrag");
}

juce::Result DragFileWriter::writeDragFile (const Pattern& pattern, double tempoBpm, juce::File& written) const
{
    // Cleared first, so that a failed return cannot leave the caller with an earlier file.
    written = juce::File();

    const auto created = folder.createDirectory();
    if (created.failed())
        return created;

    const auto& seeds = pattern.request.seeds;
    const auto name =
        "KESTOVAN-" + juce::String (seeds.style) + "-" + juce::String (seeds.variation) + "-" + juce::Uuid().toString();
    const auto file = folder.getNonexistentChildFile (name, ".mid", false);

    const auto result = writeMidiFile (pattern, tempoBpm, file, false, 1);
    if (result.wasOk())
        written = file;
    return result;
}
} // namespace kestovan
