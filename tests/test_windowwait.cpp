/*
 * Tests the window wait gate: actions held while it is busy and posted to the window once the last
 * busy level ends, steps that nest inside a wait, a stop that gives up only the current step's
 * wait, and the wait hook that keeps the event loop running during a descriptor wait. Each test
 * builds a plain QObject window with a gate on it. The last test installs the gate's hook over a
 * hook set earlier and checks that RemoveHook brings that hook back. Descriptor waits use a pipe
 * that never becomes readable, so only the deadline or the hook can end them.
 */
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QObject>
#include <QTest>
#include <QTimer>

#include "app/windowwait.h"
#include "imilib/imiwait.h"
#include "tests/support/app_testutil.h"

using namespace IMILib;

namespace {

// A pipe nothing is written to: a wait on it lasts until its deadline or the hook gives up.
class CSilentPipe {
public:
    // Nothing ever writes to the write end, so the read end never becomes readable.
    CSilentPipe() { EXPECT_EQ(::pipe(m_fds), 0); }
    ~CSilentPipe()
    {
        ::close(m_fds[0]);
        ::close(m_fds[1]);
    }
    CSilentPipe(const CSilentPipe&) = delete;
    CSilentPipe& operator=(const CSilentPipe&) = delete;

    // Waits for input on the read end with a deadline ms from now. No data ever arrives, so the
    // result is GivenUp when the hook gives up and TimedOut at the deadline.
    ImiWaitResult Wait(int ms) const
    {
        return ImiWaitForDescriptor(m_fds[0], POLLIN,
                                    std::chrono::steady_clock::now() + std::chrono::milliseconds(ms));
    }

private:
    int m_fds[2] = {-1, -1};
};

TEST(WindowWaitGateTest, ActionsHeldWhileBusyRunAfterTheLastEndInTheirOrder)
{
    QObject window;
    CWindowWaitGate gate(&window);
    std::vector<std::string> ran;
    EXPECT_FALSE(gate.IsBusy());
    // Hold answers false while idle and the gate keeps nothing: the final list shows this action
    // never runs.
    EXPECT_FALSE(gate.Hold([&] { ran.push_back("idle"); })) << "nothing is held while idle";

    // Begin and BeginStep each add a busy level. The gate stays busy until both have ended, so
    // ending the step alone releases nothing.
    gate.Begin();
    gate.BeginStep(); // a step inside a wait nests
    EXPECT_TRUE(gate.Hold([&] { ran.push_back("first"); }));
    EXPECT_TRUE(gate.Hold([&] { ran.push_back("second"); }));
    gate.EndStep();
    EXPECT_TRUE(gate.IsBusy());
    // Processing events while still busy shows that nothing is posted before the last end.
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.empty()) << "still busy: nothing may run yet";
    gate.End();
    EXPECT_FALSE(gate.IsBusy());
    EXPECT_TRUE(ran.empty()) << "held actions are posted, not run inside End";
    // The held actions run later from the event loop, in the order they were held.
    ASSERT_TRUE(WaitUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

TEST(WindowWaitGateTest, HeldActionsOfAGoneWindowAreDropped)
{
    bool ran = false;
    {
        QObject window;
        CWindowWaitGate gate(&window);
        // The busy guard is destroyed first at the closing brace, which posts the held action. The
        // gate and the window are destroyed right after, so the posted action must never run.
        const CWindowWaitGate::CBusy busy(gate);
        gate.Hold([&] { ran = true; });
    }
    // Delivering posted events and then running a pass shows that the action went away with its
    // window.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
}

TEST(WindowWaitGateTest, AStopGivesUpOnlyTheWaitOfAStep)
{
    QObject window;
    CWindowWaitGate gate(&window);
    EXPECT_FALSE(gate.IsInStep());
    // A stop outside a step is ignored, so the following event pass reports nothing given up.
    gate.StopStep(); // outside a step: nothing to give up
    EXPECT_FALSE(gate.RunEventPass());
    {
        const CWindowWaitGate::CStep outer(gate);
        EXPECT_TRUE(gate.IsInStep());
        EXPECT_FALSE(gate.RunEventPass()) << "a stop before the step does not carry into it";
        {
            const CWindowWaitGate::CStep inner(gate);
            // The stop makes the inner step's event pass answer true, which means its wait is
            // given up. Ending the inner step leaves the outer one running.
            gate.StopStep();
            EXPECT_TRUE(gate.RunEventPass());
        }
        EXPECT_TRUE(gate.IsInStep()) << "the outer step still runs";
        EXPECT_TRUE(gate.IsBusy());
    }
    EXPECT_FALSE(gate.IsInStep());
    EXPECT_FALSE(gate.IsBusy());
}

TEST(WindowWaitGateTest, TheHookKeepsEventsGoingHoldsInputAndGivesTheStepsWaitUp)
{
    QObject window;
    QLineEdit allowed;
    QLineEdit other;
    allowed.show();
    other.show();
    CWindowWaitGate gate(&window);
    int outerCalls = 0;
    // A hook set before the gate's; it counts its calls and never gives up.
    const ImiWindowWaitHook outer = ImiSetWindowWaitHook([&] {
        ++outerCalls;
        return false;
    });
    // The function passed to InstallHook names the one widget whose input may pass during the
    // wait.
    gate.InstallHook([&]() -> QWidget* { return &allowed; });
    const CSilentPipe pipe;

    bool held = false;
    bool timerRan = false;
    {
        const CWindowWaitGate::CStep step(gate);
        // The timer fires from an event pass that the hook runs during the pipe wait. It types
        // into both line edits, holds an action and stops the step, which ends the wait with
        // GivenUp.
        QTimer::singleShot(0, &window, [&] {
            timerRan = true;
            QTest::keyClicks(&other, "x");
            QTest::keyClicks(&allowed, "y");
            EXPECT_TRUE(gate.Hold([&] { held = true; })) << "the event pass counts as busy";
            gate.StopStep();
        });
        // Far longer than a test may take: only the stop ends it.
        EXPECT_EQ(pipe.Wait(10 * 60 * 1000), ImiWaitResult::GivenUp);
        EXPECT_TRUE(timerRan);
        EXPECT_FALSE(held) << "held until the step is over";
    }
    EXPECT_EQ(other.text(), QString()) << "input outside the allowed window is held back";
    EXPECT_EQ(allowed.text(), QStringLiteral("y"));
    ASSERT_TRUE(WaitUntil([&] { return held; }));

    // Outside a step a stop gives nothing up: the wait runs to its deadline.
    gate.StopStep();
    // With the stop ignored outside a step, this short wait can end only at its deadline.
    EXPECT_EQ(pipe.Wait(3 * kWindowWaitIntervalMs), ImiWaitResult::TimedOut);

    gate.RemoveHook();
    // After RemoveHook the earlier hook runs during the wait, and outerCalls counts those calls.
    EXPECT_EQ(pipe.Wait(3 * kWindowWaitIntervalMs), ImiWaitResult::TimedOut);
    EXPECT_GT(outerCalls, 0) << "the previous hook is back";
    // Puts back the hook that was set before the test, so later tests start from it.
    ImiSetWindowWaitHook(outer);
}

} // namespace
