#include "app/windowwait.h"

#include <utility>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QWidget>

#include "app/userinputblocker.h"

CWindowWaitGate::CWindowWaitGate(QObject* window) : m_window(window) {}

CWindowWaitGate::~CWindowWaitGate()
{
    RemoveHook();
}

void CWindowWaitGate::InstallHook(std::function<QWidget*()> inputWindow)
{
    m_inputWindow = std::move(inputWindow);
    IMILib::ImiWindowWaitHook previous = IMILib::ImiSetWindowWaitHook([this] { return RunEventPass(); });
    if (!m_hookInstalled)
        m_outerHook = std::move(previous);
    m_hookInstalled = true;
}

void CWindowWaitGate::RemoveHook()
{
    if (!m_hookInstalled)
        return;
    m_hookInstalled = false;
    IMILib::ImiSetWindowWaitHook(std::move(m_outerHook));
    m_outerHook = nullptr;
}

void CWindowWaitGate::End()
{
    if (--m_busy > 0 || m_held.empty())
        return;
    // Posted, in order: they run once the step has returned, before the
    // worker's next call, which comes after them.
    for (std::function<void()>& action : std::exchange(m_held, {}))
        QMetaObject::invokeMethod(m_window.data(), std::move(action), Qt::QueuedConnection);
}

bool CWindowWaitGate::Hold(std::function<void()> action)
{
    if (m_busy == 0)
        return false;
    m_held.push_back(std::move(action));
    return true;
}

void CWindowWaitGate::BeginStep()
{
    m_outerSteps.push_back(m_inStep);
    m_inStep = true;
    Begin();
    m_stopStep = false;
}

void CWindowWaitGate::EndStep()
{
    End();
    m_inStep = m_outerSteps.back();
    m_outerSteps.pop_back();
}

void CWindowWaitGate::StopStep()
{
    if (m_inStep)
        m_stopStep = true;
}

bool CWindowWaitGate::RunEventPass()
{
    // The window's events belong to its own thread.
    if (!m_window || QThread::currentThread() != m_window->thread())
        return false;
    const CBusy busy(*this);
    {
        // Of the user's input only the one window's gets through.
        const CUserInputBlocker blocker(m_inputWindow ? m_inputWindow() : nullptr);
        // Calls posted while the step's own call was being delivered would
        // wait for the outer delivery: they are delivered here.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return m_inStep && m_stopStep;
}
