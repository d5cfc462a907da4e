#include "ClapTestHost.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

#if __has_include(<poll.h>)
#include <poll.h>
#endif

namespace kestovan
{
namespace
{
    // The cast holds only for a clap_host_t filled in by TestHost's constructor, which stores its
    // own address in host_data.
    TestHost& hostOf (const clap_host_t* host)
    {
        return *static_cast<TestHost*> (host->host_data);
    }

    // Rescans go into a plain vector, as CLAP has them come from the main thread. A flush request
    // may come from other threads, so its counter is atomic.
    const clap_host_params_t hostParams {
        [] (const clap_host_t* host, clap_param_rescan_flags flags)
        { hostOf (host).parameterRescans.push_back (flags); },
        [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host_t* host) { ++hostOf (host).flushRequests; },
    };

    const clap_host_latency_t hostLatency {
        [] (const clap_host_t* host) { ++hostOf (host).latencyChanges; },
    };

    const clap_host_state_t hostState {
        [] (const clap_host_t*) {},
    };

    // Ids count up and are not handed out again after a timer is removed, so a stale id cannot hit
    // a newer timer. Removing an unknown id erases nothing and returns false.
    const clap_host_timer_support_t hostTimers {
        [] (const clap_host_t* host, std::uint32_t periodMs, clap_id* id)
        {
            auto& self = hostOf (host);
            *id = self.nextTimerId++;
            // The first call is due one full period after registration, not at once.
            self.timers[*id] = { periodMs, std::chrono::steady_clock::now() + std::chrono::milliseconds (periodMs) };
            return true;
        },
        [] (const clap_host_t* host, clap_id id) { return hostOf (host).timers.erase (id) == 1; },
    };

    // emplace leaves an existing entry alone, so registering a descriptor twice returns false and
    // keeps the first flags. Changing the flags takes the modify callback, which in turn refuses a
    // descriptor that was not registered.
    const clap_host_posix_fd_support_t hostFds {
        [] (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags)
        { return hostOf (host).fds.emplace (fd, flags).second; },
        [] (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags)
        {
            auto& fds = hostOf (host).fds;
            const auto found = fds.find (fd);
            if (found == fds.end())
                return false;
            found->second = flags;
            return true;
        },
        [] (const clap_host_t* host, int fd) { return hostOf (host).fds.erase (fd) == 1; },
    };

    // A resize request is granted by recording its size, with no window behind it. Requests to
    // show or hide are refused.
    const clap_host_gui_t hostGui {
        [] (const clap_host_t*) {},
        [] (const clap_host_t* host, std::uint32_t width, std::uint32_t height)
        {
            hostOf (host).resizeRequests.emplace_back (width, height);
            return true;
        },
        [] (const clap_host_t*) { return false; },
        [] (const clap_host_t*) { return false; },
        [] (const clap_host_t*, bool) {},
    };

    const void* CLAP_ABI hostExtension (const clap_host_t* host, const char* id)
    {
        const std::pair<const char*, const void*> extensions[] {
            { CLAP_EXT_PARAMS, &hostParams },
            { CLAP_EXT_LATENCY, &hostLatency },
            { CLAP_EXT_STATE, &hostState },
            { CLAP_EXT_TIMER_SUPPORT, &hostTimers },
            { CLAP_EXT_POSIX_FD_SUPPORT, hostOf (host).offersFdSupport ? &hostFds : nullptr },
            { CLAP_EXT_GUI, &hostGui },
        };
        for (const auto& [name, table] : extensions)
            if (std::strcmp (id, name) == 0)
                return table;
        return nullptr;
    }

#if __has_include(<poll.h>)
    short events (clap_posix_fd_flags_t flags)
    {
        return static_cast<short> (((flags & CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0)
                                   | ((flags & CLAP_POSIX_FD_WRITE) != 0 ? POLLOUT : 0));
    }

    clap_posix_fd_flags_t readiness (short revents)
    {
        clap_posix_fd_flags_t flags = 0;
        if ((revents & POLLIN) != 0)
            flags |= CLAP_POSIX_FD_READ;
        if ((revents & POLLOUT) != 0)
            flags |= CLAP_POSIX_FD_WRITE;
        if ((revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            flags |= CLAP_POSIX_FD_ERROR;
        return flags;
    }
#endif

    // The reading state behind loadState's stream. It refers to the caller's bytes without copying
    // them, so they must outlive the load call.
    struct ByteSource
    {
        const std::vector<std::uint8_t>& bytes;
        // The most bytes a single read hands over, whatever the plug-in asks for.
        std::size_t chunk;
        // Makes reads fail once some bytes have been delivered, so the error comes in the middle
        // of a state.
        bool fail;
        std::size_t position = 0;
    };
} // namespace

// Opening, init and fetching the factory must happen in this order. If a step throws, the
// destructor does not run, so deinit is not called on an entry whose init failed.
ClapLibrary::ClapLibrary (const std::string& path)
{
    if (! library.open (path))
        throw std::runtime_error ("cannot open the plug-in " + path);

    entry = static_cast<const clap_plugin_entry_t*> (library.getFunction ("clap_entry"));
    if (entry == nullptr || ! entry->init (path.c_str()))
        throw std::runtime_error ("the plug-in's entry does not start");
    factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
}

ClapLibrary::~ClapLibrary()
{
    // The library member is destroyed after this body, so the plug-in's code is still loaded while
    // deinit runs.
    entry->deinit();
}

ClapLibrary& kestovanClap()
{
    // Created on the first call and kept until the program ends. If the constructor throws, the
    // next call tries again.
    static ClapLibrary library (KESTOVAN_CLAP_FILE);
    return library;
}

TestHost::TestHost()
{
    clapHost.clap_version = CLAP_VERSION;
    // The atomic counters make TestHost impossible to copy or move, so this address stays right
    // for the object's life.
    clapHost.host_data = this;
    clapHost.name = "KESTOVAN test host";
    clapHost.vendor = "Orvalund";
    clapHost.url = "";
    clapHost.version = "1";
    clapHost.get_extension = hostExtension;
    // CLAP lets a plug-in make these three requests from any thread, hence the atomic counters.
    // Only the callback count is acted on, in runMainLoop; the other two are just recorded.
    clapHost.request_restart = [] (const clap_host_t* host) { ++hostOf (host).restartRequests; };
    clapHost.request_process = [] (const clap_host_t* host) { ++hostOf (host).processRequests; };
    clapHost.request_callback = [] (const clap_host_t* host) { ++hostOf (host).callbackRequests; };
}

void TestHost::runMainLoop (const clap_plugin_t* plugin, std::chrono::milliseconds duration)
{
    runMainLoopUntil (
        plugin, [] { return false; }, duration);
}

bool TestHost::runMainLoopUntil (const clap_plugin_t* plugin, const std::function<bool()>& done,
                                 std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + timeout;

    for (;;)
    {
        if (callbackRequests.exchange (0) > 0)
            plugin->on_main_thread (plugin);
        if (done())
            return true;

        auto wakeUp = end;
        for (const auto& [id, timer] : timers)
            wakeUp = std::min (wakeUp, timer.due);
        std::this_thread::sleep_until (wakeUp);

        // Hosts differ in whether they hand on the ready descriptors or the due timers first; this one
        // alternates.
        const bool descriptorsFirst = turns++ % 2 == 0;
        if (descriptorsFirst)
            callReadyDescriptors (plugin, true);
        callDueTimers (plugin);
        if (! descriptorsFirst)
            callReadyDescriptors (plugin, false);

        if (done())
            return true;
        if (Clock::now() >= end)
            return false;
    }
}

void TestHost::callReadyDescriptors ([[maybe_unused]] const clap_plugin_t* plugin, [[maybe_unused]] bool ascending)
{
#if __has_include(<poll.h>)
    const auto* fdSupport =
        static_cast<const clap_plugin_posix_fd_support_t*> (plugin->get_extension (plugin, CLAP_EXT_POSIX_FD_SUPPORT));
    std::vector<std::pair<int, clap_posix_fd_flags_t>> registered (fds.begin(), fds.end());
    if (! ascending)
        std::reverse (registered.begin(), registered.end());

    // Each descriptor is polled just before it would be handed on: an earlier callback may have taken
    // what it was ready for, or unregistered it.
    for (const auto& [fd, flags] : registered)
    {
        pollfd one { fd, events (flags), 0 };
        if (fds.count (fd) == 1 && poll (&one, 1, 0) > 0 && fdSupport != nullptr)
            fdSupport->on_fd (plugin, fd, readiness (one.revents));
    }
#endif
}

void TestHost::callDueTimers (const clap_plugin_t* plugin)
{
    const auto* timerSupport =
        static_cast<const clap_plugin_timer_support_t*> (plugin->get_extension (plugin, CLAP_EXT_TIMER_SUPPORT));
    const auto now = std::chrono::steady_clock::now();
    std::vector<clap_id> due;
    for (auto& [id, timer] : timers)
        if (timer.due <= now)
        {
            due.push_back (id);
            // At the registered period; a timer that fell behind starts afresh.
            timer.due += std::chrono::milliseconds (timer.periodMs);
            if (timer.due <= now)
                timer.due = now + std::chrono::milliseconds (timer.periodMs);
        }
    for (const auto id : due)
        if (timerSupport != nullptr && timers.count (id) == 1)
            timerSupport->on_timer (plugin, id);
}

void InputEvents::note (std::uint16_t type, std::uint32_t time, std::int16_t key, double velocity, std::int16_t channel)
{
    AnyEvent event {};
    // The size is that of the note event itself, not of the larger union it is stored in.
    event.note.header = { sizeof (clap_event_note_t), time, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
    // In CLAP, -1 means that no note id is given, so the note is known by port, channel and key.
    event.note.note_id = -1;
    event.note.port_index = 0;
    event.note.channel = channel;
    event.note.key = key;
    event.note.velocity = velocity;
    events.push_back (event);
}

void InputEvents::midi (std::uint32_t time, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    AnyEvent event {};
    event.midi.header = { sizeof (clap_event_midi_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
    event.midi.port_index = 0;
    event.midi.data[0] = status;
    event.midi.data[1] = data1;
    event.midi.data[2] = data2;
    events.push_back (event);
}

void InputEvents::param (std::uint32_t time, clap_id id, double value)
{
    AnyEvent event {};
    event.param.header = { sizeof (clap_event_param_value_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE,
                           0 };
    event.param.param_id = id;
    // The four -1 values are CLAP's wildcards: the change applies to the parameter as a whole, not
    // to one note, port, channel or key.
    event.param.note_id = -1;
    event.param.port_index = -1;
    event.param.channel = -1;
    event.param.key = -1;
    event.param.value = value;
    events.push_back (event);
}

void InputEvents::transport (std::uint32_t time, const clap_event_transport_t& transport)
{
    AnyEvent event {};
    event.transport = transport;
    // Written after the copy so that it replaces the caller's header, whose time may differ, as
    // HostTransport::event sets 0.
    event.transport.header = { sizeof (clap_event_transport_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT,
                               0 };
    events.push_back (event);
}

// Sorts in place and returns a view of this object, so the pointer is good only while the object
// lives. The stable sort keeps events of equal time in the order they were added, so a note-off
// added before a note-on at the same sample stays before it.
const clap_input_events_t* InputEvents::list()
{
    std::stable_sort (events.begin(), events.end(),
                      [] (const AnyEvent& a, const AnyEvent& b) { return a.header.time < b.header.time; });
    clapList.ctx = this;
    clapList.size = [] (const clap_input_events_t* list)
    { return static_cast<std::uint32_t> (static_cast<InputEvents*> (list->ctx)->events.size()); };
    clapList.get = [] (const clap_input_events_t* list, std::uint32_t index) -> const clap_event_header_t*
    {
        auto& all = static_cast<InputEvents*> (list->ctx)->events;
        // Points into the vector, so adding events while the plug-in holds the header could leave
        // it dangling.
        return index < all.size() ? &all[index].header : nullptr;
    };
    return &clapList;
}

OutputEvents::OutputEvents()
{
    events.reserve (capacity);
    clapList.ctx = this;
    clapList.try_push = [] (const clap_output_events_t* list, const clap_event_header_t* header)
    {
        auto& all = static_cast<OutputEvents*> (list->ctx)->events;
        if (all.size() == all.capacity())
            return false;

        ReceivedEvent received;
        received.type = header->type;
        received.time = header->time;
        switch (header->type)
        {
        case CLAP_EVENT_NOTE_ON:
        case CLAP_EVENT_NOTE_OFF:
        case CLAP_EVENT_NOTE_CHOKE:
        case CLAP_EVENT_NOTE_END:
        {
            const auto* note = reinterpret_cast<const clap_event_note_t*> (header);
            received.port = note->port_index;
            received.channel = note->channel;
            received.key = note->key;
            received.value = note->velocity;
            break;
        }
        case CLAP_EVENT_MIDI:
        {
            const auto* midi = reinterpret_cast<const clap_event_midi_t*> (header);
            received.port = static_cast<std::int16_t> (midi->port_index);
            std::copy (midi->data, midi->data + 3, received.midi.begin());
            break;
        }
        case CLAP_EVENT_PARAM_VALUE:
        {
            const auto* param = reinterpret_cast<const clap_event_param_value_t*> (header);
            received.param = param->param_id;
            received.value = param->value;
            break;
        }
        case CLAP_EVENT_PARAM_GESTURE_BEGIN:
        case CLAP_EVENT_PARAM_GESTURE_END:
            received.param = reinterpret_cast<const clap_event_param_gesture_t*> (header)->param_id;
            break;
        default:
            break;
        }
        all.push_back (received);
        return true;
    };
}

bool TimedOutput::isNoteOn() const
{
    const auto status = midi[0] & 0xf0;
    return type == CLAP_EVENT_NOTE_ON || (type == CLAP_EVENT_MIDI && status == 0x90 && midi[2] > 0);
}

bool TimedOutput::isNoteOff() const
{
    const auto status = midi[0] & 0xf0;
    return type == CLAP_EVENT_NOTE_OFF
           || (type == CLAP_EVENT_MIDI && (status == 0x80 || (status == 0x90 && midi[2] == 0)));
}

clap_event_transport_t HostTransport::event() const
{
    clap_event_transport_t result {};
    result.header = { sizeof (result), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
    result.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE;
    if (playing)
        result.flags |= CLAP_TRANSPORT_IS_PLAYING;
    if (looping)
        result.flags |= CLAP_TRANSPORT_IS_LOOP_ACTIVE;
    // The position is already in CLAP's fixed-point beats and needs no conversion. The loop points
    // below are filled in even when not looping; the flag tells the plug-in whether they count.
    result.song_pos_beats = beats;
    result.tempo = tempo;
    result.loop_start_beats = loopStart;
    result.loop_end_beats = loopEnd;
    result.tsig_num = 4;
    result.tsig_denom = 4;
    return result;
}

void HostTransport::advance (std::uint32_t frames, double sampleRate)
{
    if (! playing)
        return;
    // Frames become beats, then fixed point: 24000 frames at 120 BPM and 48000 Hz give 24000 * 120
    // / (60 * 48000) = 1 beat, or one CLAP_BEATTIME_FACTOR. Each block is rounded to a whole unit.
    beats += static_cast<clap_beattime> (
        std::llround (frames * tempo / (60.0 * sampleRate) * static_cast<double> (CLAP_BEATTIME_FACTOR)));
    // Subtracting the loop's length keeps the overshoot: in a loop from 0 to 4, beat 4.25 becomes
    // 0.25. One subtraction is enough if the block began inside the loop and is no longer than it.
    if (looping && beats >= loopEnd)
        beats -= loopEnd - loopStart;
}

HostedClap::HostedClap (bool hostOffersFdSupport)
{
    // Must come before create_plugin and init, during which the plug-in may already ask for the
    // host's extensions.
    testHost.offersFdSupport = hostOffersFdSupport;
    auto& library = kestovanClap();
    plugin = library.factory->create_plugin (library.factory, testHost.host(), "com.orvalund.kestovan");
    if (plugin == nullptr)
        throw std::runtime_error ("the factory made no plug-in");
    // A failed init does not throw; it is left in initialised for the test to check.
    initialised = plugin->init (plugin);
}

HostedClap::~HostedClap()
{
    destroy();
}

// Deactivates first, as CLAP demands, and clears the pointer so that the destructor can call it
// again after a test already has.
void HostedClap::destroy()
{
    if (plugin == nullptr)
        return;
    deactivate();
    plugin->destroy (plugin);
    plugin = nullptr;
}

// Sizes one buffer per channel for the longest block, so channels must be set beforehand. Earlier
// rendered audio is dropped, but notes, reports and samplesRendered carry on across activations.
void HostedClap::activate (double rate, std::uint32_t maxFrames)
{
    sampleRate = rate;
    audio.assign (channels, std::vector<float> (maxFrames));
    rendered.assign (channels, {});
    // start_processing is called only if activate succeeded.
    active = plugin->activate (plugin, rate, 1, maxFrames) && plugin->start_processing (plugin);
}

void HostedClap::deactivate()
{
    if (! active)
        return;
    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);
    active = false;
}

void HostedClap::prepareBlock (std::uint32_t frames)
{
    // The buffers hold only the frames given to activate, so a longer block would let the plug-in
    // write past their end. Empty buffers mean activate has not been called.
    if (audio.empty() || frames > audio.front().size())
        throw std::logic_error ("a block longer than the plug-in was activated for");

    // Collected afresh for each block, because activate may have moved the buffers. The samples
    // are not cleared, so whatever the plug-in leaves unwritten still holds earlier audio.
    channelPointers.clear();
    for (auto& channel : audio)
        channelPointers.push_back (channel.data());

    outputBuffer = {};
    outputBuffer.data32 = channelPointers.data();
    outputBuffer.channel_count = static_cast<std::uint32_t> (channelPointers.size());

    blockTransport = transport.event();
    // Discards the last block's events, which finishBlock must have sorted away by now.
    output.events.clear();

    block = {};
    block.steady_time = samplesRendered;
    block.frames_count = frames;
    // A null transport tells the plug-in that the host runs freely, without a timeline.
    block.transport = withTransport ? &blockTransport : nullptr;
    block.audio_outputs = &outputBuffer;
    block.audio_outputs_count = 1;
    // The sort happens here, so events for this block have to be added before prepareBlock.
    block.in_events = input.list();
    block.out_events = output.list();
}

clap_process_status HostedClap::callProcess()
{
    return plugin->process (plugin, &block);
}

void HostedClap::finishBlock()
{
    for (const auto& event : output.events)
    {
        const auto sample = samplesRendered + event.time;
        if (event.type == CLAP_EVENT_NOTE_ON || event.type == CLAP_EVENT_NOTE_OFF || event.type == CLAP_EVENT_NOTE_CHOKE
            || event.type == CLAP_EVENT_NOTE_END)
            notes.push_back ({ sample,
                               event.type,
                               event.channel + 1,
                               event.key,
                               static_cast<int> (std::lround (event.value * 127.0)),
                               {} });
        else if (event.type == CLAP_EVENT_MIDI)
            notes.push_back (
                { sample, event.type, (event.midi[0] & 0x0f) + 1, event.midi[1], event.midi[2], event.midi });
        else
            reports.push_back (event);
    }

    if (keepAudio)
        for (std::size_t c = 0; c < audio.size(); ++c)
            rendered[c].insert (rendered[c].end(), audio[c].begin(), audio[c].begin() + block.frames_count);

    input.clear();
    transport.advance (block.frames_count, sampleRate);
    samplesRendered += block.frames_count;
}

clap_process_status HostedClap::process (std::uint32_t frames)
{
    prepareBlock (frames);
    const auto status = callProcess();
    finishBlock();
    return status;
}

// The last block takes what is left: 1000 samples in blocks of 512 run as 512 and 488. blockSize
// must be above zero, or the loop makes no progress. Events waiting in input reach the first block
// only.
void HostedClap::render (std::int64_t samples, std::uint32_t blockSize)
{
    for (std::int64_t done = 0; done < samples; done += blockSize)
        process (static_cast<std::uint32_t> (std::min<std::int64_t> (blockSize, samples - done)));
}

double HostedClap::parameterValue (clap_id id) const
{
    // Stays -1.0 if the plug-in writes no value, since the call's result is not looked at.
    double value = -1.0;
    extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->get_value (plugin, id, &value);
    return value;
}

void HostedClap::flushParameter (clap_id id, double value)
{
    // Uses its own lists, so events waiting for the next block and the last block's output are
    // left alone.
    InputEvents changes;
    changes.param (0, id, value);
    OutputEvents out;
    extension<clap_plugin_params_t> (CLAP_EXT_PARAMS)->flush (plugin, changes.list(), out.list());
    for (const auto& event : out.events)
        reports.push_back (event);
}

// Returns an empty vector when the plug-in reports failure, dropping anything already written.
std::vector<std::uint8_t> HostedClap::saveState() const
{
    std::vector<std::uint8_t> bytes;
    clap_ostream_t stream { &bytes,
                            [] (const clap_ostream_t* s, const void* data, std::uint64_t size) -> std::int64_t
                            {
                                auto& target = *static_cast<std::vector<std::uint8_t>*> (s->ctx);
                                const auto* begin = static_cast<const std::uint8_t*> (data);
                                // Takes at most 1000 bytes a call, as a host's stream may.
                                const auto taken = std::min<std::uint64_t> (size, 1000);
                                // The returned count may be less than size, so the plug-in has to
                                // call again with the rest: 2500 bytes offered at once take three
                                // calls, of 1000, 1000 and 500.
                                target.insert (target.end(), begin, begin + taken);
                                return static_cast<std::int64_t> (taken);
                            } };
    if (! extension<clap_plugin_state_t> (CLAP_EXT_STATE)->save (plugin, &stream))
        bytes.clear();
    return bytes;
}

bool HostedClap::loadState (const std::vector<std::uint8_t>& bytes, std::size_t chunk, bool failReading) const
{
    ByteSource source { bytes, chunk, failReading };
    clap_istream_t stream { &source,
                            [] (const clap_istream_t* s, void* buffer, std::uint64_t size) -> std::int64_t
                            {
                                auto& from = *static_cast<ByteSource*> (s->ctx);
                                // The first read still succeeds, as position is 0 until bytes have
                                // been handed over.
                                if (from.fail && from.position > 0)
                                    return -1;
                                // The smallest of the request, the chunk and the remainder. With
                                // 5000 bytes, a chunk of 4096 and large requests, the reads return
                                // 4096, then 904, then 0, which marks the end of the stream.
                                const auto n = std::min<std::size_t> (
                                    { static_cast<std::size_t> (size), from.chunk, from.bytes.size() - from.position });
                                std::copy_n (from.bytes.begin() + static_cast<std::ptrdiff_t> (from.position), n,
                                             static_cast<std::uint8_t*> (buffer));
                                from.position += n;
                                return static_cast<std::int64_t> (n);
                            } };
    return extension<clap_plugin_state_t> (CLAP_EXT_STATE)->load (plugin, &stream);
}
} // namespace kestovan
