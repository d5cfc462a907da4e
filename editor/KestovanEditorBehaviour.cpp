#include "KestovanEditor.h"

#include "AuditionLength.h"
#include "Palette.h"
#include "SeedText.h"
#include "StandaloneAudioOutput.h"

#include "pattern/MusicalTables.h"
#include "processor/KestovanProcessor.h"
#include "processor/ParameterWrites.h"

#include <cmath>
#include <stdexcept>

namespace kestovan
{
namespace
{
    // Both ends are accepted. The tooltip and the error text below repeat these numbers and must
    // change with them.
    constexpr double lowestLocalTempo = 40.0;
    constexpr double highestLocalTempo = 300.0;

    bool isOn (juce::AudioProcessorValueTreeState& parameters, const char* id)
    {
        // The value is a float, so anything above half counts as on. The identifier must exist, as
        // JUCE returns a null pointer for an unknown one.
        return parameters.getRawParameterValue (id)->load() > 0.5f;
    }

    juce::String patternInfo (const Pattern& pattern)
    {
        return juce::String (pattern.numSteps) + " NOTES / " + juce::String (pattern.request.settings.bars) + " BARS / "
               + juce::String (std::string (feelNames[static_cast<std::size_t> (pattern.resolvedFeel)]));
    }
} // namespace

void KestovanEditor::refreshFromProcessor()
{
    // One local copy feeds the roll, the seeds and the info text, so all three describe the same
    // pattern.
    const auto pattern = processorRef.getCurrentPattern();
    pianoRoll.setPattern (pattern);
    updateSeedEditors (pattern, false);
    pianoRoll.setPlayhead (processorRef.lastPpq.load (std::memory_order_relaxed), processorRef.playbackActive.load());
    patternInfoLabel.setText (patternInfo (pattern), juce::dontSendNotification);

    const bool hostPlayHead = processorRef.hasHostPlayHead.load (std::memory_order_relaxed);
    // The local tempo is the user's to set only while no host runs the transport.
    if (tempoLabel.isEditableOnDoubleClick() == hostPlayHead)
        tempoLabel.setEditable (false, ! hostPlayHead, false);
    // Setting a Label's text closes its open editor, so a refresh in the middle of typing would
    // lose the entry.
    if (! tempoLabel.isBeingEdited())
        tempoLabel.setText (juce::String (processorRef.lastTempo.load (std::memory_order_relaxed), 2) + " BPM",
                            juce::dontSendNotification);
    tempoLabel.setTooltip (hostPlayHead ? "Tempo follows the DAW" : "Double-click to set local tempo (40-300 BPM)");

    // The text names what a click does.
    if (hostPlayHead)
        transportButton.setButtonText ("HOST");
    else
        transportButton.setButtonText (isOn (processorRef.parameters, "localPlay") ? "STOP" : "PLAY");
    transportButton.setToggleState (processorRef.playbackActive.load(), juce::dontSendNotification);

    // With a count of 3 and the cursor at 2, back is enabled and forward is not, since 2 + 1 < 3
    // fails. Cursor 0 with an empty history disables both.
    const auto historyCursor = processorRef.getHistoryCursor();
    const auto historyCount = processorRef.getHistoryCount();
    backButton.setEnabled (historyCursor > 0);
    forwardButton.setEnabled (historyCursor + 1 < historyCount);
}

bool KestovanEditor::commitSeed (juce::TextEditor& editor, bool styleSeed)
{
    std::uint32_t seed = 0;
    if (! parseSeed (editor.getText(), seed))
    {
        editor.getProperties().set ("invalid", true);
        editor.repaint();
        setStatus ("Seed must be a number from 0 to 4294967295", true);
        return false;
    }

    // Written even when unchanged, so the host hears the committed value.
    processorRef.setSeed (styleSeed, seed);
    editor.getProperties().set ("invalid", false);
    editor.setText (juce::String (seed), false);
    editor.repaint();
    return true;
}

void KestovanEditor::updateSeedEditor (bool force, juce::TextEditor& editor, std::uint32_t seed)
{
    // Neither a seed being typed nor a rejected entry is overwritten by a refresh.
    if (! force && (editor.hasKeyboardFocus (true) || static_cast<bool> (editor.getProperties()["invalid"])))
        return;

    // set() tells whether the property changed, which spares this repaint while the flag is
    // already clear.
    if (editor.getProperties().set ("invalid", false))
        editor.repaint();
    editor.setText (juce::String (seed), false);
}

void KestovanEditor::updateSeedEditors (const Pattern& pattern, bool force)
{
    updateSeedEditor (force, styleSeedEditor, pattern.request.seeds.style);
    updateSeedEditor (force, variationSeedEditor, pattern.request.seeds.variation);
}

void KestovanEditor::setStatus (const juce::String& text, bool isError)
{
    statusLabel.setColour (juce::Label::textColourId, isError ? palette::amber : palette::textDim);
    statusLabel.setText (text, juce::dontSendNotification);
}

void KestovanEditor::reportMissingAudioOutput()
{
    // Otherwise the application would play in silence, PLAY turned into STOP, without a word.
    if (isStandaloneWithoutAudioOutput (processorRef))
        setStatus ("No audio output device: choose one under Options", true);
}

void KestovanEditor::showHistoryStep (const juce::String& message)
{
    // Forced, so that the current pattern's seeds replace a half-typed or refused entry, which the
    // refresh on its own would leave alone.
    updateSeedEditors (processorRef.getCurrentPattern(), true);
    refreshFromProcessor();
    setStatus (message, false);
}

void KestovanEditor::rollButtonClicked()
{
    // Evaluation stops at the first refused seed, and commitSeed() has by then put the reason on
    // the status line.
    if (! commitSeed (styleSeedEditor, true) || ! commitSeed (variationSeedEditor, false))
        return;

    processorRef.rollNewPattern();
    showHistoryStep ("New pattern generated");
}

void KestovanEditor::backButtonClicked()
{
    processorRef.goToPreviousPattern();
    showHistoryStep ("Previous pattern");
}

void KestovanEditor::forwardButtonClicked()
{
    processorRef.goToNextPattern();
    showHistoryStep ("Next pattern");
}

void KestovanEditor::transportClicked()
{
    if (processorRef.hasHostPlayHead.load (std::memory_order_relaxed))
    {
        setStatus ("Playback follows the DAW transport", false);
        return;
    }

    const bool playing = isOn (processorRef.parameters, "localPlay");
    setParameterValue (processorRef.parameters, parameterIndex::localPlay, playing ? 0.0f : 1.0f);
    if (! playing)
        reportMissingAudioOutput();
}

void KestovanEditor::localTempoEntered()
{
    if (processorRef.hasHostPlayHead.load (std::memory_order_relaxed))
        return;

    // Text after the number is ignored, so "120.00 BPM" reads as 120; text without a number reads
    // as 0 and is refused. NaN needs its own test because both range comparisons are false for it.
    // After a refusal the next refresh puts the last tempo back.
    const auto tempo = tempoLabel.getText().getDoubleValue();
    if (! std::isfinite (tempo) || tempo < lowestLocalTempo || tempo > highestLocalTempo)
    {
        setStatus ("Local tempo must be between 40 and 300 BPM", true);
        return;
    }
    setParameterValue (processorRef.parameters, parameterIndex::localTempo, static_cast<float> (tempo));
}

void KestovanEditor::auditionNote (const Step& step)
{
    if (! isOn (processorRef.parameters, "sound"))
    {
        setStatus ("Turn Sound on to audition notes", false);
        return;
    }

    const auto tempo = static_cast<double> (processorRef.lastTempo.load (std::memory_order_relaxed));
    processorRef.requestAudition (step.pitch, step.velocity, step.accent, auditionLengthMs (tempo, step.gate));
    setStatus ("Audition: MIDI note " + juce::String (step.pitch), false);
}

// Reports a refusal by exception, since the return type has no value for failure.
MidiSnapshot KestovanEditor::dragSnapshot()
{
    // The style seed is committed first; a refused one leaves the variation seed as typed.
    if (! commitSeed (styleSeedEditor, true) || ! commitSeed (variationSeedEditor, false))
        throw std::invalid_argument ("Enter valid seeds before dragging MIDI");
    return makeMidiSnapshot();
}
} // namespace kestovan
