// Runs one step in a child process of its own, so that a fault in a library
// beneath us (a crash, an endless loop) costs that step, never the program.
//
// The child is made with fork: it sees a copy of this process's memory as it
// is at the call, does its work there and sends a small report back through a
// pipe; nothing it changes in memory comes back. Descriptors are shared, so
// the child can write into a file that this process opened. The child never
// returns into the caller's code: it ends without running exit handlers or
// destructors, and a fatal signal in it ends only the child.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "imilib/imitypes.h"

namespace IMILib {

// What the child's work answers.
struct ImiChildReport {
    HRESULT result = S_OK;
    std::uint64_t value = 0; // free for the work (a byte count, say)
    std::string text;        // a line for the log; cut at kMaxTextLength
    static constexpr std::size_t kMaxTextLength = 4096;
};

enum class ImiChildStatus {
    Reported,   // the child finished and its report arrived whole
    Crashed,    // the child ended (a signal, an exit) without a whole report
    TimedOut,   // no report within the time limit: the child was killed
    Stopped,    // the window's wait hook gave the wait up: the child was killed
    NotStarted, // no pipe or no process could be made; errno kept in the result
};

struct ImiChildOutcome {
    ImiChildStatus status = ImiChildStatus::NotStarted;
    ImiChildReport report;     // filled when Reported
    int signal = 0;            // the signal that ended a crashed child, 0 for an exit
    int exitCode = 0;          // the exit status of a child that exited
    HRESULT startError = S_OK; // NotStarted: why
};

// Runs work in a child and waits at most timeoutMs (at least 1) for its report.
// Exceptions thrown by work are turned into E_FAIL reports in the child. Call
// only from the thread that owns the library's objects, with no other thread
// inside Exiv2: the child has only this thread.
ImiChildOutcome ImiRunChildTask(const std::function<ImiChildReport()>& work, int timeoutMs);

// Tests only: a function every child calls before its work (to make it crash
// or hang); null for none. Answers the previous one.
// For a child process of ours, before it does anything: fatal signals at
// their defaults, SIGPIPE, SIGXFSZ and SIGINT ignored, nothing blocked, and
// killed when the parent goes.
void ImiResetChildSignals();

// Ends a child process of ours at once: no exit handlers (they belong to the
// parent's program: its settings, its leak checker), no destructors, no
// flushing of the parent's stdio buffers, which would write their content a
// second time.
[[noreturn]] void ImiEndChildProcess(int code);

using ImiChildStartHook = void (*)();
ImiChildStartHook ImiSetChildStartHook(ImiChildStartHook hook);

} // namespace IMILib
