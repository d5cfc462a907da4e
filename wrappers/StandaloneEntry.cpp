// The standalone application's entry point. It is JUCE's own, except that an application started
// without a display says so and exits with status 1 instead of crashing while it builds its window.
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

// Made by JUCE's standalone wrapper: the application with the instrument's window.
juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{
class DisplayMissingApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }

    void initialise (const juce::String&) override
    {
        std::cerr << "KESTOVAN needs a graphical display (an X11 display on Linux), and none could be opened; "
                     "set DISPLAY or start it in a desktop session\n";
        setApplicationReturnValue (1);
        quit();
    }

    void shutdown() override {}
};

// JUCE asks for the application once it has connected to the windowing system.
juce::JUCEApplicationBase* createApplication()
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return new DisplayMissingApplication();
    return juce_CreateApplication();
}
} // namespace

extern "C" JUCE_MAIN_FUNCTION
{
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main (JUCE_MAIN_FUNCTION_ARGS);
}
