#include "imilib/imiwait.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>

#include <poll.h>

namespace IMILib {

namespace {

// Each thread has its own hook and its own state: the hook keeps the window
// of the thread that set it alive, and is never run on another thread.
thread_local ImiWindowWaitHook g_waitHook;
thread_local bool g_inWaitHook = false;

int RemainingMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 1 << 30));
}

bool RunWaitHook()
{
    struct CInHook {
        CInHook() { g_inWaitHook = true; }
        ~CInHook() { g_inWaitHook = false; }
    } inHook;
    const ImiWindowWaitHook hook = g_waitHook; // the hook may set another
    return hook();
}

} // namespace

ImiWindowWaitHook ImiSetWindowWaitHook(ImiWindowWaitHook hook)
{
    return std::exchange(g_waitHook, std::move(hook));
}

ImiWaitResult ImiWaitForDescriptor(int fd, short events, std::chrono::steady_clock::time_point deadline)
{
    for (;;) {
        // Without a hook to run (none, or this wait began inside it) the
        // whole time is one poll.
        const bool runHook = g_waitHook && !g_inWaitHook;
        const int left = RemainingMs(deadline);
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, runHook ? std::min(left, kWindowWaitIntervalMs) : left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0)
            return ImiWaitResult::Ready;
        if (ready < 0)
            return ImiWaitResult::TimedOut; // poll failed: nothing more to wait for
        if (runHook && RunWaitHook())
            return ImiWaitResult::GivenUp;
        if (RemainingMs(deadline) == 0) {
            // The hook may have taken the rest of the time: one last look.
            pollfd last{fd, events, 0};
            return ::poll(&last, 1, 0) > 0 ? ImiWaitResult::Ready : ImiWaitResult::TimedOut;
        }
    }
}

} // namespace IMILib
