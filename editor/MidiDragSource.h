#pragma once

#include "DragFileWriter.h"
#include "MidiSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace kestovan
{
// The "Drag MIDI" tile. A left press freezes a snapshot; once the mouse has moved more than 4 pixels
// the snapshot is written as a new file in the drag folder and handed to the platform's external
// drag and drop of files. Every outcome is reported through onStatus.
class MidiDragSource : public juce::Component
{
public:
    // Called on a press; may throw an exception derived from std::exception whose text is meant for
    // the user, and the press then drags nothing.
    using SnapshotProvider = std::function<MidiSnapshot()>;

    // The drag folder is the user's (getDragFolder) unless another is given.
    explicit MidiDragSource (SnapshotProvider provider, juce::File dragFolder = getDragFolder());
    ~MidiDragSource() override;

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;

    // Receives every message of the tile with whether it is an error.
    std::function<void (const juce::String& text, bool isError)> onStatus;

private:
    void reportStatus (const juce::String& text, bool isError);
    void startExternalDrag (const juce::File& file);

    SnapshotProvider getSnapshot;
    DragFileWriter dragFiles;
    std::optional<MidiSnapshot> snapshot;
    bool dragAttempted = false;
    bool isDragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiDragSource)
};
} // namespace kestovan
