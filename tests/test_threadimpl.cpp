#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "app/mainframe.h"
#include "app/threadimpl.h"
#include "app/userinputblocker.h"
#include "tests/support/app_testutil.h"
#include "tests/support/mainframeaccess_testutil.h"

namespace {

// A worker that hands items to the user-interface thread with blocking calls
// until it is asked to stop, as the program's workers do.
class CBlockingWorker : public CThreadImpl {
public:
    ~CBlockingWorker() override { Stop(); }

    QObject target; // lives on the user-interface thread
    std::atomic<int> answered{0};
    std::atomic<bool> hold{false}; // keeps the run going after the stop request
    std::atomic<bool> closingCallAnswered{false};

protected:
    int Run() override
    {
        while (!IsStopRequested() || hold.load()) {
            SendToWindow(&target, [this] { ++answered; });
            std::this_thread::yield();
        }
        SendToWindow(&target, [this] { closingCallAnswered = true; });
        return 0;
    }
};

class CThrowingWorker : public CThreadImpl {
protected:
    int Run() override { throw std::runtime_error("bad item"); }
};

TEST(ThreadImplTest, StopAndWaitAnswersPendingCalls)
{
    CBlockingWorker worker;
    EXPECT_FALSE(worker.StopAndWait()); // nothing started yet
    ASSERT_TRUE(worker.Start());
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_FALSE(worker.Start()); // one run at a time
    ASSERT_TRUE(WaitUntil([&] { return worker.answered > 0; }));

    EXPECT_TRUE(worker.StopAndWait());
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_TRUE(worker.closingCallAnswered);

    // The object is reused for the next job.
    const int before = worker.answered;
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(WaitUntil([&] { return worker.answered > before; }));
    EXPECT_TRUE(worker.StopAndWait());
}

TEST(ThreadImplTest, WaitHoldsOffUserInput)
{
    QLineEdit edit;
    edit.show();
    CBlockingWorker worker;
    worker.hold = true;
    ASSERT_TRUE(worker.Start());

    // While the user-interface thread waits for the worker, a key press comes
    // in; only then may the worker end.
    bool typedDuringWait = false;
    QTimer::singleShot(0, &edit, [&] {
        QTest::keyClick(&edit, Qt::Key_A);
        typedDuringWait = true;
        worker.hold = false;
    });
    EXPECT_TRUE(worker.StopAndWait());
    EXPECT_TRUE(typedDuringWait);
    EXPECT_EQ(edit.text(), QString());
    EXPECT_TRUE(worker.closingCallAnswered); // the worker's calls were answered meanwhile

    // After the wait the input goes through again.
    QTest::keyClick(&edit, Qt::Key_B);
    EXPECT_EQ(edit.text(), QStringLiteral("b"));
}

// While a step waits, input reaches the one window that may stop it (the
// progress dialog) and no other.
TEST(ThreadImplTest, TheInputBlockerLetsOneWindowThrough)
{
    QWidget allowed;
    auto* inside = new QLineEdit(&allowed);
    allowed.show();
    QLineEdit other;
    other.show();
    {
        const CUserInputBlocker blocker(&allowed);
        QTest::keyClick(inside, Qt::Key_A);
        QTest::keyClick(&other, Qt::Key_A);
    }
    EXPECT_EQ(inside->text(), QStringLiteral("a"));
    EXPECT_EQ(other.text(), QString());
    QTest::keyClick(&other, Qt::Key_B);
    EXPECT_EQ(other.text(), QStringLiteral("b"));
}

TEST(ThreadImplTest, ExceptionEndsTheRunQuietly)
{
    CThrowingWorker worker;
    ASSERT_TRUE(worker.Start());
    ASSERT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }));
    EXPECT_TRUE(worker.StopAndWait());
}

TEST(ThreadImplTest, DestructionWhileRunningAnswersCalls)
{
    auto worker = std::make_unique<CBlockingWorker>();
    ASSERT_TRUE(worker->Start());
    ASSERT_TRUE(WaitUntil([&] { return worker->answered > 0; }));
    worker.reset(); // stops and waits without hanging on the pending call
    SUCCEED();
}

TEST(ThreadImplTest, NoStartOnceTheFrameCloses)
{
    CBlockingWorker worker;
    {
        CMainFrame frame;
        ASSERT_TRUE(frame.CreateFrameWindow());
        ASSERT_TRUE(worker.Start());
        EXPECT_TRUE(worker.StopAndWait());

        frame.close();
        EXPECT_TRUE(MainFrameTestAccess::IsClosing(frame));
        EXPECT_FALSE(worker.Start());
        EXPECT_FALSE(worker.IsRunning());
    }
    // Without a frame that closes, workers start again.
    ASSERT_TRUE(worker.Start());
    EXPECT_TRUE(worker.StopAndWait());
}

// A worker that makes one blocking call when told to, then another until it
// is asked to stop.
class CCueWorker : public CThreadImpl {
public:
    ~CCueWorker() override { Stop(); }

    QObject target;
    std::atomic<bool> go{false};
    std::atomic<bool> posting{false};
    std::atomic<int> answered{0};

protected:
    int Run() override
    {
        while (!go.load())
            std::this_thread::yield();
        do {
            posting = true;
            SendToWindow(&target, [this] { ++answered; });
        } while (!IsStopRequested());
        return 0;
    }
};

TEST(ThreadImplTest, AStopAskedByAPostedEventAnswersACallPostedBeforeIt)
{
    // The worker's call waits in the queue behind a posted event whose
    // handler stops the worker: the wait inside that handler must answer it.
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 600 && !finished; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!finished) {
            std::fprintf(stderr, "the stop-and-wait never answered the worker's call\n");
            std::abort();
        }
    });
    CCueWorker worker;
    ASSERT_TRUE(worker.Start());
    bool stopped = false;
    QTimer::singleShot(0, &worker.target, [&] {
        worker.StopAndWait();
        stopped = true;
    });
    worker.go = true;
    while (!worker.posting)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the call is in the queue
    EXPECT_TRUE(WaitUntil([&] { return stopped; }));
    EXPECT_GE(worker.answered, 1);
    EXPECT_FALSE(worker.IsRunning());
    finished = true;
    watchdog.join();
}

} // namespace
