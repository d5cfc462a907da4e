#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestovan
{
// A mouse event on a component as JUCE's dispatch would deliver it, for a press at downAt now at at.
inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> at, juce::Point<float> downAt,
                                      juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             at,
             mods,
             juce::MouseInputSource::defaultPressure,
             juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation,
             juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY,
             &component,
             &component,
             now,
             downAt,
             now,
             clicks,
             at != downAt };
}

inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> at)
{
    return mouseEventOn (component, at, at);
}

} // namespace kestovan
