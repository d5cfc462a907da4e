#include "EditorTestSupport.h"
#include "tests/editor/RepaintRecorder.h"

#include <functional>

namespace kestovan
{
namespace
{
    // The editor as its window shows it: painted whole when opened, then only in the areas asked for.
    class EditorRepaint : public EditorTest
    {
    protected:
        EditorRepaint()
        {
            // A host opens the editor and the window paints it whole.
            refresh();
            screen = fullRepaint();
            recorder.areas.clear();
        }

        juce::Image fullRepaint() { return editor->createComponentSnapshot (editor->getLocalBounds(), true); }

        // Repaints the areas asked for since the last call, and only those, into the screen. The new
        // pixels come from a full repaint: JUCE's renderer rounds a few pixels where a clip edge cuts an
        // anti-aliased shape a step differently, which is not what is tested here.
        void repaintAskedAreas()
        {
            const auto full = fullRepaint();
            for (const auto& asked : recorder.areas)
            {
                const auto area = asked.getIntersection (screen.getBounds());
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    for (int x = area.getX(); x < area.getRight(); ++x)
                        screen.setPixelAt (x, y, full.getPixelAt (x, y));
            }
            recorder.areas.clear();
        }

        // The pixels in which the screen differs from a full repaint.
        int pixelsOffAFullRepaint()
        {
            const auto full = fullRepaint();
            int off = 0;
            for (int y = 0; y < full.getHeight(); ++y)
                for (int x = 0; x < full.getWidth(); ++x)
                    off += full.getPixelAt (x, y) != screen.getPixelAt (x, y) ? 1 : 0;
            return off;
        }

        void resizeTo (int width)
        {
            editor->setSize (width, juce::roundToInt (width * 520.0 / 900.0));
            refresh();
            screen = fullRepaint();
            recorder.areas.clear();
        }

        void playAt (double ppq)
        {
            processor->playbackActive = true;
            processor->lastPpq = ppq;
        }

        RepaintRecorder& recorder = RepaintRecorder::on (*editor);
        juce::Image screen;
    };

    // The default pattern is 2 bars: 8 quarter notes over the piano roll's 812 units.
    constexpr double ppqPerUnit = 8.0 / 812.0;
    // One tick of the refresh at 120 BPM moves the playhead by a fifteenth of a quarter note.
    constexpr double ppqPerTick = 2.0 / 30.0;
} // namespace

TEST_F (EditorRepaint, idleEditorPaintsNothingOverSixtyRefreshes)
{
    const struct
    {
        const char* state;
        std::function<void()> arrange;
    } states[] = {
        { "as opened", [] {} },
        { "in the middle of the history",
          [this]
          {
              widget<juce::Button> ("roll").onClick();
              widget<juce::Button> ("roll").onClick();
              widget<juce::Button> ("back").onClick();
          } },
        { "with a refused seed on screen",
          [this]
          {
              auto& field = widget<juce::TextEditor> ("styleSeed");
              field.setText ("99999999999", false);
              field.onReturnKey();
          } },
        { "stopped in a host at 97.25 BPM, where playing left the playhead",
          [this]
          {
              processor->hasHostPlayHead = true;
              processor->lastTempo = 97.25f;
              processor->lastPpq = 13.7;
          } },
        { "local play switched on, no audio yet",
          [this] { setParameterValue (processor->parameters, parameterIndex::localPlay, 1.0f); } },
    };
    for (const auto& s : states)
    {
        s.arrange();
        refresh(); // shows the new state once
        recorder.areas.clear();

        for (int tick = 0; tick < 60; ++tick)
            refresh();
        EXPECT_TRUE (recorder.areas.empty())
            << s.state << ": " << recorder.areas.size() << " areas, the first " << recorder.areas.front().toString();
        recorder.areas.clear();
    }
}

TEST_F (EditorRepaint, idleEditorInAWindowPaintsNothing)
{
    // Counted where the window paints: every widget sits on the canvas.
    auto& canvas = *editor->findChildWithID ("canvas");
    auto& painted = RepaintRecorder::on (canvas);
    editor->setTopLeftPosition (1100, 900); // mostly off the screen, out of the way of other tests
    editor->addToDesktop (0);
    editor->setVisible (true);

    // The window's first paints, then quiet; a loaded machine may take its time over them.
    for (int wait = 0; wait < 100 && painted.paints == 0; ++wait)
        runMessageLoopFor (50);
    ASSERT_GT (painted.paints, 0) << "the window never painted";
    int before = -1;
    for (int wait = 0; wait < 20 && before != painted.paints; ++wait)
    {
        before = painted.paints;
        runMessageLoopFor (300);
    }

    painted.paints = 0;
    recorder.areas.clear();
    for (int tick = 0; tick < 60; ++tick)
    {
        refresh();
        runMessageLoopFor (5);
    }
    EXPECT_EQ (painted.paints, 0);
    EXPECT_TRUE (recorder.areas.empty());

    // The count sees a change: the playhead appears.
    playAt (1.0);
    refresh();
    for (int wait = 0; wait < 100 && painted.paints == 0; ++wait)
        runMessageLoopFor (20);
    EXPECT_GT (painted.paints, 0);
}

TEST_F (EditorRepaint, playingRepaintsOnlyThePlayheadStrips)
{
    for (const int width : { 900, 1440, 810 })
    {
        resizeTo (width);
        const auto scale = static_cast<float> (width) / 900.0f;
        const auto roll = widget<> ("pianoRoll").getBounds().toFloat() * scale; // in the editor
        // The line (1.2 units) and a unit either side, in whole units, at the editor's scale.
        const auto widest = static_cast<int> (std::ceil (5.0f * scale)) + 1;

        // Starting lights the transport button too.
        playAt (0.0);
        refresh();
        recorder.areas.clear();
        for (int tick = 1; tick <= 60; ++tick)
        {
            playAt (tick * ppqPerTick);
            refresh();
            // The old and the new line.
            ASSERT_EQ (recorder.areas.size(), 2U) << width << " wide, tick " << tick;
            for (const auto& area : recorder.areas)
            {
                EXPECT_LE (area.getWidth(), widest) << width << " wide, tick " << tick;
                EXPECT_TRUE (roll.contains (area.toFloat()))
                    << width << " wide, tick " << tick << ": " << area.toString();
            }
            recorder.areas.clear();
        }
        processor->playbackActive = false;
        refresh();
        recorder.areas.clear();
    }
}

TEST_F (EditorRepaint, screenEqualsAFullRepaintAfterEachChange)
{
    const struct
    {
        const char* change;
        std::function<void()> act;
    } changes[] = {
        { "playback starts", [this] { playAt (0.25); } },
        { "the playhead moves by less than a pixel", [this] { playAt (0.25 + 0.3 * ppqPerUnit); } },
        { "the playhead moves by a pixel", [this] { playAt (0.25 + 1.0 * ppqPerUnit); } },
        { "the playhead moves by a tick", [this] { playAt (0.25 + ppqPerTick); } },
        { "the playhead loops", [this] { playAt (8.0 - 0.2 * ppqPerUnit); } },
        { "the playhead is at the start again", [this] { playAt (8.0 + 0.1); } },
        { "a new pattern", [this] { widget<juce::Button> ("roll").onClick(); } },
        { "the playhead moves on", [this] { playAt (8.7); } },
        { "back in the history", [this] { widget<juce::Button> ("back").onClick(); } },
        { "the tempo changes", [this] { processor->lastTempo = 133.0f; } },
        { "playback stops", [this] { processor->playbackActive = false; } },
        { "the playhead moves while stopped", [this] { processor->lastPpq = 3.0; } },
        { "a refused seed",
          [this]
          {
              auto& field = widget<juce::TextEditor> ("variationSeed");
              field.setText ("99999999999", false);
              field.onReturnKey();
          } },
        { "a host takes over the transport", [this] { processor->hasHostPlayHead = true; } },
        { "the host plays", [this] { playAt (5.5); } },
    };
    for (const int width : { 900, 1440, 810 })
    {
        resizeTo (width);
        for (const auto& c : changes)
        {
            c.act();
            refresh();
            repaintAskedAreas();
            EXPECT_EQ (pixelsOffAFullRepaint(), 0) << width << " wide, after " << c.change;
        }
        processor->hasHostPlayHead = false;
        processor->playbackActive = false;
    }
}
} // namespace kestovan
