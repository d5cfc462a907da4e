#include "EditorTestSupport.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace kestovan
{
namespace
{
    const juce::String noOutputMessage = "No audio output device: choose one under Options";
    const juce::String initialStatus =
        "Click a note to audition | Amber: accents and slides | Double-click a knob to reset";
    const juce::Colour amber { 0xffffb86b };

    template <typename Widget> Widget& find (juce::Component& editor, const char* id)
    {
        auto* typed = dynamic_cast<Widget*> (editor.findChildWithID ("canvas")->findChildWithID (id));
        if (typed == nullptr)
            throw std::runtime_error (std::string ("no widget ") + id);
        return *typed;
    }
    void click (juce::Component& editor, const char* id)
    {
        find<juce::Button> (editor, id).onClick();
    }
} // namespace

TEST_F (EditorTest, pluginSaysNothingOfAudioDevices)
{
    // A plug-in plays through its host, which has no devices of the instrument's to speak of.
    EXPECT_EQ (statusText(), initialStatus);
    widget<juce::Button> ("transport").onClick();
    EXPECT_EQ (raw ("localPlay"), 1.0f);
    EXPECT_EQ (statusText(), initialStatus);
}

TEST (StandaloneEditor, statusLineSaysWhileNoAudioOutputDeviceIsOpen)
{
    // JUCE's standalone window, as the application makes it, not shown: with the devices this
    // machine has, usually none at all.
    juce::StandaloneFilterWindow window ("KESTOVAN", juce::Colours::black, nullptr, false);
    const struct Reset
    {
        ~Reset()
        {
            juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        }
    } reset;
    auto* editor = window.getAudioProcessor()->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    auto& status = find<juce::Label> (*editor, "status");
    const auto* device = window.getDeviceManager().getCurrentAudioDevice();
    const bool noOutput = device == nullptr || device->getActiveOutputChannels().isZero();
    const auto expected = [noOutput] (const juce::String& otherwise) { return noOutput ? noOutputMessage : otherwise; };

    EXPECT_EQ (status.getText(), expected (initialStatus)) << "at start";
    if (noOutput)
    {
        EXPECT_EQ (status.findColour (juce::Label::textColourId), amber);
    }

    click (*editor, "roll");
    EXPECT_EQ (status.getText(), "New pattern generated") << "a later message replaces it";
    click (*editor, "transport");
    EXPECT_EQ (status.getText(), expected ("New pattern generated")) << "PLAY";
    click (*editor, "roll");
    click (*editor, "transport");
    EXPECT_EQ (status.getText(), "New pattern generated") << "STOP says nothing";
}
} // namespace kestovan
