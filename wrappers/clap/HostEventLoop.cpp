#if defined(__linux__) || defined(__FreeBSD__) || defined(__NetBSD__) || defined(__OpenBSD__)
// JUCE's own X11 declarations, to look into the queue of its connection to the X server.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#endif

#include "HostEventLoop.h"

#if JUCE_LINUX || JUCE_BSD
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>

namespace juce
{
// JUCE's own dispatch of whatever its Linux event loop has pending; defined in juce_events.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace kestovan::clap
{
namespace
{
    constexpr std::uint32_t timerPeriodMs = 16;
    // A descriptor that stays ready must not keep the host's main thread in one timer call.
    constexpr int maxDispatchesPerTimer = 64;

    // Xlib reads all the X server has sent whenever it waits for a reply, and keeps the events in a
    // queue of its own: JUCE's painting and its pointer queries do so from any message. The
    // connection's descriptor then no longer polls readable, and no host would call again for those
    // events (a press or a release) until the server sends something more.
    void dispatchQueuedWindowEvents()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
        if (display == nullptr)
            return;

        auto* x11 = juce::X11Symbols::getInstance();
        const auto queued = [&]
        {
            const juce::XWindowSystemUtilities::ScopedXLock lock;
            return x11->xEventsQueued (display, QueuedAlready);
        }();
        // JUCE's own callback for the connection takes every event, queued or still unread.
        if (queued > 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x11->xConnectionNumber (display));
    }
} // namespace

HostEventLoop::HostEventLoop (const clap_host_t& hostToUse)
    : host (hostToUse)
    , timers (static_cast<const clap_host_timer_support_t*> (host.get_extension (&host, CLAP_EXT_TIMER_SUPPORT)))
    , descriptors (
          static_cast<const clap_host_posix_fd_support_t*> (host.get_extension (&host, CLAP_EXT_POSIX_FD_SUPPORT)))
{
    // The id stays valid only after a successful registration, which is what the destructor relies
    // on before it uses the timer extension.
    if (timers != nullptr && ! timers->register_timer (&host, timerPeriodMs, &timerId))
        timerId = CLAP_INVALID_ID;

    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    // The listener hears only of later changes, so descriptors JUCE already has are picked up
    // here.
    fdCallbacksChanged();
}

HostEventLoop::~HostEventLoop()
{
    // Deregistering first means no change notice can add descriptors while they are being removed.
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);

    if (descriptors != nullptr)
        for (const auto fd : registeredFds)
            descriptors->unregister_fd (&host, fd);

    if (timerId != CLAP_INVALID_ID)
        timers->unregister_timer (&host, timerId);
}

void HostEventLoop::onTimer (clap_id id)
{
    if (id != timerId)
        return;

    for (int i = 0; i < maxDispatchesPerTimer; ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
    // Also what any other call of the host's had Xlib read meanwhile.
    dispatchQueuedWindowEvents();
}

void HostEventLoop::onFd (int fd)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    dispatchQueuedWindowEvents();
}

void HostEventLoop::fdCallbacksChanged()
{
    if (descriptors == nullptr)
        return;

    auto wanted = juce::LinuxEventLoopInternal::getRegisteredFds();
    std::sort (wanted.begin(), wanted.end());

    for (const auto fd : registeredFds)
        if (! std::binary_search (wanted.begin(), wanted.end(), fd))
            descriptors->unregister_fd (&host, fd);

    std::vector<int> registered;
    for (const auto fd : wanted)
    {
        // If 5 and 7 are registered and 7 and 9 are wanted, 5 has been dropped above, 7 is kept
        // without a call and 9 is added. A descriptor the host refuses is not recorded, so the
        // next change tries it again.
        const bool known = std::find (registeredFds.begin(), registeredFds.end(), fd) != registeredFds.end();
        if (known || descriptors->register_fd (&host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
            registered.push_back (fd);
    }
    registeredFds = std::move (registered);
}
} // namespace kestovan::clap
#endif
