/*
 * Checks the editor's geometry against a table of widget positions in design units, on a canvas of
 * 900 x 520. The canvas and its widgets keep those bounds at other window sizes, and a transform
 * on the canvas alone does the scaling. The tests therefore look at a widget twice: its own
 * bounds, which must not change, and its area converted to editor pixels, which must follow the
 * scale. The last test covers the size limits that a resize is held to.
 */
#include "EditorTestSupport.h"

namespace kestovan
{
namespace
{
    // The id is the component ID under the canvas; the bounds are x, y, width and height relative
    // to the canvas.
    struct DesignBounds
    {
        const char* id;
        juce::Rectangle<int> bounds;
    };

    // The numbers follow a grid that a moved widget should keep. The outer columns run from 24 to
    // 876, a margin of 24 on both sides. The locks above the selectors end 2 units before their
    // selector does: scale ends at 136 + 190 = 326, its lock at 304 + 20 = 324. The row from
    // volume to glide steps by 106, a width of 96 plus a gap of 10.
    const DesignBounds design[] = {
        { "roll", { 220, 24, 100, 48 } },       { "styleSeed", { 342, 43, 116, 27 } },
        { "lockStyle", { 464, 43, 24, 24 } },   { "variationSeed", { 505, 43, 116, 27 } },
        { "back", { 644, 43, 30, 27 } },        { "forward", { 681, 43, 30, 27 } },
        { "tempo", { 747, 24, 129, 25 } },      { "transport", { 759, 53, 105, 24 } },
        { "root", { 24, 122, 100, 31 } },       { "scale", { 136, 122, 190, 31 } },
        { "family", { 338, 122, 120, 31 } },    { "feel", { 470, 122, 160, 31 } },
        { "bars", { 642, 122, 90, 31 } },       { "octave", { 744, 122, 132, 31 } },
        { "lockRoot", { 102, 99, 20, 20 } },    { "lockScale", { 304, 99, 20, 20 } },
        { "lockFamily", { 436, 99, 20, 20 } },  { "lockFeel", { 608, 99, 20, 20 } },
        { "lockBars", { 710, 99, 20, 20 } },    { "lockOctave", { 854, 99, 20, 20 } },
        { "pianoRoll", { 24, 180, 852, 198 } }, { "patternInfo", { 470, 157, 406, 20 } },
        { "dragMidi", { 24, 390, 130, 31 } },   { "exportMidi", { 166, 390, 130, 31 } },
        { "sound", { 322, 390, 120, 31 } },     { "volume", { 29, 438, 96, 59 } },
        { "cutoff", { 135, 438, 96, 59 } },     { "resonance", { 241, 438, 96, 59 } },
        { "envMod", { 347, 438, 96, 59 } },     { "decay", { 453, 438, 96, 59 } },
        { "accent", { 559, 438, 96, 59 } },     { "drive", { 665, 438, 96, 59 } },
        { "glide", { 771, 438, 96, 59 } },      { "status", { 24, 501, 852, 15 } },
    };
} // namespace

TEST_F (EditorTest, opensAtTheDesignSizeWithEveryWidgetInPlace)
{
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 900, 520));
    for (const auto& d : design)
    {
        EXPECT_EQ (widget (d.id).getBounds(), d.bounds) << d.id;
        // At scale 1 design units are the editor's pixels.
        EXPECT_EQ (editor->getLocalArea (&widget (d.id), widget (d.id).getLocalBounds()), d.bounds) << d.id;
    }
}

TEST_F (EditorTest, designScalesWithTheWidth)
{
    // The scale is width / 900: 1440 / 900 = 1.6 and 810 / 900 = 0.9. The heights follow from 520
    // in the same way, 832 and 468.
    for (const auto& [width, height, scale] : { std::tuple { 1440, 832, 1.6f }, std::tuple { 810, 468, 0.9f } })
    {
        editor->setSize (width, height);
        auto& canvas = *editor->findChildWithID ("canvas");
        // getBounds leaves out the component's own transform, so it stays at the design size.
        EXPECT_EQ (canvas.getBounds(), juce::Rectangle<int> (0, 0, 900, 520));
        EXPECT_TRUE (canvas.getTransform() == juce::AffineTransform::scale (scale)) << width;

        for (const auto& d : design)
        {
            EXPECT_EQ (widget (d.id).getBounds(), d.bounds) << d.id << " keeps its design units";
            // Converted as floats because scaled edges fall between pixels: the roll button's y of
            // 24 becomes 38.4 at 1.6.
            const auto shown = editor->getLocalArea (&widget (d.id), widget (d.id).getLocalBounds().toFloat());
            EXPECT_NEAR (shown.getX(), static_cast<float> (d.bounds.getX()) * scale, 0.01f) << d.id;
            EXPECT_NEAR (shown.getY(), static_cast<float> (d.bounds.getY()) * scale, 0.01f) << d.id;
            EXPECT_NEAR (shown.getWidth(), static_cast<float> (d.bounds.getWidth()) * scale, 0.01f) << d.id;
        }
    }

    // Off the aspect ratio the width alone decides the scale.
    editor->setSize (900, 700);
    EXPECT_TRUE (editor->findChildWithID ("canvas")->getTransform() == juce::AffineTransform::scale (1.0f));
}

TEST_F (EditorTest, hostResizesWithinTheLimitsAtTheDesignAspectRatio)
{
    EXPECT_TRUE (editor->isResizable());
    EXPECT_EQ (editor->resizableCorner, nullptr) << "the host resizes; no corner resizer of its own";

    auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 810);
    EXPECT_EQ (constrainer->getMinimumHeight(), 468);
    EXPECT_EQ (constrainer->getMaximumWidth(), 1440);
    EXPECT_EQ (constrainer->getMaximumHeight(), 832);
    // Both limits have this ratio too (810 / 468 and 1440 / 832), so clamping to either one keeps
    // the shape. Changing one of these numbers means changing the others.
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 900.0 / 520.0);

    // In turn: exactly the maximum, beyond it, below the minimum, and a size between them at 1.3
    // times the design, which must pass unchanged.
    const struct
    {
        juce::Rectangle<int> asked, given;
    } cases[] = {
        { { 0, 0, 1440, 832 }, { 0, 0, 1440, 832 } },
        { { 0, 0, 3000, 1800 }, { 0, 0, 1440, 832 } },
        { { 0, 0, 400, 200 }, { 0, 0, 810, 468 } },
        { { 0, 0, 1170, 676 }, { 0, 0, 1170, 676 } },
    };
    for (const auto& c : cases)
    {
        // Unlike setSize, this goes through the constrainer.
        editor->setBoundsConstrained (c.asked);
        EXPECT_EQ (editor->getBounds(), c.given) << c.asked.toString();
    }
}
} // namespace kestovan
