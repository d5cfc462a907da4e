/*
 * Draws the widgets in the palette's colours. JUCE calls the overrides with a component, and they
 * choose its look from its current state and from the properties read by flag() and roleOf(),
 * keeping nothing between calls. A component without these properties gets the plain look, so the
 * editor marks just the exceptions. Parts that JUCE still draws itself, such as the caret and
 * tooltips, take their colours from the constructor.
 */
#include "KestovanLookAndFeel.h"

#include "Fonts.h"
#include "Palette.h"

namespace kestovan
{
namespace
{
    bool flag (const juce::Component& component, const char* property)
    {
        // A property that was never set reads as a void value, which converts to false.
        return static_cast<bool> (component.getProperties()[property]);
    }

    juce::String roleOf (const juce::Component& component)
    {
        // Empty when no role is set, so the comparisons with role names fail and the button is
        // drawn as plain text.
        return component.getProperties()["role"].toString();
    }

    void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                   juce::Justification justification)
    {
        g.drawText (text, area, justification, true);
    }

    // A locked padlock has a closed shackle; an unlocked one a shackle whose right leg stops short.
    void drawPadlock (juce::Graphics& g, const juce::ToggleButton& button, bool highlighted)
    {
        const bool on = button.getToggleState();
        // The whole icon is laid out around the button's centre at a fixed size, so a larger
        // button adds margin and not a larger padlock.
        const auto cx = static_cast<float> (button.getWidth()) / 2.0f;
        const auto cy = static_cast<float> (button.getHeight()) / 2.0f;

        if (highlighted)
        {
            g.setColour (palette::line);
            g.fillRoundedRectangle (button.getLocalBounds().toFloat(), 4.0f);
        }

        g.setColour (on ? palette::teal : palette::textDim);
        // The legs reach 1 unit into the body, whose top is at cy, so a closed shackle shows no
        // gap. Without the last segment the right leg ends at cy - 3, clear of the body.
        juce::Path shackle;
        shackle.startNewSubPath (cx - 4.0f, cy + 1.0f);
        shackle.lineTo (cx - 4.0f, cy - 3.0f);
        shackle.cubicTo (cx - 4.0f, cy - 9.0f, cx + 4.0f, cy - 9.0f, cx + 4.0f, cy - 3.0f);
        if (on)
            shackle.lineTo (cx + 4.0f, cy + 1.0f);
        g.strokePath (shackle, juce::PathStrokeType (1.3f));
        g.fillRoundedRectangle (cx - 6.0f, cy, 12.0f, 8.0f, 2.0f);

        // The keyhole is painted over the body in the background colour, so it has to come last.
        g.setColour (palette::background);
        g.fillEllipse (cx - 1.0f, cy + 2.0f, 2.0f, 3.0f);
    }

    // A switch with its label on the right.
    void drawSwitch (juce::Graphics& g, const juce::ToggleButton& button)
    {
        const bool on = button.getToggleState();
        // Centres the 18 high track: a button 28 high puts it at y = 5.
        const auto ty = static_cast<float> (button.getHeight() - 18) / 2.0f;

        g.setColour (on ? palette::teal : palette::line);
        g.fillRoundedRectangle (0.0f, ty, 34.0f, 18.0f, 9.0f);

        g.setColour (on ? palette::background : palette::textDim);
        // The 12 wide thumb keeps a gap of 3 at either end of the 34 wide track: it spans 3 to 15
        // when off and 19 to 31 when on.
        g.fillEllipse (on ? 19.0f : 3.0f, ty + 3.0f, 12.0f, 12.0f);

        g.setColour (palette::text);
        g.setFont (makeFont (12.0f, true));
        // The label starts 8 units after the track's right end at 34.
        drawText (g, button.getButtonText(), { 42, 0, button.getWidth() - 42, button.getHeight() },
                  juce::Justification::centredLeft);
    }
} // namespace

// Sets the colours that JUCE looks up by identifier when it draws label and editor text,
// selections, the caret and tooltips, none of which the overrides below paint.
KestovanLookAndFeel::KestovanLookAndFeel()
{
    setColour (juce::Label::textColourId, palette::text);
    setColour (juce::TextEditor::textColourId, palette::text);
    setColour (juce::TextEditor::highlightColourId, palette::teal.withAlpha (0.25f));
    setColour (juce::TextEditor::highlightedTextColourId, palette::text);
    setColour (juce::CaretComponent::caretColourId, palette::teal);
    setColour (juce::PopupMenu::textColourId, palette::text);
    setColour (juce::PopupMenu::backgroundColourId, palette::panel);
    setColour (juce::TooltipWindow::backgroundColourId, palette::panel);
    setColour (juce::TooltipWindow::textColourId, palette::text);
    setColour (juce::TooltipWindow::outlineColourId, palette::line);
}

KestovanLookAndFeel::~KestovanLookAndFeel() = default;

// Ignores the background colour JUCE passes in; the fill follows from the "primary" property and
// the mouse state alone.
void KestovanLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const bool primary = flag (button, "primary");

    auto fill = primary ? palette::teal : palette::panel;
    // Pressed is tested before highlighted, since a button under the mouse can be both and should
    // then look pressed.
    if (shouldDrawButtonAsDown)
        fill = fill.darker (0.15f);
    else if (shouldDrawButtonAsHighlighted)
        fill = fill.brighter (0.08f);
    // Applied after the shading, so a disabled button keeps its own colour at 40 percent opacity.
    fill = fill.withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.4f);

    // The outline is stroked half inside and half outside this rectangle, so without the inset its
    // outer half would be clipped at the button's edge.
    const auto bounds = button.getLocalBounds().toFloat().reduced (1.0f);
    g.setColour (fill);
    g.fillRoundedRectangle (bounds, 7.0f);

    g.setColour (primary || shouldDrawButtonAsHighlighted ? palette::teal : palette::line);
    g.drawRoundedRectangle (bounds, 7.0f, 1.0f);
}

void KestovanLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto role = roleOf (button);
    const bool primary = flag (button, "primary");

    // A primary button keeps full-strength text when disabled; the others fade to 25 percent.
    g.setColour (primary ? palette::background : palette::text.withAlpha (button.isEnabled() ? 1.0f : 0.25f));

    if (role == "back" || role == "forward")
    {
        const auto centre = button.getLocalBounds().toFloat().getCentre();
        // The sign mirrors the chevron. With d = 3 the ends lie 3 left of the centre and the tip 3
        // right of it, pointing forward; with d = -3 it points back.
        const float d = role == "back" ? -3.0f : 3.0f;
        juce::Path chevron;
        chevron.startNewSubPath (centre.x - d, centre.y - 5.0f);
        chevron.lineTo (centre.x + d, centre.y);
        chevron.lineTo (centre.x - d, centre.y + 5.0f);
        g.strokePath (chevron, juce::PathStrokeType (1.6f));
        return;
    }

    g.setFont (makeFont (12.0f, true));
    auto area = button.getLocalBounds();

    if (role == "transport")
    {
        // The dot spans x = 10 to 16. Taking 12 units off the left of the area moves the centred
        // text 6 units to the right, away from the dot.
        g.setColour (button.getToggleState() ? palette::teal : palette::textDim);
        g.fillEllipse (10.0f, static_cast<float> (button.getHeight()) / 2.0f - 3.0f, 6.0f, 6.0f);
        area.removeFromLeft (12);
        // The transport state stays readable while the button is disabled.
        g.setColour (palette::text);
    }

    drawText (g, button.getButtonText(), area, juce::Justification::centred);
}

void KestovanLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                            bool shouldDrawButtonAsHighlighted, bool)
{
    // The padlock shows no button text, so the label has to come from elsewhere, such as a caption
    // or tooltip.
    if (flag (button, "padlock"))
        drawPadlock (g, button, shouldDrawButtonAsHighlighted);
    else
        drawSwitch (g, button);
}

void KestovanLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (palette::panel);
    // Uses the same corner radius as drawTextEditorOutline(), so the fill does not show outside
    // the outline's corners.
    g.fillRoundedRectangle (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height), 5.0f);
}

void KestovanLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // A rejected entry stays amber while it is being corrected.
    if (flag (editor, "invalid"))
        g.setColour (palette::amber);
    else
        g.setColour (editor.hasKeyboardFocus (true) ? palette::teal : palette::line);

    // The half-unit offset keeps the 1 wide stroke inside the editor: at a width of 116 its centre
    // line runs from 0.5 to 115.5, and the stroke covers 0 to 116.
    g.drawRoundedRectangle (0.5f, 0.5f, static_cast<float> (width - 1), static_cast<float> (height - 1), 5.0f, 1.0f);
}

void KestovanLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.fillAll (palette::panel);
    g.setColour (palette::line);
    g.drawRect (0, 0, width, height, 1);
}

void KestovanLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                             bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                             const juce::String& text, const juce::String& shortcutKeyText,
                                             const juce::Drawable*, const juce::Colour*)
{
    // The separator line and the tick dot are both centred on this height.
    const int middle = area.getY() + area.getHeight() / 2;

    if (isSeparator)
    {
        g.setColour (palette::line);
        g.drawHorizontalLine (middle, static_cast<float> (area.getX() + 8), static_cast<float> (area.getRight() - 8));
        return;
    }

    // Filled before the text and the tick, which would otherwise be covered.
    if (isHighlighted)
    {
        g.setColour (juce::Colour (0xff203d3d));
        g.fillRect (area);
    }

    g.setFont (makeFont (13.0f, false));
    g.setColour (isActive ? palette::text : palette::textDim.withAlpha (0.5f));
    // Keeps 24 units free on each side, for the tick on the left and the arrow or shortcut on the
    // right. An item 200 wide has its text from 24 to 176; a width under 48 gives an empty area
    // instead of a negative one.
    drawText (g, text, { area.getX() + 24, area.getY(), juce::jmax (area.getWidth() - 48, 0), area.getHeight() },
              juce::Justification::centredLeft);

    if (isTicked)
    {
        g.setColour (palette::teal);
        g.fillEllipse (static_cast<float> (area.getX() + 10), static_cast<float> (middle) - 2.5f, 5.0f, 5.0f);
    }

    // The two share one place at the right edge, and the submenu arrow wins when an item has both.
    if (hasSubMenu || shortcutKeyText.isNotEmpty())
    {
        g.setFont (makeMonoFont (10.0f));
        drawText (g, hasSubMenu ? juce::String (">") : shortcutKeyText,
                  { area.getX() + 8, area.getY(), juce::jmax (area.getWidth() - 16, 0), area.getHeight() },
                  juce::Justification::centredRight);
    }
}

juce::Font KestovanLookAndFeel::getPopupMenuFont()
{
    // JUCE measures menu items with this font, so it has to match the one drawPopupMenuItem()
    // draws with, or long texts are cut short.
    return makeFont (13.0f, false);
}

void KestovanLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int,
                                        juce::ComboBox& box)
{
    // Inset by half a unit for the 1 wide outline, with a floor of zero for a box that has no size
    // yet.
    const juce::Rectangle<float> bounds (0.5f, 0.5f, static_cast<float> (juce::jmax (width - 1, 0)),
                                         static_cast<float> (juce::jmax (height - 1, 0)));
    g.setColour (palette::panel);
    g.fillRoundedRectangle (bounds, 6.0f);

    g.setColour (box.hasKeyboardFocus (true) ? palette::teal : palette::line);
    g.drawRoundedRectangle (bounds, 6.0f, 1.0f);

    const auto w = static_cast<float> (width);
    // This is half the height, the vertical middle on which the chevron is centred.
    const auto h = static_cast<float> (height) / 2.0f;
    juce::Path chevron;
    chevron.startNewSubPath (w - 20.0f, h - 2.0f);
    chevron.lineTo (w - 16.0f, h + 2.0f);
    chevron.lineTo (w - 12.0f, h - 2.0f);
    g.setColour (palette::textDim);
    g.strokePath (chevron, juce::PathStrokeType (1.2f));
}

juce::Font KestovanLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return makeFont (13.0f, false);
}

void KestovanLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label ends at width - 26, 6 units before the chevron starts at width - 20. For a box 130
    // wide that is 9 to 104, with the chevron from 110 to 118. One unit above and below is left to
    // the outline.
    label.setBounds (9, 1, box.getWidth() - 35, box.getHeight() - 2);
    label.setFont (makeFont (13.0f, false));
}

void KestovanLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                                            juce::Slider& slider)
{
    // A margin of 5 on each side leaves room for the ring's stroke and the shadow. An area of 80 x
    // 60 gives 70 x 50 and so a radius of 25, since the smaller side decides.
    const auto aw = static_cast<float> (juce::jmax (width - 10, 0));
    const auto ah = static_cast<float> (juce::jmax (height - 10, 0));
    const auto cx = static_cast<float> (x + 5) + aw / 2.0f;
    const auto cy = static_cast<float> (y + 5) + ah / 2.0f;
    const auto r = juce::jmin (aw, ah) / 2.0f;
    const juce::Rectangle<float> knob (cx - r, cy - r, 2.0f * r, 2.0f * r);
    // Runs linearly between the end angles, in radians: from 4 to 8, a position of 0.25 gives 5.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    g.setColour (juce::Colours::black.withAlpha (0.4f));
    // The shadow is the same circle moved down by 2, drawn first so that the body covers all but
    // its lower rim.
    g.fillEllipse (knob.translated (0.0f, 2.0f));

    g.setGradientFill (
        juce::ColourGradient (juce::Colour (0xff2b3a42), cx, cy - r, juce::Colour (0xff10191e), cx, cy + r, false));
    g.fillEllipse (knob.reduced (2.0f));
    g.setColour (palette::line);
    g.drawEllipse (knob.reduced (2.0f), 1.0f);

    juce::Path track;
    track.addCentredArc (cx, cy, r, r, 0.0f, rotaryStartAngle, rotaryEndAngle, true);
    g.setColour (palette::line);
    g.strokePath (track, juce::PathStrokeType (2.1f));

    // Same radius and thickness as the track, so the teal part exactly covers the track up to the
    // current value.
    juce::Path value;
    value.addCentredArc (cx, cy, r, r, 0.0f, rotaryStartAngle, angle, true);
    g.setColour (palette::teal.withAlpha (slider.isEnabled() ? 0.95f : 0.3f));
    g.strokePath (value, juce::PathStrokeType (2.1f));

    g.setColour (palette::text);
    // JUCE measures these angles clockwise from twelve o'clock and y grows downwards, hence sine
    // for x and minus cosine for y. Angle 0 points straight up and a quarter turn points right.
    // The pointer stops 7 units short of the ring.
    g.drawLine (cx, cy, cx + (r - 7.0f) * std::sin (angle), cy - (r - 7.0f) * std::cos (angle), 1.6f);

    // The hub hides the inner end of the pointer, so it is drawn after it.
    g.setColour (palette::background);
    g.fillEllipse (cx - 2.5f, cy - 2.5f, 5.0f, 5.0f);
}

juce::Label* KestovanLookAndFeel::createSliderTextBox (juce::Slider& slider)
{
    // The base class builds the label with its own colours, so the changes must follow this call.
    // The slider takes ownership of the returned label.
    auto* label = juce::LookAndFeel_V4::createSliderTextBox (slider);
    label->setFont (makeMonoFont (11.0f));
    label->setColour (juce::Label::textColourId, palette::text);
    // With a transparent background and outline, the editor's own background shows through behind
    // the value.
    label->setColour (juce::Label::backgroundColourId, juce::Colours::transparentBlack);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    return label;
}
} // namespace kestovan
