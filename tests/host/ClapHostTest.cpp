#include "ClapTestHost.h"

#include "tests/processor/ProcessorHarness.h"

#include "pattern/PatternGenerator.h"
#include "pattern/Pcg32.h"
#include "tests/NoteBalance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>

namespace kestovan
{
inline void PrintTo (const TimedOutput& e, std::ostream* os)
{
    *os << "@" << e.sample << " type " << e.type << " ch " << e.channel << " key " << e.key << " vel " << e.velocity
        << " bytes " << std::hex << int { e.midi[0] } << " " << int { e.midi[1] } << " " << int { e.midi[2] }
        << std::dec;
}

namespace
{
    constexpr double rate = 48000.0;
    constexpr std::uint32_t blockSize = 480;
    // At 120 BPM a quarter note lasts half a second, or 24000 samples, so 25 samples per tick
    // means 960 ticks per quarter. The figure holds for this rate and tempo alone; tests that use
    // others must not use the helpers built on it.
    constexpr int samplesPerTick = 25; // 120 BPM at 48 kHz

    // CLAP ids are used as plain parameter indices throughout;
    // describesAllParametersInTheirOwnUnits checks that the two are the same.
    constexpr clap_id rootId = parameterIndex::root;
    constexpr clap_id soundId = parameterIndex::sound;
    constexpr clap_id rollTriggerId = parameterIndex::rollTrigger;

    // The processor's MIDI output as the host receives it from the plug-in: every message as it
    // stands, as a raw MIDI event at its sample.
    std::vector<TimedOutput> asReceived (const std::vector<TimedMidi>& midi)
    {
        std::vector<TimedOutput> result;
        for (const auto& [sample, message] : midi)
        {
            std::array<std::uint8_t, 3> bytes {};
            std::copy_n (message.getRawData(),
                         std::min<std::size_t> (3, static_cast<std::size_t> (message.getRawDataSize())), bytes.begin());
            result.push_back ({ sample, CLAP_EVENT_MIDI, (bytes[0] & 0x0f) + 1, bytes[1], bytes[2], bytes });
        }
        return result;
    }

    // The plug-in's output events that are CLAP note events rather than MIDI.
    std::size_t noteEventsIn (const std::vector<TimedOutput>& output)
    {
        return static_cast<std::size_t> (std::count_if (
            output.begin(), output.end(), [] (const TimedOutput& e) { return e.type != CLAP_EVENT_MIDI; }));
    }

    // The processor itself, driven as the processor-level tests drive it, given the host's transport
    // block by block; keeps both channels of its audio.
    struct Reference
    {
        // Prepares for the same rate and block length the tests give the plug-in. Settings that
        // must be in place before the first block, such as offline rendering, are made on the
        // harness afterwards.
        Reference() { harness.prepare (rate, static_cast<int> (blockSize)); }

        // Renders one block, in parts of the given lengths with the action between them.
        template <typename Between> void renderBlock (std::uint32_t first, std::uint32_t second, Between&& between)
        {
            // The play head is set from the transport once per block, before the first part. The
            // action between the parts can therefore change a parameter in mid-block without
            // disturbing the position given for the block.
            if (transport.playing)
                harness.playHead.play (transport.quarterNotes(), transport.tempo);
            else
                harness.playHead.stop();
            // The CLAP transport holds beats as fixed-point integers, while the JUCE play head
            // takes quarter notes as doubles. A loop end of 4 * CLAP_BEATTIME_FACTOR becomes 4.0.
            const auto toQuarterNotes = [] (clap_beattime beats)
            { return static_cast<double> (beats) / static_cast<double> (CLAP_BEATTIME_FACTOR); };
            harness.playHead.position->setIsLooping (transport.looping);
            harness.playHead.position->setLoopPoints (juce::AudioPlayHead::LoopPoints {
                toQuarterNotes (transport.loopStart), toQuarterNotes (transport.loopEnd) });
            keep (harness.renderBlock (static_cast<int> (first)));
            between();
            // A length of 0 means the block is whole, so no empty block is rendered. The action
            // still runs, after the audio of the block.
            if (second > 0)
                keep (harness.renderBlock (static_cast<int> (second)));
            // Advances by both parts together and only after they are rendered, so a block of 240
            // and 240 leaves the transport where one of 480 would.
            transport.advance (first + second, harness.sampleRate);
        }

        void render (std::int64_t samples)
        {
            // The last block is shortened to what remains: 1000 samples are rendered as 480, 480
            // and 40.
            for (std::int64_t done = 0; done < samples; done += blockSize)
                renderBlock (static_cast<std::uint32_t> (std::min<std::int64_t> (blockSize, samples - done)), 0, [] {});
        }

        void keep (const juce::AudioBuffer<float>& audio)
        {
            // Appends to what earlier calls kept, so the vectors run on across blocks and parts
            // and can be compared with the plug-in's whole output. The buffer must have at least
            // two channels.
            for (int c = 0; c < 2; ++c)
                channels[static_cast<std::size_t> (c)].insert (channels[static_cast<std::size_t> (c)].end(),
                                                               audio.getReadPointer (c),
                                                               audio.getReadPointer (c) + audio.getNumSamples());
        }

        ProcessorHarness harness;
        HostTransport transport;
        std::array<std::vector<float>, 2> channels;
    };

    // The note-ons a pattern implies when played from the given sample on at 120 BPM and 48 kHz.
    std::vector<TimedOutput> expectedNoteOns (const Pattern& pattern, std::int64_t cycleStart)
    {
        std::vector<TimedOutput> notes;
        for (int i = 0; i < pattern.numSteps; ++i)
        {
            const auto& step = pattern.steps[static_cast<std::size_t> (i)];
            const auto key = static_cast<std::uint8_t> (step.pitch);
            const auto velocity = static_cast<std::uint8_t> (step.velocity);
            notes.push_back ({ cycleStart + static_cast<std::int64_t> (step.start) * samplesPerTick,
                               CLAP_EVENT_MIDI,
                               1,
                               key,
                               velocity,
                               { 0x90, key, velocity } });
        }
        return notes;
    }

    std::vector<TimedOutput> noteOnsFrom (const std::vector<TimedOutput>& notes, std::int64_t from, std::int64_t to)
    {
        std::vector<TimedOutput> result;
        for (const auto& note : notes)
            if (note.isNoteOn() && note.sample >= from && note.sample < to)
                result.push_back (note);
        return result;
    }

    // Length of one pass of the pattern in samples. Two bars of four quarter notes are 7680 ticks,
    // hence 192000 samples or 400 blocks of 480.
    std::int64_t cycleOf (const Pattern& pattern)
    {
        return static_cast<std::int64_t> (pattern.lengthTicks) * samplesPerTick;
    }

    float peakOf (const std::vector<float>& samples, std::size_t from, std::size_t to)
    {
        float peak = 0.0f;
        // The end is clamped to the samples there are, and an empty range gives 0. A test that
        // expects silence therefore has to make sure its range holds samples.
        for (auto i = from; i < std::min (to, samples.size()); ++i)
            peak = std::max (peak, std::abs (samples[i]));
        return peak;
    }

    // Blocks, and the host's main loop between them, until the condition holds; false after 5 s.
    template <typename Condition> bool playUntil (HostedClap& plugin, Condition&& condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);
        while (! condition())
        {
            if (std::chrono::steady_clock::now() > end)
                return false;
            plugin.process (blockSize);
            plugin.runMainLoop (std::chrono::milliseconds (2));
        }
        return true;
    }

    // Reads the parameters back through the plug-in and builds the request from them with the
    // program's own conversion, so a test can generate the very pattern the current values call
    // for.
    PatternRequest requestOf (const HostedClap& plugin)
    {
        std::array<float, numParameters> values {};
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = static_cast<float> (plugin.parameterValue (static_cast<clap_id> (i)));
        return requestFromValues (values);
    }
} // namespace

TEST (ClapEntry, exportsOneInstrumentFromOrvalund)
{
    auto& library = kestovanClap();
    EXPECT_TRUE (clap_version_is_compatible (library.entry->clap_version));
    ASSERT_NE (library.factory, nullptr);
    // An unknown factory id, an index past the last plug-in and an unknown plug-in id must each be
    // answered with null.
    EXPECT_EQ (library.entry->get_factory ("clap.no-such-factory"), nullptr);
    ASSERT_EQ (library.factory->get_plugin_count (library.factory), 1U);
    EXPECT_EQ (library.factory->get_plugin_descriptor (library.factory, 1), nullptr);

    const auto& descriptor = *library.factory->get_plugin_descriptor (library.factory, 0);
    EXPECT_STREQ (descriptor.id, "com.orvalund.kestovan");
    EXPECT_STREQ (descriptor.name, "KESTOVAN");
    EXPECT_STREQ (descriptor.description, "KESTOVAN");
    EXPECT_STREQ (descriptor.vendor, "Orvalund");
    EXPECT_STREQ (descriptor.version, "0.5.0");

    std::vector<std::string> features;
    // The feature list has no count; it ends with a null pointer.
    for (auto** feature = descriptor.features; *feature != nullptr; ++feature)
        features.emplace_back (*feature);
    EXPECT_EQ (features, (std::vector<std::string> { "instrument", "synthesizer", "mono" }));

    TestHost host;
    EXPECT_EQ (library.factory->create_plugin (library.factory, host.host(), "com.orvalund.other"), nullptr);
}

TEST (ClapPlugin, describesItsPortsLatencyAndTail)
{
    HostedClap plugin;
    ASSERT_TRUE (plugin.initialised);

    const auto* audioPorts = plugin.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE (audioPorts, nullptr);
    EXPECT_EQ (audioPorts->count (plugin.plugin, true), 0U);
    ASSERT_EQ (audioPorts->count (plugin.plugin, false), 1U);
    clap_audio_port_info_t port {};
    ASSERT_TRUE (audioPorts->get (plugin.plugin, 0, false, &port));
    EXPECT_STREQ (port.name, "Output");
    EXPECT_EQ (port.channel_count, 2U);
    EXPECT_STREQ (port.port_type, CLAP_PORT_STEREO);
    EXPECT_NE (port.flags & CLAP_AUDIO_PORT_IS_MAIN, 0U);

    // Notes come in as CLAP note events or MIDI; the instrument's own go out as MIDI.
    const auto* notePorts = plugin.extension<clap_plugin_note_ports_t> (CLAP_EXT_NOTE_PORTS);
    ASSERT_NE (notePorts, nullptr);
    struct NotePort
    {
        bool isInput;
        std::uint32_t supported;
        std::uint32_t preferred;
    };
    for (const auto& expected :
         { NotePort { true, CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI, CLAP_NOTE_DIALECT_CLAP },
           NotePort { false, CLAP_NOTE_DIALECT_MIDI, CLAP_NOTE_DIALECT_MIDI } })
    {
        ASSERT_EQ (notePorts->count (plugin.plugin, expected.isInput), 1U);
        clap_note_port_info_t info {};
        ASSERT_TRUE (notePorts->get (plugin.plugin, 0, expected.isInput, &info));
        EXPECT_EQ (info.supported_dialects, expected.supported) << "input " << expected.isInput;
        EXPECT_EQ (info.preferred_dialect, expected.preferred) << "input " << expected.isInput;
    }

    // The host chooses mono among the configurations; the output follows.
    const auto* configs = plugin.extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE (configs, nullptr);
    ASSERT_EQ (configs->count (plugin.plugin), 2U);
    clap_audio_ports_config_t mono {};
    ASSERT_TRUE (configs->get (plugin.plugin, 1, &mono));
    EXPECT_FALSE (mono.has_main_input);
    EXPECT_EQ (mono.main_output_channel_count, 1U);
    ASSERT_TRUE (configs->select (plugin.plugin, mono.id));
    ASSERT_TRUE (audioPorts->get (plugin.plugin, 0, false, &port));
    EXPECT_EQ (port.channel_count, 1U);
    EXPECT_STREQ (port.port_type, CLAP_PORT_MONO);

    plugin.channels = 1;
    plugin.activate (rate, blockSize);
    ASSERT_TRUE (plugin.active);
    EXPECT_FALSE (configs->select (plugin.plugin, 0)) << "no new ports while active";
    EXPECT_EQ (plugin.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY)->get (plugin.plugin), 16U);
    EXPECT_EQ (plugin.testHost.latencyChanges, 0) << "the latency is the one the host read before activating";
    EXPECT_EQ (plugin.extension<clap_plugin_tail_t> (CLAP_EXT_TAIL)->get (plugin.plugin), 2400U);
    plugin.keepAudio = true;
    EXPECT_EQ (plugin.process (blockSize), CLAP_PROCESS_CONTINUE);
    plugin.render (blockSize * 10, blockSize);
    EXPECT_GT (peakOf (plugin.rendered[0], 0, blockSize * 10), 0.05f) << "the mono output sounds";
}

TEST (ClapPlugin, playsSampleForSampleWhatTheProcessorPlaysForTheSameTransport)
{
    // Two cycles of the default two-bar pattern, with the host's transport at 120 BPM from the start.
    const auto pattern = generatePattern (GenerationSettings {}, Seeds {});
    const auto samples = 2 * cycleOf (pattern);

    HostedClap plugin;
    plugin.keepAudio = true;
    plugin.activate (rate, blockSize);
    plugin.render (samples, blockSize);

    Reference reference;
    reference.render (samples);

    // Every MIDI message of the processor's, byte for byte at its sample, and nothing else.
    ASSERT_FALSE (plugin.notes.empty());
    EXPECT_EQ (plugin.notes, asReceived (reference.harness.midiOut));
    EXPECT_EQ (noteEventsIn (plugin.notes), 0U) << "no CLAP note events on the output";
    EXPECT_EQ (noteOnsFrom (plugin.notes, 0, cycleOf (pattern)), expectedNoteOns (pattern, 0));
    const auto count = [&plugin] (bool (TimedOutput::*is)() const) {
        return std::count_if (plugin.notes.begin(), plugin.notes.end(),
                              [is] (const TimedOutput& e) { return (e.*is)(); });
    };
    EXPECT_EQ (count (&TimedOutput::isNoteOn), 2 * pattern.numSteps);
    EXPECT_EQ (count (&TimedOutput::isNoteOff), 2 * pattern.numSteps);
    EXPECT_EQ (plugin.rendered[0], reference.channels[0]);
    EXPECT_EQ (plugin.rendered[1], reference.channels[1]);
    EXPECT_GT (peakOf (plugin.rendered[0], 0, plugin.rendered[0].size()), 0.05f);
    for (const auto& note : plugin.notes)
        EXPECT_EQ (note.channel, 1);
}

TEST (ClapPlugin, splitsBlocksAtParameterEventsWithoutMovingANote)
{
    // Parameter values at several samples of every block, looping over one bar of the two-bar pattern.
    const auto pattern = generatePattern (GenerationSettings {}, Seeds {});
    HostTransport looped;
    looped.looping = true;
    // The loop ends after four quarter notes, 96000 samples or 200 blocks, so the two cycles of
    // playing time pass through it four times.
    looped.loopEnd = 4 * CLAP_BEATTIME_FACTOR;

    HostedClap plugin;
    plugin.transport = looped;
    plugin.keepAudio = true;
    plugin.activate (rate, blockSize);
    for (std::int64_t done = 0; done < 2 * cycleOf (pattern); done += blockSize)
    {
        // The four events cut a block of 480 into parts of 1, 99, 1, 378 and 1 samples, which
        // covers one-sample parts at both ends. They are added in rising order of time, as CLAP
        // requires of an event list. The values sent are 1, 0, 1 and 1; the reference never gets
        // them, so equality also shows that this parameter alone alters neither notes nor sound.
        for (const std::uint32_t at : { 1U, 100U, 101U, 479U })
            plugin.input.param (at, parameterIndex::lockRoot, at % 2);
        plugin.process (blockSize);
    }

    Reference reference;
    reference.transport = looped;
    reference.render (2 * cycleOf (pattern));

    ASSERT_FALSE (plugin.notes.empty());
    EXPECT_EQ (plugin.notes, asReceived (reference.harness.midiOut));
    EXPECT_EQ (plugin.rendered[0], reference.channels[0]);
}

TEST (ClapPlugin, takesAHostParameterValueAtItsSample)
{
    // Sound goes off at sample 240 of the 21st block: the synth fades from there, exactly as the
    // processor's does when its own block ends at that sample.
    constexpr std::uint32_t blocks = 40;
    HostedClap plugin;
    plugin.keepAudio = true;
    plugin.activate (rate, blockSize);
    Reference reference;
    for (std::uint32_t block = 0; block < blocks; ++block)
    {
        if (block == 20)
        {
            plugin.input.param (240, soundId, 0.0);
            // The reference gets the change between its two halves, which puts it at sample 240
            // just as the event does for the plug-in. Here the value is passed to the harness as
            // 0.0f, on the plug-in's side as an event value.
            reference.renderBlock (240, 240, [&] { reference.harness.setParameter (parameterIndex::sound, 0.0f); });
        }
        else
        {
            reference.renderBlock (blockSize, 0, [] {});
        }
        plugin.process (blockSize);
    }

    // Sample 20 * 480 + 240 = 9840. The 40 samples before it must still sound, and from 14640 on,
    // 100 ms after the change, the output must be exactly 0 up to its end at 19200.
    const std::size_t change = 20 * blockSize + 240;
    EXPECT_GT (peakOf (plugin.rendered[0], change - 40, change), 0.02f);
    EXPECT_EQ (peakOf (plugin.rendered[0], change + 4800, plugin.rendered[0].size()), 0.0f);
    EXPECT_EQ (plugin.rendered[0], reference.channels[0]);
    EXPECT_EQ (plugin.parameterValue (soundId), 0.0);
}

TEST (ClapPlugin, playsIncomingNotesWhileStoppedAsTheProcessorPlaysThem)
{
    struct Case
    {
        const char* name;
        bool asMidi;
    };
    for (const auto& c : { Case { "CLAP note events", false }, Case { "raw MIDI", true } })
    {
        HostedClap plugin;
        plugin.transport.playing = false;
        plugin.keepAudio = true;
        plugin.activate (rate, blockSize);
        if (c.asMidi)
        {
            // Status 0x90 is a note-on and 0x80 a note-off, both on the first channel, which is 0
            // in the byte and 1 in JUCE. The CLAP branch below sends the same notes with velocity
            // on a scale of 0 to 1, so 100.0 / 127.0 stands for MIDI velocity 100.
            plugin.input.midi (10, 0x90, 48, 100);
            plugin.input.midi (300, 0x80, 48, 0);
        }
        else
        {
            plugin.input.note (CLAP_EVENT_NOTE_ON, 10, 48, 100.0 / 127.0);
            plugin.input.note (CLAP_EVENT_NOTE_OFF, 300, 48, 0.0);
        }
        plugin.process (blockSize);
        plugin.render (blockSize * 20, blockSize);

        ProcessorHarness reference;
        reference.playHead.stop();
        reference.prepare (rate, static_cast<int> (blockSize));
        juce::MidiBuffer incoming;
        // The cast selects the overload that takes a MIDI velocity byte; the float overload would
        // read its argument on a scale of 0 to 1.
        incoming.addEvent (juce::MidiMessage::noteOn (1, 48, static_cast<juce::uint8> (100)), 10);
        incoming.addEvent (juce::MidiMessage::noteOff (1, 48), 300);
        std::vector<float> expected;
        // 21 blocks match the one process call and the 20 rendered blocks of the plug-in. Only the
        // first gets the notes, and the rest let the sound run on after the note-off at sample
        // 300.
        for (int block = 0; block < 21; ++block)
        {
            const auto audio =
                reference.renderBlock (static_cast<int> (blockSize), block == 0 ? incoming : juce::MidiBuffer {});
            expected.insert (expected.end(), audio.getReadPointer (0), audio.getReadPointer (0) + blockSize);
        }

        EXPECT_GT (peakOf (plugin.rendered[0], 0, plugin.rendered[0].size()), 0.05f) << c.name;
        EXPECT_EQ (plugin.rendered[0], expected) << c.name;
        EXPECT_TRUE (plugin.notes.empty()) << c.name << ": incoming notes never pass through";
    }
}

TEST (ClapPlugin, sendsTheAllNotesOffOfAnOverfullBlockAsAMidiEvent)
{
    // A one-bar Acid pattern with a note on every sixteenth at 1000 BPM and 8 kHz: more than 8000 note
    // events in one block of 500000 samples.
    constexpr std::uint32_t hugeBlock = 500000;
    HostedClap plugin;
    plugin.channels = 1;
    // The settings are flushed before activation, and the reference likewise gets them before
    // prepare, so the single huge block starts with the right pattern on both sides.
    plugin.flushParameter (parameterIndex::family, 1.0);
    plugin.flushParameter (parameterIndex::feel, 4.0);
    plugin.flushParameter (parameterIndex::bars, 0.0);
    plugin.transport.tempo = 1000.0;
    plugin.activate (8000.0, hugeBlock);
    // A quarter note at 1000 BPM and 8 kHz is 480 samples, a sixteenth 120. The block thus spans
    // about 4166 sixteenths, each with a note-on and a note-off, or some 8300 events.
    plugin.process (hugeBlock);

    ProcessorHarness reference;
    reference.setParameter (parameterIndex::family, 1.0f);
    reference.setParameter (parameterIndex::feel, 4.0f);
    reference.setParameter (parameterIndex::bars, 0.0f);
    reference.playHead.play (0.0, 1000.0);
    reference.prepare (8000.0, static_cast<int> (hugeBlock));
    reference.renderBlock (static_cast<int> (hugeBlock), {}, 1);

    // 8000 events get through and one more follows them. That last one is controller 123 on
    // channel 1, All Notes Off, so no note is left hanging where the output breaks off.
    ASSERT_EQ (plugin.notes.size(), 8001U);
    EXPECT_EQ (plugin.notes, asReceived (reference.midiOut));
    const auto& last = plugin.notes.back();
    EXPECT_EQ (last.type, CLAP_EVENT_MIDI);
    EXPECT_EQ (last.midi, (std::array<std::uint8_t, 3> { 0xb0, 123, 0 }));
}

TEST (ClapPlugin, describesAllParametersInTheirOwnUnits)
{
    HostedClap plugin;
    const auto* params = plugin.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    ASSERT_NE (params, nullptr);
    ASSERT_EQ (params->count (plugin.plugin), 29U);

    // A processor created here serves as the source of the expected names, ranges, defaults and
    // texts, so the test needs no table of its own.
    KestovanProcessor processor;
    for (std::uint32_t i = 0; i < 29; ++i)
    {
        const auto& parameter =
            dynamic_cast<juce::RangedAudioParameter&> (*processor.getParameters()[static_cast<int> (i)]);
        const auto& range = parameter.getNormalisableRange();
        // JUCE keeps the default on a scale of 0 to 1, whereas CLAP describes it in the
        // parameter's own units; it is converted before the comparison.
        const auto defaultValue = static_cast<double> (parameter.convertFrom0to1 (parameter.getDefaultValue()));
        // Only float parameters are continuous. Any other kind must be announced to the host as
        // stepped.
        const bool continuous = dynamic_cast<const juce::AudioParameterFloat*> (&parameter) != nullptr;

        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (plugin.plugin, i, &info));
        EXPECT_EQ (info.id, i) << "the id is the parameter's index";
        EXPECT_EQ (juce::String (info.name), parameter.getName (100)) << i;
        EXPECT_EQ (info.min_value, static_cast<double> (range.start)) << i;
        EXPECT_EQ (info.max_value, static_cast<double> (range.end)) << i;
        EXPECT_EQ (info.default_value, defaultValue) << i;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, ! continuous) << i;
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0U) << i;
        EXPECT_EQ (plugin.parameterValue (i), defaultValue) << i;

        std::array<char, 64> text {};
        ASSERT_TRUE (params->value_to_text (plugin.plugin, i, defaultValue, text.data(), text.size()));
        EXPECT_EQ (juce::String (text.data()), parameter.getText (parameter.getDefaultValue(), 0)) << i;
        double back = -1.0;
        ASSERT_TRUE (params->text_to_value (plugin.plugin, i, text.data(), &back));
        // The value has been through a rounded text, so it may differ slightly. The tolerance
        // grows with the size of the default: 1e-4 up to 1, and 0.1 for a default of 1000.
        EXPECT_NEAR (back, defaultValue, 1e-4 * std::max (1.0, std::abs (defaultValue))) << i;
    }
    // Index 29 is one past the last. It has to be refused before the info is written, as there is
    // nothing to write to.
    EXPECT_FALSE (params->get_info (plugin.plugin, 29, nullptr));

    // Texts in the parameters' own terms, both ways.
    std::array<char, 64> text {};
    ASSERT_TRUE (params->value_to_text (plugin.plugin, rootId, 5.0, text.data(), text.size()));
    EXPECT_STREQ (text.data(), "F");
    double value = -1.0;
    ASSERT_TRUE (params->text_to_value (plugin.plugin, parameterIndex::scale, "Dorian", &value));
    EXPECT_EQ (value, 3.0);
    ASSERT_TRUE (params->text_to_value (plugin.plugin, parameterIndex::cutoff, "1234.5", &value));
    EXPECT_NEAR (value, 1234.5, 1e-3);
}

TEST (ClapPlugin, playsTheNewPatternAfterTheHostChangesRoot)
{
    HostedClap plugin;
    plugin.activate (rate, blockSize);
    plugin.render (blockSize * 10, blockSize);

    // The first value is the root and the only one changed; the other five must equal the
    // plug-in's defaults, since the host sends nothing but the root.
    const auto changed = generatePattern ({ 5, 1, 0, 2, 2, 0 }, Seeds {});
    plugin.input.param (17, rootId, 5.0);
    // Taken before the next block is processed, so the search below covers the block that contains
    // the event and leaves out the notes played before it.
    const auto changedAt = plugin.samplesRendered;
    ASSERT_TRUE (playUntil (plugin,
                            [&]
                            {
                                const auto heard = noteOnsFrom (plugin.notes, changedAt, plugin.samplesRendered);
                                return std::any_of (heard.begin(), heard.end(),
                                                    [] (const TimedOutput& note) { return note.key == 41; });
                            }));

    // From the next cycle on the new pattern plays whole.
    const auto cycle = cycleOf (changed);
    // The current cycle may hold notes of both patterns, so the check waits for the next. With a
    // cycle of 192000 and 50000 samples rendered it starts at 192000; standing exactly on a
    // boundary, it moves a full cycle further.
    const auto nextCycle = (plugin.samplesRendered / cycle + 1) * cycle;
    plugin.render (nextCycle - plugin.samplesRendered, blockSize);
    plugin.render (cycle, blockSize);
    EXPECT_EQ (noteOnsFrom (plugin.notes, nextCycle, nextCycle + cycle), expectedNoteOns (changed, nextCycle));
    EXPECT_EQ (plugin.parameterValue (rootId), 5.0);
    EXPECT_TRUE (plugin.reports.empty()) << "the host's own change comes back to it as no report";
}

TEST (ClapPlugin, reportsARollAsOneGestureForEachOfTheTenRequestParameters)
{
    HostedClap plugin;
    plugin.activate (rate, blockSize);
    plugin.process (blockSize);
    // Taken before the trigger is raised, to show afterwards that the seed has really changed.
    const auto before = requestOf (plugin);

    // Rolling through the trigger while processing: the reports come in the process calls.
    plugin.input.param (0, rollTriggerId, 1.0);
    ASSERT_TRUE (playUntil (plugin, [&] { return plugin.reports.size() >= 30; }));
    // A few blocks more give surplus reports a chance to arrive; the check for exactly 30 would
    // then fail.
    plugin.render (blockSize * 4, blockSize);

    // Thirty reports are a gesture begin, a value and a gesture end for each of ten parameters. As
    // the total is exact and each id from 0 to 9 must have its three in that order, no other
    // parameter can have reported. A failed ASSERT leaves only this lambda, not the test.
    const auto check = [&plugin] (const char* path)
    {
        ASSERT_EQ (plugin.reports.size(), 30U) << path;
        for (clap_id id = 0; id < 10; ++id)
        {
            std::vector<std::uint16_t> kinds;
            for (const auto& report : plugin.reports)
                if (report.param == id)
                {
                    kinds.push_back (report.type);
                    if (report.type == CLAP_EVENT_PARAM_VALUE)
                    {
                        EXPECT_EQ (report.value, plugin.parameterValue (id)) << path << " parameter " << id;
                    }
                }
            EXPECT_EQ (kinds, (std::vector<std::uint16_t> { CLAP_EVENT_PARAM_GESTURE_BEGIN, CLAP_EVENT_PARAM_VALUE,
                                                            CLAP_EVENT_PARAM_GESTURE_END }))
                << path << " parameter " << id;
        }
    };
    check ("process");
    EXPECT_GT (plugin.testHost.flushRequests.load(), 0);
    const auto rolled = requestOf (plugin);
    EXPECT_NE (rolled.seeds.variation, before.seeds.variation);

    // The rolled pattern plays from the next cycle on.
    const auto pattern = generatePattern (rolled.settings, rolled.seeds);
    const auto cycle = cycleOf (pattern);
    const auto nextCycle = (plugin.samplesRendered / cycle + 1) * cycle;
    // Renders the rest of the current cycle and the whole of the next in one go.
    plugin.render (nextCycle + cycle - plugin.samplesRendered, blockSize);
    EXPECT_EQ (noteOnsFrom (plugin.notes, nextCycle, nextCycle + cycle), expectedNoteOns (pattern, nextCycle));

    // Rolling while inactive: the host asks for the reports through flush.
    plugin.deactivate();
    plugin.reports.clear();
    plugin.flushParameter (rollTriggerId, 0.0);
    plugin.runMainLoop (std::chrono::milliseconds (50)); // the worker sees the trigger fall first
    // Cleared just before the trigger rises, so that requests left from earlier steps do not count
    // as a response to this roll.
    plugin.testHost.flushRequests = 0;
    plugin.flushParameter (rollTriggerId, 1.0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    // If the time runs out the loop simply ends, and the count in the check below reports the
    // failure.
    while (plugin.reports.size() < 30 && std::chrono::steady_clock::now() < end)
    {
        plugin.runMainLoop (std::chrono::milliseconds (2));
        // Reading and clearing are one atomic step, so a request made by another thread during the
        // flush stays set for the next pass.
        if (plugin.testHost.flushRequests.exchange (0) > 0)
        {
            OutputEvents out;
            // The input list is empty because the call is made only to collect output. The
            // temporary that owns it lives until the end of the full expression, long enough for
            // the flush. The output list is new on each pass, so no report is added twice.
            plugin.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)
                ->flush (plugin.plugin, InputEvents().list(), out.list());
            plugin.reports.insert (plugin.reports.end(), out.events.begin(), out.events.end());
        }
    }
    check ("flush");
}

TEST (ClapPlugin, rendersOfflineWithEveryChangeFromItsOwnBlockOn)
{
    HostedClap plugin;
    const auto* render = plugin.extension<clap_plugin_render_t> (CLAP_EXT_RENDER);
    ASSERT_NE (render, nullptr);
    EXPECT_FALSE (render->has_hard_realtime_requirement (plugin.plugin));
    // A render mode the plug-in does not know must be refused.
    EXPECT_FALSE (render->set (plugin.plugin, 7));
    ASSERT_TRUE (render->set (plugin.plugin, CLAP_RENDER_OFFLINE));
    plugin.activate (rate, blockSize);

    // A new root at block 40 and a roll at block 200 sound from those very blocks, as they do in the
    // processor rendering offline; neither waits for the worker.
    Reference reference;
    reference.harness.processor->setNonRealtime (true);
    // One schedule serves both sides, which keeps the changes at the same blocks. Each side
    // applies it before rendering that block: the plug-in as an event at sample 0, the reference
    // by setting the parameter.
    const auto change = [] (auto&& set, int block)
    {
        if (block == 40)
            set (parameterIndex::root, 5.0f);
        if (block == 200)
            set (parameterIndex::rollTrigger, 1.0f);
    };
    // 800 blocks are two cycles of a two-bar pattern. Block 40 starts at sample 19200 and block
    // 200 at 96000, both inside the first cycle, so a change that waited for the next one would
    // show as different notes.
    for (int block = 0; block < 800; ++block)
    {
        change ([&plugin] (int index, float value)
                { plugin.input.param (0, static_cast<clap_id> (index), static_cast<double> (value)); },
                block);
        plugin.process (blockSize);
        change ([&reference] (int index, float value) { reference.harness.setParameter (index, value); }, block);
        reference.renderBlock (blockSize, 0, [] {});
    }

    ASSERT_FALSE (plugin.notes.empty());
    EXPECT_EQ (plugin.notes, asReceived (reference.harness.midiOut));
    EXPECT_NE (requestOf (plugin).seeds.variation, PatternRequest {}.seeds.variation);
    // The roll must be reported to the host in offline rendering too. Reports may have arrived
    // during the loop above, in which case nothing more is processed here.
    ASSERT_TRUE (playUntil (plugin, [&] { return plugin.reports.size() >= 30; }));
}

TEST (ClapPlugin, restoresItsSavedStateInANewInstance)
{
    const auto pattern = generatePattern ({ 9, 1, 0, 2, 2, 0 }, Seeds {});
    std::vector<std::uint8_t> saved;
    {
        HostedClap plugin;
        plugin.activate (rate, blockSize);
        plugin.input.param (0, rootId, 9.0);
        plugin.input.param (0, soundId, 0.0);
        plugin.process (blockSize);
        // Saved before the main loop has run: the host's values are in the state all the same.
        saved = plugin.saveState();
    }
    ASSERT_FALSE (saved.empty());

    // The bytes are the processor's own state.
    KestovanProcessor processor;
    processor.setStateInformation (saved.data(), static_cast<int> (saved.size()));
    juce::MemoryBlock direct;
    processor.getStateInformation (direct);
    // Loading the bytes into a bare processor and saving again must give them back unchanged,
    // which shows the plug-in adds no wrapping of its own.
    EXPECT_EQ (std::vector<std::uint8_t> (static_cast<const std::uint8_t*> (direct.getData()),
                                          static_cast<const std::uint8_t*> (direct.getData()) + direct.getSize()),
               saved);

    HostedClap restored;
    restored.keepAudio = true;
    ASSERT_TRUE (restored.loadState (saved, 777));
    EXPECT_EQ (restored.parameterValue (rootId), 9.0);
    EXPECT_EQ (restored.parameterValue (soundId), 0.0);
    // The host learns of loaded values through a single request to read them again, not through
    // parameter reports, which must stay empty.
    EXPECT_EQ (restored.testHost.parameterRescans, (std::vector<std::uint32_t> { CLAP_PARAM_RESCAN_VALUES }));
    EXPECT_TRUE (restored.reports.empty());

    restored.activate (rate, blockSize);
    // The state was loaded before activation, so the restored pattern has to sound from the very
    // first sample. With Sound off the notes are still sent while the audio is exactly 0.
    restored.render (cycleOf (pattern), blockSize);
    EXPECT_EQ (noteOnsFrom (restored.notes, 0, cycleOf (pattern)), expectedNoteOns (pattern, 0));
    EXPECT_EQ (peakOf (restored.rendered[0], 0, restored.rendered[0].size()), 0.0f) << "Sound stays off";
    EXPECT_EQ (restored.saveState(), saved);
}

TEST (ClapPlugin, ignoresADamagedStateWhole)
{
    HostedClap source;
    // The saved root, 4, differs from the 7 set in each plug-in below, so even a partly applied
    // state would be noticed.
    source.flushParameter (rootId, 4.0);
    const auto good = source.saveState();
    ASSERT_GT (good.size(), 100U);

    auto flipped = good;
    // XOR with a value other than 0 is certain to change the byte. The size check above ensures
    // there is a middle to change and a proper half to cut off.
    flipped.at (flipped.size() / 2) ^= 0x5a;
    const std::vector<std::uint8_t> truncated (good.begin(),
                                               good.begin() + static_cast<std::ptrdiff_t> (good.size() / 2));

    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool failReading;
    };
    // The last case supplies good bytes through a stream that fails, so the read error alone must
    // cause the refusal.
    for (const auto& c : { Case { "empty", {}, false }, Case { "cut in half", truncated, false },
                           Case { "one byte changed", flipped, false }, Case { "a read error", good, true } })
    {
        HostedClap plugin;
        plugin.flushParameter (rootId, 7.0);
        plugin.reports.clear();
        // Comparing the complete state before and after covers every value it holds, not just the
        // root.
        const auto before = plugin.saveState();

        EXPECT_FALSE (plugin.loadState (c.bytes, 1000, c.failReading)) << c.name;
        EXPECT_EQ (plugin.parameterValue (rootId), 7.0) << c.name;
        EXPECT_EQ (plugin.saveState(), before) << c.name;
        EXPECT_TRUE (plugin.testHost.parameterRescans.empty()) << c.name;
    }
}

namespace
{
    // What an instrument downstream makes of the plug-in's notes.
    NoteBalance balanceOf (const std::vector<TimedOutput>& notes)
    {
        NoteBalance balance;
        for (const auto& note : notes)
        {
            if (note.isNoteOn())
                balance.noteOn (note.key);
            else if (note.isNoteOff())
                balance.noteOff (note.key);
            else if (note.type == CLAP_EVENT_MIDI && (note.midi[0] & 0xf0) == 0xb0 && note.midi[1] == 123)
                balance.allNotesOff();
        }
        return balance;
    }

    std::vector<TimedOutput> noteOffsOf (const std::vector<TimedOutput>& notes)
    {
        std::vector<TimedOutput> result;
        std::copy_if (notes.begin(), notes.end(), std::back_inserter (result),
                      [] (const TimedOutput& note) { return note.isNoteOff(); });
        return result;
    }
} // namespace

TEST (ClapPlugin, reportsItsLatencyBeforeTheFirstActivation)
{
    HostedClap plugin;
    const auto* latency = plugin.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    ASSERT_NE (latency, nullptr);
    EXPECT_EQ (latency->get (plugin.plugin), 16U);

    plugin.activate (rate, blockSize);
    EXPECT_EQ (latency->get (plugin.plugin), 16U);
    EXPECT_EQ (plugin.testHost.latencyChanges, 0) << "activating changes nothing the host already knows";
}

TEST (ClapPlugin, hostileTextsAndValuesNeverReachTheSavedState)
{
    HostedClap plugin;
    const auto* params = plugin.extension<clap_plugin_params_t> (CLAP_EXT_PARAMS);
    const std::vector<double> hostileValues { std::numeric_limits<double>::quiet_NaN(),
                                              std::numeric_limits<double>::infinity(),
                                              -std::numeric_limits<double>::infinity(),
                                              1e300,
                                              -1e300,
                                              1e6,
                                              -1e6 };
    const auto checkValues = [&] (const char* path)
    {
        for (clap_id id = 0; id < 29; ++id)
        {
            clap_param_info_t info {};
            ASSERT_TRUE (params->get_info (plugin.plugin, id, &info));
            const auto value = plugin.parameterValue (id);
            EXPECT_TRUE (std::isfinite (value) && value >= info.min_value && value <= info.max_value)
                << path << ": " << info.name << " = " << value;
        }
    };

    for (clap_id id = 0; id < 29; ++id)
    {
        for (const auto* text : { "nan", "inf", "-inf", "", "abc" })
        {
            double value = -1.0;
            EXPECT_FALSE (params->text_to_value (plugin.plugin, id, text, &value))
                << id << " \"" << text << "\" names no value, but gave " << value;
        }
        for (const auto* text : { "1e999", "-1e999", "1e30", "-1e30", "99999999999" })
        {
            double value = -1.0;
            if (params->text_to_value (plugin.plugin, id, text, &value))
            {
                EXPECT_TRUE (std::isfinite (value)) << id << " \"" << text << "\"";
            }
        }
        // While inactive, the host hands values in through flush.
        for (const auto value : hostileValues)
            plugin.flushParameter (id, value);
    }
    checkValues ("flush");

    plugin.activate (rate, blockSize);
    for (clap_id id = 0; id < 29; ++id)
        for (std::uint32_t i = 0; i < hostileValues.size(); ++i)
            plugin.input.param (i, id, hostileValues[i]);
    plugin.process (blockSize);
    checkValues ("process");

    const auto saved = plugin.saveState();
    const auto document = juce::AudioProcessor::getXmlFromBinary (saved.data(), static_cast<int> (saved.size()));
    ASSERT_NE (document, nullptr);
    ASSERT_NE (document->getChildByName ("KESTOVAN_PARAMS"), nullptr);
    for (auto* param : document->getChildByName ("KESTOVAN_PARAMS")->getChildIterator())
        EXPECT_TRUE (std::isfinite (param->getStringAttribute ("value").getDoubleValue()))
            << param->getStringAttribute ("id") << " = " << param->getStringAttribute ("value");

    HostedClap restored;
    ASSERT_TRUE (restored.loadState (saved));
    EXPECT_EQ (restored.saveState(), saved);
}

TEST (ClapPlugin, aNoteSoundingWhenDeactivatedEndsInTheFirstBlockAfterActivation)
{
    HostedClap plugin;
    plugin.activate (rate, blockSize);
    plugin.render (2 * blockSize, blockSize);
    ASSERT_EQ (plugin.notes.size(), 1U);

    plugin.deactivate();
    plugin.activate (rate, blockSize);
    plugin.transport.playing = false;
    plugin.render (4 * static_cast<std::int64_t> (rate), blockSize);

    const auto noteOffs = noteOffsOf (plugin.notes);
    ASSERT_EQ (noteOffs.size(), 1U) << balanceOf (plugin.notes).summary();
    EXPECT_EQ (noteOffs[0].sample, 2 * blockSize);
    EXPECT_EQ (noteOffs[0].key, plugin.notes[0].key);
    EXPECT_EQ (noteOffs[0].channel, 1);
    EXPECT_EQ (noteOffs[0].velocity, 0);
    EXPECT_TRUE (balanceOf (plugin.notes).balanced()) << balanceOf (plugin.notes).summary();
}

TEST (ClapPlugin, deactivatedAndActivatedAgainAndAgainWhilePlayingItLeavesNoNoteOn)
{
    // 200 times the host changes its device: a new rate from 8 to 384 kHz and a new block size from 1 to
    // 8192 samples, each time after a stretch of playing.
    HostedClap plugin;
    plugin.channels = 1;
    plugin.activate (rate, blockSize);
    Pcg32 random { 0x5eed0018, 9 };
    std::uint32_t frames = blockSize;
    for (int cycle = 0; cycle < 200; ++cycle)
    {
        const auto stretch = static_cast<std::int64_t> (plugin.sampleRate * (0.01 + random.nextBounded (190) / 1000.0));
        plugin.render (std::min<std::int64_t> (stretch, 64 * static_cast<std::int64_t> (frames)), frames);
        plugin.deactivate();
        const auto sampleRate = 8000.0 + random.nextBounded (376001);
        frames = 1 + random.nextBounded (8192);
        plugin.activate (sampleRate, frames);
    }
    plugin.transport.playing = false;
    plugin.render (std::max<std::int64_t> (frames, static_cast<std::int64_t> (plugin.sampleRate)), frames);

    const auto balance = balanceOf (plugin.notes);
    EXPECT_GT (balance.noteOns, 100) << balance.summary();
    EXPECT_TRUE (balance.balanced()) << balance.summary();
}

TEST (ClapPlugin, resetWhileANoteSoundsSilencesItAndEndsItInTheNextBlock)
{
    HostedClap plugin;
    plugin.keepAudio = true;
    plugin.activate (rate, blockSize);
    plugin.render (2 * blockSize, blockSize);
    ASSERT_EQ (plugin.notes.size(), 1U);
    const auto sounding = peakOf (plugin.rendered[0], 2 * blockSize - 64, 2 * blockSize);

    plugin.plugin->reset (plugin.plugin);
    plugin.process (blockSize);

    // The note rang on until the reset; the next block starts from silence, with the note-off at its
    // first sample and the note under the position struck afresh.
    EXPECT_GT (sounding, 0.05f);
    EXPECT_LT (peakOf (plugin.rendered[0], 2 * blockSize, 2 * blockSize + 16), 0.01f * sounding);
    const auto noteOffs = noteOffsOf (plugin.notes);
    ASSERT_EQ (noteOffs.size(), 1U) << balanceOf (plugin.notes).summary();
    EXPECT_EQ (noteOffs[0].sample, 2 * blockSize);
    ASSERT_EQ (plugin.notes.size(), 3U);
    EXPECT_TRUE (plugin.notes[2].isNoteOn());
    EXPECT_EQ (plugin.notes[2].sample, 2 * blockSize);

    plugin.transport.playing = false;
    plugin.process (blockSize);
    EXPECT_TRUE (balanceOf (plugin.notes).balanced()) << balanceOf (plugin.notes).summary();
}

TEST (ClapPlugin, runsTwoInstancesSideBySideIndependently)
{
    const auto defaultPattern = generatePattern (GenerationSettings {}, Seeds {});
    const auto otherPattern = generatePattern ({ 3, 1, 0, 2, 2, 0 }, Seeds {});
    HostedClap first;
    HostedClap second;
    first.flushParameter (rootId, 3.0);
    first.activate (rate, blockSize);
    second.activate (rate, blockSize);

    // The worker of the first instance needs a moment for its new pattern; play a whole cycle after that.
    first.runMainLoop (std::chrono::milliseconds (50));
    const auto cycle = cycleOf (defaultPattern);
    // The blocks alternate between the instances, so anything they shared would mix up their notes
    // or positions.
    for (std::int64_t done = 0; done < cycle; done += blockSize)
    {
        first.process (blockSize);
        second.process (blockSize);
    }

    EXPECT_EQ (noteOnsFrom (first.notes, 0, cycle), expectedNoteOns (otherPattern, 0));
    EXPECT_EQ (noteOnsFrom (second.notes, 0, cycle), expectedNoteOns (defaultPattern, 0));

    first.input.param (0, rollTriggerId, 1.0);
    ASSERT_TRUE (playUntil (first, [&] { return first.reports.size() >= 30; }));
    // One more block and a turn of the main loop give the second instance the chance to send a
    // report; only then does an empty list show that the first one's roll did not reach it.
    second.process (blockSize);
    second.runMainLoop (std::chrono::milliseconds (20));
    EXPECT_TRUE (second.reports.empty());
    EXPECT_EQ (requestOf (second), (PatternRequest {}));
}
} // namespace kestovan

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Must exist before the tests run, as they create processors and run the host's main loop, and
    // must outlive them. It has a name for that reason: a temporary would be destroyed at the end
    // of its own line.
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
