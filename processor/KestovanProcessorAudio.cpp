#include "KestovanProcessor.h"

#include "AuditionRequest.h"

#include "sound/Decimator.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kestovan
{
namespace
{
    constexpr int midiBufferBytes = 262144;
    // The reserved 262144 bytes leave more than 32 for each of these events, far above what a
    // three-byte message takes, so adding them need not allocate on the audio thread.
    constexpr int maxNoteEventsPerBlock = 8000;
    constexpr int midiChannel = 1;
    constexpr int accentVelocity = 110;

    juce::MidiMessage toMidiMessage (const PlayerEvent& event)
    {
        // The cast selects JUCE's overload for velocities 0 to 127 instead of the float one, which
        // expects 0 to 1.
        return event.isNoteOn
                   ? juce::MidiMessage::noteOn (midiChannel, event.note, static_cast<juce::uint8> (event.velocity))
                   : juce::MidiMessage::noteOff (midiChannel, event.note);
    }
} // namespace

bool KestovanProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return layouts.getMainInputChannelSet().size() == 0
           && (output == juce::AudioChannelSet::mono() || output == juce::AudioChannelSet::stereo());
}

void KestovanProcessor::prepareToPlay (double sampleRate, int)
{
    preparedSampleRate = sampleRate;
    pollModel();
    handOver.takeFresh();

    const auto params = parameterCache.getSynthParams();
    const auto family = handOver.current().request.settings.family;

    // A host may prepare at a rate the voice cannot run at; the instrument then stays silent
    // until it is prepared again at a supported rate, instead of letting the exception reach the host.
    try
    {
        for (auto* voice : { &mainVoice, &auditionVoice })
        {
            voice->setParams (params);
            voice->setFamily (family);
            voice->setSampleRate (sampleRate);
        }
        preparedRateSupported = true;
    }
    catch (const std::invalid_argument&)
    {
        preparedRateSupported = false;
    }

    auditionMix.prepare (preparedSampleRate);
    auditionRequest.exchange (0);

    resetPlayer();
    player.setPattern (&handOver.current());
    localPpq = 0.0;
    lastPlaying = false;

    for (auto* buffer : { &midiOut, &spareMidi })
    {
        buffer->clear();
        buffer->ensureSize (midiBufferBytes);
    }

    firstBlock = true;
    // The voice delays its output by its decimating filter; hosts compensate for it.
    setLatencySamples (decimatorLatencySamples);
}

void KestovanProcessor::releaseResources()
{
    stopSounding();
    playbackActive.exchange (false);
}

void KestovanProcessor::reset()
{
    stopSounding();
}

void KestovanProcessor::stopSounding()
{
    mainVoice.reset();
    auditionVoice.reset();
    auditionMix.clear();
    auditionRequest.exchange (0);
    resetPlayer();
}

void KestovanProcessor::resetPlayer()
{
    // The player sends no note-off for the note it forgets; the instrument still owes it.
    player.reset();
    heldNotesForgotten = true;
}

int KestovanProcessor::endForgottenNotes()
{
    if (! heldNotesForgotten)
        return 0;

    heldNotesForgotten = false;
    return heldNotes.endAll ([this] (std::int32_t note)
                             { midiOut.addEvent (juce::MidiMessage::noteOff (midiChannel, note), 0); });
}

bool KestovanProcessor::beginBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();
    midiOut.clear();
    if (buffer.getNumSamples() > 0)
        return true;

    midi.clear();
    return false;
}

void KestovanProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (! beginBlock (buffer, midi))
        return;

    if (! bypassed)
    {
        bypassed = true;
        stopSounding();
    }
    // An audition asked for while bypassed is not kept for later.
    auditionRequest.exchange (0);
    endForgottenNotes();

    // The editor's values and the local transport move on with the host.
    if (preparedRateSupported)
        lastPlaying = readTransport (buffer.getNumSamples()).isPlaying;

    handMidiToHost (midi);
}

void KestovanProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    if (! beginBlock (buffer, midi))
        return;

    const auto numSamples = buffer.getNumSamples();

    bypassed = false;
    // A block at a rate the instrument cannot play is silent, but carries the note-offs owed.
    auto noteEventsSent = endForgottenNotes();
    if (! preparedRateSupported)
    {
        handMidiToHost (midi);
        return;
    }

    if (isNonRealtime())
        pollModel();

    if (handOver.takeFresh())
        player.setPattern (&handOver.current());

    const auto family = handOver.current().request.settings.family;
    mainVoice.setFamily (family);
    mainVoice.setParams (parameterCache.getSynthParams());
    updateAudition (family);

    const auto transport = readTransport (numSamples);
    if (transport.isPlaying != lastPlaying)
        mainVoice.releaseNote (-1);
    lastPlaying = transport.isPlaying;
    player.setTransport (transport);

    bool allNotesOffSent = false;
    auto incoming = midi.cbegin();
    const auto incomingEnd = midi.cend();
    auto* const* channels = buffer.getArrayOfWritePointers();
    const auto numChannels = buffer.getNumChannels();

    // The main voice renders in runs between the samples where something reaches it, so that its
    // independent work overlaps the ladder's serial solve; every event still lands on its sample.
    for (int runStart = 0; runStart < numSamples; runStart += maxRunSamples)
    {
        const auto runLength = std::min (maxRunSamples, numSamples - runStart);
        std::array<float, maxRunSamples> run;
        int rendered = 0;
        const auto renderMainVoiceUntil = [&] (int end)
        {
            renderMainVoice (run.data() + rendered, end - rendered);
            rendered = end;
        };

        for (int offset = 0; offset < runLength; ++offset)
        {
            const auto i = runStart + offset;
            const auto events = player.advanceSample();

            for (int e = 0; e < events.numSynth; ++e)
            {
                renderMainVoiceUntil (offset);
                const auto& event = events.synth[static_cast<std::size_t> (e)];
                if (event.isNoteOn)
                    mainVoice.triggerNote (event.note, event.velocity, event.accent, event.slide);
                else
                    mainVoice.releaseNote (-1);
            }

            for (int e = 0; e < events.numMidi; ++e)
            {
                const auto& event = events.midi[static_cast<std::size_t> (e)];
                if (noteEventsSent < maxNoteEventsPerBlock)
                {
                    midiOut.addEvent (toMidiMessage (event), i);
                    heldNotes.sent (event);
                    ++noteEventsSent;
                }
                else if (! allNotesOffSent)
                {
                    midiOut.addEvent (juce::MidiMessage::allNotesOff (midiChannel), i);
                    heldNotes.allEnded();
                    allNotesOffSent = true;
                }
            }

            for (; incoming != incomingEnd && (*incoming).samplePosition <= i; ++incoming)
                if (! transport.isPlaying)
                {
                    renderMainVoiceUntil (offset);
                    obeyIncomingMidi (*incoming);
                }
        }
        renderMainVoiceUntil (runLength);

        for (int offset = 0; offset < runLength; ++offset)
        {
            const auto sample = mixInAudition (run[static_cast<std::size_t> (offset)]);
            for (int channel = 0; channel < numChannels; ++channel)
                channels[channel][runStart + offset] = sample;
        }
    }

    handMidiToHost (midi);
}

void KestovanProcessor::handMidiToHost (juce::MidiBuffer& midi)
{
    // The host gets exactly the generated MIDI. The first swap parks the host's own storage in
    // spareMidi, so from then on only the two buffers reserved at preparation alternate.
    midi.swapWith (midiOut);
    if (firstBlock)
    {
        midiOut.swapWith (spareMidi);
        firstBlock = false;
    }
}

void KestovanProcessor::updateAudition (std::int32_t family)
{
    // The exchange takes the request and empties the slot in one step, so a click is played once.
    // Zero can stand for no request because a packed word has its top bit set.
    if (const auto word = auditionRequest.exchange (0); word != 0)
    {
        const auto audition = unpackAuditionRequest (word);
        auditionVoice.setFamily (family);
        auditionVoice.setParams (parameterCache.getSynthParams());
        auditionVoice.triggerNote (audition.note, audition.velocity, audition.accent, false);
        auditionMix.start (audition.durationMs);
    }

    // The held note and its tail follow the sound controls block by block.
    if (auditionMix.isSounding())
        auditionVoice.setParams (parameterCache.getSynthParams());
}

void KestovanProcessor::obeyIncomingMidi (const juce::MidiMessageMetadata& event)
{
    // Read from the raw bytes: building a juce::MidiMessage could allocate for long messages.
    if (event.numBytes < 3)
        return;

    // Masks off the channel, so notes on all sixteen channels are obeyed.
    const auto status = event.data[0] & 0xf0;
    const auto note = static_cast<std::int32_t> (event.data[1]);
    const auto velocity = static_cast<std::int32_t> (event.data[2]);

    // By MIDI convention a note-on with velocity 0 is a note-off, hence 0x90 again in the next
    // branch. For controller messages the second byte is the controller number; 120 is all sound
    // off and 123 all notes off. A velocity of 109 plays plain, 110 accented.
    if (status == 0x90 && velocity > 0)
        mainVoice.triggerNote (note, velocity, velocity >= accentVelocity, false);
    else if (status == 0x80 || status == 0x90)
        mainVoice.releaseNote (note);
    else if (status == 0xb0 && (note == 120 || note == 123))
        mainVoice.releaseNote (-1);
}

void KestovanProcessor::renderMainVoice (float* destination, int numSamples)
{
    // The voice renders in double; a stack array sized for the longest run avoids allocating on
    // the audio thread.
    std::array<double, maxRunSamples> values;
    mainVoice.renderBlock (values.data(), numSamples);
    for (int i = 0; i < numSamples; ++i)
        destination[i] = static_cast<float> (values[static_cast<std::size_t> (i)]);
}

float KestovanProcessor::mixInAudition (float mainSample)
{
    // Has to run once per output sample, as the hold and tail are counted in samples. The release
    // is applied before rendering so that it takes effect on this very sample.
    const auto step = auditionMix.advance();
    if (step.releaseNote)
        auditionVoice.releaseNote (-1);
    if (! step.renderVoice)
        return mainSample;

    // With a share of 0.25, a main sample of 0.8 and an audition sample of 0.4 give 0.6 + 0.1 =
    // 0.7.
    return (1.0f - step.share) * mainSample + step.share * auditionVoice.renderSample();
}

bool KestovanProcessor::runsAsStandaloneApplication() const
{
    return wrapperType == wrapperType_Standalone;
}

TransportInfo KestovanProcessor::readTransport (int numSamples)
{
    TransportInfo info;
    info.ppq = 0.0;
    info.bpm = 120.0;
    info.sampleRate = preparedSampleRate;

    // JUCE's standalone player installs a play head that reports neither play state, position nor
    // tempo; the application then runs the local transport as if there were no play head at all.
    auto* const hostPlayHead = runsAsStandaloneApplication() ? nullptr : getPlayHead();
    hasHostPlayHead.store (hostPlayHead != nullptr, std::memory_order_relaxed);

    if (hostPlayHead != nullptr)
    {
        if (const auto position = hostPlayHead->getPosition())
        {
            info.isPlaying = position->getIsPlaying();
            if (const auto ppq = position->getPpqPosition())
            {
                info.ppq = *ppq;
                // A position that is not finite is marked invalid, which keeps it out of lastPpq
                // and makes playbackActive false.
                info.ppqValid = std::isfinite (*ppq);
            }
            // A host that reports no tempo gets the last usable one, or 120 if there has been
            // none.
            info.bpm = position->getBpm().orFallback (static_cast<double> (lastTempo.load (std::memory_order_relaxed)));
            info.isLooping = position->getIsLooping();
            if (const auto loop = position->getLoopPoints())
            {
                info.loopStartPpq = loop->ppqStart;
                info.loopEndPpq = loop->ppqEnd;
            }
            else
            {
                // Looping without loop points has no bounds to wrap at, so it is treated as not
                // looping.
                info.isLooping = false;
            }
        }
    }
    else
    {
        info.bpm = static_cast<double> (parameterCache.valueAt (parameterIndex::localTempo));
        info.isPlaying = parameterCache.isOn (parameterIndex::localPlay);
        info.ppqValid = true;
        // The player gets the position at the start of the block; the next line then advances it
        // for the next one. At 120 BPM and 48000 Hz, 480 samples add 480 x 120 / (48000 x 60) =
        // 0.02 quarter notes. Stopping rewinds to 0.
        info.ppq = localPpq;
        localPpq = info.isPlaying ? localPpq + numSamples * info.bpm / (preparedSampleRate * 60.0) : 0.0;
    }

    // An unusable tempo leaves lastTempo as it was, so the fallback above stays usable.
    const bool tempoUsable = isUsableTempo (info.bpm);
    if (tempoUsable)
        lastTempo.store (static_cast<float> (info.bpm), std::memory_order_relaxed);
    if (info.ppqValid)
        lastPpq.store (info.ppq, std::memory_order_relaxed);
    playbackActive.store (info.isPlaying && info.ppqValid && tempoUsable);

    return info;
}
} // namespace kestovan
