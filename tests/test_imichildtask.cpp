// Steps run in a child process: the report comes back whole; a crash, an
// exception, a hang or an early exit cost only the child; the wait keeps the
// program's hook running and may be given up.
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "imilib/imichildtask.h"
#include "imilib/imiwait.h"

using namespace IMILib;

namespace {

TEST(ChildTaskTest, OutcomesOfTheChild)
{
    struct Case {
        const char* name;
        ImiChildReport (*work)();
        int timeoutMs;
        ImiChildStatus status;
        HRESULT result;
        std::string text;
    };
    const Case cases[] = {
        {"report",
         [] {
             return ImiChildReport{IMI_E_WRITE_NOT_SUPPORTED, 1234, "told"};
         },
         60000, ImiChildStatus::Reported, IMI_E_WRITE_NOT_SUPPORTED, "told"},
        {"exception", []() -> ImiChildReport { throw std::runtime_error("thrown"); }, 60000,
         ImiChildStatus::Reported, E_FAIL, "thrown"},
        {"crash",
         [] {
             ::raise(SIGSEGV);
             return ImiChildReport{};
         },
         60000, ImiChildStatus::Crashed, S_OK, ""},
        {"exit without report",
         [] {
             ::_exit(3);
             return ImiChildReport{};
         },
         60000, ImiChildStatus::Crashed, S_OK, ""},
        {"hang",
         [] {
             for (;;)
                 ::pause();
             return ImiChildReport{};
         },
         200, ImiChildStatus::TimedOut, S_OK, ""},
        {"long text is cut",
         [] {
             return ImiChildReport{S_OK, 0, std::string(100000, 'x')};
         },
         60000, ImiChildStatus::Reported, S_OK, std::string(ImiChildReport::kMaxTextLength, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ImiChildOutcome outcome = ImiRunChildTask(c.work, c.timeoutMs);
        EXPECT_EQ(outcome.status, c.status);
        if (c.status == ImiChildStatus::Reported) {
            EXPECT_EQ(outcome.report.result, c.result);
            EXPECT_EQ(outcome.report.text, c.text);
        }
    }
    const ImiChildOutcome value = ImiRunChildTask([] { return ImiChildReport{S_OK, 1234, ""}; }, 60000);
    EXPECT_EQ(value.report.value, 1234u);
}

// The child works on a copy: what it changes stays in the child.
TEST(ChildTaskTest, TheChildChangesNothingHere)
{
    int counter = 1;
    const ImiChildOutcome outcome = ImiRunChildTask(
        [&counter] {
            counter = 99;
            return ImiChildReport{S_OK, static_cast<std::uint64_t>(counter), ""};
        },
        60000);
    EXPECT_EQ(outcome.status, ImiChildStatus::Reported);
    EXPECT_EQ(outcome.report.value, 99u);
    EXPECT_EQ(counter, 1);
}

// The wait runs the wait hook while the child works; the hook may give the
// wait up, which kills the child; a wait inside the hook does not run it again.
TEST(ChildTaskTest, TheWaitHookRunsMeanwhileAndMayGiveUp)
{
    int calls = 0;
    int nestedCalls = -1;
    ImiChildStatus nested = ImiChildStatus::NotStarted;
    // The slow child ends only when the hook has run twice, whatever the load.
    int release[2];
    ASSERT_EQ(::pipe(release), 0);
    const ImiWindowWaitHook outer = ImiSetWindowWaitHook([&] {
        if (++calls == 2) {
            const char byte = 1;
            EXPECT_EQ(::write(release[1], &byte, 1), 1);
        }
        if (calls == 1) {
            nested = ImiRunChildTask(
                         [] {
                             ::usleep(100000);
                             return ImiChildReport{};
                         },
                         60000)
                         .status;
            nestedCalls = calls;
        }
        return false;
    });
    const ImiChildOutcome slow = ImiRunChildTask(
        [&] {
            char byte = 0;
            while (::read(release[0], &byte, 1) < 0 && errno == EINTR) {
            }
            return ImiChildReport{S_OK, 7, ""};
        },
        60000);
    EXPECT_EQ(slow.status, ImiChildStatus::Reported);
    EXPECT_EQ(slow.report.value, 7u);
    EXPECT_GT(calls, 1);
    EXPECT_EQ(nested, ImiChildStatus::Reported);
    EXPECT_EQ(nestedCalls, 1);
    ::close(release[0]);
    ::close(release[1]);

    calls = 0;
    ImiSetWindowWaitHook([&] { return ++calls == 3; });
    const ImiChildOutcome hung = ImiRunChildTask(
        [] {
            for (;;)
                ::pause();
            return ImiChildReport{};
        },
        600000);
    ImiSetWindowWaitHook(outer);
    EXPECT_EQ(hung.status, ImiChildStatus::Stopped);
    EXPECT_EQ(hung.signal, SIGKILL);
    EXPECT_EQ(calls, 3);
}

TEST(ChildTaskTest, StartHookRunsFirst)
{
    ImiSetChildStartHook([] { ::_exit(7); });
    const ImiChildOutcome outcome = ImiRunChildTask([] { return ImiChildReport{}; }, 60000);
    ImiSetChildStartHook(nullptr);
    EXPECT_EQ(outcome.status, ImiChildStatus::Crashed);
    EXPECT_EQ(outcome.exitCode, 7);
}

} // namespace
