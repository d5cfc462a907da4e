/*
 * Paints components into images and compares single pixels with the palette. The editor is
 * rendered whole, once at its design size and once at 1.6 times, with sample points taken from the
 * layout's coordinates. The look-and-feel is then tried on loose widgets without an editor, whose
 * properties and toggle states select what is drawn. Sample points sit inside flat areas where
 * possible, so moving or resizing a shape may mean moving its point as well.
 */
#include "EditorTestSupport.h"

#include "editor/Palette.h"

namespace kestovan
{
namespace
{
    // The tolerance of 2 in 255 per channel absorbs rounding from blending. Channels are bytes
    // that widen to int before the subtraction, so a negative difference does not wrap. Alpha
    // counts too, which the disabled button's check relies on.
    bool near (juce::Colour actual, juce::Colour expected, int tolerance = 2)
    {
        return std::abs (actual.getRed() - expected.getRed()) <= tolerance
               && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
               && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance
               && std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance;
    }

    ::testing::AssertionResult pixelIs (const juce::Image& image, int x, int y, juce::Colour expected)
    {
        // Returns an AssertionResult so that a failure reports the position and both colours,
        // which a plain bool would lose.
        const auto actual = image.getPixelAt (x, y);
        if (near (actual, expected))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixel " << x << ", " << y << " is " << actual.toDisplayString (true)
                                             << ", expected " << expected.toDisplayString (true);
    }

    // Needs no window on screen. The image has one pixel per unit of the component, so positions
    // in the component serve directly as pixel positions.
    juce::Image snapshotOf (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true);
    }
} // namespace

TEST_F (EditorTest, rendersThePaletteWhereTheDesignPutsIt)
{
    const auto image = snapshotOf (*editor);
    // The coordinates below hold only at scale 1, so another width makes them meaningless and ends
    // the test.
    ASSERT_EQ (image.getWidth(), 900);

    EXPECT_TRUE (pixelIs (image, 5, 5, palette::background));
    EXPECT_TRUE (pixelIs (image, 895, 515, palette::background));
    // 10 pixels in from the top left corner of the button, which starts at 220, 24.
    EXPECT_TRUE (pixelIs (image, 230, 34, palette::teal)) << "the ROLL button";
    EXPECT_TRUE (pixelIs (image, 866, 190, palette::panel)) << "the piano roll's header";
    EXPECT_TRUE (pixelIs (image, 400, 88, palette::line)) << "the separator under the header";
    EXPECT_TRUE (pixelIs (image, 400, 384, palette::line)) << "the separator over the controls";

    // A note: teal over its row, as opaque as its velocity.
    auto& roll = widget<PianoRoll> ("pianoRoll");
    const auto note = roll.getNoteBounds (1);
    // Note bounds are relative to the piano roll, so its position is added to reach image pixels.
    // This is enough only at scale 1.
    const auto centre = (note.getCentre() + roll.getPosition().toFloat()).toInt();
    const auto step = processor->getCurrentPattern().steps[1];
    // Remainders 1, 3, 6, 8 and 10 are the black keys, counting from C as 0, and their rows are
    // darker. Pitch 61 leaves 1 and gets the dark row; pitch 60 leaves 0 and gets the light one.
    const auto rowColour = juce::Colour (step.pitch % 12 == 1 || step.pitch % 12 == 3 || step.pitch % 12 == 6
                                                 || step.pitch % 12 == 8 || step.pitch % 12 == 10
                                             ? 0xff10191fU
                                             : 0xff172229U);
    // Runs from 0.48 at velocity 0 to 0.93 at 127; velocity 100 gives about 0.83. The note is
    // translucent, so the expected colour has to be blended over the row.
    const auto alpha = static_cast<float> (step.velocity) * 0.45f / 127.0f + 0.48f;
    EXPECT_TRUE (pixelIs (image, centre.x, centre.y, rowColour.overlaidWith (palette::teal.withAlpha (alpha))));
}

TEST_F (EditorTest, rendersScaledWithTheWindow)
{
    editor->setSize (1440, 832);
    const auto image = snapshotOf (*editor);
    ASSERT_EQ (image.getHeight(), 832);

    // 8 / 5 is the scale of 1.6 in whole numbers. Multiplying first keeps the precision: 230 * 8 /
    // 5 = 368, whereas 8 / 5 alone would be 1.
    EXPECT_TRUE (pixelIs (image, 230 * 8 / 5, 34 * 8 / 5, palette::teal)) << "the ROLL button, 1.6 times larger";
    // x is 528, past the button's scaled right edge at 320 * 1.6 = 512. A button drawn too wide
    // would show here.
    EXPECT_TRUE (pixelIs (image, 330 * 8 / 5, 34 * 8 / 5, palette::background)) << "right of the ROLL button";
    // The line starts at 88 * 1.6 = 140.8 and ends at 142.4, so row 141 is fully covered while row
    // 140 is only partly so and would be a blend.
    EXPECT_TRUE (pixelIs (image, 640, 141, palette::line)) << "the separator, 1.6 units thick";
    EXPECT_TRUE (pixelIs (image, 1435, 828, palette::background));
}

TEST (KestovanLookAndFeel, drawsWidgetsFromTheirProperties)
{
    KestovanLookAndFeel lookAndFeel;
    // The look-and-feel is attached just for the snapshot and taken off again, so no widget keeps
    // a pointer to it between calls.
    const auto render = [&lookAndFeel] (juce::Component& widget, int width, int height)
    {
        widget.setLookAndFeel (&lookAndFeel);
        widget.setBounds (0, 0, width, height);
        auto image = snapshotOf (widget);
        widget.setLookAndFeel (nullptr);
        return image;
    };

    juce::TextButton primary ("ROLL"), plain ("EXPORT"), disabled ("EXPORT");
    primary.getProperties().set ("primary", true);
    disabled.setEnabled (false);
    EXPECT_TRUE (pixelIs (render (primary, 100, 48), 6, 24, palette::teal));
    EXPECT_TRUE (pixelIs (render (plain, 100, 31), 6, 15, palette::panel));
    // The image keeps transparency, so the fill appears at 0.4 alpha instead of blended with a
    // background.
    EXPECT_TRUE (pixelIs (render (disabled, 100, 31), 6, 15, palette::panel.withMultipliedAlpha (0.4f)));

    // A padlock's right shackle leg reaches down only when locked.
    juce::ToggleButton lock;
    lock.getProperties().set ("padlock", true);
    EXPECT_EQ (render (lock, 20, 20).getPixelAt (14, 8).getAlpha(), 0) << "unlocked";
    lock.setToggleState (true, juce::dontSendNotification);
    // Half opaque is enough, since the edge of a thin leg may be antialiased.
    EXPECT_GT (render (lock, 20, 20).getPixelAt (14, 8).getAlpha(), 128) << "locked";
    EXPECT_TRUE (pixelIs (render (lock, 20, 20), 7, 15, palette::teal)) << "the body";

    // A switch's knob moves from the left to the right.
    juce::ToggleButton sound ("SOUND");
    // The same two points serve both states. Off, the knob covers x = 9 and the track shows at 25;
    // on, they trade places and both colours change.
    EXPECT_TRUE (pixelIs (render (sound, 120, 31), 9, 15, palette::textDim));
    EXPECT_TRUE (pixelIs (render (sound, 120, 31), 25, 15, palette::line));
    sound.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (pixelIs (render (sound, 120, 31), 25, 15, palette::background));
    EXPECT_TRUE (pixelIs (render (sound, 120, 31), 9, 15, palette::teal));

    // A rejected seed is outlined in amber.
    juce::TextEditor seed;
    // The middle of the top edge, where only the outline is drawn.
    EXPECT_TRUE (pixelIs (render (seed, 116, 27), 58, 0, palette::line));
    seed.getProperties().set ("invalid", true);
    EXPECT_TRUE (pixelIs (render (seed, 116, 27), 58, 0, palette::amber));
}
} // namespace kestovan
