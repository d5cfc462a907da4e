/*
 * Offers a CLAP host a single plug-in through the exported clap_entry. The host asks entryFactory
 * for the plug-in factory, reads the one descriptor from it, and passes that descriptor's id to
 * createPlugin, which builds a ClapInstance and returns its C interface.
 */
#include "ClapInstance.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstring>

namespace kestovan::clap
{
namespace
{
    // The host reads up to the closing nullptr, so new features go before it.
    const char* features[] {
        CLAP_PLUGIN_FEATURE_INSTRUMENT,
        CLAP_PLUGIN_FEATURE_SYNTHESIZER,
        CLAP_PLUGIN_FEATURE_MONO,
        nullptr,
    };

    const clap_plugin_descriptor_t descriptor {
        CLAP_VERSION_INIT,        "com.orvalund.kestovan", JucePlugin_Name, JucePlugin_Manufacturer, "", "", "",
        JucePlugin_VersionString, JucePlugin_Name,         features,
    };

    // [thread-safe]
    std::uint32_t CLAP_ABI pluginCount (const clap_plugin_factory_t*)
    {
        return 1;
    }

    // [thread-safe]
    const clap_plugin_descriptor_t* CLAP_ABI pluginDescriptor (const clap_plugin_factory_t*, std::uint32_t index)
    {
        return index == 0 ? &descriptor : nullptr;
    }

    // [thread-safe] The instance belongs to the host until it calls the instance's destroy.
    const clap_plugin_t* CLAP_ABI createPlugin (const clap_plugin_factory_t*, const clap_host_t* host,
                                                const char* pluginId) noexcept
    {
        // The null tests come first because strcmp and the version check read through these
        // pointers.
        if (host == nullptr || pluginId == nullptr || std::strcmp (pluginId, descriptor.id) != 0
            || ! clap_version_is_compatible (host->clap_version))
            return nullptr;

        // An exception must not cross the C interface, and noexcept would end the process, so a
        // failed construction is reported as a null plug-in.
        try
        {
            return (new ClapInstance (*host, descriptor))->plugin();
        }
        catch (...)
        {
            return nullptr;
        }
    }

    const clap_plugin_factory_t factory { pluginCount, pluginDescriptor, createPlugin };

    // [thread-safe] Nothing to prepare: instances set JUCE up on the host's main thread.
    bool CLAP_ABI entryInit (const char*)
    {
        return true;
    }

    void CLAP_ABI entryDeinit() {}

    const void* CLAP_ABI entryFactory (const char* factoryId)
    {
        return factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0 ? &factory : nullptr;
    }
} // namespace
} // namespace kestovan::clap

// C linkage keeps the name unmangled; hosts look the symbol up as clap_entry.
extern "C" const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    kestovan::clap::entryInit,
    kestovan::clap::entryDeinit,
    kestovan::clap::entryFactory,
};
