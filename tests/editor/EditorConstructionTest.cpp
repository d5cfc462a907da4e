/*
 * Checks what a newly opened editor shows and how its widgets and the processor's parameters are
 * bound together. The first tests compare texts, tooltips, properties, list items and default
 * values with fixed expectations. The later ones go through the binding in both directions: a
 * parameter set from another thread has to appear in its widget, and a widget operated by the user
 * has to change its parameter inside a host gesture. Widgets and parameters share their string
 * ids, which the helpers here turn into list positions and text boxes.
 */
#include "EditorTestSupport.h"

#include "processor/Parameters.h"

#include <thread>

namespace kestovan
{
namespace
{
    // These three lists run in parallel: entry i of each belongs to the same setting, so a new one
    // needs its place in all three.
    const char* const settingIds[] = { "root", "scale", "family", "feel", "bars", "octave" };
    const char* const lockIds[] = { "lockRoot", "lockScale", "lockFamily", "lockFeel", "lockBars", "lockOctave" };
    const char* const captions[] = { "ROOT", "SCALE", "FAMILY", "FEEL", "BARS", "OCTAVE" };
    // The captions below and the default texts in knobBoxesShowTheDefaultsInTheirUnits follow this
    // order.
    const char* const knobIds[] = { "volume", "cutoff", "resonance", "envMod", "decay", "accent", "drive", "glide" };
    const char* const knobCaptions[] = {
        "VOLUME", "CUTOFF", "RESONANCE", "ENV MOD", "DECAY", "ACCENT", "DRIVE", "GLIDE"
    };

    // Finds the label that a JUCE slider creates as a child for its text box. The knob owns it, so
    // the reference must not be kept beyond the knob.
    juce::Label& textBoxOf (juce::Slider& knob)
    {
        for (auto* child : knob.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                return *label;
        // GoogleTest reports the exception as a failure of the running test.
        throw std::runtime_error ("knob without a text box");
    }

    // Gives a parameter's place in parameterIds, or -1 for an unknown id. The same number is used
    // to index the processor's parameter list, so both must keep the same order.
    int indexOf (const char* id)
    {
        for (int i = 0; i < numParameters; ++i)
            if (juce::String (parameterIds[static_cast<std::size_t> (i)]) == id)
                return i;
        return -1;
    }
} // namespace

TEST_F (EditorTest, widgetsCarryTheirTextsTooltipsTitlesAndProperties)
{
    // Each row names one property and the value it must have. An empty value means that the
    // property must be absent: SOUND is a toggle but not a padlock, and EXPORT MIDI is not a
    // primary button. The arrow buttons have no text, so their title has to name them.
    const struct
    {
        const char* id;
        const char* text;
        const char* tooltip;
        const char* title;
        const char* property;
        juce::var value;
    } buttons[] = {
        { "roll", "ROLL", "Generate a new pattern using the unlocked settings", "", "primary", true },
        { "back", "", "Previous pattern", "Previous pattern", "role", "back" },
        { "forward", "", "Next pattern in history", "Next pattern", "role", "forward" },
        { "transport", "PLAY", "", "", "role", "transport" },
        { "exportMidi", "EXPORT MIDI", "Save the current pattern as a Standard MIDI File", "", "primary", {} },
        { "sound", "SOUND", "Enable the internal synth; MIDI continues when Sound is off", "", "padlock", {} },
        { "lockStyle", "Lock Style", "Lock the style seed during Roll", "", "padlock", true },
    };
    for (const auto& b : buttons)
    {
        auto& button = widget<juce::Button> (b.id);
        EXPECT_EQ (button.getButtonText(), b.text) << b.id;
        EXPECT_EQ (button.getTooltip(), b.tooltip) << b.id;
        EXPECT_EQ (button.getTitle(), b.title) << b.id;
        EXPECT_EQ (button.getProperties()[b.property], b.value) << b.id << " " << b.property;
        EXPECT_TRUE (button.isVisible()) << b.id;
    }

    for (int i = 0; i < 6; ++i)
    {
        auto& lock = widget<juce::ToggleButton> (lockIds[i]);
        EXPECT_EQ (lock.getButtonText(), juce::String ("Lock ") + captions[i]);
        EXPECT_EQ (lock.getTooltip(), juce::String ("Keep ") + captions[i] + " when rolling");
        EXPECT_TRUE (static_cast<bool> (lock.getProperties()["padlock"]));
        EXPECT_EQ (widget<juce::ComboBox> (settingIds[i]).getTooltip(), captions[i]);
    }

    for (int i = 0; i < 8; ++i)
    {
        auto& knob = widget<juce::Slider> (knobIds[i]);
        EXPECT_EQ (knob.getName(), knobCaptions[i]);
        EXPECT_EQ (knob.getTooltip(), juce::String (knobCaptions[i]) + " - drag to adjust; double-click to reset");
        EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (knob.isTextBoxEditable());
        // The angles are 1.2 pi and 2.8 pi, clockwise from the top: the knob turns through 288
        // degrees, 144 to either side of twelve o'clock.
        EXPECT_FLOAT_EQ (knob.getRotaryParameters().startAngleRadians, 3.7699115f);
        EXPECT_FLOAT_EQ (knob.getRotaryParameters().endAngleRadians, 8.796459f);
        EXPECT_TRUE (knob.getRotaryParameters().stopAtEnd);
    }

    EXPECT_EQ (widget<PianoRoll> ("pianoRoll").getDescription(),
               "Click a note to audition it. Amber dots mark accents; curves mark slides.");
    EXPECT_EQ (widget<MidiDragSource> ("dragMidi").getTitle(), "Drag MIDI");
    EXPECT_EQ (widget<MidiDragSource> ("dragMidi").getDescription(), "Drag the current bassline onto a DAW MIDI track");
    // The pattern line and tempo below are those of the default settings, before any host or user
    // has changed them.
    EXPECT_EQ (widget<juce::Label> ("patternInfo").getText(), "8 NOTES / 2 BARS / Balanced");
    EXPECT_EQ (widget<juce::Label> ("tempo").getText(), "120.00 BPM");
    EXPECT_EQ (statusText(), "Click a note to audition | Amber: accents and slides | Double-click a knob to reset");
    EXPECT_EQ (statusColour(), juce::Colour (0xff8b9fa7));
    EXPECT_EQ (editor->getLookAndFeel().findColour (juce::Label::textColourId), juce::Colour (0xffede9dc));

    for (const auto* id : { "styleSeed", "variationSeed" })
    {
        auto& seed = widget<juce::TextEditor> (id);
        seed.setText ("");
        // Inserted text passes through the field's input filter, which setText bypasses. Dropping
        // the letter leaves 1234567890123, and the first ten digits remain.
        seed.insertTextAtCaret ("12a34567890123");
        EXPECT_EQ (seed.getText(), "1234567890") << "ten digits at most";
        EXPECT_TRUE (seed.isVisible());
    }
}

TEST_F (EditorTest, seedFieldsShowTheCurrentSeeds)
{
    EXPECT_EQ (widget<juce::TextEditor> ("styleSeed").getText(), "12345");
    EXPECT_EQ (widget<juce::TextEditor> ("variationSeed").getText(), "67890");
}

// Checks the lists first and then the selection. Parameter values map to list positions in two
// ways: bars holds the position itself, so 3 shows 8, while octave holds the number shown, so 1 is
// found at position 4.
TEST_F (EditorTest, comboBoxesListTheParameterValuesAndShowTheCurrentOne)
{
    const struct
    {
        const char* id;
        int items;
        const char* first;
        const char* last;
    } boxes[] = {
        { "root", 12, "C", "B" },       { "scale", 7, "Melodic minor", "Blues" },
        { "family", 2, "Sub", "Acid" }, { "feel", 7, "Random", "Stabby" },
        { "bars", 4, "1", "8" },        { "octave", 7, "-3", "+3" },
    };
    for (const auto& b : boxes)
    {
        auto& box = widget<juce::ComboBox> (b.id);
        EXPECT_EQ (box.getNumItems(), b.items) << b.id;
        EXPECT_EQ (box.getItemText (0), b.first) << b.id;
        EXPECT_EQ (box.getItemText (b.items - 1), b.last) << b.id;
        // JUCE uses the item id 0 for no selection, so ids start at 1 and are one above the
        // position.
        EXPECT_EQ (box.getItemId (0), 1) << b.id;
    }
    // Positive octaves carry a plus sign, and zero has none.
    EXPECT_EQ (widget<juce::ComboBox> ("octave").getItemText (3), "0");
    EXPECT_EQ (widget<juce::ComboBox> ("octave").getItemText (4), "+1");

    const struct
    {
        const char* id;
        float value;
        const char* shown;
    } current[] = {
        { "octave", 1.0f, "+1" },
        { "bars", 3.0f, "8" },
        { "scale", 5.0f, "Minor pentatonic" },
        { "root", 11.0f, "B" },
    };
    for (const auto& c : current)
        setParameterValue (processor->parameters, indexOf (c.id), c.value);

    // The attachments are made when the editor opens: a fresh editor shows the values.
    closeEditor();
    // createEditorIfNeeded returns the existing editor while one is open, so the old one has to be
    // closed first for the attachments to be made anew.
    editor.reset (dynamic_cast<KestovanEditor*> (processor->createEditorIfNeeded()));
    for (const auto& c : current)
        EXPECT_EQ (widget<juce::ComboBox> (c.id).getText(), c.shown) << c.id;
    // Octave 1 lies at position 4 in the list from -3 to +3, hence id 5.
    EXPECT_EQ (widget<juce::ComboBox> ("octave").getSelectedId(), 5);
}

TEST_F (EditorTest, knobBoxesShowTheDefaultsInTheirUnits)
{
    // The boxes show scaled units, not the stored values: a volume of 0.55 reads as 55 % and times
    // held in seconds read as milliseconds.
    const char* const expected[] = { "55 %", "500 Hz", "25 %", "50 %", "250 ms", "50 %", "20 %", "80 ms" };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (textBoxOf (widget<juce::Slider> (knobIds[i])).getText(), expected[i]) << knobIds[i];
}

TEST_F (EditorTest, hostChangesShowInTheWidgets)
{
    // A host may automate from any thread; the widgets follow on the message thread.
    std::thread automation (
        [this]
        {
            // setValueNotifyingHost takes a normalised value from 0 to 1, so the 2500 Hz must be
            // converted first. For the two-way parameters below, 0 and 1 are already the two ends.
            processor->getParameters()[indexOf ("cutoff")]->setValueNotifyingHost (
                processor->parameters.getParameter ("cutoff")->convertTo0to1 (2500.0f));
            processor->getParameters()[indexOf ("family")]->setValueNotifyingHost (1.0f);
            processor->getParameters()[indexOf ("lockFeel")]->setValueNotifyingHost (1.0f);
            processor->getParameters()[indexOf ("sound")]->setValueNotifyingHost (0.0f);
        });
    automation.join();
    // Changes from another thread reach the widgets by way of the message thread, so the loop has
    // to run before they are checked.
    runMessageLoopFor (50);

    // The default of 500 is shown in Hz; at 2500 the text switches to kHz with two decimals.
    EXPECT_EQ (textBoxOf (widget<juce::Slider> ("cutoff")).getText(), "2.50 kHz");
    EXPECT_EQ (widget<juce::ComboBox> ("family").getText(), "Acid");
    EXPECT_TRUE (widget<juce::ToggleButton> ("lockFeel").getToggleState());
    EXPECT_FALSE (widget<juce::ToggleButton> ("sound").getToggleState());
}

TEST_F (EditorTest, userChangesReachTheParametersInsideGestures)
{
    // Records what the host is told during the whole test; each check then looks at the events of
    // one parameter.
    HostRecord host (*processor);

    // A knob dragged upwards by 40 pixels.
    auto& volume = widget<juce::Slider> ("volume");
    // y grows downwards, so moving from 20 to -20 is an upward drag, which raises the value.
    const juce::Point<float> start (48.0f, 20.0f), end (48.0f, -20.0f);
    volume.mouseDown (mouseEventOn (volume, start));
    volume.mouseDrag (mouseEventOn (volume, end, start));
    volume.mouseUp (mouseEventOn (volume, end, start));
    // Compared with the default of 0.55 and not with an exact result, which would depend on the
    // knob's drag sensitivity.
    EXPECT_GT (raw ("volume"), 0.55f);
    EXPECT_TRUE (host.changedOnlyInGestures (indexOf ("volume")));

    // A value typed into a knob's box.
    textBoxOf (widget<juce::Slider> ("decay")).setText ("40", juce::sendNotificationSync);
    // The box takes milliseconds and the parameter holds seconds: 40 becomes 0.04.
    EXPECT_FLOAT_EQ (raw ("decay"), 0.04f);
    EXPECT_TRUE (host.changedOnlyInGestures (indexOf ("decay")));

    widget<juce::ComboBox> ("feel").setSelectedId (5, juce::sendNotificationSync);
    // Item id 5 is position 4, since ids start at 1.
    EXPECT_EQ (raw ("feel"), 4.0f);
    EXPECT_TRUE (host.changedOnlyInGestures (indexOf ("feel")));

    widget<juce::ToggleButton> ("lockScale").setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (raw ("lockScale"), 1.0f);
    EXPECT_TRUE (host.changedOnlyInGestures (indexOf ("lockScale")));

    widget<juce::ToggleButton> ("sound").setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (raw ("sound"), 0.0f);
    EXPECT_TRUE (host.changedOnlyInGestures (indexOf ("sound")));
}

TEST_F (EditorTest, doubleClickOrAltClickReturnsAKnobToItsDefault)
{
    for (const auto* id : { "cutoff", "glide", "resonance" })
    {
        auto& knob = widget<juce::Slider> (id);
        const auto defaultValue = knob.getDoubleClickReturnValue();
        knob.setValue (knob.getMaximum(), juce::sendNotificationSync);
        // Makes sure that the knob has really left its default; otherwise the checks after the
        // double click would prove nothing.
        ASSERT_NE (knob.getValue(), defaultValue);

        knob.mouseDoubleClick (mouseEventOn (knob, { 48.0f, 20.0f }));
        EXPECT_DOUBLE_EQ (knob.getValue(), defaultValue) << id;
        // The knob's return value is set apart from the parameter's default, so this compares the
        // parameter with its own default, converted from the normalised form.
        EXPECT_FLOAT_EQ (raw (id), processor->parameters.getParameter (id)->convertFrom0to1 (
                                       processor->parameters.getParameter (id)->getDefaultValue()))
            << id;

        // Moves to the other end, so the alt-click has its own distance to undo and cannot pass on
        // the double click's result.
        knob.setValue (knob.getMinimum(), juce::sendNotificationSync);
        const auto altClick = mouseEventOn (
            knob, { 48.0f, 20.0f }, { 48.0f, 20.0f },
            juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
        // A single press with Alt held takes a different path through the slider than the double
        // click does, but must end at the same value.
        knob.mouseDown (altClick);
        knob.mouseUp (altClick);
        EXPECT_DOUBLE_EQ (knob.getValue(), defaultValue) << id;
    }
    EXPECT_FLOAT_EQ (static_cast<float> (widget<juce::Slider> ("cutoff").getDoubleClickReturnValue()), 500.0f);
}
} // namespace kestovan
