#pragma once

#include "ClapAbiAdditions.h"
#include "ClapPlayHead.h"
#include "HostEventLoop.h"
#include "ParameterReports.h"

#include "processor/KestovanProcessor.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/plugin.h>

#include <array>
#include <atomic>
#include <memory>
#include <type_traits>

namespace kestovan::clap
{
// One plug-in instance as a CLAP host sees it: the C function tables of the plug-in and its
// extensions, each entry a static trampoline into a member of this class, around one
// KestovanProcessor made by createPluginFilter. Each member states the thread CLAP lets the host call
// it from; those on the audio thread allocate nothing and take no lock (unless the host renders
// offline, when the processor takes its model lock at every block).
//
// Parameter ids are the parameters' indices, 0 to 28, in the fixed order of the identifier table:
// that order is as much a contract as the identifiers themselves, and an index finds its parameter
// on the audio thread without a lookup.
class ClapInstance final : private juce::AudioProcessorListener, private juce::ComponentListener
{
public:
    // [thread-safe] The factory's create call: the host's callbacks may not be used yet.
    ClapInstance (const clap_host_t& host, const clap_plugin_descriptor_t& descriptor);
    ~ClapInstance() override;

    const clap_plugin_t* plugin() const { return &clapPlugin; }

    static ClapInstance& from (const clap_plugin_t* plugin)
    {
        return *static_cast<ClapInstance*> (plugin->plugin_data);
    }

private:
    template <auto member> struct Trampoline;
    // The C entry that forwards to a member; no exception crosses into the host.
    template <auto member> static constexpr auto entry = Trampoline<member>::call;

    // The plug-in itself.
    bool init();                                                                         // [main-thread]
    void destroy();                                                                      // [main-thread & !active]
    bool activate (double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames); // [main-thread & !active]
    void deactivate();                                                                   // [main-thread & active]
    bool startProcessing();                                                              // [audio-thread & active]
    void stopProcessing();                                                               // [audio-thread & active]
    void reset();                                                                        // [audio-thread & active]
    clap_process_status process (const clap_process_t* process);                         // [audio-thread & active]
    const void* getExtension (const char* id);                                           // [thread-safe]
    void onMainThread();                                                                 // [main-thread]

    // Audio ports: no input, one output "Output", stereo unless the host chose mono.
    std::uint32_t audioPortCount (bool isInput);                                          // [main-thread]
    bool audioPortInfo (std::uint32_t index, bool isInput, clap_audio_port_info_t* info); // [main-thread]
    std::uint32_t audioPortsConfigCount();                                                // [main-thread]
    bool audioPortsConfigInfo (std::uint32_t index, clap_audio_ports_config_t* config);   // [main-thread]
    bool selectAudioPortsConfig (clap_id configId);                                       // [main-thread & !active]

    // Note ports: one in, taking CLAP's note events or raw MIDI; one out, sending raw MIDI.
    std::uint32_t notePortCount (bool isInput);                                         // [main-thread]
    bool notePortInfo (std::uint32_t index, bool isInput, clap_note_port_info_t* info); // [main-thread]

    std::uint32_t latencyInSamples(); // [main-thread]
    std::uint32_t tailInSamples();    // [main-thread, audio-thread]

    // Offline, the processor brings its model in line with the parameters at every block, under its
    // lock; in real time it never waits.
    bool hasHardRealtimeRequirement();                 // [main-thread]
    bool setRenderMode (clap_plugin_render_mode mode); // [main-thread]

    // Parameters.
    std::uint32_t parameterCount();                                                 // [main-thread]
    bool parameterInfo (std::uint32_t index, clap_param_info_t* info);              // [main-thread]
    bool parameterValue (clap_id id, double* value);                                // [main-thread]
    bool valueToText (clap_id id, double value, char* display, std::uint32_t size); // [main-thread]
    bool textToValue (clap_id id, const char* display, double* value);              // [main-thread]
    void flushParameters (const clap_input_events_t* in,
                          const clap_output_events_t* out); // [active ? audio-thread : main-thread]

    // State.
    bool saveState (const clap_ostream_t* stream); // [main-thread]
    bool loadState (const clap_istream_t* stream); // [main-thread]

    // GUI: the instrument's editor, embedded in a window of the host's.
    bool isGuiApiSupported (const char* api, bool isFloating);        // [main-thread]
    bool preferredGuiApi (const char** api, bool* isFloating);        // [main-thread]
    bool createGui (const char* api, bool isFloating);                // [main-thread]
    void destroyGui();                                                // [main-thread]
    bool setGuiScale (double scale);                                  // [main-thread]
    bool guiSize (std::uint32_t* width, std::uint32_t* height);       // [main-thread]
    bool canResizeGui();                                              // [main-thread]
    bool guiResizeHints (clap_gui_resize_hints_t* hints);             // [main-thread]
    bool adjustGuiSize (std::uint32_t* width, std::uint32_t* height); // [main-thread]
    bool setGuiSize (std::uint32_t width, std::uint32_t height);      // [main-thread]
    bool setGuiParent (const clap_window_t* window);                  // [main-thread]
    bool setGuiTransient (const clap_window_t* window);               // [main-thread]
    void suggestGuiTitle (const char* title);                         // [main-thread]
    bool showGui();                                                   // [main-thread]
    bool hideGui();                                                   // [main-thread]

    bool showEditor (bool shouldBeVisible); // [main-thread]
    // Physical pixels of the host's window per logical pixel of the editor. [main-thread]
    double guiScale() const;
    // The editor changed its own size: the host's window follows. [main-thread]
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;

#if JUCE_LINUX || JUCE_BSD
    void onTimer (clap_id timerId);                  // [main-thread]
    void onFd (int fd, clap_posix_fd_flags_t flags); // [main-thread]
#endif

    // The audio side of process: one stretch of the block, between two events that split it.
    void renderStretch (const clap_process_t& process, std::uint32_t start, std::uint32_t end,
                        std::uint32_t& nextNoteEvent, std::uint32_t eventLimit);
    void takeSplittingEvent (const clap_event_header_t& event, std::uint32_t time);

    // A host's value for one parameter, taken without a lock: the parameter and the processor's raw
    // value change at once; JUCE's listeners (the editor's controls, the saved tree) hear of it on the
    // main thread. [audio-thread, or main-thread while inactive]
    void takeHostValue (const clap_event_param_value_t& event);
    // Tells JUCE's listeners of the host's values taken since the last call. [main-thread]
    void announceHostValues();
    // Hands the instrument's own parameter changes to the host. [audio-thread, or main-thread while inactive]
    void deliverReports (const clap_output_events_t& out, std::uint32_t time);
    void askHostToDeliverReports();

    bool isHostOriginOnThisThread() const;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    static const clap_plugin_audio_ports_t audioPortsExtension;
    static const clap_plugin_audio_ports_config_t audioPortsConfigExtension;
    static const clap_plugin_note_ports_t notePortsExtension;
    static const clap_plugin_latency_t latencyExtension;
    static const clap_plugin_tail_t tailExtension;
    static const clap_plugin_render_t renderExtension;
    static const clap_plugin_params_t paramsExtension;
    static const clap_plugin_state_t stateExtension;
    static const clap_plugin_gui_t guiExtension;
#if JUCE_LINUX || JUCE_BSD
    static const clap_plugin_timer_support_t timerSupportExtension;
    static const clap_plugin_posix_fd_support_t posixFdSupportExtension;
#endif

    const clap_host_t& host;
    clap_plugin_t clapPlugin {};
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_latency_t* hostLatency = nullptr;
    const clap_host_gui_t* hostGui = nullptr;

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser;
#if JUCE_LINUX || JUCE_BSD
    std::unique_ptr<HostEventLoop> eventLoop;
#endif
    std::unique_ptr<KestovanProcessor> processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool applyingHostSize = false;
    std::array<juce::RangedAudioParameter*, numParameters> parameters {};
    std::array<std::atomic<float>*, numParameters> rawValues {};

    // The host's note and MIDI events of one stretch of a block take at most this much room: what the
    // instance reserves in its own buffer, and well within what the processor reserves in the two it
    // swaps in, so taking them allocates nothing.
    static constexpr int incomingMidiBytes = 65536;
    ClapPlayHead playHead;
    juce::MidiBuffer midi;
    bool active = false;
    double sampleRate = 44100.0;

    ParameterReports reports;
    std::atomic<std::uint32_t> hostValuesToAnnounce { 0 };
    // The thread inside process or an active flush, which delivers reports itself.
    std::atomic<juce::Thread::ThreadID> deliveringThread { nullptr };
    // The thread that is passing the host's own values or state on to JUCE, whose echoes are no reports.
    std::atomic<juce::Thread::ThreadID> hostOriginThread { nullptr };

    JUCE_DECLARE_NON_COPYABLE (ClapInstance)
};

template <typename Result, typename... Args, Result (ClapInstance::*member) (Args...)>
struct ClapInstance::Trampoline<member>
{
    static Result CLAP_ABI call (const clap_plugin_t* plugin, Args... args) noexcept
    {
        try
        {
            return (from (plugin).*member) (args...);
        }
        catch (...)
        {
            if constexpr (! std::is_void_v<Result>)
                return Result {};
        }
    }
};
} // namespace kestovan::clap
