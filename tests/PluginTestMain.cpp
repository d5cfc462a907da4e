#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The plug-in code expects JUCE's message manager, as in a host; tests run on the message thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
