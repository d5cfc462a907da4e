#include "PianoRoll.h"

#include "Fonts.h"
#include "Palette.h"

#include <cmath>

namespace kestovan
{
namespace
{
    constexpr float keyColumnWidth = 40.0f;
    constexpr float headerHeight = 26.0f;
    constexpr float bottomMargin = 4.0f;
    constexpr int minimumRowSpan = 11; // at least 12 rows
    constexpr int pitchMargin = 2;
    constexpr float playheadThickness = 1.2f;

    // Multiples of 12 are Cs, so the remainder is the key within the octave: 61 gives 1, a C
    // sharp, which is black.
    bool isBlackKey (int pitch)
    {
        switch (pitch % 12)
        {
        case 1:
        case 3:
        case 6:
        case 8:
        case 10:
            return true;
        default:
            return false;
        }
    }
} // namespace

PianoRoll::PianoRoll() = default;
PianoRoll::~PianoRoll() = default;

void PianoRoll::setPattern (const Pattern& newPattern)
{
    if (newPattern == pattern)
        return;

    pattern = newPattern;
    layoutNotes();
    repaint();
}

void PianoRoll::setPlayhead (double ppq, bool isPlaying)
{
    const auto position = std::isfinite (ppq) ? ppq : 0.0;
    // Called 30 times a second: a move the screen cannot show must cost nothing.
    if (playheadPixelColumn (isPlaying, position) == playheadPixelColumn (playing, playheadPpq))
        return;

    if (playing)
        repaintPlayhead();
    playheadPpq = position;
    playing = isPlaying;
    if (playing)
        repaintPlayhead();
}

float PianoRoll::playheadX (double ppq) const
{
    // Loops in the pattern's own time, whatever the host's loop.
    const auto length = static_cast<double> (pattern.lengthTicks);
    auto position = std::fmod (ppq * ticksPerQuarterNote, length);
    if (position < 0.0)
        position += length;
    return static_cast<float> (position / length) * noteArea.getWidth() + noteArea.getX();
}

std::optional<int> PianoRoll::playheadPixelColumn (bool isPlaying, double ppq) const
{
    if (! isPlaying || pattern.numSteps < 1 || pattern.lengthTicks <= 0)
        return std::nullopt;

    // The device pixel under the line, through the editor's scaling and the display's.
    const auto* top = getTopLevelComponent();
    const auto onTop = top->getLocalPoint (this, juce::Point<float> (playheadX (ppq), 0.0f)).x;
    auto scale = juce::Component::getApproximateScaleFactorForComponent (top);
    if (const auto* peer = top->getPeer())
        scale *= static_cast<float> (peer->getPlatformScaleFactor());
    return static_cast<int> (std::floor (onTop * scale));
}

void PianoRoll::repaintPlayhead()
{
    // The line's width with a unit to spare on each side for its anti-aliased edges.
    constexpr float reach = playheadThickness / 2.0f + 1.0f;
    const auto x = playheadX (playheadPpq);
    repaint (juce::Rectangle<float> (x - reach, noteArea.getY() - 1.0f, 2.0f * reach, noteArea.getHeight() + 2.0f)
                 .getSmallestIntegerContainer());
}

juce::Rectangle<float> PianoRoll::getNoteBounds (int index) const
{
    // The array has room for maxSteps notes, but only the first numSteps entries belong to the
    // shown pattern.
    if (index < 0 || index >= pattern.numSteps)
        return {};
    return noteBounds[static_cast<std::size_t> (index)];
}

void PianoRoll::resized()
{
    layoutNotes();
}

float PianoRoll::rowHeight() const
{
    // Both end pitches have a row of their own, hence the + 1: a range of 34 to 45 makes 12 rows.
    return noteArea.getHeight() / static_cast<float> (highestPitch - lowestPitch + 1);
}

void PianoRoll::layoutNotes()
{
    const auto bounds = getLocalBounds().toFloat();
    noteArea = { bounds.getX() + keyColumnWidth, bounds.getY() + headerHeight,
                 juce::jmax (bounds.getWidth() - keyColumnWidth, 0.0f),
                 juce::jmax (bounds.getHeight() - headerHeight - bottomMargin, 0.0f) };
    // Cleared first, so that the early return below leaves no rectangles of the former pattern
    // behind.
    noteBounds.fill ({});

    if (pattern.numSteps < 1 || pattern.lengthTicks <= 0)
        return;

    const auto count = static_cast<std::size_t> (pattern.numSteps);
    lowestPitch = pattern.steps[0].pitch;
    highestPitch = pattern.steps[0].pitch;
    for (std::size_t i = 1; i < count; ++i)
    {
        lowestPitch = juce::jmin (lowestPitch, pattern.steps[i].pitch);
        highestPitch = juce::jmax (highestPitch, pattern.steps[i].pitch);
    }

    // A pattern on pitch 36 alone starts as 34 to 38 and grows in four passes to 30 to 42, which
    // is 13 rows. One on pitch 0 alone starts as 0 to 2 and can only grow upwards, to 0 to 11, the
    // minimum of 12 rows.
    lowestPitch = juce::jmax (lowestPitch - pitchMargin, 0);
    highestPitch = juce::jmin (highestPitch + pitchMargin, 127);
    // Grows at both ends, and only at the free end once the other touches the MIDI range's edge.
    while (highestPitch - lowestPitch < minimumRowSpan)
    {
        if (lowestPitch > 0)
            --lowestPitch;
        if (highestPitch < 127)
            ++highestPitch;
    }

    // Read only now, because the row height depends on the final pitch range.
    const auto row = rowHeight();
    const auto width = noteArea.getWidth();
    const auto length = static_cast<float> (pattern.lengthTicks);
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto& step = pattern.steps[i];
        // Ticks scale to the width and the highest pitch is the top row. With a width of 384 and a
        // length of 3840, a note at tick 960 with a gate of 240 starts 96 from the left edge and
        // is 24 - 1.2 = 22.8 wide. The 1.2 leaves a gap before a note that follows directly, and
        // the lower limits keep very short notes and thin rows visible.
        noteBounds[i] = { noteArea.getX() + static_cast<float> (step.start) * width / length,
                          noteArea.getY() + static_cast<float> (highestPitch - step.pitch) * row + 1.0f,
                          juce::jmax (static_cast<float> (step.gate) * width / length - 1.2f, 2.2f),
                          juce::jmax (row - 2.0f, 3.0f) };
    }
}

void PianoRoll::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (palette::panel);
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (palette::line);
    // The stroke is centred on its rectangle, so the inset of half its width keeps it inside the
    // component.
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);

    if (pattern.numSteps < 1)
        return;

    paintRows (g);
    paintGrid (g);

    g.setFont (makeMonoFont (9.0f));
    g.setColour (palette::textDim);
    g.drawText ("NOTE", juce::Rectangle<int> (3, 3, 34, 16), juce::Justification::centred, true);

    paintNotes (g);
    if (playing)
        paintPlayhead (g);
}

void PianoRoll::paintRows (juce::Graphics& g) const
{
    const auto row = rowHeight();
    const auto labelFont = makeMonoFont (8.0f);

    for (int pitch = lowestPitch; pitch <= highestPitch; ++pitch)
    {
        // The same row formula as in layoutNotes, so that the notes sit on their rows.
        const auto y = noteArea.getY() + static_cast<float> (highestPitch - pitch) * row;
        const bool black = isBlackKey (pitch);

        g.setColour (juce::Colour (black ? 0xff10191fU : 0xff172229U));
        g.fillRect (noteArea.getX(), y, noteArea.getWidth(), row);

        g.setColour (juce::Colour (black ? 0xff23323aU : 0xff5a6e75U));
        // Black keys are drawn shorter than white ones, and the unit taken off the height leaves a
        // line between neighbouring keys.
        g.fillRect (5.0f, y + 0.5f, black ? 21.0f : 30.0f, row - 1.0f);

        if (pitch % 12 == 0)
        {
            g.setColour (palette::text);
            g.setFont (labelFont);
            // Octave numbering with middle C (60) as C3.
            g.drawText ("C" + juce::String (pitch / 12 - 2),
                        juce::Rectangle<int> (2, static_cast<int> (y), 34, static_cast<int> (row)),
                        juce::Justification::centred, true);
        }
    }
}

void PianoRoll::paintGrid (juce::Graphics& g) const
{
    const int lines = pattern.request.settings.bars * stepsPerBar;
    if (lines <= 0)
        return;

    const auto barFont = makeMonoFont (10.0f);
    // Runs up to and including lines, so that the last bar is closed by a bar line too; that one
    // gets no number, as no bar starts there.
    for (int o = 0; o <= lines; ++o)
    {
        const auto x = noteArea.getX() + static_cast<float> (o) * noteArea.getWidth() / static_cast<float> (lines);
        const bool barLine = o % stepsPerBar == 0;

        if (barLine)
            g.setColour (palette::textDim.withAlpha (0.35f));
        else if (o % 4 == 0)
            g.setColour (palette::line);
        else
            g.setColour (palette::line.withAlpha (0.35f));
        g.drawVerticalLine (static_cast<int> (x), noteArea.getY(), noteArea.getBottom());

        if (barLine && o < lines)
        {
            g.setFont (barFont);
            g.setColour (palette::textDim);
            g.drawText (juce::String (o / stepsPerBar + 1), juce::Rectangle<int> (static_cast<int> (x) + 4, 3, 30, 16),
                        juce::Justification::centredLeft, true);
        }
    }
}

void PianoRoll::paintNotes (juce::Graphics& g) const
{
    for (int i = 0; i < pattern.numSteps; ++i)
    {
        const auto& step = pattern.steps[static_cast<std::size_t> (i)];
        const auto note = getNoteBounds (i);

        // Maps velocity to opacity so that soft notes stay readable: 1 gives about 0.48 and 127
        // gives 0.93.
        g.setColour (palette::teal.withAlpha (static_cast<float> (step.velocity) * 0.45f / 127.0f + 0.48f));
        g.fillRoundedRectangle (note, 2.0f);

        if (step.accent)
        {
            g.setColour (palette::amber);
            // The dot shrinks with the note: at the minimum width of 2.2 it is 1.2 wide instead of
            // 4.
            g.fillEllipse (note.getX() + 1.0f, note.getY() + 1.0f, juce::jmin (note.getWidth() - 1.0f, 4.0f),
                           juce::jmin (note.getHeight() - 1.0f, 4.0f));
        }

        if (step.slide && i + 1 < pattern.numSteps)
        {
            // Arches 5 units above the higher of the two notes; the next note's fill covers its end.
            const auto next = getNoteBounds (i + 1);
            const auto top = juce::jmin (next.getY(), note.getY()) - 5.0f;
            juce::Path curve;
            curve.startNewSubPath (note.getRight() - 1.0f, note.getCentreY());
            curve.cubicTo (note.getRight() + 3.0f, top, next.getX() - 3.0f, top, next.getX() + 1.0f, next.getCentreY());
            g.setColour (palette::amber.withAlpha (0.9f));
            g.strokePath (curve, juce::PathStrokeType (1.0f));
        }
    }
}

void PianoRoll::paintPlayhead (juce::Graphics& g) const
{
    const auto x = playheadX (playheadPpq);
    g.setColour (palette::text.withAlpha (0.8f));
    g.drawLine (x, noteArea.getY(), x, noteArea.getBottom(), playheadThickness);
}

void PianoRoll::mouseDown (const juce::MouseEvent& event)
{
    const auto position = event.position;

    // From the last note down, so that where two notes' margins overlap the later note wins.
    for (int i = pattern.numSteps - 1; i >= 0; --i)
    {
        const auto note = getNoteBounds (i);
        // The extra unit on each side makes small notes easier to hit.
        const juce::Rectangle<float> hit (note.getX() - 1.0f, note.getY() - 1.0f,
                                          juce::jmax (note.getWidth() + 2.0f, 0.0f),
                                          juce::jmax (note.getHeight() + 2.0f, 0.0f));
        if (hit.contains (position))
        {
            // The copy lets the callback replace onNoteClicked while it runs, and the return ends
            // the search at the first hit.
            const auto callback = onNoteClicked;
            if (callback)
                callback (pattern.steps[static_cast<std::size_t> (i)]);
            return;
        }
    }
}
} // namespace kestovan
