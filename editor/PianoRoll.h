#pragma once

#include "pattern/Pattern.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace kestovan
{
// The current pattern as a piano roll: pitch rows with a keyboard strip, a grid of bars, beats and
// sixteenths, notes shaded by velocity, amber accent dots and slide curves, and a looping playhead.
// A click on a note hands that note to onNoteClicked.
class PianoRoll : public juce::Component
{
public:
    PianoRoll();
    ~PianoRoll() override;

    // Shows the pattern; an equal pattern changes nothing and repaints nothing.
    void setPattern (const Pattern& newPattern);

    // Moves the playhead (a position that is not finite counts as 0). Repaints only when the line
    // appears, goes or moves by a whole pixel on the screen, and then only its old and new strips.
    void setPlayhead (double ppq, bool isPlaying);

    // The rectangle of note index of the shown pattern, empty for any other index.
    juce::Rectangle<float> getNoteBounds (int index) const;

    // The area of the pitch rows, grid, notes and playhead.
    juce::Rectangle<float> getNoteArea() const { return noteArea; }
    int getLowestPitch() const { return lowestPitch; }
    int getHighestPitch() const { return highestPitch; }

    void mouseDown (const juce::MouseEvent& event) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (const Step&)> onNoteClicked;

private:
    void layoutNotes();
    float rowHeight() const;
    void paintRows (juce::Graphics& g) const;
    void paintGrid (juce::Graphics& g) const;
    void paintNotes (juce::Graphics& g) const;
    void paintPlayhead (juce::Graphics& g) const;
    float playheadX (double ppq) const;
    std::optional<int> playheadPixelColumn (bool isPlaying, double ppq) const;
    void repaintPlayhead();

    Pattern pattern;
    std::array<juce::Rectangle<float>, maxSteps> noteBounds {};
    juce::Rectangle<float> noteArea;
    std::int32_t lowestPitch = 24;
    std::int32_t highestPitch = 48;
    // The playhead as the screen shows it: it changes only together with a repaint of the line.
    double playheadPpq = 0.0;
    bool playing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PianoRoll)
};
} // namespace kestovan
