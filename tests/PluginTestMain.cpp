#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The plug-in code expects JUCE's message manager, as in a host; tests run on the message thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Windows opened by the editor tests need JUCE's X error handler, which JUCE installs only in
    // what it takes for an application: a process that knows how to make one (this one never does).
    juce::JUCEApplicationBase::createInstance = []() -> juce::JUCEApplicationBase* { return nullptr; };
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
