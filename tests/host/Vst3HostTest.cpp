#include "pattern/PatternGenerator.h"
#include "pattern/Pcg32.h"
#include "tests/NoteBalance.h"
#include "tests/SanitizedHeap.h"

#include <juce_audio_processors/juce_audio_processors.h>

#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>

#if JUCE_LINUX
#include <malloc.h>
#endif
#ifdef KESTOVAN_SANITIZED_HEAP
#include <sanitizer/allocator_interface.h>
#endif

namespace kestovan
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 480;
    constexpr int samplesPerTick = 25; // 120 BPM at 48 kHz

    class HostTransport : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (playing);
            info.setBpm (120.0);
            const auto ppq = quarterNotes();
            info.setPpqPosition (
                linesPerQuarterNote > 0.0 ? std::floor (ppq * linesPerQuarterNote) / linesPerQuarterNote : ppq);
            info.setTimeInSamples (samplePosition);
            return info;
        }

        // The position at 120 BPM, the samples since the last change of rate counted at the current rate.
        double quarterNotes() const
        {
            return quarterNotesAtRateChange
                   + static_cast<double> (samplePosition - sampleAtRateChange) / (sampleRate * 60.0 / 120.0);
        }

        void changeRate (double newRate)
        {
            quarterNotesAtRateChange = quarterNotes();
            sampleAtRateChange = samplePosition;
            sampleRate = newRate;
        }

        std::int64_t samplePosition = 0;
        double linesPerQuarterNote = 0.0; // the grid the position is rounded down to; 0 for none
        bool playing = true;

    private:
        double sampleRate = rate;
        double quarterNotesAtRateChange = 0.0;
        std::int64_t sampleAtRateChange = 0;
    };

    struct TimedNote
    {
        std::int64_t sample;
        int note, velocity, channel;
    };

    // One plug-in instance as a host holds it: loaded from the bundle, prepared, fed blocks.
    class HostedKestovan
    {
    public:
        explicit HostedKestovan (int samplesPerBlock = blockSize)
            : blockSamples (samplesPerBlock)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile (found, KESTOVAN_VST3_PLUGIN);
            if (found.size() == 1)
                description = *found[0];

            juce::String error;
            instance = format.createInstanceFromDescription (description, rate, blockSamples, error);
        }

        void prepare (double sampleRate = rate)
        {
            transport.changeRate (sampleRate);
            instance->setPlayHead (&transport);
            instance->setRateAndBufferSizeDetails (sampleRate, blockSamples);
            instance->prepareToPlay (sampleRate, blockSamples);

            // The plug-in's latency report reaches the host through its message loop.
            const auto deadline = juce::Time::getMillisecondCounter() + 5000;
            while (instance->getLatencySamples() == 0 && juce::Time::getMillisecondCounter() < deadline)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        juce::AudioProcessorParameter& parameter (int index) { return *instance->getParameters()[index]; }

        // Renders the given number of samples, bypassed while bypassed is set; returns the loudest
        // sample and keeps the first channel and the MIDI output.
        float render (std::int64_t samples)
        {
            float peak = 0.0f;
            for (std::int64_t done = 0; done < samples; done += blockSamples)
            {
                juce::AudioBuffer<float> audio (2, blockSamples);
                audio.clear();
                juce::MidiBuffer midi;
                if (bypassed)
                    instance->processBlockBypassed (audio, midi);
                else
                    instance->processBlock (audio, midi);
                peak = std::max (peak, audio.getMagnitude (0, blockSamples));
                output.insert (output.end(), audio.getReadPointer (0), audio.getReadPointer (0) + blockSamples);

                for (const auto event : midi)
                {
                    const auto message = event.getMessage();
                    const TimedNote note { transport.samplePosition + event.samplePosition, message.getNoteNumber(),
                                           message.getVelocity(), message.getChannel() };
                    if (message.isNoteOn())
                        noteOns.push_back (note);
                    else if (message.isNoteOff())
                        noteOffs.push_back (note);
                    balance.add (message);
                }
                transport.samplePosition += blockSamples;
            }
            return peak;
        }

        int blockSamples;
        juce::VST3PluginFormat format;
        juce::PluginDescription description;
        std::unique_ptr<juce::AudioPluginInstance> instance;
        HostTransport transport;
        bool bypassed = false;
        std::vector<TimedNote> noteOns;
        std::vector<TimedNote> noteOffs;
        NoteBalance balance;
        std::vector<float> output;
    };

    // The note-ons a pattern implies when played from the start at 120 BPM and 48 kHz.
    std::vector<TimedNote> expectedNoteOns (const Pattern& pattern, std::int64_t cycleStartSample)
    {
        std::vector<TimedNote> notes;
        for (int i = 0; i < pattern.numSteps; ++i)
        {
            const auto& step = pattern.steps[static_cast<std::size_t> (i)];
            notes.push_back ({ cycleStartSample + static_cast<std::int64_t> (step.start) * samplesPerTick, step.pitch,
                               step.velocity, 1 });
        }
        return notes;
    }

    void expectNotes (const std::vector<TimedNote>& actual, const std::vector<TimedNote>& expected)
    {
        ASSERT_EQ (actual.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (actual[i].sample, expected[i].sample) << "note " << i;
            EXPECT_EQ (actual[i].note, expected[i].note) << "note " << i;
            EXPECT_EQ (actual[i].velocity, expected[i].velocity) << "note " << i;
            EXPECT_EQ (actual[i].channel, expected[i].channel) << "note " << i;
        }
    }

    // The loudest sample of each stretch of 1024 samples that lies wholly between from and to.
    std::vector<float> windowPeaks (const std::vector<float>& audio, std::int64_t from, std::int64_t to)
    {
        constexpr std::int64_t window = 1024;
        std::vector<float> peaks;
        for (auto start = from; start + window <= std::min (to, static_cast<std::int64_t> (audio.size()));
             start += window)
        {
            const auto first = audio.begin() + start;
            peaks.push_back (std::abs (*std::max_element (
                first, first + window, [] (float a, float b) { return std::abs (a) < std::abs (b); })));
        }
        return peaks;
    }

    const char* const parameterNames[] = {
        "Root",
        "Scale",
        "Family",
        "Feel",
        "Bars",
        "Octave",
        "Style seed low 16 bits",
        "Style seed high 16 bits",
        "Variation seed low 16 bits",
        "Variation seed high 16 bits",
        "Lock Root",
        "Lock Scale",
        "Lock Style",
        "Lock Family",
        "Lock Feel",
        "Lock Bars",
        "Lock Octave",
        "Volume",
        "Cutoff",
        "Resonance",
        "Env Mod",
        "Decay",
        "Accent",
        "Drive",
        "Glide",
        "Sound",
        "Local Tempo",
        "Local Play",
        "Roll trigger",
    };

    constexpr int rootIndex = 0;
    constexpr int soundIndex = 25;
} // namespace

TEST (Vst3Host, describesAnInstrumentFromOrvalund)
{
    HostedKestovan host;
    ASSERT_NE (host.instance, nullptr) << "the plug-in did not load: " << KESTOVAN_VST3_PLUGIN;

    EXPECT_EQ (host.description.name, "KESTOVAN");
    EXPECT_EQ (host.description.manufacturerName, "Orvalund");
    EXPECT_EQ (host.description.version, "0.5.0");
    EXPECT_TRUE (host.description.isInstrument);
    EXPECT_TRUE (host.description.category.contains ("Instrument")) << host.description.category;
    EXPECT_TRUE (host.description.category.contains ("Synth")) << host.description.category;
    EXPECT_TRUE (host.instance->acceptsMidi());
    EXPECT_TRUE (host.instance->producesMidi());
    EXPECT_EQ (host.instance->getName(), "KESTOVAN");
}

TEST (Vst3Host, exposesTheParametersInOrder)
{
    HostedKestovan host;
    ASSERT_NE (host.instance, nullptr);

    const auto& parameters = host.instance->getParameters();
    ASSERT_GE (parameters.size(), 29);
    for (int i = 0; i < 29; ++i)
        EXPECT_EQ (parameters[i]->getName (100), parameterNames[i]) << i;
    // After ours come JUCE's own: the bypass and the MIDI controller parameters.
    ASSERT_GT (parameters.size(), 30);
    EXPECT_EQ (parameters[29]->getName (100), "Bypass");
    for (int i = 30; i < parameters.size(); ++i)
        EXPECT_TRUE (parameters[i]->getName (100).startsWith ("MIDI CC")) << i;
}

TEST (Vst3Host, playsThePatternInTimeAndFollowsTheParameters)
{
    HostedKestovan host;
    ASSERT_NE (host.instance, nullptr);
    host.prepare();
    EXPECT_EQ (host.instance->getLatencySamples(), 16);

    const auto pattern = generatePattern (GenerationSettings {}, Seeds {});
    const auto cycle = static_cast<std::int64_t> (pattern.lengthTicks) * samplesPerTick;
    EXPECT_GT (host.render (cycle), 0.05f) << "the synth is audible";
    expectNotes (host.noteOns, expectedNoteOns (pattern, 0));

    // Sound off mutes the synth while the MIDI goes on.
    host.noteOns.clear();
    host.parameter (soundIndex).setValueNotifyingHost (0.0f);
    host.render (4800);
    EXPECT_EQ (host.render (cycle - 4800), 0.0f);
    expectNotes (host.noteOns, expectedNoteOns (pattern, cycle));

    // A changed root becomes a new pattern once the plug-in's worker has seen it; the player then
    // starts the new pattern's note at the current position, and from the next cycle on plays it whole.
    const auto changed = generatePattern ({ 5, 1, 0, 2, 2, 0 }, Seeds {});
    host.noteOns.clear();
    host.parameter (rootIndex).setValueNotifyingHost (5.0f / 11.0f);
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    while (juce::Time::getMillisecondCounter() < deadline
           && std::none_of (host.noteOns.begin(), host.noteOns.end(), [] (const TimedNote& n) { return n.note == 41; }))
    {
        host.render (blockSize);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    const auto nextCycle = (host.transport.samplePosition / cycle + 1) * cycle;
    host.render (nextCycle - host.transport.samplePosition);
    host.noteOns.clear();
    host.render (cycle);
    expectNotes (host.noteOns, expectedNoteOns (changed, nextCycle));
}

TEST (Vst3Host, playsSteadilyWhenTheHostRoundsItsPositionLikeArdour)
{
    // Ardour reports the position rounded down to 1/1920 quarter note, here up to 12.5 samples behind.
    HostedKestovan host (1024);
    ASSERT_NE (host.instance, nullptr);
    host.transport.linesPerQuarterNote = 1920.0;
    host.prepare();

    const auto pattern = generatePattern (GenerationSettings {}, Seeds {});
    const auto cycle = static_cast<std::int64_t> (pattern.lengthTicks) * samplesPerTick;
    host.render (8 * static_cast<std::int64_t> (rate));

    // 8 seconds at 120 BPM are two cycles of the 2-bar pattern.
    auto expected = expectedNoteOns (pattern, 0);
    const auto second = expectedNoteOns (pattern, cycle);
    expected.insert (expected.end(), second.begin(), second.end());
    ASSERT_EQ (host.noteOns.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (host.noteOns[i].note, expected[i].note) << "note " << i;
        EXPECT_GE (host.noteOns[i].sample, expected[i].sample) << "note " << i;
        EXPECT_LE (host.noteOns[i].sample, expected[i].sample + 13) << "note " << i;
    }

    // Each note's sound only falls from its start to its end: nothing strikes it again.
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        const auto& step = pattern.steps[i % static_cast<std::size_t> (pattern.numSteps)];
        const auto start = host.noteOns[i].sample + host.instance->getLatencySamples();
        const auto peaks = windowPeaks (host.output, start, start + step.gate * samplesPerTick);
        for (std::size_t w = 1; w < peaks.size(); ++w)
            EXPECT_LE (peaks[w], peaks[w - 1] * 1.02f) << "note " << i << ", window " << w;
    }
}

TEST (Vst3Host, restoresItsSavedStateInANewInstance)
{
    const auto pattern = generatePattern ({ 9, 1, 0, 2, 2, 0 }, Seeds {});
    const auto cycle = static_cast<std::int64_t> (pattern.lengthTicks) * samplesPerTick;
    juce::MemoryBlock saved;
    {
        HostedKestovan host;
        ASSERT_NE (host.instance, nullptr);
        host.prepare();
        host.parameter (rootIndex).setValueNotifyingHost (9.0f / 11.0f);
        host.parameter (soundIndex).setValueNotifyingHost (0.0f);
        host.render (blockSize);
        host.instance->getStateInformation (saved);
    }
    ASSERT_GT (saved.getSize(), 0U);

    HostedKestovan restored;
    ASSERT_NE (restored.instance, nullptr);
    restored.instance->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    restored.prepare();
    EXPECT_FLOAT_EQ (restored.parameter (rootIndex).getValue(), 9.0f / 11.0f);
    EXPECT_FLOAT_EQ (restored.parameter (soundIndex).getValue(), 0.0f);

    EXPECT_EQ (restored.render (cycle), 0.0f) << "Sound stays off";
    expectNotes (restored.noteOns, expectedNoteOns (pattern, 0));

    juce::MemoryBlock savedAgain;
    restored.instance->getStateInformation (savedAgain);
    EXPECT_EQ (savedAgain, saved);
}

namespace
{
    // The instrument's own saved document inside the state a VST3 host keeps: the host stores what
    // the plug-in's component writes, and JUCE's wrapper writes the processor's state first.
    std::unique_ptr<juce::XmlElement> instrumentStateIn (const juce::MemoryBlock& hostState)
    {
        const auto host =
            juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
        if (host == nullptr || host->getChildByName ("IComponent") == nullptr)
            return nullptr;
        juce::MemoryBlock component;
        if (! component.fromBase64Encoding (host->getChildByName ("IComponent")->getAllSubText()))
            return nullptr;
        return juce::AudioProcessor::getXmlFromBinary (component.getData(), static_cast<int> (component.getSize()));
    }
} // namespace

TEST (Vst3Host, reportsItsLatencyBeforeTheFirstActivation)
{
    HostedKestovan host;
    ASSERT_NE (host.instance, nullptr);

    // Asked as a host asks when it loads the plug-in, before it prepares anything.
    struct ComponentOf : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    host.instance->getExtensions (visitor);
    auto* component = visitor.component;
    ASSERT_NE (component, nullptr);
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
    ASSERT_EQ (component->queryInterface (Steinberg::Vst::IAudioProcessor_iid, reinterpret_cast<void**> (&processor)),
               Steinberg::kResultOk);
    EXPECT_EQ (processor->getLatencySamples(), 16U);
    processor->release();

    host.prepare();
    EXPECT_EQ (host.instance->getLatencySamples(), 16);
}

TEST (Vst3Host, hostileTextsAndValuesNeverReachTheSavedState)
{
    HostedKestovan host;
    ASSERT_NE (host.instance, nullptr);
    host.prepare();

    for (int i = 0; i < 29; ++i)
    {
        auto& p = host.parameter (i);
        for (const auto* text : { "nan", "inf", "-inf", "", "abc" })
        {
            // The host reads the text through the plug-in, then sets what it got.
            const auto value = p.getValueForText (text);
            EXPECT_EQ (value, p.getValue()) << parameterNames[i] << " \"" << text << "\" changes nothing";
            p.setValue (value);
            host.render (blockSize);
        }
        for (const auto* text : { "1e999", "-1e999", "1e30", "-1e30", "99999999999" })
        {
            const auto value = p.getValueForText (text);
            EXPECT_TRUE (std::isfinite (value) && value >= 0.0f && value <= 1.0f) << parameterNames[i] << " " << text;
            p.setValue (value);
            host.render (blockSize);
        }
        for (const auto value : { std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 3.0f,
                                  -2.0f, std::numeric_limits<float>::quiet_NaN() })
        {
            p.setValue (value);
            host.render (blockSize);
        }
    }

    juce::MemoryBlock saved;
    host.instance->getStateInformation (saved);
    const auto document = instrumentStateIn (saved);
    ASSERT_NE (document, nullptr);
    auto* tree = document->getChildByName ("KESTOVAN_PARAMS");
    ASSERT_NE (tree, nullptr);
    EXPECT_EQ (tree->getNumChildElements(), 29);
    for (auto* param : tree->getChildIterator())
        EXPECT_TRUE (std::isfinite (param->getStringAttribute ("value").getDoubleValue()))
            << param->getStringAttribute ("id") << " = " << param->getStringAttribute ("value");

    // Loading checks every value against its range: the state comes back whole.
    HostedKestovan restored;
    ASSERT_NE (restored.instance, nullptr);
    restored.instance->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    juce::MemoryBlock savedAgain;
    restored.instance->getStateInformation (savedAgain);
    const auto restoredDocument = instrumentStateIn (savedAgain);
    ASSERT_NE (restoredDocument, nullptr);
    EXPECT_EQ (restoredDocument->toString(), document->toString());
}

TEST (Vst3Host, aNoteSoundingWhenReleasedEndsInTheFirstBlockAfterThePreparation)
{
    HostedKestovan host;
    ASSERT_NE (host.instance, nullptr);
    host.prepare();
    host.render (2 * blockSize);
    ASSERT_EQ (host.noteOns.size(), 1U);

    host.instance->releaseResources();
    host.prepare();
    host.transport.playing = false;
    host.render (4 * static_cast<std::int64_t> (rate));

    ASSERT_EQ (host.noteOffs.size(), 1U) << host.balance.summary();
    EXPECT_EQ (host.noteOffs[0].sample, 2 * blockSize);
    EXPECT_EQ (host.noteOffs[0].note, host.noteOns[0].note);
    EXPECT_EQ (host.noteOffs[0].velocity, 0);
    EXPECT_EQ (host.noteOffs[0].channel, 1);
    EXPECT_TRUE (host.balance.balanced()) << host.balance.summary();
}

TEST (Vst3Host, releasedAndPreparedAgainAndAgainWhilePlayingItLeavesNoNoteOn)
{
    // 200 times the host changes its device: a new rate from 8 to 384 kHz and a new block size from 1 to
    // 8192 samples, each time after a stretch of playing.
    HostedKestovan host;
    ASSERT_NE (host.instance, nullptr);
    host.prepare();
    Pcg32 random { 0x5eed0018, 7 };
    double sampleRate = rate;
    for (int cycle = 0; cycle < 200; ++cycle)
    {
        const auto stretch = static_cast<std::int64_t> (sampleRate * (0.01 + random.nextBounded (190) / 1000.0));
        host.render (std::min<std::int64_t> (stretch, 64 * static_cast<std::int64_t> (host.blockSamples)));
        host.instance->releaseResources();
        sampleRate = 8000.0 + random.nextBounded (376001);
        host.blockSamples = 1 + static_cast<int> (random.nextBounded (8192));
        host.prepare (sampleRate);
    }
    host.transport.playing = false;
    host.render (std::max<std::int64_t> (host.blockSamples, static_cast<std::int64_t> (sampleRate)));

    EXPECT_GT (host.balance.noteOns, 100) << host.balance.summary();
    EXPECT_TRUE (host.balance.balanced()) << host.balance.summary();
}

TEST (Vst3Host, bypassEndsASoundingNoteInItsFirstBlockAndThePatternPlaysOnAfterIt)
{
    const auto pattern = generatePattern (GenerationSettings {}, Seeds {});
    const auto cycle = static_cast<std::int64_t> (pattern.lengthTicks) * samplesPerTick;
    HostedKestovan host;
    ASSERT_NE (host.instance, nullptr);
    host.prepare();
    host.render (2 * blockSize);
    ASSERT_EQ (host.noteOns.size(), 1U);

    // 4.4 s bypassed: silent, and nothing goes out but the note-off.
    host.bypassed = true;
    EXPECT_EQ (host.render (static_cast<std::int64_t> (4.4 * rate)), 0.0f);
    const auto bypassEnd = host.transport.samplePosition;
    ASSERT_EQ (host.noteOffs.size(), 1U) << host.balance.summary();
    EXPECT_EQ (host.noteOffs[0].sample, 2 * blockSize);
    EXPECT_EQ (host.noteOns.size(), 1U);

    // The pattern has kept its place with the host: the first note, which covers the position where
    // the bypass ends, starts there, and every note after it at its time.
    host.bypassed = false;
    host.noteOns.clear();
    EXPECT_GT (host.render (2 * cycle - bypassEnd), 0.05f);
    ASSERT_LT (bypassEnd - cycle, static_cast<std::int64_t> (pattern.steps[0].gate) * samplesPerTick);
    auto expected = expectedNoteOns (pattern, cycle);
    expected[0].sample = bypassEnd;
    expectNotes (host.noteOns, expected);

    host.transport.playing = false;
    host.render (blockSize);
    EXPECT_TRUE (host.balance.balanced()) << host.balance.summary();
}

TEST (Vst3Host, resetWhileANoteSoundsSilencesItAndEndsItInTheNextBlock)
{
    HostedKestovan host;
    ASSERT_NE (host.instance, nullptr);
    host.prepare();
    host.render (2 * blockSize);
    ASSERT_EQ (host.noteOns.size(), 1U);
    const auto sounding = *std::max_element (host.output.end() - 64, host.output.end(),
                                             [] (float a, float b) { return std::abs (a) < std::abs (b); });

    host.instance->reset();
    host.render (blockSize);

    // The note rang on until the reset; the next block starts from silence, with the note-off at its
    // first sample and the note under the position struck afresh.
    const auto firstSamples = host.output.begin() + 2 * blockSize;
    const auto restart = *std::max_element (firstSamples, firstSamples + 16,
                                            [] (float a, float b) { return std::abs (a) < std::abs (b); });
    EXPECT_GT (std::abs (sounding), 0.05f);
    EXPECT_LT (std::abs (restart), 0.01f * std::abs (sounding));
    ASSERT_EQ (host.noteOffs.size(), 1U) << host.balance.summary();
    EXPECT_EQ (host.noteOffs[0].sample, 2 * blockSize);
    ASSERT_EQ (host.noteOns.size(), 2U);
    EXPECT_EQ (host.noteOns[1].sample, 2 * blockSize);

    host.transport.playing = false;
    host.render (blockSize);
    EXPECT_TRUE (host.balance.balanced()) << host.balance.summary();
}
namespace
{
    // The plug-in's editor in a top-level window, as a host shows it.
    struct HostWindow
    {
        explicit HostWindow (juce::AudioPluginInstance& instance)
            : editor (instance.createEditorIfNeeded())
        {
            if (editor == nullptr)
                return;
            // Mostly off the screen's corner, out of the way of tests that click on the screen.
            editor->setTopLeftPosition (1100, 900);
            editor->addToDesktop (0);
            editor->setVisible (true);
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        std::unique_ptr<juce::AudioProcessorEditor> editor;
    };

#if JUCE_LINUX
    // Bytes the process holds from the heap right now.
    std::size_t heapInUse()
    {
#ifdef KESTOVAN_SANITIZED_HEAP
        return __sanitizer_get_current_allocated_bytes();
#else
        return mallinfo2().uordblks;
#endif
    }
#endif
} // namespace

TEST (Vst3Host, opensTheEditorAtItsDesignSizeAndResizesItWithinItsLimits)
{
    HostedKestovan host;
    ASSERT_NE (host.instance, nullptr);
    ASSERT_TRUE (host.instance->hasEditor());

    HostWindow window (*host.instance);
    ASSERT_NE (window.editor, nullptr);
    ASSERT_NE (window.editor->getPeer(), nullptr);
    EXPECT_EQ (window.editor->getWidth(), 900);
    EXPECT_EQ (window.editor->getHeight(), 520);

    const struct
    {
        int askedWidth, askedHeight, width, height;
    } sizes[] = {
        { 1440, 832, 1440, 832 },
        { 3000, 2000, 1440, 832 },
        { 500, 300, 810, 468 },
        { 1170, 676, 1170, 676 },
    };
    for (const auto& s : sizes)
    {
        window.editor->setSize (s.askedWidth, s.askedHeight);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        EXPECT_EQ (window.editor->getWidth(), s.width) << s.askedWidth;
        EXPECT_EQ (window.editor->getHeight(), s.height) << s.askedWidth;
    }
}

TEST (Vst3Host, editorOpensAndClosesRepeatedlyWithoutLeaking)
{
    HostedKestovan host;
    ASSERT_NE (host.instance, nullptr);
    const auto settle = [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); };

    // The first openings fill caches (typefaces, glyphs, X resources) that stay.
    for (int i = 0; i < 3; ++i)
        HostWindow warmUp (*host.instance);
    settle();

#if JUCE_LINUX
    const auto closed = heapInUse();
    std::size_t footprint = 0;
    {
        HostWindow open (*host.instance);
        settle();
        footprint = heapInUse() - closed;
    }
    settle();
    const auto before = heapInUse();
#endif

    for (int i = 0; i < 20; ++i)
    {
        HostWindow window (*host.instance);
        ASSERT_NE (window.editor, nullptr);
        ASSERT_EQ (window.editor->getWidth(), 900);
    }
    settle();

#if JUCE_LINUX
    // A tenth of an open editor lost at every closing would add up to two editors.
    const auto grown = heapInUse() > before ? heapInUse() - before : 0;
    EXPECT_LT (grown, 2 * footprint) << "20 openings kept " << grown << " bytes; an open editor holds " << footprint;
#endif
}
} // namespace kestovan

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
#if JUCE_LINUX
    // JUCE runs this process as a host application only when it knows how to make one (it never
    // does here): then it sets up Xlib for threads and installs its X error handler, which ignores
    // the harmless errors of a display without a window manager instead of exiting.
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
#endif
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
