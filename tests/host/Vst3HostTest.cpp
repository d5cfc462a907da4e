#include "pattern/PatternGenerator.h"
#include "tests/SanitizedHeap.h"

#include <juce_audio_processors/juce_audio_processors.h>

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
    constexpr int samplesPerQuarterNote = samplesPerTick * 960;

    class HostTransport : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (120.0);
            const auto ppq = static_cast<double> (samplePosition) / samplesPerQuarterNote;
            info.setPpqPosition (
                linesPerQuarterNote > 0.0 ? std::floor (ppq * linesPerQuarterNote) / linesPerQuarterNote : ppq);
            info.setTimeInSamples (samplePosition);
            return info;
        }

        std::int64_t samplePosition = 0;
        double linesPerQuarterNote = 0.0; // the grid the position is rounded down to; 0 for none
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

        void prepare()
        {
            instance->setPlayHead (&transport);
            instance->setRateAndBufferSizeDetails (rate, blockSamples);
            instance->prepareToPlay (rate, blockSamples);

            // The plug-in's latency report reaches the host through its message loop.
            const auto deadline = juce::Time::getMillisecondCounter() + 5000;
            while (instance->getLatencySamples() == 0 && juce::Time::getMillisecondCounter() < deadline)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }

        juce::AudioProcessorParameter& parameter (int index) { return *instance->getParameters()[index]; }

        // Renders the given number of samples; returns the loudest sample and keeps the note-ons and
        // the first channel.
        float render (std::int64_t samples)
        {
            float peak = 0.0f;
            for (std::int64_t done = 0; done < samples; done += blockSamples)
            {
                juce::AudioBuffer<float> audio (2, blockSamples);
                audio.clear();
                juce::MidiBuffer midi;
                instance->processBlock (audio, midi);
                peak = std::max (peak, audio.getMagnitude (0, blockSamples));
                output.insert (output.end(), audio.getReadPointer (0), audio.getReadPointer (0) + blockSamples);

                for (const auto event : midi)
                {
                    const auto message = event.getMessage();
                    if (message.isNoteOn())
                        noteOns.push_back ({ transport.samplePosition + event.samplePosition, message.getNoteNumber(),
                                             message.getVelocity(), message.getChannel() });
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
        std::vector<TimedNote> noteOns;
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
