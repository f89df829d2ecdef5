#include "app/threadimpl.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <utility>

#include <pthread.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include "app/platform/processors.h"
#include "app/userinputblocker.h"

namespace {

// A call posted to another thread goes through Qt's own locks, which a thread
// sanitizer does not see (Qt is not built with it). The poster holds this lock
// while it posts, and the call takes it before it reads anything the poster
// wrote: the hand-over is then one that every tool sees.
std::mutex g_postLock;
// Counts the calls posted, so that a thread can see that another one came.
std::atomic<unsigned> g_posts{0};

template <class F>
bool PostCall(QObject* receiver, F&& call)
{
    const std::lock_guard lock(g_postLock);
    g_posts.fetch_add(1, std::memory_order_release);
    return QMetaObject::invokeMethod(receiver, std::forward<F>(call), Qt::QueuedConnection);
}

// The first step of every posted call.
void TakePostedCall()
{
    const std::lock_guard lock(g_postLock);
}

// How long a worker spins for the end of its blocking call before it sleeps.
constexpr std::chrono::microseconds kCallSpin{250};
// How long the window's thread, having run one call of a run of them, waits
// for the next before it goes back to its event loop.
constexpr std::chrono::microseconds kNextCallSpin{100};

// The processors the process may use (measured as each run starts) and the
// threads of ours busy beside the calls.
std::atomic<std::size_t> g_processors{1};
std::atomic<std::size_t> g_busyThreads{0};

// A wait may spin: the spinning thread and the other side of the call each
// find a processor besides the busy threads'.
bool ProcessorsLeftToSpin()
{
    return g_busyThreads.load(std::memory_order_relaxed) + 2 <= g_processors.load(std::memory_order_relaxed);
}

void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The end of a blocking call: marked by the posted call once it ran, or when
// the call goes unrun (its receiver went first).
struct CallEnd {
    std::mutex mutex;
    std::condition_variable ended;
    std::atomic<bool> done{false};

    void Mark()
    {
        const std::lock_guard lock(mutex);
        done.store(true, std::memory_order_release);
        ended.notify_all();
    }
};

class CCallEndMark {
public:
    explicit CCallEndMark(std::shared_ptr<CallEnd> end) : m_end(std::move(end)) {}
    CCallEndMark(const CCallEndMark&) = delete;
    CCallEndMark& operator=(const CCallEndMark&) = delete;
    ~CCallEndMark() { m_end->Mark(); }
    void Mark() { m_end->Mark(); }

private:
    std::shared_ptr<CallEnd> m_end;
};

// How often a stop-and-wait delivers posted events itself.
constexpr int kPostedEventsFlushMs = 10;

std::atomic<bool> g_startsRefused{false};

} // namespace

CThreadImpl::CThreadImpl() : m_notifier(std::make_unique<QObject>()) {}

CThreadImpl::~CThreadImpl()
{
    Stop();
}

bool CThreadImpl::Start()
{
    if (g_startsRefused.load(std::memory_order_acquire) || IsRunning())
        return false;
    CloseThread();
    g_processors.store(Platform::GetUsableProcessors(), std::memory_order_relaxed);
    m_stop.store(false, std::memory_order_release);
    m_ended.store(false, std::memory_order_release);
    try {
        m_thread = std::thread(ThreadProc, this);
    } catch (const std::system_error&) {
        m_ended.store(true, std::memory_order_release);
        return false;
    }
    return true;
}

int CThreadImpl::ThreadProc(CThreadImpl* self)
{
    // The name shows in the system's task list and in crash reports.
    ::pthread_setname_np(::pthread_self(), "orvella-worker");
    int result = 0;
    try {
        result = self->Run();
    } catch (...) {
        // The run ends quietly, answering 0; its closing call is then not made.
    }
    self->m_ended.store(true, std::memory_order_release);
    // Wake a stop-and-wait; the notifier lives on the user-interface thread.
    PostCall(self->m_notifier.get(), [self] {
        TakePostedCall();
        if (self->m_waitLoop)
            self->m_waitLoop->quit();
    });
    return result;
}

CThreadImpl::CBusy::CBusy()
{
    g_busyThreads.fetch_add(1, std::memory_order_relaxed);
}

CThreadImpl::CBusy::~CBusy()
{
    g_busyThreads.fetch_sub(1, std::memory_order_relaxed);
}

void CThreadImpl::RefuseStarts(bool refuse)
{
    g_startsRefused.store(refuse, std::memory_order_release);
}

bool CThreadImpl::RequestStop()
{
    if (!m_thread.joinable())
        return false;
    m_stop.store(true, std::memory_order_release);
    OnStopRequested();
    return true;
}

bool CThreadImpl::IsRunning() const
{
    return m_thread.joinable() && !m_ended.load(std::memory_order_acquire);
}

bool CThreadImpl::StopAndWait()
{
    if (!m_thread.joinable())
        return false;
    if (IsRunning() && RequestStop())
        WaitForEnd();
    CloseThread();
    return true;
}

void CThreadImpl::Stop()
{
    StopAndWait();
}

void CThreadImpl::WaitForEnd()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        m_thread.join(); // no events to answer here
        return;
    }
    CUserInputBlocker blocker;
    QEventLoop loop;
    QEventLoop* outer = std::exchange(m_waitLoop, &loop);
    // A wait that starts while posted events are being delivered (a handler
    // of one of them asked for the stop) would not see the worker's call if
    // it was posted before that delivery began: the dispatcher counts it as
    // the outer delivery's business and sleeps. Such calls are delivered here
    // first, and again now and then while the wait lasts.
    QTimer flush;
    flush.setInterval(kPostedEventsFlushMs);
    QObject::connect(&flush, &QTimer::timeout, [] { QCoreApplication::sendPostedEvents(); });
    flush.start();
    while (!m_ended.load(std::memory_order_acquire)) {
        QCoreApplication::sendPostedEvents();
        if (!m_ended.load(std::memory_order_acquire))
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    m_waitLoop = outer;
    // A wait for the same run further out ends with this one.
    if (outer)
        outer->quit();
}

bool CThreadImpl::SendToWindow(QObject* window, const std::function<void()>& handler)
{
    return SendToWindow(window, handler, {});
}

bool CThreadImpl::SendToWindow(QObject* window, const std::function<void()>& handler,
                               const std::function<void()>& meanwhile)
{
    if (!window || !handler)
        return false;
    if (window->thread() == QThread::currentThread()) {
        handler();
        if (meanwhile)
            meanwhile();
        return true;
    }
    // Qt's blocking call, with a wait of our own: the caller goes on once the
    // posted call is gone.
    const auto end = std::make_shared<CallEnd>();
    auto mark = std::make_shared<CCallEndMark>(end);
    // A caller with work of its own meanwhile hands over a run of items: the
    // next call comes as soon as it sees this one end, and the window's
    // thread waits a moment for it rather than fall asleep and be woken.
    const bool nextFollows = static_cast<bool>(meanwhile);
    const bool posted = PostCall(window, [mark, &handler, nextFollows] {
        TakePostedCall();
        handler();
        const unsigned posts = g_posts.load(std::memory_order_acquire);
        // Here, on the receiver's thread: Qt may free the call on either.
        mark->Mark();
        if (nextFollows) {
            const auto spinEnd = std::chrono::steady_clock::now() + kNextCallSpin;
            while (g_posts.load(std::memory_order_acquire) == posts && ProcessorsLeftToSpin() &&
                   std::chrono::steady_clock::now() < spinEnd)
                CpuRelax();
        }
    });
    mark.reset();
    if (!posted)
        return false;
    // The handler reads the caller's data: the wait comes first, also when
    // meanwhile fails.
    std::exception_ptr failure;
    if (meanwhile) {
        try {
            meanwhile();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // A short spin before the wait: a window's handler is often done within
    // a fraction of a millisecond (a folder's file), and waking a thread that
    // sleeps can cost as much again; the worker then goes on at once.
    const auto spinEnd = std::chrono::steady_clock::now() + kCallSpin;
    while (!end->done.load(std::memory_order_acquire) && ProcessorsLeftToSpin() &&
           std::chrono::steady_clock::now() < spinEnd)
        CpuRelax();
    if (!end->done.load(std::memory_order_acquire)) {
        std::unique_lock lock(end->mutex);
        end->ended.wait(lock, [&] { return end->done.load(std::memory_order_acquire); });
    }
    if (failure)
        std::rethrow_exception(failure);
    return true;
}

void CThreadImpl::CloseThread()
{
    if (m_thread.joinable())
        m_thread.join();
}
