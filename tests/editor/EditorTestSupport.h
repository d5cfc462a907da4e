#pragma once

#include "editor/KestovanEditor.h"
#include "processor/KestovanProcessor.h"
#include "processor/ParameterWrites.h"
#include "tests/editor/MouseEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace juce
{
// JUCE's own step of its message loop (used by its plug-in wrappers); true when it dispatched a message.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace kestovan
{
// Runs the message loop for a while, as a host does between calls: timers, async updates, callbacks.
inline void runMessageLoopFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (milliseconds);
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

// Every parameter change and gesture the host hears, in order.
class HostRecord : public juce::AudioProcessorListener
{
public:
    struct Event
    {
        enum Kind
        {
            begin,
            change,
            end
        } kind;
        int index;
    };

    explicit HostRecord (juce::AudioProcessor& p)
        : processor (p)
    {
        processor.addListener (this);
    }
    ~HostRecord() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        events.push_back ({ Event::change, index });
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Event::begin, index });
    }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        events.push_back ({ Event::end, index });
    }

    // Whether every change of the parameter happened inside a gesture of it, and there was one.
    bool changedOnlyInGestures (int index) const
    {
        bool inside = false, changed = false;
        for (const auto& e : events)
        {
            if (e.index != index)
                continue;
            if (e.kind == Event::begin)
                inside = true;
            else if (e.kind == Event::end)
                inside = false;
            else if (! inside)
                return false;
            else
                changed = true;
        }
        return changed && ! inside;
    }

    int count (Event::Kind kind, int index) const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == kind && e.index == index ? 1 : 0;
        return n;
    }

    juce::AudioProcessor& processor;
    std::vector<Event> events;
};

// One processor with its editor open, as a host holds them; widgets are found by component ID.
class EditorTest : public ::testing::Test
{
protected:
    ~EditorTest() override { closeEditor(); }

    void closeEditor()
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    template <typename Widget = juce::Component> Widget& widget (const juce::String& id)
    {
        auto* found = editor->findChildWithID ("canvas")->findChildWithID (id);
        auto* typed = dynamic_cast<Widget*> (found);
        if (typed == nullptr)
            throw std::runtime_error ("no widget " + id.toStdString() + " of that type");
        return *typed;
    }

    // One tick of the editor's 30 Hz refresh.
    void refresh() { static_cast<juce::Timer&> (*editor).timerCallback(); }

    float raw (const char* id) const { return processor->parameters.getRawParameterValue (id)->load(); }

    juce::String statusText() { return widget<juce::Label> ("status").getText(); }
    juce::Colour statusColour() { return widget<juce::Label> ("status").findColour (juce::Label::textColourId); }

    std::unique_ptr<KestovanProcessor> processor = std::make_unique<KestovanProcessor>();
    std::unique_ptr<KestovanEditor> editor { dynamic_cast<KestovanEditor*> (processor->createEditorIfNeeded()) };
};
} // namespace kestovan
