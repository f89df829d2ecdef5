#include "imilib/imichildtask.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <exception>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "imilib/imifilereplace.h"
#include "imilib/imiwait.h"

namespace IMILib {

namespace {

std::atomic<ImiChildStartHook> g_startHook{nullptr};

constexpr std::uint32_t kMagic = 0x4F52564Cu; // "ORVL"

struct ReportHeader {
    std::uint32_t magic;
    std::int32_t result;
    std::uint64_t value;
    std::uint32_t textLength;
};

// What runs in the child before the work: quiet stderr, then the signals of
// a plain child process.
void PrepareChild()
{
    ImiResetChildSignals();
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (devNull >= 0) {
        ::dup2(devNull, STDERR_FILENO);
        ::close(devNull);
    }
}

[[noreturn]] void RunChild(int reportFd, pid_t parent, const std::function<ImiChildReport()>& work)
{
    PrepareChild();
    if (::getppid() != parent)
        ImiEndChildProcess(125); // the parent is already gone
    if (const ImiChildStartHook hook = g_startHook.load())
        hook();
    ImiChildReport report;
    try {
        report = work();
    } catch (const std::exception& e) {
        report.result = E_FAIL;
        report.text = e.what();
    } catch (...) {
        report.result = E_FAIL;
        report.text = "unknown exception";
    }
    if (report.text.size() > ImiChildReport::kMaxTextLength)
        report.text.resize(ImiChildReport::kMaxTextLength);
    ReportHeader header{kMagic, report.result, report.value, static_cast<std::uint32_t>(report.text.size())};
    const bool sent = WriteAll(reportFd, &header, sizeof header) == 0 &&
                      WriteAll(reportFd, report.text.data(), report.text.size()) == 0;
    ImiEndChildProcess(sent ? 0 : 124);
}

// Reads what the child sends until it closes its end (it ended), the
// deadline passes or the wait hook gives up; never more than a header and the
// longest text.
ImiWaitResult ReadUntilClosed(int fd, std::string& received, std::chrono::steady_clock::time_point deadline)
{
    constexpr std::size_t kLimit = sizeof(ReportHeader) + ImiChildReport::kMaxTextLength;
    char buffer[4096];
    for (;;) {
        const ImiWaitResult ready = ImiWaitForDescriptor(fd, POLLIN, deadline);
        if (ready != ImiWaitResult::Ready)
            return ready;
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return ImiWaitResult::Ready; // closed: the child has ended
        if (received.size() < kLimit)
            received.append(buffer,
                            std::min<std::size_t>(static_cast<std::size_t>(n), kLimit - received.size()));
    }
}

bool ParseReport(const std::string& received, ImiChildReport& report)
{
    ReportHeader header{};
    if (received.size() < sizeof header)
        return false;
    std::memcpy(&header, received.data(), sizeof header);
    if (header.magic != kMagic || header.textLength > ImiChildReport::kMaxTextLength ||
        received.size() != sizeof header + header.textLength)
        return false;
    report.result = header.result;
    report.value = header.value;
    report.text.assign(received, sizeof header, header.textLength);
    return true;
}

} // namespace

void ImiEndChildProcess(int code)
{
    ::syscall(SYS_exit_group, code);
    ::_exit(code); // not reached
}

void ImiResetChildSignals()
{
    // A crash handler of the program would otherwise write a crash report for
    // the child.
    const int fatal[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int s : fatal)
        ::sigaction(s, &dfl, nullptr);
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    // A file-size limit or a closed pipe then fails the write instead of ending the child.
    ::sigaction(SIGXFSZ, &ign, nullptr);
    ::sigaction(SIGPIPE, &ign, nullptr);
    ::sigaction(SIGINT, &ign, nullptr); // a Ctrl-C in a terminal is for the program
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

ImiChildStartHook ImiSetChildStartHook(ImiChildStartHook hook)
{
    return g_startHook.exchange(hook);
}

ImiChildOutcome ImiRunChildTask(const std::function<ImiChildReport()>& work, int timeoutMs)
{
    ImiChildOutcome outcome;
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        outcome.startError = HResultFromErrno(errno);
        return outcome;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        outcome.startError = HResultFromErrno(errno);
        ::close(fds[0]);
        ::close(fds[1]);
        return outcome;
    }
    if (pid == 0) {
        ::close(fds[0]);
        RunChild(fds[1], parent, work);
    }
    ::close(fds[1]);

    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 1));
    std::string received;
    const ImiWaitResult ended = ReadUntilClosed(fds[0], received, deadline);
    ::close(fds[0]);
    if (ended != ImiWaitResult::Ready)
        ::kill(pid, SIGKILL);
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited == pid) {
        if (WIFSIGNALED(status))
            outcome.signal = WTERMSIG(status);
        else if (WIFEXITED(status))
            outcome.exitCode = WEXITSTATUS(status);
    }

    if (ParseReport(received, outcome.report))
        outcome.status = ImiChildStatus::Reported; // whole: the work was done, whatever came after
    else if (ended == ImiWaitResult::Ready)
        outcome.status = ImiChildStatus::Crashed;
    else
        outcome.status = ended == ImiWaitResult::GivenUp ? ImiChildStatus::Stopped : ImiChildStatus::TimedOut;
    return outcome;
}

} // namespace IMILib
