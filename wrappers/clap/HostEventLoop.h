#pragma once

#include "ClapAbiAdditions.h"

#include <clap/ext/timer-support.h>

#include <juce_events/juce_events.h>

#if JUCE_LINUX || JUCE_BSD
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <vector>

namespace kestovan::clap
{
// Runs JUCE's Linux event loop inside the host's: JUCE's file descriptors (its message queue, and the
// X11 connection once a window is open) join the host's reactor, and a host timer dispatches whatever
// is pending, for hosts that watch no descriptors. JUCE has one loop per process; every instance
// hooks it into its own host, and a message is taken by whichever instance is called first.
// [main-thread], from construction to destruction.
class HostEventLoop final : private juce::LinuxEventLoopInternal::Listener
{
public:
    explicit HostEventLoop (const clap_host_t& host);
    ~HostEventLoop() override;

    void onTimer (clap_id timerId);
    void onFd (int fd);

private:
    void fdCallbacksChanged() override;

    const clap_host_t& host;
    const clap_host_timer_support_t* timers = nullptr;
    const clap_host_posix_fd_support_t* descriptors = nullptr;
    clap_id timerId = CLAP_INVALID_ID;
    std::vector<int> registeredFds;

    JUCE_DECLARE_NON_COPYABLE (HostEventLoop)
};
} // namespace kestovan::clap
#endif
