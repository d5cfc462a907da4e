#include "MidiFileWriter.h"

#include "pattern/MidiFileBytes.h"

#include <exception>
#include <vector>

namespace kestovan
{
namespace
{
    constexpr std::size_t streamBufferSize = 32768;

    juce::Result failure (const char* message)
    {
        return juce::Result::fail (message);
    }
} // namespace

juce::Result writeMidiFile (const Pattern& pattern, double tempoBpm, const juce::File& file, bool overwrite,
                            std::int32_t channel, const std::function<void()>& beforeReplace)
{
    // Built first, so that a faulty pattern is reported whatever the file name.
    std::vector<std::uint8_t> bytes;
    try
    {
        bytes = buildMidiFile (pattern, tempoBpm, channel);
    }
    catch (const std::exception& e)
    {
        return juce::Result::fail (juce::String::fromUTF8 (e.what()));
    }

    if (file == juce::File() || file.isDirectory() || ! file.hasFileExtension ("mid;midi"))
        return failure ("Choose a MIDI filename ending in .mid or .midi");

    if (! file.getParentDirectory().isDirectory())
        return failure ("The destination folder does not exist");

    if (file.exists() && ! overwrite)
        return failure ("That file already exists");

    // Deletes the temporary file on every way out, unless it has been moved into place.
    const juce::TemporaryFile temporary (file);

    {
        // Scoped so that the stream is closed before the temporary file is moved or deleted.
        const auto stream = temporary.getFile().createOutputStream (streamBufferSize);
        if (stream == nullptr || stream->getStatus().failed())
            return failure ("Cannot create the MIDI file in this folder");

        if (! stream->write (bytes.data(), bytes.size()))
            return failure ("Writing the MIDI file failed");

        stream->flush();
        if (stream->getStatus().failed())
            return stream->getStatus();
    }

    if (beforeReplace)
        beforeReplace();

    if (file.exists() && ! overwrite)
        return failure ("The destination was created by another operation");

    if (! temporary.overwriteTargetFileWithTemporary())
        return failure ("Cannot finish saving the MIDI file");

    return juce::Result::ok();
}
} // namespace kestovan
