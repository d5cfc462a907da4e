#pragma once

#include "AuditionMix.h"
#include "HeldNotes.h"
#include "ParameterCache.h"
#include "PatternHandOver.h"

#include "pattern/PatternHistory.h"
#include "pattern/Pcg32.h"
#include "sound/PatternPlayer.h"
#include "sound/SynthVoice.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace kestovan
{
// The instrument: host parameters, the pattern model kept in line with them by a worker thread, the
// lock-free hand-over of patterns to the audio thread, the player and the two synth voices.
class KestovanProcessor : public juce::AudioProcessor, private juce::Thread
{
public:
    KestovanProcessor();
    ~KestovanProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // Silent, and no MIDI out but the note-offs owed; the transport is read all along, so that the
    // pattern plays on from the host's position afterwards, as after a jump.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destination) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // Editor calls, on the message thread.
    void rollNewPattern();
    void goToPreviousPattern();
    void goToNextPattern();
    Pattern getCurrentPattern();
    std::int32_t getHistoryCount();
    std::int32_t getHistoryCursor();
    void setSeed (bool styleSeed, std::uint32_t value);
    void requestAudition (std::int32_t note, std::int32_t velocity, bool accent, std::int32_t durationMs);

    juce::AudioProcessorValueTreeState parameters;

    // Set by the audio thread in every block with samples; the editor reads them without the lock.
    std::atomic<float> lastTempo { 120.0f };
    std::atomic<bool> playbackActive { false };
    std::atomic<bool> hasHostPlayHead { false };
    std::atomic<double> lastPpq { 0.0 };

private:
    void run() override;

    // The caller holds modelLock.
    void syncWithParameters();
    void adoptRequest (const PatternRequest& request);
    void publishCurrentPattern();
    void performRoll();

    void navigateHistory (bool forward);
    void pollModel();
    TransportInfo readTransport (int numSamples);
    void updateAudition (std::int32_t family);
    void obeyIncomingMidi (const juce::MidiMessageMetadata& event);
    // Silences both voices and the audition, and lets the player forget its note.
    void stopSounding();
    void resetPlayer();
    // The note-offs of the notes sent on, at the first sample of this block, when the player forgot
    // them since; returns how many went out.
    int endForgottenNotes();
    // Clears the output and midiOut; false for a block without samples, whose MIDI then comes back
    // empty and which changes nothing else.
    bool beginBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void handMidiToHost (juce::MidiBuffer& midi);
    // The main voice's next numSamples samples (at most maxRunSamples), rounded to float.
    void renderMainVoice (float* destination, int numSamples);
    float mixInAudition (float mainSample);

    // The longest run of samples the main voice renders at once.
    static constexpr int maxRunSamples = 256;
    bool runsAsStandaloneApplication() const;

    ParameterCache parameterCache;
    juce::CriticalSection modelLock;

    PatternHistory history;
    PatternRequest currentRequest;
    Pcg32 rng { 0xda64be37bd9d5dc5ULL, 75 };
    bool lastRollTrigger = false;
    PatternHandOver handOver;

    PatternPlayer player;
    SynthVoice mainVoice;
    SynthVoice auditionVoice;

    std::atomic<std::uint32_t> auditionRequest { 0 };
    AuditionMix auditionMix;

    juce::MidiBuffer midiOut;
    juce::MidiBuffer spareMidi;
    HeldNotes heldNotes;
    bool heldNotesForgotten = false;
    bool bypassed = false;
    bool firstBlock = true;
    double preparedSampleRate = 44100.0;
    bool preparedRateSupported = true;
    double localPpq = 0.0;
    bool lastPlaying = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KestovanProcessor)
};
} // namespace kestovan
