#include "ClapInstance.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace kestovan::clap
{
namespace
{
    // The port configurations a host may choose between; the first is the default.
    struct PortsConfig
    {
        // Selection goes by this id, while listing goes by position in the array.
        clap_id id;
        const char* name;
        std::uint32_t channels;
        const char* portType;
    };
    constexpr PortsConfig portsConfigs[] {
        { 0, "Stereo", 2, CLAP_PORT_STEREO },
        { 1, "Mono", 1, CLAP_PORT_MONO },
    };

    // The cast is unchecked: Extension must be the table type that belongs to id. The result is
    // null when the host lacks the extension, so callers test before use.
    template <typename Extension> const Extension* hostExtension (const clap_host_t& host, const char* id)
    {
        return static_cast<const Extension*> (host.get_extension (&host, id));
    }

    // Capacity is in bytes and includes the terminator; a longer name is cut to fit.
    void copyName (const juce::String& name, char* destination, std::size_t capacity)
    {
        name.copyToUTF8 (destination, capacity);
    }
} // namespace

ClapInstance::ClapInstance (const clap_host_t& hostToUse, const clap_plugin_descriptor_t& descriptor)
    : host (hostToUse)
{
    clapPlugin.desc = &descriptor;
    clapPlugin.plugin_data = this;
    clapPlugin.init = entry<&ClapInstance::init>;
    clapPlugin.destroy = entry<&ClapInstance::destroy>;
    clapPlugin.activate = entry<&ClapInstance::activate>;
    clapPlugin.deactivate = entry<&ClapInstance::deactivate>;
    clapPlugin.start_processing = entry<&ClapInstance::startProcessing>;
    clapPlugin.stop_processing = entry<&ClapInstance::stopProcessing>;
    clapPlugin.reset = entry<&ClapInstance::reset>;
    clapPlugin.process = entry<&ClapInstance::process>;
    clapPlugin.get_extension = entry<&ClapInstance::getExtension>;
    clapPlugin.on_main_thread = entry<&ClapInstance::onMainThread>;
}

ClapInstance::~ClapInstance()
{
    // The editor goes before the processor it shows; the processor before the rest: its worker, which
    // may be reporting a change, stops with it.
    destroyGui();
    processor.reset();
#if JUCE_LINUX || JUCE_BSD
    eventLoop.reset();
#endif
    // Goes last because JUCE shuts down its message manager with the last initialiser, and the
    // objects released above may still need it.
    juceInitialiser.reset();
}

// Returning false leaves the instance alive; the host still ends it through destroy, and the
// destructor copes with members that were never created.
bool ClapInstance::init()
{
    juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    // CLAP calls init on the main thread. JUCE may have been started from another thread, so this
    // names the current one as its message thread.
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
#if JUCE_LINUX || JUCE_BSD
    eventLoop = std::make_unique<HostEventLoop> (host);
#endif

    // Ownership moves in two steps. If the cast fails, created still deletes the object on return;
    // if it succeeds, release() prevents a second deletion.
    std::unique_ptr<juce::AudioProcessor> created { createPluginFilter() };
    processor.reset (dynamic_cast<KestovanProcessor*> (created.get()));
    if (processor == nullptr)
        return false;
    created.release();

    const auto& all = processor->getParameters();
    if (all.size() != numParameters)
        return false;
    // The object comes from its position and the raw value from its id, so the processor must add
    // its parameters in the order of parameterIds for both to mean the same one.
    for (std::size_t i = 0; i < parameters.size(); ++i)
    {
        parameters[i] = dynamic_cast<juce::RangedAudioParameter*> (all[static_cast<int> (i)]);
        rawValues[i] = processor->parameters.getRawParameterValue (parameterIds[i]);
        if (parameters[i] == nullptr || rawValues[i] == nullptr)
            return false;
    }

    // CLAP forbids asking the host for extensions before init, which is why the constructor leaves
    // these alone.
    hostParams = hostExtension<clap_host_params_t> (host, CLAP_EXT_PARAMS);
    hostLatency = hostExtension<clap_host_latency_t> (host, CLAP_EXT_LATENCY);
    hostGui = hostExtension<clap_host_gui_t> (host, CLAP_EXT_GUI);
    // Comes after the arrays and host pointers are filled, so a notification never meets them half
    // set.
    processor->juce::AudioProcessor::addListener (this);
    return true;
}

void ClapInstance::destroy()
{
    // The host owns the instance from its creation until this call.
    delete this;
}

bool ClapInstance::activate (double rate, std::uint32_t, std::uint32_t maxFrames)
{
    // JUCE takes an int, so a larger count is capped: 3000000000 becomes 2147483647.
    const auto blockSize = static_cast<int> (std::min<std::uint32_t> (maxFrames, INT_MAX));
    // Read before prepareToPlay, which may change it; the host is told below only if it did.
    const auto latencyBefore = processor->getLatencySamples();

    sampleRate = rate;
    playHead.setSampleRate (rate);
    // Stores the rate and block size in the processor, which prepareToPlay does not do by itself.
    processor->setRateAndBufferSizeDetails (rate, blockSize);
    processor->prepareToPlay (rate, blockSize);
    midi.clear();
    // Reserves the space now, so that filling the buffer up to this size needs no allocation
    // during processing.
    midi.ensureSize (incomingMidiBytes);
    active = true;

    if (hostLatency != nullptr && processor->getLatencySamples() != latencyBefore)
        hostLatency->changed (&host);
    return true;
}

void ClapInstance::deactivate()
{
    processor->releaseResources();
    active = false;
}

bool ClapInstance::startProcessing()
{
    return true;
}

void ClapInstance::stopProcessing() {}

void ClapInstance::reset()
{
    processor->reset();
}

const void* ClapInstance::getExtension (const char* id)
{
    struct Extension
    {
        const char* id;
        const void* table;
    };
    // The tables are static members, so the pointers handed out do not depend on one instance.
    static const Extension extensions[]
    {
        { CLAP_EXT_AUDIO_PORTS, &audioPortsExtension }, { CLAP_EXT_AUDIO_PORTS_CONFIG, &audioPortsConfigExtension },
            { CLAP_EXT_NOTE_PORTS, &notePortsExtension }, { CLAP_EXT_LATENCY, &latencyExtension },
            { CLAP_EXT_TAIL, &tailExtension }, { CLAP_EXT_RENDER, &renderExtension },
            { CLAP_EXT_PARAMS, &paramsExtension }, { CLAP_EXT_STATE, &stateExtension }, { CLAP_EXT_GUI, &guiExtension },
#if JUCE_LINUX || JUCE_BSD
            { CLAP_EXT_TIMER_SUPPORT, &timerSupportExtension }, { CLAP_EXT_POSIX_FD_SUPPORT, &posixFdSupportExtension },
#endif
    };

    if (id == nullptr)
        return nullptr;
    for (const auto& extension : extensions)
        if (std::strcmp (id, extension.id) == 0)
            return extension.table;
    return nullptr;
}

void ClapInstance::onMainThread()
{
    announceHostValues();
}

const clap_plugin_audio_ports_t ClapInstance::audioPortsExtension {
    entry<&ClapInstance::audioPortCount>,
    entry<&ClapInstance::audioPortInfo>,
};

std::uint32_t ClapInstance::audioPortCount (bool isInput)
{
    return isInput ? 0 : 1;
}

bool ClapInstance::audioPortInfo (std::uint32_t index, bool isInput, clap_audio_port_info_t* info)
{
    // Describes the output bus as it is now, so the answer changes after a successful
    // selectAudioPortsConfig.
    const auto* bus = processor->getBus (false, 0);
    if (isInput || index != 0 || info == nullptr || bus == nullptr)
        return false;

    const auto channels = bus->getNumberOfChannels();
    *info = {};
    info->id = 0;
    copyName (bus->getName(), info->name, sizeof (info->name));
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = static_cast<std::uint32_t> (channels);
    info->port_type = channels == 1 ? CLAP_PORT_MONO : CLAP_PORT_STEREO;
    // No input shares a buffer with this output.
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

const clap_plugin_audio_ports_config_t ClapInstance::audioPortsConfigExtension {
    entry<&ClapInstance::audioPortsConfigCount>,
    entry<&ClapInstance::audioPortsConfigInfo>,
    entry<&ClapInstance::selectAudioPortsConfig>,
};

std::uint32_t ClapInstance::audioPortsConfigCount()
{
    return static_cast<std::uint32_t> (std::size (portsConfigs));
}

bool ClapInstance::audioPortsConfigInfo (std::uint32_t index, clap_audio_ports_config_t* config)
{
    if (index >= std::size (portsConfigs) || config == nullptr)
        return false;

    // Clearing the struct also states that there are no inputs: the input count is 0 and
    // has_main_input is false.
    const auto& chosen = portsConfigs[index];
    *config = {};
    config->id = chosen.id;
    copyName (chosen.name, config->name, sizeof (config->name));
    config->output_port_count = 1;
    config->has_main_output = true;
    config->main_output_channel_count = chosen.channels;
    config->main_output_port_type = chosen.portType;
    return true;
}

bool ClapInstance::selectAudioPortsConfig (clap_id configId)
{
    const auto* chosen = std::find_if (std::begin (portsConfigs), std::end (portsConfigs),
                                       [configId] (const PortsConfig& c) { return c.id == configId; });
    // The layout is fixed while active, and an unknown id must be refused before chosen is
    // dereferenced below.
    if (active || chosen == std::end (portsConfigs))
        return false;

    juce::AudioProcessor::BusesLayout layout;
    layout.outputBuses.add (chosen->channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    // The processor may reject the layout, and the host gets that answer.
    return processor->setBusesLayout (layout);
}

const clap_plugin_note_ports_t ClapInstance::notePortsExtension {
    entry<&ClapInstance::notePortCount>,
    entry<&ClapInstance::notePortInfo>,
};

std::uint32_t ClapInstance::notePortCount (bool)
{
    // One port in each direction, hence the ignored argument.
    return 1;
}

bool ClapInstance::notePortInfo (std::uint32_t index, bool isInput, clap_note_port_info_t* info)
{
    if (index != 0 || info == nullptr)
        return false;

    *info = {};
    info->id = 0;
    // Notes come in either way; the instrument's own MIDI goes out as MIDI.
    info->supported_dialects = isInput ? CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI : CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = isInput ? CLAP_NOTE_DIALECT_CLAP : CLAP_NOTE_DIALECT_MIDI;
    copyName (isInput ? "MIDI In" : "MIDI Out", info->name, sizeof (info->name));
    return true;
}

const clap_plugin_latency_t ClapInstance::latencyExtension {
    entry<&ClapInstance::latencyInSamples>,
};

std::uint32_t ClapInstance::latencyInSamples()
{
    // Clamped before the cast, since -1 would turn into 4294967295 samples.
    return static_cast<std::uint32_t> (std::max (0, processor->getLatencySamples()));
}

const clap_plugin_tail_t ClapInstance::tailExtension {
    entry<&ClapInstance::tailInSamples>,
};

std::uint32_t ClapInstance::tailInSamples()
{
    // Uses the rate from the latest activate: 0.5 s at 48000 Hz gives 24000 samples.
    return static_cast<std::uint32_t> (std::lround (processor->getTailLengthSeconds() * sampleRate));
}

const clap_plugin_render_t ClapInstance::renderExtension {
    entry<&ClapInstance::hasHardRealtimeRequirement>,
    entry<&ClapInstance::setRenderMode>,
};

bool ClapInstance::hasHardRealtimeRequirement()
{
    return false;
}

bool ClapInstance::setRenderMode (clap_plugin_render_mode mode)
{
    // Unknown modes are refused and leave the current one in place.
    if (mode != CLAP_RENDER_REALTIME && mode != CLAP_RENDER_OFFLINE)
        return false;
    processor->setNonRealtime (mode == CLAP_RENDER_OFFLINE);
    return true;
}

#if JUCE_LINUX || JUCE_BSD
const clap_plugin_timer_support_t ClapInstance::timerSupportExtension {
    entry<&ClapInstance::onTimer>,
};

void ClapInstance::onTimer (clap_id timerId)
{
    // The loop exists only once init has run. It handles timers and, in onFd, descriptors on the
    // host's main thread.
    if (eventLoop != nullptr)
        eventLoop->onTimer (timerId);
}

const clap_plugin_posix_fd_support_t ClapInstance::posixFdSupportExtension {
    entry<&ClapInstance::onFd>,
};

void ClapInstance::onFd (int fd, clap_posix_fd_flags_t)
{
    // The readiness flags are dropped; the loop gets only the descriptor.
    if (eventLoop != nullptr)
        eventLoop->onFd (fd);
}
#endif
} // namespace kestovan::clap
