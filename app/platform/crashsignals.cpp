#include "app/platform/crashsignals.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include <cxxabi.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include "app/platform/safeformat.h"

namespace Platform {

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

// Large enough for the report's formatting and the sanitizers' bigger frames.
constexpr std::size_t kAltStackSize = 256 * 1024;

CrashCallback g_callback = nullptr;
bool g_installed = false;
struct sigaction g_previous[kSignalCount];
stack_t g_previousAltStack;
void* g_altStackMapping = nullptr;
std::size_t g_altStackMappingSize = 0;
std::terminate_handler g_previousTerminate = nullptr;

// 0: no crash yet; above 0: the id of the thread in the callback; -1: done.
std::atomic<int> g_state{0};

// What escaped into std::terminate, noted there before the abort.
std::atomic<bool> g_cxxPending{false};
char g_cxxType[256];
char g_cxxWhat[512];

pid_t CurrentThreadId()
{
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

void OnTerminate()
{
    // Not inside a signal handler here: the exception is still alive and the
    // heap usable, so its type and message are taken now.
    if (std::exception_ptr escaped = std::current_exception()) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        if (type != nullptr) {
            int status = 0;
            char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
            SafeStrCopy(g_cxxType, sizeof(g_cxxType), readable != nullptr ? readable : type->name());
            std::free(readable);
        }
        try {
            std::rethrow_exception(escaped);
        } catch (const std::exception& e) {
            SafeStrCopy(g_cxxWhat, sizeof(g_cxxWhat), e.what());
        } catch (...) {
        }
        // One line in the report, whatever the message holds.
        for (char* p = g_cxxWhat; *p != '\0'; ++p) {
            if (static_cast<unsigned char>(*p) < 0x20)
                *p = ' ';
        }
        g_cxxPending.store(true);
    }
    // The runtime's own handler prints the exception and aborts; the abort
    // then reaches our SIGABRT handler with the throwing frames still on the
    // stack.
    if (g_previousTerminate != nullptr && g_previousTerminate != OnTerminate)
        g_previousTerminate();
    std::abort();
}

void RaiseDefault(int sig)
{
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    // Blocked while this handler runs: delivered, with its default action,
    // when the handler returns (a fault would also simply happen again).
    ::syscall(SYS_tgkill, ::getpid(), CurrentThreadId(), sig);
}

void OnSignal(int sig, siginfo_t* si, void* uc)
{
    const int savedErrno = errno;
    const pid_t tid = CurrentThreadId();
    int expected = 0;
    if (g_state.compare_exchange_strong(expected, static_cast<int>(tid))) {
        CrashInfo info;
        info.signal = sig;
        info.code = si != nullptr ? si->si_code : 0;
        // Only a signal from the kernel has an address; in one sent by a
        // process the same bytes hold its sender.
        if (si != nullptr && si->si_code > 0)
            info.faultAddress = reinterpret_cast<std::uintptr_t>(si->si_addr);
        info.pid = ::getpid();
        info.tid = tid;
        info.context = static_cast<const ucontext_t*>(uc);
        if (sig == SIGABRT && g_cxxPending.load()) {
            info.cxxException = true;
            info.cxxType = g_cxxType;
            info.cxxWhat = g_cxxWhat;
        }
        if (g_callback != nullptr)
            g_callback(info);
        g_state.store(-1);
    } else if (expected > 0 && expected != static_cast<int>(tid)) {
        // Another thread is writing the report and then ends the process;
        // wait for it, but not forever.
        for (int i = 0; i < 600 && g_state.load() > 0; ++i) {
            struct timespec pause = {0, 100 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
    }
    // A crash inside the callback itself (expected == tid) ends here too.
    RaiseDefault(sig);
    errno = savedErrno;
}

bool InstallAltStack()
{
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t pageSize = page > 0 ? static_cast<std::size_t>(page) : 4096;
    const std::size_t size = kAltStackSize + pageSize; // a guard page below the stack
    void* mem = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mem == MAP_FAILED)
        return false;
    ::mprotect(mem, pageSize, PROT_NONE);
    stack_t ss = {};
    ss.ss_sp = static_cast<char*>(mem) + pageSize;
    ss.ss_size = kAltStackSize;
    ss.ss_flags = 0;
    if (::sigaltstack(&ss, &g_previousAltStack) != 0) {
        ::munmap(mem, size);
        return false;
    }
    g_altStackMapping = mem;
    g_altStackMappingSize = size;
    return true;
}

void RemoveAltStack()
{
    if (g_altStackMapping == nullptr)
        return;
    stack_t current = {};
    if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_ONSTACK) == 0) {
        const bool ours =
            current.ss_sp == static_cast<char*>(g_altStackMapping) + (g_altStackMappingSize - kAltStackSize);
        if (ours) {
            stack_t restore = g_previousAltStack;
            if ((restore.ss_flags & SS_DISABLE) != 0) {
                restore = {};
                restore.ss_flags = SS_DISABLE;
            } else {
                restore.ss_flags = 0;
            }
            ::sigaltstack(&restore, nullptr);
            ::munmap(g_altStackMapping, g_altStackMappingSize);
        }
    }
    g_altStackMapping = nullptr;
    g_altStackMappingSize = 0;
}

} // namespace

bool InstallCrashSignals(CrashCallback callback)
{
    if (g_installed)
        return true;
    // Resolve the lazily bound functions the handler needs now, while that is
    // still safe to do.
    (void)CurrentThreadId();
    g_callback = callback;
    if (!InstallAltStack())
        return false;
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction sa = {};
        sa.sa_sigaction = OnSignal;
        sa.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&sa.sa_mask);
        if (::sigaction(kSignals[i], &sa, &g_previous[i]) != 0) {
            for (int k = 0; k < i; ++k)
                ::sigaction(kSignals[k], &g_previous[k], nullptr);
            RemoveAltStack();
            return false;
        }
    }
    g_previousTerminate = std::set_terminate(OnTerminate);
    g_installed = true;
    return true;
}

void RemoveCrashSignals()
{
    if (!g_installed)
        return;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_previous[i], nullptr);
    if (g_previousTerminate != nullptr)
        std::set_terminate(g_previousTerminate);
    g_previousTerminate = nullptr;
    RemoveAltStack();
    g_callback = nullptr;
    g_installed = false;
}

const char* CrashSignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    default:
        return "signal";
    }
}

} // namespace Platform
