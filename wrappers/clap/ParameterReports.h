#pragma once

#include "processor/Parameters.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace kestovan::clap
{
// The changes the instrument makes to its own parameters (a roll, a step through the history, a typed
// seed, a control in the editor), carried from whichever thread makes them to the thread that tells
// the host. Each parameter keeps its latest value and counts its gestures, so the reports never
// overflow and nothing is lost: changes that pile up between two deliveries reach the host as one
// gesture that ends on the latest value. No lock, no allocation, on either side.
class ParameterReports
{
public:
    enum class Kind
    {
        gestureBegin,
        value,
        gestureEnd,
    };

    // [any thread]
    void gestureBegan (int index);
    void valueChanged (int index, double plainValue);
    void gestureEnded (int index);

    // Hands every pending report, in order, to send (kind, index, plain value), which answers false
    // when the host took nothing; what was not taken stays for the next delivery. [one thread at a time:
    // the audio thread in process and in an active flush, the main thread in an inactive flush]
    template <typename Send> void deliver (Send&& send);

private:
    struct Channel
    {
        std::atomic<std::uint32_t> begins { 0 };
        std::atomic<std::uint32_t> ends { 0 };
        std::atomic<double> value { 0.0 };
        std::atomic<bool> valuePending { false };

        // The delivering side's own view of what the host has heard.
        std::uint32_t beginsDelivered = 0;
        bool hostGestureOpen = false;
    };

    static bool isIndex (int index) { return index >= 0 && index < numParameters; }

    std::array<Channel, numParameters> channels;
};

template <typename Send> void ParameterReports::deliver (Send&& send)
{
    for (int index = 0; index < numParameters; ++index)
    {
        auto& channel = channels[static_cast<std::size_t> (index)];

        // Ends first: whatever ends are seen, their begins are seen too.
        const auto ends = channel.ends.load (std::memory_order_acquire);
        const auto begins = channel.begins.load (std::memory_order_acquire);

        if (begins != channel.beginsDelivered && ! channel.hostGestureOpen)
        {
            if (! send (Kind::gestureBegin, index, 0.0))
                return;
            channel.hostGestureOpen = true;
        }
        channel.beginsDelivered = begins;

        if (channel.valuePending.exchange (false, std::memory_order_acq_rel))
        {
            if (! send (Kind::value, index, channel.value.load (std::memory_order_acquire)))
            {
                channel.valuePending.store (true, std::memory_order_release);
                return;
            }
        }

        if (channel.hostGestureOpen && ends == begins)
        {
            if (! send (Kind::gestureEnd, index, 0.0))
                return;
            channel.hostGestureOpen = false;
        }
    }
}
} // namespace kestovan::clap
