/*
 * Runs a hosted CLAP plug-in through 400 blocks of notes, parameter changes and transport events,
 * and counts the allocations and locks made during its process calls. Events are prepared before
 * the counters start and results are collected after they stop, so the host's own work stays out
 * of the totals. Both totals must be zero, and enough reports must have arrived to show that the
 * roll happened.
 */
#include "ClapTestHost.h"
#include "LockCounter.h"

#include "tests/processor/AllocationCounter.h"

#include "processor/Parameters.h"

#include <gtest/gtest.h>

namespace kestovan
{
namespace
{
    constexpr double rate = 48000.0;
    constexpr std::uint32_t blockSize = 480;
} // namespace

TEST (ClapPlugin, processesWithoutAllocatingOrLocking)
{
    HostedClap plugin;
    plugin.activate (rate, blockSize);
    plugin.process (blockSize);

    // Each block brings notes, parameter values and a transport event; a roll starts on the way, and
    // its reports reach the host in these blocks.
    std::size_t allocations = 0;
    std::size_t locks = 0;
    for (int block = 0; block < 400; ++block)
    {
        plugin.input.note (CLAP_EVENT_NOTE_ON, 3, 50, 0.7);
        plugin.input.note (CLAP_EVENT_NOTE_OFF, 200, 50, 0.0);
        plugin.input.midi (250, 0x90, 52, 90);
        plugin.input.param (100, parameterIndex::cutoff, 400.0 + block);
        // High for blocks 100 to 199 and low otherwise, so the trigger rises once in the run.
        plugin.input.param (300, parameterIndex::rollTrigger, block >= 100 && block < 200 ? 1.0 : 0.0);
        auto moved = plugin.transport.event();
        moved.song_pos_beats += CLAP_BEATTIME_FACTOR / 100;
        plugin.input.transport (400, moved);
        if (block == 250)
            plugin.transport.playing = false;

        plugin.prepareBlock (blockSize);
        {
            // The counters live for this scope alone, which holds nothing but the process call and
            // the two sums.
            const ScopedAllocationCount allocationCounter;
            const ScopedLockCount lockCounter;
            plugin.callProcess();
            allocations += allocationCounter.count();
            locks += lockCounter.count();
        }
        plugin.finishBlock();
        plugin.runMainLoop (std::chrono::milliseconds (block % 50 == 0 ? 20 : 0));
    }
    EXPECT_EQ (allocations, 0U);
    EXPECT_EQ (locks, 0U);
    EXPECT_GE (plugin.reports.size(), 30U) << "the roll's reports went out through the counted blocks";
}
} // namespace kestovan
