#pragma once

#include "KestovanLookAndFeel.h"
#include "MidiDragSource.h"
#include "MidiSnapshot.h"
#include "PianoRoll.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

namespace kestovan
{
class KestovanProcessor;

// The instrument's own editor: every widget on one 900 x 520 design canvas that scales with the
// editor's width, bound to the processor's parameters and refreshed from the processor 30 times a
// second. Widgets carry their parameter's identifier (or their role) as component ID.
class KestovanEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit KestovanEditor (KestovanProcessor& owner);
    ~KestovanEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The current pattern and the last tempo, after the caller has committed the typed seeds.
    MidiSnapshot makeMidiSnapshot();

    // Settles the file a save dialog returned (empty when cancelled) and writes the snapshot there.
    void handleExportResult (const juce::File& chosen, const MidiSnapshot& snapshot);

    // Writes the snapshot and shows the outcome on the status line.
    juce::Result writeMidiAndReport (const MidiSnapshot& snapshot, const juce::File& file, bool overwrite);

private:
    void timerCallback() override;

    void configureWidgets();
    void configureSeedEditor (juce::TextEditor& editor);
    void configureKnob (int index);

    void refreshFromProcessor();
    bool commitSeed (juce::TextEditor& editor, bool styleSeed);
    void updateSeedEditor (bool force, juce::TextEditor& editor, std::uint32_t seed);
    void updateSeedEditors (const Pattern& pattern, bool force);
    void setStatus (const juce::String& text, bool isError);
    void reportMissingAudioOutput();
    void showHistoryStep (const juce::String& message);

    void rollButtonClicked();
    void backButtonClicked();
    void forwardButtonClicked();
    void transportClicked();
    void localTempoEntered();
    void auditionNote (const Step& step);
    MidiSnapshot dragSnapshot();
    void exportMidi();

    KestovanProcessor& processorRef;
    KestovanLookAndFeel editorLookAndFeel;
    juce::Component canvas;

    juce::TextButton rollButton { "ROLL" };
    juce::TextButton backButton;
    juce::TextButton forwardButton;
    juce::TextButton transportButton { "PLAY" };
    juce::TextButton exportButton { "EXPORT MIDI" };
    juce::TextEditor styleSeedEditor;
    juce::TextEditor variationSeedEditor;
    juce::ToggleButton lockStyleToggle;
    juce::ToggleButton soundToggle { "SOUND" };
    std::array<juce::ComboBox, 6> settingCombos;
    std::array<juce::ToggleButton, 6> lockToggles;
    std::array<juce::Slider, 8> knobs;
    juce::Label tempoLabel;
    juce::Label statusLabel;
    juce::Label patternInfoLabel;
    PianoRoll pianoRoll;
    MidiDragSource dragSource;

    using ComboAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    std::array<std::unique_ptr<ComboAttachment>, 6> comboAttachments;
    std::array<std::unique_ptr<ButtonAttachment>, 6> lockAttachments;
    std::array<std::unique_ptr<SliderAttachment>, 8> knobAttachments;
    std::unique_ptr<ButtonAttachment> lockStyleAttachment;
    std::unique_ptr<ButtonAttachment> soundAttachment;
    std::unique_ptr<juce::FileChooser> fileChooser;
    juce::TooltipWindow tooltipWindow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestovanEditor)
};
} // namespace kestovan
