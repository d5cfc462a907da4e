#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace kestovan
{
// Records every area of a component that asks to be repainted, its children's requests included, in
// the component's coordinates: what a window would have to paint. Counts the times a window paints
// the component, when its parent paints it; a component drawn straight into an image or as a
// window's own content is painted without it.
class RepaintRecorder : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder (juce::Component& component)
        : owner (component)
    {
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        owner.paintEntireComponent (g, false);
    }
    bool invalidateAll() override
    {
        areas.push_back (owner.getLocalBounds());
        return true;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }
    void releaseResources() override {}

    // Installs a recorder on a visible component and returns it (the component owns it).
    static RepaintRecorder& on (juce::Component& component)
    {
        component.setVisible (true);
        auto* recorder = new RepaintRecorder (component);
        component.setCachedComponentImage (recorder);
        recorder->areas.clear(); // installing it repaints
        return *recorder;
    }

    juce::Component& owner;
    std::vector<juce::Rectangle<int>> areas;
    int paints = 0;
};
} // namespace kestovan
