// Waits of the window's thread for a descriptor (a child process of ours, the
// write helper, a file-work thread), during which the window stays alive.
#pragma once

#include <chrono>
#include <functional>

namespace IMILib {

// While the thread that owns the library's objects waits for a process or a
// thread of ours (a child task, a write in the write helper, file work), the
// window's wait hook runs about every kWindowWaitIntervalMs: the program keeps
// its window alive there (events, painting) and answers true to give the wait
// up, which kills that process. A wait that begins inside the hook does not
// run it again. The hook belongs to the thread that sets it: waits on other
// threads never run it. Null for none; answers the previous hook.
using ImiWindowWaitHook = std::function<bool()>;
constexpr int kWindowWaitIntervalMs = 25;
ImiWindowWaitHook ImiSetWindowWaitHook(ImiWindowWaitHook hook);

enum class ImiWaitResult { Ready, TimedOut, GivenUp };
// Waits until fd has one of the events (or an error or hang-up), running the
// window's wait hook meanwhile; TimedOut once the deadline has passed.
ImiWaitResult ImiWaitForDescriptor(int fd, short events, std::chrono::steady_clock::time_point deadline);

} // namespace IMILib
