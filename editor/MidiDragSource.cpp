/*
 * Turns a press and pull on the tile into a MIDI file dragged out to another program. The press
 * takes a snapshot from the provider, the first movement past the threshold writes it through
 * dragFiles and starts the platform drag, and the release drops it. dragAttempted limits each
 * press to one attempt, while isDragging blocks new presses until the completion callback clears
 * it. Code outside the tile may delete it while being called, so a SafePointer is tested before
 * members are touched again.
 */
#include "MidiDragSource.h"

#include "Palette.h"

#include <exception>

namespace kestovan
{
namespace
{
    constexpr int dragThresholdPixels = 4;
    const juce::Colour tileFill { 0xff112c2c };
} // namespace

MidiDragSource::MidiDragSource (SnapshotProvider provider, juce::File dragFolder)
    : getSnapshot (std::move (provider))
    , dragFiles { std::move (dragFolder) }
{
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    setTitle ("Drag MIDI");
    setDescription ("Drag the current bassline onto a DAW MIDI track");
    setSize (130, 38);
}

MidiDragSource::~MidiDragSource() = default;

void MidiDragSource::mouseDown (const juce::MouseEvent& event)
{
    // Without the isDragging test, a new press could replace the snapshot while a platform drag is
    // still running.
    if (! event.mods.isLeftButtonDown() || isDragging || ! getSnapshot)
        return;

    dragAttempted = false;
    // Cleared before the provider is asked, so that a throw leaves no older snapshot for mouseDrag
    // to write.
    snapshot.reset();

    // The provider may do anything, even delete this tile.
    const SafePointer<MidiDragSource> self (this);
    try
    {
        // Held in a local first, because the tile may be gone by the time the provider returns.
        auto taken = getSnapshot();
        if (self != nullptr)
            snapshot = std::move (taken);
    }
    catch (const std::exception& e)
    {
        if (self != nullptr)
            reportStatus (juce::String::fromUTF8 (e.what()), true);
    }
}

void MidiDragSource::mouseDrag (const juce::MouseEvent& event)
{
    if (dragAttempted || isDragging || ! snapshot.has_value()
        || event.getDistanceFromDragStart() <= dragThresholdPixels)
        return;

    // One attempt per press, whatever its outcome.
    dragAttempted = true;

    juce::File written;
    const auto result = dragFiles.writeDragFile (snapshot->pattern, snapshot->tempoBpm, written);
    if (result.failed())
    {
        reportStatus (result.getErrorMessage(), true);
        return;
    }

    startExternalDrag (written);
}

void MidiDragSource::startExternalDrag (const juce::File& file)
{
    const SafePointer<MidiDragSource> self (this);
    isDragging = true;
    reportStatus ("Dragging MIDI", false);
    if (self == nullptr)
        return;

    // May run after this call returns, even after the tile is gone.
    auto finished = [self]
    {
        if (auto* tile = self.getComponent())
        {
            // Cleared before the report, since the status callback may delete the tile.
            tile->isDragging = false;
            tile->reportStatus ("Drag finished; check the DAW", false);
        }
    };

    const bool started = juce::DragAndDropContainer::performExternalDragDropOfFiles (
        juce::StringArray (file.getFullPathName()), false, this, std::move (finished));

    // The tile may have gone during the platform call, so self is tested again.
    if (! started && self != nullptr)
    {
        isDragging = false;
        reportStatus ("Drag unavailable here; use Export MIDI", true);
    }
}

// Leaves isDragging alone: the completion callback ends the drag, not the release.
void MidiDragSource::mouseUp (const juce::MouseEvent&)
{
    snapshot.reset();
    dragAttempted = false;
    repaint();
}

void MidiDragSource::reportStatus (const juce::String& text, bool isError)
{
    repaint();
    // Called through a copy, so that the callback may replace onStatus or delete the tile while it
    // runs.
    if (const auto callback = onStatus)
        callback (text, isError);
}

void MidiDragSource::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const juce::Rectangle<float> tile (bounds.getX() + 1.0f, bounds.getY() + 1.0f,
                                       juce::jmax (bounds.getWidth() - 2.0f, 0.0f),
                                       juce::jmax (bounds.getHeight() - 2.0f, 0.0f));
    g.setColour (tileFill);
    g.fillRoundedRectangle (tile, 8.0f);

    const auto outline = palette::teal.withAlpha (isDragging ? 1.0f : 0.65f);
    g.setColour (outline);
    g.drawRoundedRectangle (tile, 8.0f, 1.0f);

    // A small pointer glyph at the left.
    const auto m = tile.getCentreY();
    juce::Path glyph;
    glyph.startNewSubPath (16.0f, m - 6.0f);
    glyph.lineTo (24.0f, m + 2.0f);
    glyph.lineTo (19.0f, m + 2.0f);
    glyph.lineTo (21.0f, m + 7.0f);
    g.strokePath (glyph, juce::PathStrokeType (1.5f));

    g.setFont (juce::Font (14.0f));
    g.setColour (palette::text);
    g.drawText (isDragging ? "Dragging..." : "Drag MIDI",
                juce::Rectangle<int> (32, 0, juce::jmax (getWidth() - 32, 0), getHeight()),
                juce::Justification::centredLeft, true);
}
} // namespace kestovan
