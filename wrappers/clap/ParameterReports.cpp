/*
 * Records gestures and values in per-parameter atomics for later delivery, ignoring indices out of
 * range.
 */
#include "ParameterReports.h"

namespace kestovan::clap
{
void ParameterReports::gestureBegan (int index)
{
    if (isIndex (index))
        channels[static_cast<std::size_t> (index)].begins.fetch_add (1, std::memory_order_acq_rel);
}

void ParameterReports::valueChanged (int index, double plainValue)
{
    if (! isIndex (index))
        return;

    auto& channel = channels[static_cast<std::size_t> (index)];
    channel.value.store (plainValue, std::memory_order_release);
    // The flag is raised after the value is stored, so a delivery that sees the flag reads this
    // value or a newer one.
    channel.valuePending.store (true, std::memory_order_release);
}

void ParameterReports::gestureEnded (int index)
{
    if (isIndex (index))
        channels[static_cast<std::size_t> (index)].ends.fetch_add (1, std::memory_order_acq_rel);
}
} // namespace kestovan::clap
