// Catches the process's crashes: handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL
// and SIGABRT that run on an alternate stack (so that a stack overflow still
// reaches them), and a terminate handler that notes which C++ exception
// escaped before the program aborts.
//
// The callback runs at most once per process, on the crashing thread, inside
// the signal handler: it may only call async-signal-safe functions. A thread
// that crashes while another one is in the callback waits for it. Afterwards
// the signal's default action is restored and the signal raised again, so the
// process still ends by that signal (and its exit status says so).
//
// Only the installing thread gets the alternate stack; the handlers run on the
// other threads' own stacks.
#pragma once

#include <cstdint>

#include <signal.h>
#include <sys/types.h>
#include <sys/ucontext.h>

namespace Platform {

struct CrashInfo {
    int signal = 0;
    int code = 0;                   // si_code
    std::uint64_t faultAddress = 0; // si_addr of a signal from the kernel, else 0
    pid_t pid = 0;
    pid_t tid = 0;
    const ucontext_t* context = nullptr;
    // Set when the abort came from a C++ exception that nothing caught.
    bool cxxException = false;
    const char* cxxType = ""; // demangled type name
    const char* cxxWhat = ""; // what() of a std::exception, else empty
};

using CrashCallback = void (*)(const CrashInfo& info);

// Installs the handlers once per process (later calls only answer true);
// false when a handler could not be installed (none is then left installed).
bool InstallCrashSignals(CrashCallback callback);

// Puts back the handlers, terminate handler and alternate stack that were
// there before.
void RemoveCrashSignals();

// "SIGSEGV" and the like; "signal" for others.
const char* CrashSignalName(int signal);

} // namespace Platform
