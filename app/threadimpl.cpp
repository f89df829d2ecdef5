#include "app/threadimpl.h"

#include <utility>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QThread>
#include <QTimer>

#include "app/userinputblocker.h"

namespace {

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
    m_stop.store(false, std::memory_order_release);
    m_ended.store(false, std::memory_order_release);
    m_thread.reset(QThread::create([this] {
        try {
            Run();
        } catch (...) {
            // The run ends quietly; its closing call is then not made.
        }
        m_ended.store(true, std::memory_order_release);
        // Wake a stop-and-wait; the notifier lives on the user-interface thread.
        QMetaObject::invokeMethod(
            m_notifier.get(),
            [this] {
                if (m_waitLoop)
                    m_waitLoop->quit();
            },
            Qt::QueuedConnection);
    }));
    if (!m_thread) {
        m_ended.store(true, std::memory_order_release);
        return false;
    }
    // The name shows in the system's task list and in crash reports.
    m_thread->setObjectName(QStringLiteral("orvella-worker"));
    m_thread->start();
    return true;
}

void CThreadImpl::RefuseStarts(bool refuse)
{
    g_startsRefused.store(refuse, std::memory_order_release);
}

bool CThreadImpl::RequestStop()
{
    if (!m_thread)
        return false;
    m_stop.store(true, std::memory_order_release);
    return true;
}

bool CThreadImpl::IsRunning() const
{
    return m_thread && !m_ended.load(std::memory_order_acquire);
}

bool CThreadImpl::StopAndWait()
{
    if (!m_thread)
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
        m_thread->wait(); // no events to answer here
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
    return QMetaObject::invokeMethod(window, handler, Qt::BlockingQueuedConnection);
}

void CThreadImpl::CloseThread()
{
    if (m_thread) {
        m_thread->wait();
        m_thread.reset();
    }
}
