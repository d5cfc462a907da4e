#include "ClapInstance.h"
#include "ThreadMark.h"

#include "processor/ParameterText.h"

#include <cmath>

namespace kestovan::clap
{
namespace
{
    // size is that of the whole event, not of this header: the host goes by it when it copies the
    // event.
    clap_event_header_t headerOf (std::uint32_t size, std::uint32_t time, std::uint16_t type)
    {
        return { size, time, CLAP_CORE_EVENT_SPACE_ID, type, 0 };
    }

    bool pushReport (const clap_output_events_t& out, std::uint32_t time, ParameterReports::Kind kind, int index,
                     double value)
    {
        const auto id = static_cast<clap_id> (index);
        if (kind == ParameterReports::Kind::value)
        {
            clap_event_param_value_t event {};
            event.header = headerOf (sizeof (event), time, CLAP_EVENT_PARAM_VALUE);
            event.param_id = id;
            // Minus one in the four note fields addresses the parameter as a whole rather than a
            // single note.
            event.note_id = -1;
            event.port_index = -1;
            event.channel = -1;
            event.key = -1;
            event.value = value;
            return out.try_push (&out, &event.header);
        }

        clap_event_param_gesture_t event {};
        event.header = headerOf (sizeof (event), time,
                                 kind == ParameterReports::Kind::gestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                              : CLAP_EVENT_PARAM_GESTURE_END);
        event.param_id = id;
        return out.try_push (&out, &event.header);
    }

    bool isParameterValue (const clap_event_header_t& event)
    {
        return event.space_id == CLAP_CORE_EVENT_SPACE_ID && event.type == CLAP_EVENT_PARAM_VALUE;
    }
} // namespace

const clap_plugin_params_t ClapInstance::paramsExtension {
    entry<&ClapInstance::parameterCount>, entry<&ClapInstance::parameterInfo>, entry<&ClapInstance::parameterValue>,
    entry<&ClapInstance::valueToText>,    entry<&ClapInstance::textToValue>,   entry<&ClapInstance::flushParameters>,
};

std::uint32_t ClapInstance::parameterCount()
{
    return numParameters;
}

bool ClapInstance::parameterInfo (std::uint32_t index, clap_param_info_t* info)
{
    if (index >= numParameters || info == nullptr)
        return false;

    const auto& parameter = *parameters[index];
    const auto& range = parameter.getNormalisableRange();
    *info = {};
    info->id = index;
    // Choices, switches and integers move in whole steps; only the sound controls are continuous.
    info->flags = 0;
    if (range.interval > 0.0f)
        info->flags |= CLAP_PARAM_IS_STEPPED;
    if (parameter.isAutomatable())
        info->flags |= CLAP_PARAM_IS_AUTOMATABLE;
    // The first limit counts characters and the second bytes, terminator included, since a
    // character may take several bytes in UTF-8.
    parameter.getName (CLAP_NAME_SIZE - 1).copyToUTF8 (info->name, sizeof (info->name));
    // The host deals in plain values, not in JUCE's 0 to 1, so values are converted wherever they
    // cross between the two.
    info->min_value = static_cast<double> (range.start);
    info->max_value = static_cast<double> (range.end);
    info->default_value = static_cast<double> (parameter.convertFrom0to1 (parameter.getDefaultValue()));
    return true;
}

bool ClapInstance::parameterValue (clap_id id, double* value)
{
    if (id >= numParameters || value == nullptr)
        return false;

    const auto& parameter = *parameters[id];
    *value = static_cast<double> (parameter.convertFrom0to1 (parameter.getValue()));
    return true;
}

bool ClapInstance::valueToText (clap_id id, double value, char* display, std::uint32_t size)
{
    if (id >= numParameters || display == nullptr || size == 0)
        return false;

    const auto& parameter = *parameters[id];
    parameter.getText (parameter.convertTo0to1 (static_cast<float> (value)), 0).copyToUTF8 (display, size);
    return true;
}

bool ClapInstance::textToValue (clap_id id, const char* display, double* value)
{
    if (id >= numParameters || display == nullptr || value == nullptr)
        return false;

    // A text that names no value of the parameter is refused rather than read as some value.
    const auto& parameter = *parameters[id];
    const auto named = valueForText (parameter, juce::String::fromUTF8 (display));
    if (! named)
        return false;
    *value = static_cast<double> (parameter.convertFrom0to1 (parameter.convertTo0to1 (*named)));
    return true;
}

void ClapInstance::flushParameters (const clap_input_events_t* in, const clap_output_events_t* out)
{
    const ScopedThreadMark delivering (deliveringThread);

    if (in != nullptr)
        for (std::uint32_t i = 0, n = in->size (in); i < n; ++i)
            if (const auto* event = in->get (in, i); event != nullptr && isParameterValue (*event))
                takeHostValue (reinterpret_cast<const clap_event_param_value_t&> (*event));

    // While inactive this is the main thread, so the listeners can be called directly; while
    // active it is the audio thread, and the host is asked for a main-thread callback instead.
    if (! active)
        announceHostValues();
    else if (hostValuesToAnnounce.load() != 0)
        host.request_callback (&host);

    if (out != nullptr)
        deliverReports (*out, 0);
}

void ClapInstance::takeHostValue (const clap_event_param_value_t& event)
{
    // A value that is no number would end up in the saved state, which then could not be loaded.
    if (event.param_id >= numParameters || ! std::isfinite (event.value))
        return;

    auto& parameter = *parameters[event.param_id];
    // setValue notifies no listener. The value is then read back because the parameter may snap
    // it: in a range of 0 to 3 with steps of 1, 1.7 is stored as 2.
    parameter.setValue (parameter.convertTo0to1 (static_cast<float> (event.value)));
    rawValues[event.param_id]->store (parameter.convertFrom0to1 (parameter.getValue()));
    // Set after the value is stored, so whoever clears the bit reads this value or a later one.
    // Parameter 3 sets the mask's 8; an id has to stay below 32 to fit.
    hostValuesToAnnounce.fetch_or (1u << event.param_id);
}

void ClapInstance::announceHostValues()
{
    // Taken and cleared in one step: a value that arrives during the loop sets its bit again and
    // is announced next time.
    const auto pending = hostValuesToAnnounce.exchange (0);
    if (pending == 0)
        return;

    const ScopedThreadMark origin (hostOriginThread);
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if ((pending & (1u << i)) != 0)
            parameters[i]->sendValueChangedMessageToListeners (parameters[i]->getValue());
}

void ClapInstance::deliverReports (const clap_output_events_t& out, std::uint32_t time)
{
    reports.deliver ([&out, time] (ParameterReports::Kind kind, int index, double value)
                     { return pushReport (out, time, kind, index, value); });
}

void ClapInstance::askHostToDeliverReports()
{
    // The thread that delivers reports hands them over before it returns to the host.
    if (ScopedThreadMark::isMarked (deliveringThread))
        return;

    // Either request leads to deliverReports: a flush through flushParameters, or a process call,
    // which begins with it.
    if (hostParams != nullptr)
        hostParams->request_flush (&host);
    else
        host.request_process (&host);
}

bool ClapInstance::isHostOriginOnThisThread() const
{
    return ScopedThreadMark::isMarked (hostOriginThread);
}

void ClapInstance::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    // The mark is per thread, so a change made elsewhere while the host's values are being
    // announced is still reported.
    if (index < 0 || index >= numParameters || isHostOriginOnThisThread())
        return;

    const auto& parameter = *parameters[static_cast<std::size_t> (index)];
    // Stored before the host is asked, since it may come for the report on another thread at once.
    reports.valueChanged (index, static_cast<double> (parameter.convertFrom0to1 (newValue)));
    askHostToDeliverReports();
}

void ClapInstance::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (isHostOriginOnThisThread())
        return;
    reports.gestureBegan (index);
    askHostToDeliverReports();
}

void ClapInstance::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (isHostOriginOnThisThread())
        return;
    reports.gestureEnded (index);
    askHostToDeliverReports();
}
} // namespace kestovan::clap
