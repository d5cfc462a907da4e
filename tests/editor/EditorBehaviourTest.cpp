/*
 * Acts as the user of the plug-in editor and checks what reaches the processor and what the editor
 * shows in return. The tests put text into a field or call a button's handler, then read the
 * current pattern, the raw parameters, the history count and the status line. Changes made past
 * the editor, through parameters or processor fields, are brought into the widgets by refresh().
 * The expected numbers rest on the fixture's starting point: style seed 12345, variation seed
 * 67890 and a history of one entry. Two plain tests check seed parsing and audition length without
 * an editor.
 */
#include "EditorTestSupport.h"

#include "editor/AuditionLength.h"
#include "editor/SeedText.h"
#include "pattern/MusicalTables.h"
#include "processor/Parameters.h"

namespace kestovan
{
namespace
{
    // The status line's two colours: amber for an entry the editor refuses, dim for ordinary
    // information such as a finished roll or a sounding audition.
    const juce::Colour amber { 0xffffb86b };
    const juce::Colour dim { 0xff8b9fa7 };
    // Both a committed field and ROLL report a bad seed with this text; the drag tile has its own
    // wording.
    const juce::String seedMessage = "Seed must be a number from 0 to 4294967295";

    class EditorBehaviour : public EditorTest
    {
    protected:
        juce::TextEditor& styleSeed() { return widget<juce::TextEditor> ("styleSeed"); }
        juce::TextEditor& variationSeed() { return widget<juce::TextEditor> ("variationSeed"); }

        // Text the user left in a field, committed with Return.
        void enterSeed (juce::TextEditor& field, const juce::String& text)
        {
            // Sets the text without a change notification, so the commit comes from the Return
            // handler called next. Calling that handler directly needs neither keyboard focus nor
            // a window.
            field.setText (text, false);
            field.onReturnKey();
        }

        // A field that was never marked has no such property; the empty var it yields then
        // converts to false.
        static bool isInvalid (juce::TextEditor& field) { return static_cast<bool> (field.getProperties()["invalid"]); }

        // Runs the handler alone. The button's own toggle state does not change, and a disabled
        // button still responds, which the history test uses at the first entry.
        void click (const char* id) { widget<juce::Button> (id).onClick(); }

        // Read from the pattern and not from the parameters, so a match shows that a seed went all
        // the way into generation.
        std::uint32_t styleSeedValue() { return processor->getCurrentPattern().request.seeds.style; }
        std::uint32_t variationSeedValue() { return processor->getCurrentPattern().request.seeds.variation; }

        // Returns a copy, so a test can keep a pattern and compare it with a later one after the
        // history has moved.
        Pattern currentPattern() { return processor->getCurrentPattern(); }
    };
} // namespace

// Covers both limits: 4294967296 is one above the largest 32-bit value, and eleven digits are
// refused even when they amount to 1. Leading zeros count towards the ten digits but not towards
// the value, as 0012345 gives 12345.
TEST (SeedText, acceptsOneToTenDigitsUpTo4294967295)
{
    const struct
    {
        const char* text;
        bool accepted;
        std::uint32_t value;
    } cases[] = {
        { "4294967295", true, 4294967295U },
        { "0000000000", true, 0 },
        { "0", true, 0 },
        { "0012345", true, 12345 },
        { "4294967296", false, 0 },
        { "9999999999", false, 0 },
        { "", false, 0 },
        { "00000000001", false, 0 },
        { "12 34", false, 0 },
        { "-1", false, 0 },
        { "12a", false, 0 },
        { "+5", false, 0 },
    };
    for (const auto& c : cases)
    {
        // 77 is a marker that no accepted case produces: a refused text must leave the caller's
        // variable untouched.
        std::uint32_t value = 77;
        EXPECT_EQ (parseSeed (c.text, value), c.accepted) << c.text;
        EXPECT_EQ (value, c.accepted ? c.value : 77U) << c.text;
    }
}

TEST_F (EditorBehaviour, validSeedsAreCommittedAndShownWithoutLeadingZeros)
{
    enterSeed (styleSeed(), "4294967295");
    EXPECT_EQ (styleSeedValue(), 4294967295U);
    // The seed is stored as two 16-bit halves: 65535 * 65536 + 65535 = 4294967295. Each half is
    // exact in a float, which the whole seed would not be.
    EXPECT_EQ (raw ("styleLo"), 65535.0f);
    EXPECT_EQ (raw ("styleHi"), 65535.0f);
    EXPECT_FALSE (isInvalid (styleSeed()));

    enterSeed (variationSeed(), "0000000000");
    EXPECT_EQ (variationSeedValue(), 0U);
    EXPECT_EQ (variationSeed().getText(), "0");
    EXPECT_FALSE (isInvalid (variationSeed()));

    // Compares just the start of the idle hint, which would be replaced if the commit had reported
    // something.
    EXPECT_EQ (statusText().substring (0, 13), "Click a note ") << "a valid commit shows no message";
}

TEST_F (EditorBehaviour, refusedSeedsAreMarkedReportedAndNotWritten)
{
    for (const auto* text : { "4294967296", "" })
    {
        // A new recorder for each text, so the check for no events concerns this entry alone and
        // not the one before.
        HostRecord host (*processor);
        enterSeed (styleSeed(), text);

        EXPECT_TRUE (isInvalid (styleSeed())) << text;
        EXPECT_EQ (styleSeed().getText(), text) << "the entry stays as typed";
        EXPECT_EQ (statusText(), seedMessage);
        EXPECT_EQ (statusColour(), amber);
        // Still the starting seed: a refused text changes neither the pattern nor the parameters.
        EXPECT_EQ (styleSeedValue(), 12345U);
        EXPECT_TRUE (host.events.empty()) << text;
    }
}

// 12345 fits in the low half and leaves 0 in the high half, yet the host must see one complete
// gesture on each. The history stays at one entry because the seed is the one already in use.
TEST_F (EditorBehaviour, committingTheCurrentSeedWritesBothHalvesAndAddsNoPattern)
{
    HostRecord host (*processor);
    enterSeed (styleSeed(), "12345");

    for (const auto index : { parameterIndex::styleLo, parameterIndex::styleHi })
    {
        EXPECT_EQ (host.count (HostRecord::Event::begin, index), 1) << index;
        EXPECT_EQ (host.count (HostRecord::Event::end, index), 1) << index;
    }
    EXPECT_EQ (processor->getHistoryCount(), 1);
}

TEST_F (EditorBehaviour, refusedEntryStaysUntilTypingOrAHistoryAction)
{
    enterSeed (styleSeed(), "4294967296");
    // Repeated refreshes must not put the pattern's seed over the refused text, or the user would
    // lose the entry before correcting it.
    for (int i = 0; i < 5; ++i)
        refresh();
    setParameterValue (processor->parameters, parameterIndex::root, 7.0f); // a new pattern meanwhile
    refresh();
    EXPECT_EQ (styleSeed().getText(), "4294967296");
    EXPECT_TRUE (isInvalid (styleSeed()));
    EXPECT_EQ (variationSeed().getText(), "67890") << "the other field follows the pattern";

    // Typing clears the mark; the next refresh shows the pattern's seed again.
    styleSeed().insertTextAtCaret ("1");
    // JUCE's text editor announces typed text through a posted message, so the mark goes away once
    // the message loop has run.
    runMessageLoopFor (20);
    EXPECT_FALSE (isInvalid (styleSeed()));
    refresh();
    // With the mark gone and no keyboard focus, the field follows the pattern again, and the
    // unfinished text is dropped.
    EXPECT_EQ (styleSeed().getText(), "12345");

    // A history action replaces a refused entry.
    enterSeed (styleSeed(), "");
    click ("back");
    // No refresh is called here: the history action has to replace the text and clear the mark by
    // itself.
    EXPECT_EQ (styleSeed().getText(), "12345");
    EXPECT_FALSE (isInvalid (styleSeed()));
}

TEST_F (EditorBehaviour, focusedFieldIsLeftAloneAndCommittedWhenTheFocusMovesOn)
{
    // Mostly off the screen's corner, out of the way of tests that click on the screen.
    editor->setTopLeftPosition (1100, 900);
    // A component can take the keyboard focus when it is showing, so the editor gets a window of
    // its own. The position is set first so that the window opens there.
    editor->addToDesktop (0);
    editor->setVisible (true);
    styleSeed().grabKeyboardFocus();
    // The rest of the test depends on the focus, so it stops here if the field did not get it.
    ASSERT_TRUE (styleSeed().hasKeyboardFocus (true));
    EXPECT_EQ (styleSeed().getHighlightedText(), "12345") << "focusing a field selects its whole text";

    styleSeed().setText ("777", false);
    // The host changes the seed while the user types.
    setParameterValue (processor->parameters, parameterIndex::styleLo, 999.0f);
    refresh();
    // The host's change has reached the pattern, as the next check shows, but refresh leaves the
    // focused field's text as typed.
    EXPECT_EQ (styleSeed().getText(), "777");
    EXPECT_EQ (styleSeedValue(), 999U);

    variationSeed().grabKeyboardFocus();
    // JUCE's text editor reports the loss of focus through a posted message; the commit happens
    // when the loop delivers it.
    runMessageLoopFor (20);
    EXPECT_EQ (styleSeedValue(), 777U) << "the typed value replaces the seed that changed meanwhile";
    EXPECT_EQ (styleSeed().getText(), "777");
}

TEST_F (EditorBehaviour, rollCommitsBothSeedsThenRolls)
{
    enterSeed (variationSeed(), "555");
    // Left without Return, so this seed is pending when ROLL is clicked.
    variationSeed().setText ("556", false);
    click ("roll");

    // The entries add up as 1 at the start, 2 after 555, 3 after 556 and 4 after the roll.
    // Committing before rolling is what lets Back return to 556 below.
    EXPECT_EQ (processor->getHistoryCount(), 4) << "555, then 556 committed by ROLL, then the roll";
    EXPECT_NE (variationSeedValue(), 556U) << "a roll draws a new variation seed";
    EXPECT_EQ (statusText(), "New pattern generated");
    EXPECT_EQ (statusColour(), dim);
    EXPECT_EQ (styleSeed().getText(), juce::String (styleSeedValue()));
    EXPECT_EQ (variationSeed().getText(), juce::String (variationSeedValue()));

    click ("back");
    EXPECT_EQ (variationSeed().getText(), "556");
}

// Both seeds are pending and the style seed is the bad one. The valid variation seed must not be
// written either, so a refusal leaves the history and the pattern as they were.
TEST_F (EditorBehaviour, rollWithARefusedStyleSeedNeitherCommitsTheVariationNorRolls)
{
    styleSeed().setText ("4294967296", false);
    variationSeed().setText ("555", false);
    click ("roll");

    EXPECT_EQ (processor->getHistoryCount(), 1);
    EXPECT_EQ (variationSeedValue(), 67890U);
    EXPECT_EQ (statusText(), seedMessage);
    EXPECT_TRUE (isInvalid (styleSeed()));
}

TEST_F (EditorBehaviour, pressOnTheDragTileCommitsTheTypedSeedsFirst)
{
    auto& tile = widget<MidiDragSource> ("dragMidi");
    // Presses and releases at the same point, so no drag distance builds up; the commit has to
    // happen on the press. Inside this test the lambda hides the fixture's click.
    const auto click = [&tile]
    {
        const juce::Point<float> at (60.0f, 15.0f);
        tile.mouseDown (mouseEventOn (tile, at));
        tile.mouseUp (mouseEventOn (tile, at));
    };

    styleSeed().setText ("2024", false);
    click();
    EXPECT_EQ (styleSeedValue(), 2024U) << "the dragged pattern is that of the typed seed";

    styleSeed().setText ("4294967296", false);
    variationSeed().setText ("555", false);
    click();
    EXPECT_EQ (statusText(), "Enter valid seeds before dragging MIDI");
    EXPECT_EQ (statusColour(), amber);
    EXPECT_TRUE (isInvalid (styleSeed()));
    EXPECT_EQ (variationSeedValue(), 67890U) << "a refused style seed leaves the variation seed uncommitted";
}

// Walks the history from one entry to three, back to the first and forward to the last. Back is
// enabled when an older entry exists and Forward when a newer one does.
TEST_F (EditorBehaviour, historyButtonsFollowTheCursor)
{
    auto& back = widget<juce::Button> ("back");
    auto& forward = widget<juce::Button> ("forward");
    const auto enabled = [&] { return std::pair { back.isEnabled(), forward.isEnabled() }; };

    EXPECT_EQ (enabled(), std::pair (false, false)) << "one entry";

    click ("roll");
    click ("roll");
    EXPECT_EQ (enabled(), std::pair (true, false)) << "at the last entry";
    const auto last = currentPattern();

    click ("back");
    EXPECT_EQ (statusText(), "Previous pattern");
    EXPECT_EQ (enabled(), std::pair (true, true));
    click ("back");
    EXPECT_EQ (enabled(), std::pair (false, true)) << "at the first entry";
    EXPECT_EQ (styleSeed().getText(), "12345");

    // The button is disabled by now, but click calls its handler regardless.
    click ("back");
    EXPECT_EQ (statusText(), "Previous pattern") << "shown even when the cursor cannot move";

    click ("forward");
    click ("forward");
    EXPECT_EQ (statusText(), "Next pattern");
    EXPECT_EQ (enabled(), std::pair (true, false));
    // Moving through the history must bring back the same pattern, not generate another from the
    // current settings.
    EXPECT_TRUE (currentPattern() == last);
    EXPECT_EQ (variationSeed().getText(), juce::String (last.request.seeds.variation));
}

TEST_F (EditorBehaviour, refreshShowsThePatternTheTempoAndTheTransport)
{
    setParameterValue (processor->parameters, parameterIndex::feel, 0.0f); // Random: the style seed picks
    // The bars parameter holds a position in the list 1, 2, 4, 8, so the value 2 means the 4 bars
    // expected in the text below.
    setParameterValue (processor->parameters, parameterIndex::bars, 2.0f);
    refresh();
    const auto pattern = currentPattern();
    EXPECT_EQ (widget<juce::Label> ("patternInfo").getText(),
               juce::String (pattern.numSteps) + " NOTES / 4 BARS / "
                   + juce::String (std::string (feelNames[static_cast<std::size_t> (pattern.resolvedFeel)])));
    // 0 is Random, which is a setting and not a result: the pattern has to name the feel that was
    // picked.
    EXPECT_NE (pattern.resolvedFeel, 0);

    auto& tempo = widget<juce::Label> ("tempo");
    auto& transport = widget<juce::Button> ("transport");
    EXPECT_EQ (tempo.getText(), "120.00 BPM");
    EXPECT_EQ (tempo.getTooltip(), "Double-click to set local tempo (40-300 BPM)");
    EXPECT_TRUE (tempo.isEditableOnDoubleClick());
    EXPECT_FALSE (tempo.isEditableOnSingleClick());
    EXPECT_EQ (transport.getButtonText(), "PLAY");

    // Sets the processor's fields directly, in place of a host that reports its tempo and
    // transport during playback.
    processor->lastTempo = 87.5f;
    processor->playbackActive = true;
    processor->hasHostPlayHead = true;
    refresh();
    EXPECT_EQ (tempo.getText(), "87.50 BPM");
    EXPECT_EQ (tempo.getTooltip(), "Tempo follows the DAW");
    EXPECT_FALSE (tempo.isEditableOnDoubleClick());
    EXPECT_EQ (transport.getButtonText(), "HOST");
    EXPECT_TRUE (transport.getToggleState()) << "lit while playing";
}

TEST_F (EditorBehaviour, transportClickTogglesTheLocalPlayOnlyWithoutAHost)
{
    auto& transport = widget<juce::Button> ("transport");
    HostRecord host (*processor);

    click ("transport");
    EXPECT_EQ (raw ("localPlay"), 1.0f);
    EXPECT_TRUE (host.changedOnlyInGestures (parameterIndex::localPlay));
    refresh();
    EXPECT_EQ (transport.getButtonText(), "STOP");
    click ("transport");
    EXPECT_EQ (raw ("localPlay"), 0.0f);
    refresh();
    EXPECT_EQ (transport.getButtonText(), "PLAY");

    // No refresh follows before the click, so the handler must consult the processor's flag and
    // not rely on the button's caption.
    processor->hasHostPlayHead = true;
    click ("transport");
    EXPECT_EQ (raw ("localPlay"), 0.0f);
    EXPECT_EQ (statusText(), "Playback follows the DAW transport");
    EXPECT_EQ (statusColour(), dim);
}

TEST_F (EditorBehaviour, localTempoAcceptsFortyToThreeHundred)
{
    auto& tempo = widget<juce::Label> ("tempo");
    const struct
    {
        const char* text;
        float expected; // 0 for refused
    } cases[] = {
        { "40", 40.0f },  { "300", 300.0f }, { "128.5 BPM", 128.5f }, { "39.99", 0.0f }, { "300.01", 0.0f },
        { "fast", 0.0f }, { "", 0.0f },
    };
    for (const auto& c : cases)
    {
        // Starts each case from 120, the value that must remain when the text is refused.
        setParameterValue (processor->parameters, parameterIndex::localTempo, 120.0f);
        // A JUCE label reports a change when the new text differs from its present one. This quiet
        // reset makes each case a real change.
        tempo.setText ("120.00 BPM", juce::dontSendNotification);
        tempo.setText (c.text, juce::sendNotificationSync);

        EXPECT_EQ (raw ("localTempo"), c.expected > 0.0f ? c.expected : 120.0f) << c.text;
        if (c.expected == 0.0f)
        {
            EXPECT_EQ (statusText(), "Local tempo must be between 40 and 300 BPM") << c.text;
            EXPECT_EQ (statusColour(), amber);
        }
    }

    const auto doubleClick = [&tempo]
    {
        // The label declares this handler protected; it can be called through the base class,
        // where it is public.
        static_cast<juce::Component&> (tempo).mouseDoubleClick (
            mouseEventOn (tempo, { 60.0f, 12.0f }, { 60.0f, 12.0f }, juce::ModifierKeys::leftButtonModifier, 2));
    };
    doubleClick();
    EXPECT_TRUE (tempo.isBeingEdited());
    // true discards the editor's contents, so closing it counts as no edit.
    tempo.hideEditor (true);

    // With a host's transport the label cannot be opened, and an edit does nothing.
    processor->hasHostPlayHead = true;
    refresh();
    EXPECT_FALSE (tempo.isEditableOnDoubleClick());
    doubleClick();
    EXPECT_FALSE (tempo.isBeingEdited());
    tempo.setText ("10", juce::sendNotificationSync);
    EXPECT_EQ (raw ("localTempo"), 120.0f);
    // This is still the message from the loop's last case, the empty text.
    EXPECT_EQ (statusText(), "Local tempo must be between 40 and 300 BPM") << "no new message";
}

// A quarter note has 960 ticks: at 120 BPM it lasts 500 ms, so 240 ticks give 125 ms. 120 ticks
// come to 62.5 and yield 62, while 60 ticks come to 31.25 and are raised to 40. The largest int
// must end at the upper limit without overflowing on the way.
TEST (AuditionLength, followsTheGateAtTheTempoWithin40To750Ms)
{
    const struct
    {
        double tempo;
        int gate, ms;
    } cases[] = {
        { 120.0, 240, 125 },   { 120.0, 120, 62 },    { 120.0, 60, 40 },          { 10.0, 240, 750 },
        { 1000.0, 3840, 240 }, { 120.0, 30720, 750 }, { 120.0, 2147483647, 750 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (auditionLengthMs (c.tempo, c.gate), c.ms) << c.tempo << " BPM, " << c.gate << " ticks";
}

TEST_F (EditorBehaviour, clickedNoteSoundsThroughTheProcessor)
{
    // Without a play head and with local play off, nothing but an audition can make the instrument
    // sound.
    processor->setPlayHead (nullptr);
    processor->prepareToPlay (48000.0, 512);
    const auto render = [this]
    {
        juce::AudioBuffer<float> audio (2, 512);
        juce::MidiBuffer midi;
        float peak = 0.0f;
        // 20 blocks of 512 samples are about 213 ms at 48000 Hz, which gives a requested note time
        // to rise above the threshold.
        for (int i = 0; i < 20; ++i)
        {
            processor->processBlock (audio, midi);
            peak = std::max (peak, audio.getMagnitude (0, 0, 512));
        }
        return peak;
    };
    ASSERT_EQ (render(), 0.0f) << "stopped: the instrument is silent";

    auto& roll = widget<PianoRoll> ("pianoRoll");
    // The drawn note and the pattern step share the index 2, so the pitch in the message can be
    // checked against the step.
    const auto note = roll.getNoteBounds (2);
    const auto step = currentPattern().steps[2];

    setParameterValue (processor->parameters, parameterIndex::sound, 0.0f);
    roll.mouseDown (mouseEventOn (roll, note.getCentre()));
    EXPECT_EQ (statusText(), "Turn Sound on to audition notes");
    EXPECT_EQ (statusColour(), dim);
    setParameterValue (processor->parameters, parameterIndex::sound, 1.0f);
    // Turning Sound on afterwards must not play the refused click late, so the request may not be
    // left waiting.
    EXPECT_EQ (render(), 0.0f) << "the refused click asked for nothing";

    roll.mouseDown (mouseEventOn (roll, note.getCentre()));
    EXPECT_EQ (statusText(), "Audition: MIDI note " + juce::String (step.pitch));
    EXPECT_EQ (statusColour(), dim);
    EXPECT_GT (render(), 0.01f) << "the audition voice sounds";
    processor->releaseResources();
}
} // namespace kestovan
