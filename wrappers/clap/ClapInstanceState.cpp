#include "ClapInstance.h"
#include "ClapStreams.h"
#include "ThreadMark.h"

#include "processor/PluginState.h"

namespace kestovan::clap
{
namespace
{
    // The processor takes a state whole or ignores it without a word. Taking it re-points the
    // processor's parameter tree, and that is how the host learns which of the two happened.
    class ParameterTreeReplacement : private juce::ValueTree::Listener
    {
    public:
        explicit ParameterTreeReplacement (juce::ValueTree& treeToWatch)
            : tree (treeToWatch)
        {
            tree.addListener (this);
        }
        ~ParameterTreeReplacement() override { tree.removeListener (this); }

        bool happened() const { return replaced; }

    private:
        void valueTreeRedirected (juce::ValueTree&) override { replaced = true; }

        juce::ValueTree& tree;
        bool replaced = false;
    };
} // namespace

const clap_plugin_state_t ClapInstance::stateExtension {
    entry<&ClapInstance::saveState>,
    entry<&ClapInstance::loadState>,
};

bool ClapInstance::saveState (const clap_ostream_t* stream)
{
    if (stream == nullptr)
        return false;

    // The saved parameter tree must already hold the values the host has set.
    announceHostValues();
    juce::MemoryBlock bytes;
    processor->getStateInformation (bytes);
    return writeWhole (*stream, bytes);
}

bool ClapInstance::loadState (const clap_istream_t* stream)
{
    if (stream == nullptr)
        return false;

    const auto bytes = readWhole (*stream, static_cast<std::size_t> (pluginState::maxStateBytes));
    if (! bytes.has_value() || bytes->getSize() > static_cast<std::size_t> (pluginState::maxStateBytes))
        return false;

    ParameterTreeReplacement replacement (processor->parameters.state);
    {
        // The host knows what it loaded; the values are no changes of the instrument's own.
        const ScopedThreadMark origin (hostOriginThread);
        processor->setStateInformation (bytes->getData(), static_cast<int> (bytes->getSize()));
    }
    if (! replacement.happened())
        return false;

    if (hostParams != nullptr)
        hostParams->rescan (&host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}
} // namespace kestovan::clap
