/*
 * Renders one host block as a series of stretches, cut where a parameter value or transport event
 * falls. process walks the event list for those, while nextNoteEvent, a second cursor into the
 * same list, trails behind and lets renderStretch gather the note events of each stretch. Both
 * cursors rely on the host's events being sorted by time. Each stretch is rendered straight into
 * the host's own buffers, and its reports and outgoing notes follow it.
 */
#include "ClapInstance.h"
#include "ClapNoteEvents.h"
#include "ThreadMark.h"

#include <algorithm>

namespace kestovan::clap
{
namespace
{
    bool splitsBlock (const clap_event_header_t& event)
    {
        return event.space_id == CLAP_CORE_EVENT_SPACE_ID
               && (event.type == CLAP_EVENT_PARAM_VALUE || event.type == CLAP_EVENT_TRANSPORT);
    }
} // namespace

clap_process_status ClapInstance::process (const clap_process_t* block)
{
    const ScopedThreadMark delivering (deliveringThread);
    const auto& out = *block->out_events;
    deliverReports (out, 0);

    if (block->audio_outputs_count < 1 || block->audio_outputs[0].data32 == nullptr)
        return CLAP_PROCESS_ERROR;
    block->audio_outputs[0].constant_mask = 0;

    // Without a transport the host runs free, and the instrument plays its own.
    if (block->transport != nullptr)
        playHead.setTransport (*block->transport, 0);
    processor->setPlayHead (block->transport != nullptr ? &playHead : nullptr);

    // A parameter value or a new transport takes effect at its own sample: the block is rendered in
    // stretches that end there.
    const auto& in = *block->in_events;
    const auto numEvents = in.size (&in);
    std::uint32_t start = 0;
    std::uint32_t nextNoteEvent = 0;

    for (std::uint32_t i = 0; i < numEvents; ++i)
    {
        const auto& event = *in.get (&in, i);
        if (! splitsBlock (event))
            continue;

        // With 512 frames and events at 100 and 300, the stretches are 0 to 100, 100 to 300 and
        // 300 to 512. An event beyond the end counts as 512 and takes effect after the last
        // sample.
        const auto time = std::min (event.time, block->frames_count);
        if (time > start)
        {
            renderStretch (*block, start, time, nextNoteEvent, i);
            start = time;
        }
        takeSplittingEvent (event, time);
    }
    renderStretch (*block, start, block->frames_count, nextNoteEvent, numEvents);

    if (hostValuesToAnnounce.load (std::memory_order_relaxed) != 0)
        host.request_callback (&host);
    return CLAP_PROCESS_CONTINUE;
}

void ClapInstance::renderStretch (const clap_process_t& block, std::uint32_t start, std::uint32_t end,
                                  std::uint32_t& nextNoteEvent, std::uint32_t eventLimit)
{
    // This also catches a block of no frames, for which frames_count - 1 below would wrap.
    if (end <= start)
        return;

    const auto& in = *block.in_events;
    auto budget = incomingMidiBytes;
    midi.clear();

    for (; nextNoteEvent < eventLimit; ++nextNoteEvent)
    {
        const auto& event = *in.get (&in, nextNoteEvent);
        // An event the host placed past the block's end still counts, at its last sample.
        const auto time = std::min (event.time, block.frames_count - 1);
        // A note at the very sample of the split belongs to the next stretch, where its offset is
        // 0.
        if (time >= end)
            break;
        addIncomingEvent (midi, event, static_cast<int> (time > start ? time - start : 0), budget);
    }

    auto& port = block.audio_outputs[0];
    juce::AudioBuffer<float> audio (port.data32, static_cast<int> (port.channel_count), static_cast<int> (start),
                                    static_cast<int> (end - start));
    playHead.moveTo (start);
    processor->processBlock (audio, midi);

    const auto& out = *block.out_events;
    deliverReports (out, start);
    for (const auto message : midi)
        sendOutgoingEvent (out, message, start + static_cast<std::uint32_t> (message.samplePosition));
}

void ClapInstance::takeSplittingEvent (const clap_event_header_t& event, std::uint32_t time)
{
    if (event.type == CLAP_EVENT_PARAM_VALUE)
    {
        takeHostValue (reinterpret_cast<const clap_event_param_value_t&> (event));
        return;
    }

    playHead.setTransport (reinterpret_cast<const clap_event_transport_t&> (event), time);
    // The block may have begun without a transport, which left the processor with no play head.
    processor->setPlayHead (&playHead);
}
} // namespace kestovan::clap
