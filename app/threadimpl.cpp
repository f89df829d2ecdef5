#include "app/threadimpl.h"

#include <condition_variable>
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

#include "app/mainframe.h"

namespace {

// A call posted to another thread goes through Qt's own locks, which a thread
// sanitizer does not see (Qt is not built with it). The poster holds this lock
// while it posts, and the call takes it before it reads anything the poster
// wrote: the hand-over is then one that every tool sees.
std::mutex g_postLock;

template <class F>
bool PostCall(QObject* receiver, F&& call)
{
    const std::lock_guard lock(g_postLock);
    return QMetaObject::invokeMethod(receiver, std::forward<F>(call), Qt::QueuedConnection);
}

// The first step of every posted call.
void TakePostedCall()
{
    const std::lock_guard lock(g_postLock);
}

// The end of a blocking call: marked by the posted call once it ran, or when
// the call goes unrun (its receiver went first).
struct CallEnd {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;

    void Mark()
    {
        const std::lock_guard lock(mutex);
        done = true;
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

// Swallows the user's input for as long as it exists. The event loop's
// ExcludeUserInputEvents holds back input that arrives from the window system;
// this also catches input that is delivered directly.
class CUserInputBlocker : public QObject {
public:
    CUserInputBlocker()
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(this);
    }
    ~CUserInputBlocker() override
    {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::InputMethod:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }
};

bool IsClosingBegun()
{
    const CMainFrame* frame = GetMainFrame();
    return frame && frame->IsClosing();
}

} // namespace

CThreadImpl::CThreadImpl() : m_notifier(std::make_unique<QObject>()) {}

CThreadImpl::~CThreadImpl()
{
    Stop();
}

bool CThreadImpl::Start()
{
    if (IsClosingBegun() || IsRunning())
        return false;
    CloseThread();
    m_stop.store(false, std::memory_order_release);
    m_ended.store(false, std::memory_order_release);
    try {
        m_thread = std::thread([this] {
            // The name shows in the system's task list and in crash reports.
            ::pthread_setname_np(::pthread_self(), "orvella-worker");
            try {
                Run();
            } catch (...) {
                // The run ends quietly; its closing call is then not made.
            }
            m_ended.store(true, std::memory_order_release);
            // Wake a stop-and-wait; the notifier lives on the user-interface thread.
            PostCall(m_notifier.get(), [this] {
                TakePostedCall();
                if (m_waitLoop)
                    m_waitLoop->quit();
            });
        });
    } catch (const std::system_error&) {
        m_ended.store(true, std::memory_order_release);
        return false;
    }
    return true;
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
    if (!window || !handler)
        return false;
    if (window->thread() == QThread::currentThread()) {
        handler();
        return true;
    }
    // Qt's blocking call, with a wait of our own: the caller goes on once the
    // posted call is gone.
    const auto end = std::make_shared<CallEnd>();
    auto mark = std::make_shared<CCallEndMark>(end);
    const bool posted = PostCall(window, [mark, &handler] {
        TakePostedCall();
        handler();
        // Here, on the receiver's thread: Qt may free the call on either.
        mark->Mark();
    });
    mark.reset();
    if (!posted)
        return false;
    std::unique_lock lock(end->mutex);
    end->ended.wait(lock, [&] { return end->done; });
    return true;
}

void CThreadImpl::CloseThread()
{
    if (m_thread.joinable())
        m_thread.join();
}
