#include "StandaloneAudioOutput.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace kestovan
{
bool isStandaloneWithoutAudioOutput (const juce::AudioProcessor& processor)
{
    if (processor.wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return false;

    // JUCE's standalone window owns the processor and the device manager that plays it; it is on the
    // desktop before it makes the editor.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = dynamic_cast<juce::StandaloneFilterWindow*> (desktop.getComponent (i)))
            if (window->getAudioProcessor() == &processor)
            {
                auto* device = window->getDeviceManager().getCurrentAudioDevice();
                return device == nullptr || device->getActiveOutputChannels().isZero();
            }
    return false;
}
} // namespace kestovan
