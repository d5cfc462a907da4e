#include "KestovanEditor.h"

#include "EditorLayout.h"
#include "EditorTables.h"
#include "Fonts.h"
#include "KnobText.h"
#include "Palette.h"
#include "SeedText.h"

#include "processor/KestovanProcessor.h"

namespace kestovan
{
namespace
{
    constexpr int tooltipDelayMs = 500;
    constexpr int refreshRateHz = 30;
    // JUCE measures rotary angles clockwise from the top. 1.2 pi is 216 degrees, at the lower
    // left, and 2.8 pi is 504, which is 144 degrees at the lower right after a full turn. The
    // sweep is 288 degrees, with a gap of 72 at the bottom.
    constexpr float knobStartAngle = 1.2f * juce::MathConstants<float>::pi;
    constexpr float knobEndAngle = 2.8f * juce::MathConstants<float>::pi;

    const juce::String initialStatus =
        "Click a note to audition | Amber: accents and slides | Double-click a knob to reset";

    // Item i of a setting's box stands for value i of its parameter: the choices of a choice
    // parameter, the signed numbers of an integer one (zero without a sign).
    juce::StringArray itemsFor (juce::RangedAudioParameter& parameter)
    {
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
            return choice->choices;

        juce::StringArray items;
        const auto& range = parameter.getNormalisableRange();
        // A range of -2 to 2 gives the items -2, -1, 0, +1, +2, so item 0 stands for the range's
        // start and not for zero.
        for (auto value = juce::roundToInt (range.start); value <= juce::roundToInt (range.end); ++value)
            items.add (value > 0 ? "+" + juce::String (value) : juce::String (value));
        return items;
    }
} // namespace

KestovanEditor::KestovanEditor (KestovanProcessor& owner)
    : juce::AudioProcessorEditor (owner)
    , processorRef (owner)
    , dragSource ([this] { return dragSnapshot(); })
    , tooltipWindow (this, tooltipDelayMs)
{
    setLookAndFeel (&editorLookAndFeel);

    addAndMakeVisible (canvas);
    canvas.setComponentID ("canvas");
    canvas.setSize (layout::designWidth, layout::designHeight);

    configureWidgets();

    rollButton.onClick = [this] { rollButtonClicked(); };
    backButton.onClick = [this] { backButtonClicked(); };
    forwardButton.onClick = [this] { forwardButtonClicked(); };

    setResizable (true, false);
    setResizeLimits (layout::minimumWidth, layout::minimumHeight, layout::maximumWidth, layout::maximumHeight);
    getConstrainer()->setFixedAspectRatio (static_cast<double> (layout::designWidth) / layout::designHeight);
    setSize (layout::designWidth, layout::designHeight);

    statusLabel.setColour (juce::Label::textColourId, palette::textDim);
    statusLabel.setText (initialStatus, juce::dontSendNotification);
    reportMissingAudioOutput();

    refreshFromProcessor();
    startTimerHz (refreshRateHz);
}

KestovanEditor::~KestovanEditor()
{
    stopTimer();
    // The chooser's dialog uses this editor's look-and-feel, and its callback must not outlive it.
    fileChooser.reset();
    // The look-and-feel is a member and is destroyed before the Component base class, so the
    // editor must let go of it here.
    setLookAndFeel (nullptr);
}

void KestovanEditor::configureWidgets()
{
    auto& parameters = processorRef.parameters;
    // Widgets become children of the canvas, not of the editor itself, so their bounds are
    // relative to the canvas. The ID given here is the component's ID; for settings, locks and
    // knobs it is also the parameter's ID.
    const auto place = [this] (juce::Component& widget, const char* id)
    {
        canvas.addAndMakeVisible (widget);
        widget.setComponentID (id);
    };

    place (rollButton, "roll");
    rollButton.getProperties().set ("primary", true);
    rollButton.setTooltip ("Generate a new pattern using the unlocked settings");

    place (backButton, "back");
    backButton.getProperties().set ("role", "back");
    backButton.setTooltip ("Previous pattern");
    backButton.setTitle ("Previous pattern");

    place (forwardButton, "forward");
    forwardButton.getProperties().set ("role", "forward");
    forwardButton.setTooltip ("Next pattern in history");
    forwardButton.setTitle ("Next pattern");

    place (transportButton, "transport");
    transportButton.getProperties().set ("role", "transport");
    transportButton.onClick = [this] { transportClicked(); };

    place (tempoLabel, "tempo");
    tempoLabel.setFont (makeMonoFont (16.0f));
    tempoLabel.setJustificationType (juce::Justification::centred);
    tempoLabel.setColour (juce::Label::backgroundColourId, palette::panel);
    // A single click does nothing, a double click opens the text for editing, and losing the focus
    // keeps what was typed instead of discarding it.
    tempoLabel.setEditable (false, true, false);
    tempoLabel.onTextChange = [this] { localTempoEntered(); };

    place (styleSeedEditor, "styleSeed");
    place (variationSeedEditor, "variationSeed");
    configureSeedEditor (styleSeedEditor);
    configureSeedEditor (variationSeedEditor);
    // Return and loss of focus share one handler, so the same text can be committed twice: once on
    // Return and again when the focus leaves. The flag tells the style seed from the variation
    // seed.
    styleSeedEditor.onReturnKey = [this] { commitSeed (styleSeedEditor, true); };
    styleSeedEditor.onFocusLost = styleSeedEditor.onReturnKey;
    variationSeedEditor.onReturnKey = [this] { commitSeed (variationSeedEditor, false); };
    variationSeedEditor.onFocusLost = variationSeedEditor.onReturnKey;
    // A change of the text removes the invalid mark until the next commit. The lambda copies the
    // pointer, which refers to a member of this editor and so stays valid after the loop.
    for (auto* editor : { &styleSeedEditor, &variationSeedEditor })
        editor->onTextChange = [editor]
        {
            editor->getProperties().set ("invalid", false);
            editor->repaint();
        };

    place (lockStyleToggle, "lockStyle");
    lockStyleToggle.setButtonText ("Lock Style");
    lockStyleToggle.getProperties().set ("padlock", true);
    lockStyleToggle.setTooltip ("Lock the style seed during Roll");
    // An attachment keeps references to its parameter and its widget, so it must be destroyed
    // before the widget. The same holds for the box and knob attachments below.
    lockStyleAttachment = std::make_unique<ButtonAttachment> (parameters, "lockStyle", lockStyleToggle);

    for (std::size_t i = 0; i < settingCombos.size(); ++i)
    {
        const juce::String caption = settingLabels[i];
        place (settingCombos[i], settingIds[i]);
        settingCombos[i].setTooltip (caption);

        place (lockToggles[i], lockIds[i]);
        lockToggles[i].setButtonText ("Lock " + caption);
        lockToggles[i].getProperties().set ("padlock", true);
        lockToggles[i].setTooltip ("Keep " + caption + " when rolling");
        lockAttachments[i] = std::make_unique<ButtonAttachment> (parameters, lockIds[i], lockToggles[i]);
    }

    // Item IDs start at 1 because JUCE uses 0 for no selection; item i therefore has ID i + 1.
    for (std::size_t i = 0; i < settingCombos.size(); ++i)
        settingCombos[i].addItemList (itemsFor (*parameters.getParameter (settingIds[i])), 1);
    // Made after the items, so that each box shows its parameter's current value at once.
    for (std::size_t i = 0; i < settingCombos.size(); ++i)
        comboAttachments[i] = std::make_unique<ComboAttachment> (parameters, settingIds[i], settingCombos[i]);

    place (pianoRoll, "pianoRoll");
    pianoRoll.setDescription ("Click a note to audition it. Amber dots mark accents; curves mark slides.");
    pianoRoll.onNoteClicked = [this] (const Step& step) { auditionNote (step); };

    place (patternInfoLabel, "patternInfo");
    patternInfoLabel.setFont (makeMonoFont (10.0f));
    patternInfoLabel.setJustificationType (juce::Justification::centredRight);
    patternInfoLabel.setColour (juce::Label::textColourId, palette::textDim);

    place (dragSource, "dragMidi");
    dragSource.onStatus = [this] (const juce::String& text, bool isError) { setStatus (text, isError); };

    place (exportButton, "exportMidi");
    exportButton.setTooltip ("Save the current pattern as a Standard MIDI File");
    exportButton.onClick = [this] { exportMidi(); };

    place (soundToggle, "sound");
    soundToggle.setTooltip ("Enable the internal synth; MIDI continues when Sound is off");
    soundAttachment = std::make_unique<ButtonAttachment> (parameters, "sound", soundToggle);

    for (std::size_t i = 0; i < knobs.size(); ++i)
    {
        place (knobs[i], knobIds[i]);
        configureKnob (static_cast<int> (i));
    }

    place (statusLabel, "status");
    statusLabel.setFont (makeFont (10.0f, false));
    statusLabel.setColour (juce::Label::textColourId, palette::textDim);
}

void KestovanEditor::configureSeedEditor (juce::TextEditor& editor)
{
    editor.setFont (makeMonoFont (13.0f));
    // Limits only the length and the characters, so an empty field can still reach commitSeed.
    editor.setInputRestrictions (maxSeedDigits, seedDigits);
    editor.setIndents (8, 5);
    editor.setSelectAllWhenFocused (true);
}

void KestovanEditor::configureKnob (int index)
{
    const auto i = static_cast<std::size_t> (index);
    auto& knob = knobs[i];
    const juce::String caption = knobLabels[i];

    knob.setName (caption);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 88, 16);
    // The last argument stops the knob at either end of its sweep instead of letting a drag jump
    // across the gap.
    knob.setRotaryParameters (knobStartAngle, knobEndAngle, true);

    const auto* parameter = processorRef.parameters.getParameter (knobIds[i]);
    // The parameter holds its default as a normalised 0 to 1 value, while the slider works in the
    // parameter's own units, hence the conversion. An Alt-click resets the knob as well as a
    // double click.
    knob.setDoubleClickReturnValue (true,
                                    static_cast<double> (parameter->convertFrom0to1 (parameter->getDefaultValue())),
                                    juce::ModifierKeys::altModifier);
    knob.setTooltip (caption + " - drag to adjust; double-click to reset");

    // Must come before the two text functions are set, since making the attachment would overwrite
    // them.
    knobAttachments[i] = std::make_unique<SliderAttachment> (processorRef.parameters, knobIds[i], knob);
    // Replaces the parameter's own text conversion that the attachment installed.
    knob.textFromValueFunction = [index] (double value) { return knobValueToText (index, value); };
    knob.valueFromTextFunction = [index] (const juce::String& text) { return knobTextToValue (index, text); };
    // The attachment has already written the value with the parameter's conversion; this shows it
    // again with the new one.
    knob.updateText();
}

// JUCE calls this on the message thread, so the refresh may touch components directly, but it runs
// about 30 times a second and has to stay short.
void KestovanEditor::timerCallback()
{
    refreshFromProcessor();
}
} // namespace kestovan
