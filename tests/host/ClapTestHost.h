#pragma once

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include "wrappers/clap/ClapAbiAdditions.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kestovan
{
// The built KESTOVAN.clap, opened as a host opens a plug-in: the library, its entry, its factory.
class ClapLibrary
{
public:
    explicit ClapLibrary (const std::string& path);
    ~ClapLibrary();

    ClapLibrary (const ClapLibrary&) = delete;
    ClapLibrary& operator= (const ClapLibrary&) = delete;

    const clap_plugin_entry_t* entry = nullptr;
    const clap_plugin_factory_t* factory = nullptr;

private:
    juce::DynamicLibrary library;
};

// The plug-in under test, opened once for the whole test program.
ClapLibrary& kestovanClap();

// The host side of one plug-in instance: answers the plug-in's calls back and records them, and
// runs a main loop with the timers and file descriptors the plug-in has registered.
class TestHost
{
public:
    TestHost();

    const clap_host_t* host() const { return &clapHost; }

    // The host's main loop between audio blocks, for the given time, as a host that runs its plug-ins
    // from its GUI loop does: it turns at the plug-in's timers, and in each turn calls on_timer for the
    // timers due, at their registered period, and polls the registered descriptors, calling on_fd for
    // each that is ready. Besides, only the callbacks the plug-in asked for.
    void runMainLoop (const clap_plugin_t* plugin, std::chrono::milliseconds duration);
    // The same until the condition holds after a turn of the loop; false when the time ran out first.
    bool runMainLoopUntil (const clap_plugin_t* plugin, const std::function<bool()>& done,
                           std::chrono::milliseconds timeout);
    // How many turns the loop has taken so far.
    std::uint64_t turnsTaken() const { return turns; }

    std::atomic<int> flushRequests { 0 };
    std::atomic<int> callbackRequests { 0 };
    std::atomic<int> processRequests { 0 };
    std::atomic<int> restartRequests { 0 };
    int latencyChanges = 0;
    std::vector<std::uint32_t> parameterRescans;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resizeRequests;

    struct Timer
    {
        std::uint32_t periodMs = 0;
        std::chrono::steady_clock::time_point due;
    };
    std::map<clap_id, Timer> timers;
    std::map<int, clap_posix_fd_flags_t> fds;
    clap_id nextTimerId = 1;
    // False for a host without a reactor for file descriptors; set before the plug-in's init.
    bool offersFdSupport = true;

private:
    void callReadyDescriptors (const clap_plugin_t* plugin, bool ascending);
    void callDueTimers (const clap_plugin_t* plugin);

    clap_host_t clapHost {};
    std::uint64_t turns = 0;
};

// One event of the plug-in's output, as the host copied it.
struct ReceivedEvent
{
    std::uint16_t type = 0;
    std::uint32_t time = 0;
    clap_id param = CLAP_INVALID_ID;
    double value = 0.0;
    std::int16_t port = -1;
    std::int16_t channel = -1;
    std::int16_t key = -1;
    std::array<std::uint8_t, 3> midi {};
};

// The host's event lists for one process call.
class InputEvents
{
public:
    void note (std::uint16_t type, std::uint32_t time, std::int16_t key, double velocity, std::int16_t channel = 0);
    void midi (std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2);
    void param (std::uint32_t time, clap_id id, double value);
    void transport (std::uint32_t time, const clap_event_transport_t& transport);
    void clear() { events.clear(); }

    // The list in time order, as CLAP asks of a host.
    const clap_input_events_t* list();

private:
    union AnyEvent
    {
        clap_event_header_t header;
        clap_event_note_t note;
        clap_event_midi_t midi;
        clap_event_param_value_t param;
        clap_event_transport_t transport;
    };

    std::vector<AnyEvent> events;
    clap_input_events_t clapList {};
};

class OutputEvents
{
public:
    OutputEvents();

    const clap_output_events_t* list() const { return &clapList; }

    // Room for this many events is there before a block, so taking them allocates nothing.
    static constexpr std::size_t capacity = 20000;
    std::vector<ReceivedEvent> events;

private:
    clap_output_events_t clapList {};
};

// A transport as a host keeps it: fixed-point beats, moved on block by block.
struct HostTransport
{
    bool playing = true;
    double tempo = 120.0;
    clap_beattime beats = 0;
    bool looping = false;
    clap_beattime loopStart = 0;
    clap_beattime loopEnd = 0;

    clap_event_transport_t event() const;
    double quarterNotes() const { return static_cast<double> (beats) / static_cast<double> (CLAP_BEATTIME_FACTOR); }
    void advance (std::uint32_t frames, double sampleRate);
};

// A note or raw MIDI message the plug-in sent, with its sample counted from the first block.
struct TimedOutput
{
    std::int64_t sample = 0;
    std::uint16_t type = 0; // CLAP_EVENT_MIDI, or the CLAP note event it was (CLAP_EVENT_NOTE_ON, ...)
    int channel = 0;        // 1 to 16
    int key = 0;
    int velocity = 0;                    // 0 to 127
    std::array<std::uint8_t, 3> midi {}; // the bytes of a raw MIDI event

    // The start or end of a note, in either dialect; a MIDI note-on of velocity 0 ends one.
    bool isNoteOn() const;
    bool isNoteOff() const;

    bool operator== (const TimedOutput&) const = default;
};

// One instance of KESTOVAN.clap driven as a host drives it.
class HostedClap
{
public:
    // Creates and initialises the instance, in a host that watches file descriptors or does not.
    explicit HostedClap (bool hostOffersFdSupport = true);
    ~HostedClap();

    HostedClap (const HostedClap&) = delete;
    HostedClap& operator= (const HostedClap&) = delete;

    template <typename Extension> const Extension* extension (const char* id) const
    {
        return static_cast<const Extension*> (plugin->get_extension (plugin, id));
    }

    void activate (double rate, std::uint32_t maxFrames);
    void deactivate();
    // Destroys the instance before the host goes, as the destructor does otherwise.
    void destroy();

    // One block: prepare fills the process call from the input events and the transport, call runs it,
    // finish keeps the plug-in's notes and events and moves the transport on. process does all three.
    void prepareBlock (std::uint32_t frames);
    clap_process_status callProcess();
    void finishBlock();
    clap_process_status process (std::uint32_t frames);
    void render (std::int64_t samples, std::uint32_t blockSize);

    double parameterValue (clap_id id) const;
    // A host's parameter change while the plug-in is inactive, or between blocks, through flush.
    void flushParameter (clap_id id, double value);
    void runMainLoop (std::chrono::milliseconds duration) { testHost.runMainLoop (plugin, duration); }
    bool runMainLoopUntil (const std::function<bool()>& done, std::chrono::milliseconds timeout)
    {
        return testHost.runMainLoopUntil (plugin, done, timeout);
    }

    std::vector<std::uint8_t> saveState() const;
    bool loadState (const std::vector<std::uint8_t>& bytes, std::size_t chunk = 4096, bool failReading = false) const;

    TestHost testHost;
    const clap_plugin_t* plugin = nullptr;
    bool initialised = false;
    bool active = false;
    double sampleRate = 48000.0;
    std::uint32_t channels = 2;

    HostTransport transport;
    bool withTransport = true;
    InputEvents input;
    OutputEvents output;
    std::vector<std::vector<float>> audio;
    std::vector<std::vector<float>> rendered; // every block's audio, per channel, when keepAudio is set
    bool keepAudio = false;
    std::vector<TimedOutput> notes;
    std::vector<ReceivedEvent> reports; // parameter values and gestures, in the order received
    std::int64_t samplesRendered = 0;

private:
    std::vector<float*> channelPointers;
    clap_audio_buffer_t outputBuffer {};
    clap_event_transport_t blockTransport {};
    clap_process_t block {};
};
} // namespace kestovan
