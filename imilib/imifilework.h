// File-system work of the thread that owns the library's objects (stat, the
// bytes of a file read, a replacement, a clean-up) runs on a thread of its
// own while that thread waits with the wait hook running (imichildtask.h):
// on a slow disk the window answers all the same. The work itself must not
// touch the library's objects; they stay on their thread.
#pragma once

#include <atomic>
#include <functional>

namespace IMILib {

// Runs work on another thread and waits for it, running the wait hook
// meanwhile. The work always runs to its end (it uses the caller's data);
// answers false when the hook asked to give the wait up meanwhile, so that
// the caller does nothing further. giveUp, when given, is set the moment the
// hook asks that: work that looks at it may end early.
bool ImiRunFileWork(const std::function<void()>& work, std::atomic<bool>* giveUp = nullptr);
// The same for work that waits itself (for the write helper, say): stopFd
// becomes readable once the hook asked to give the wait up, and a wait of
// the work's own that watches it can end early. stopFd is -1 where the work
// runs on the caller's thread (no thread to be had): such a wait runs the
// hook then.
bool ImiRunFileWork(const std::function<void(int stopFd)>& work);

// Tests only: runs on the work's thread before each piece of work (a slow
// disk's delay, a count of the hand-overs); null for none. Answers the
// previous probe.
using ImiFileWorkProbe = std::function<void()>;
ImiFileWorkProbe ImiSetFileWorkProbe(ImiFileWorkProbe probe);

} // namespace IMILib
