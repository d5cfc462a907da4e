#include "editor/PianoRoll.h"
#include "tests/editor/MouseEvents.h"
#include "tests/editor/RepaintRecorder.h"
#include "tests/pattern/TestPatterns.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestovan
{
namespace
{
    // Both colours are compared with rendered pixels exactly, so they have to equal the ones the
    // piano roll paints with.
    const juce::Colour panel { 0xff151f26 };
    const juce::Colour whiteRow { 0xff172229 };

    Step note (int pitch, int start, int gate, int velocity = 100)
    {
        return { pitch, start, gate, velocity, false, false };
    }

    class PianoRollTest : public ::testing::Test
    {
    protected:
        PianoRollTest() { roll.setBounds (0, 0, 852, 198); }

        juce::Image render() { return roll.createComponentSnapshot (roll.getLocalBounds(), false); }

        PianoRoll roll;
    };
} // namespace

TEST_F (PianoRollTest, rowsSpanTheNotesWithTwoRowsToSpareAndAtLeastTwelve)
{
    // Pitch 60 with two spare rows on each side gives only 58 to 62, so the range widens to 54 to
    // 66. Near the ends of the MIDI range it shifts instead of leaving 0 to 127: pitches 1 and 3
    // give 0 to 11.
    const struct
    {
        std::vector<int> pitches;
        int lowest, highest;
    } cases[] = {
        { { 60 }, 54, 66 }, { { 1, 3 }, 0, 11 }, { { 126, 127 }, 116, 127 }, { { 36, 60 }, 34, 62 }, { { 0 }, 0, 11 },
    };
    for (const auto& c : cases)
    {
        Pattern pattern = makePattern (2, {});
        for (const auto pitch : c.pitches)
        {
            // Each note goes into the next free slot, a sixteenth (240 ticks) after the one
            // before.
            pattern.steps[static_cast<std::size_t> (pattern.numSteps)] = note (pitch, pattern.numSteps * 240, 240);
            ++pattern.numSteps;
        }
        roll.setPattern (pattern);
        EXPECT_EQ (roll.getLowestPitch(), c.lowest) << c.pitches.front();
        EXPECT_EQ (roll.getHighestPitch(), c.highest) << c.pitches.front();
    }
}

TEST_F (PianoRollTest, notesSitAtTheirTicksAndPitches)
{
    EXPECT_EQ (roll.getNoteArea(), juce::Rectangle<float> (40.0f, 26.0f, 812.0f, 168.0f));

    // One bar; pitches 58..62 give rows 54..66, 168 / 13 units each.
    roll.setPattern (makePattern (1, { note (60, 960, 480), note (62, 3000, 1), note (58, 3600, 240) }));
    const auto row = 168.0f / 13.0f;

    // One bar has 3840 ticks across 812 units, so tick 960 lies 203 units in and a gate of 480 is
    // 101.5 wide. Pitch 60 is six rows below the top pitch, 66. The note is drawn 1.2 units
    // narrower and 2 units lower in height than its cell.
    EXPECT_EQ (roll.getNoteBounds (0),
               juce::Rectangle<float> (40.0f + 203.0f, 26.0f + 6.0f * row + 1.0f, 101.5f - 1.2f, row - 2.0f));
    // One tick is only about 0.2 units wide, less than the 1.2 taken off for the gap, so a minimum
    // width applies.
    EXPECT_FLOAT_EQ (roll.getNoteBounds (1).getWidth(), 2.2f) << "a very short note stays visible";
    EXPECT_FLOAT_EQ (roll.getNoteBounds (1).getY(), 26.0f + 4.0f * row + 1.0f);
    EXPECT_FLOAT_EQ (roll.getNoteBounds (2).getX(), 40.0f + 761.25f);
    EXPECT_TRUE (roll.getNoteBounds (3).isEmpty()) << "beyond the pattern's notes";
    EXPECT_TRUE (roll.getNoteBounds (-1).isEmpty());

    // A tall range with low rows keeps notes 3 units high.
    roll.setPattern (makePattern (2, { note (0, 0, 240), note (127, 240, 240) }));
    // With 128 rows each is about 1.3 units high, which would leave nothing after the 2 units of
    // inset.
    EXPECT_FLOAT_EQ (roll.getNoteBounds (0).getHeight(), 3.0f);
}

TEST_F (PianoRollTest, gridHasALinePerSixteenthAndNumberedBars)
{
    for (const int bars : { 1, 2 })
    {
        // The only note sits high, so that the bottom row shows the grid over the row colour.
        roll.setPattern (makePattern (bars, { note (80, 0, 60) }));
        const auto image = render();
        const int lines = bars * 16;
        const float spacing = 812.0f / static_cast<float> (lines);
        // The note at 80 gives rows 74 to 86, and this height falls in the lowest one. Pitch 74 is
        // a white key, hence whiteRow as the background.
        const int y = 190;

        // The closing line lies on the right edge of the component.
        for (int o = 0; o < lines; ++o)
        {
            const int x = static_cast<int> (40.0f + static_cast<float> (o) * spacing);
            EXPECT_NE (image.getPixelAt (x, y), whiteRow) << "line " << o << " of " << bars;
            EXPECT_EQ (image.getPixelAt (static_cast<int> (static_cast<float> (x) + spacing / 2.0f), y), whiteRow)
                << "between lines " << o << " and " << o + 1;
        }

        // A number after each bar line in the header, none after the closing line.
        const auto headerHasInk = [&image] (int from, int to)
        {
            for (int x = from; x < to; ++x)
                for (int yy = 5; yy < 17; ++yy)
                    if (image.getPixelAt (x, yy) != panel)
                        return true;
            return false;
        };
        EXPECT_TRUE (headerHasInk (44, 60));
        // Position 446 is the middle of the note area, where the second bar starts if there are
        // two; with a single bar no number may stand there.
        EXPECT_EQ (headerHasInk (40 + 406 + 4, 40 + 406 + 20), bars == 2);
    }
}

TEST_F (PianoRollTest, clickGoesToTheNoteUnderTheMouseAndTheLaterOfTwoTouching)
{
    std::vector<int> clicked;
    // The three notes start at different ticks, so the start alone tells which one was clicked.
    roll.onNoteClicked = [&clicked] (const Step& step) { clicked.push_back (step.start); };
    roll.setPattern (makePattern (2, { note (60, 0, 240), note (60, 240, 240), note (64, 1920, 240) }));

    const auto first = roll.getNoteBounds (0);
    const auto second = roll.getNoteBounds (1);
    const auto click = [this] (float x, float y) { roll.mouseDown (mouseEventOn (roll, { x, y })); };

    click (first.getCentreX(), first.getCentreY());
    // The first note ends 1.2 units before the second begins, so this point lies 0.7 beyond the
    // one and 0.5 before the other.
    click (second.getX() - 0.5f, second.getCentreY()); // inside both grown rectangles
    click (first.getX() - 0.9f, first.getY() - 0.9f);  // the grown margin of the first note
    click (roll.getNoteBounds (2).getCentreX(), roll.getNoteBounds (2).getCentreY());
    click (first.getCentreX(), first.getY() - 5.0f); // above the notes
    click (600.0f, 100.0f);                          // an empty part of the grid

    // Six clicks give four entries, because the last two hit no note.
    EXPECT_EQ (clicked, (std::vector<int> { 0, 240, 0, 1920 }));
}

TEST_F (PianoRollTest, emptyPatternShowsOnlyThePanelAndIgnoresClicks)
{
    bool clicked = false;
    roll.onNoteClicked = [&clicked] (const Step&) { clicked = true; };
    // A running playhead is set on purpose: without a pattern it must not be drawn either.
    roll.setPlayhead (1.0, true);

    const auto image = render();
    // Inside the rounded border.
    for (int y = 8; y < 190; y += 3)
        for (int x = 8; x < 844; x += 3)
            ASSERT_EQ (image.getPixelAt (x, y), panel) << x << ", " << y;

    for (float x = 0.0f; x < 852.0f; x += 7.0f)
        roll.mouseDown (mouseEventOn (roll, { x, 100.0f }));
    EXPECT_FALSE (clicked);
}

TEST_F (PianoRollTest, equalPatternCausesNoRepaint)
{
    auto& recorder = RepaintRecorder::on (roll);
    const auto pattern = makePattern (2, { note (60, 0, 240) });

    roll.setPattern (pattern);
    EXPECT_EQ (recorder.areas.size(), 1U);
    roll.setPattern (pattern);
    EXPECT_EQ (recorder.areas.size(), 1U);

    auto changed = pattern;
    changed.steps[5].pitch = 61; // beyond the notes in use, and still a different pattern
    roll.setPattern (changed);
    EXPECT_EQ (recorder.areas.size(), 2U);
}

TEST_F (PianoRollTest, playheadRepaintsOnlyItsOldAndNewStripsWhenTheScreenChanges)
{
    roll.setPattern (makePattern (2, { note (80, 0, 60) })); // 7680 ticks over 812 units
    auto& recorder = RepaintRecorder::on (roll);
    constexpr double ppqPerUnit = 8.0 / 812.0;
    const auto xOf = [] (double ppq) { return 40.0 + ppq / ppqPerUnit; };
    const double start = 20.3 * ppqPerUnit; // the line at x = 60.3

    const struct
    {
        const char* change;
        double ppq;
        bool playing;
        std::vector<double> strips; // the line positions whose strips repaint
    } steps[] = {
        { "stopped, moving", 3.0, false, {} },
        { "starts", start, true, { xOf (start) } },
        { "within the same pixel", start + 0.6 * ppqPerUnit, true, {} },
        { "an infinite position means the start",
          std::numeric_limits<double>::infinity(),
          true,
          { xOf (start), 40.0 } },
        { "by one pixel", 1.5 * ppqPerUnit, true, { 40.0, 41.5 } },
        { "a position past the end wraps", 8.0 + 1.7 * ppqPerUnit, true, {} },
        { "back across the loop", -0.5 * ppqPerUnit, true, { 41.5, 40.0 + 811.5 } },
        { "stops", -0.5 * ppqPerUnit, false, { 40.0 + 811.5 } },
        { "stopped, moving again", 5.0, false, {} },
    };
    for (const auto& step : steps)
    {
        recorder.areas.clear();
        roll.setPlayhead (step.ppq, step.playing);
        ASSERT_EQ (recorder.areas.size(), step.strips.size()) << step.change;
        for (std::size_t i = 0; i < step.strips.size(); ++i)
        {
            const auto& area = recorder.areas[i];
            const auto x = static_cast<float> (step.strips[i]);
            // The whole 1.2-unit line with its anti-aliased edges, and little more.
            EXPECT_LE (static_cast<float> (area.getX()), x - 1.6f) << step.change;
            EXPECT_GE (static_cast<float> (area.getRight()), juce::jmin (x + 1.6f, 852.0f)) << step.change;
            EXPECT_LE (area.getWidth(), 5) << step.change;
            EXPECT_LE (area.getY(), 26) << step.change;
            EXPECT_GE (area.getBottom(), 194) << step.change;
        }
    }
}

TEST_F (PianoRollTest, playheadPixelsFollowTheScaleOnTheScreen)
{
    // Drawn 1.6 times larger, the line crosses a screen pixel every 0.625 units.
    juce::Component canvas;
    canvas.addAndMakeVisible (roll);
    canvas.setTransform (juce::AffineTransform::scale (1.6f));
    roll.setPattern (makePattern (2, { note (80, 0, 60) }));
    auto& recorder = RepaintRecorder::on (roll);
    constexpr double ppqPerUnit = 8.0 / 812.0;

    roll.setPlayhead (0.1 * ppqPerUnit, true);
    recorder.areas.clear();
    roll.setPlayhead (0.5 * ppqPerUnit, true);
    EXPECT_TRUE (recorder.areas.empty()) << "40.1 and 40.5 units lie in screen pixel 64";
    roll.setPlayhead (0.7 * ppqPerUnit, true);
    EXPECT_EQ (recorder.areas.size(), 2U) << "40.7 units lie in screen pixel 65";
}

TEST_F (PianoRollTest, playheadLoopsInThePatternsOwnTime)
{
    roll.setPattern (makePattern (2, { note (80, 0, 60) })); // 2 bars, 7680 ticks
    constexpr int y = 190;
    // The playhead is recognised by its brightness; the high note keeps this row free of anything
    // but grid and background.
    const auto brightAt = [this] (int x)
    {
        const auto image = render();
        return image.getPixelAt (x, y).getBrightness() > 0.5f;
    };

    // Position -1 is tick -960, which wraps to 6720 of 7680: 710.5 of 812 units, plus the left
    // edge at 40, gives pixel 750. Positions that are not finite fall back to the start of the
    // pattern.
    const struct
    {
        double ppq;
        int x;
    } cases[] = {
        { -1.0, 750 }, // tick 6720, seven eighths of the width
        { std::numeric_limits<double>::quiet_NaN(), 40 },
        { std::numeric_limits<double>::infinity(), 40 },
        { 10.0, 243 }, // past the end: tick 9600 wraps to 1920
    };
    for (const auto& c : cases)
    {
        roll.setPlayhead (c.ppq, true);
        EXPECT_TRUE (brightAt (c.x)) << c.ppq;
        // The sampled columns all lie on grid lines, so the stopped case proves that the
        // brightness came from the playhead and not from the grid.
        roll.setPlayhead (c.ppq, false);
        EXPECT_FALSE (brightAt (c.x)) << c.ppq << " while stopped";
    }
}
} // namespace kestovan
