// What the window holds while a row's step runs or it waits for a process or
// a thread of ours (the write helper, the workbook reader, file work): events
// go on there, so the window repaints and the progress dialog's Close gets
// through, but what would wait for the batch, start another, change the
// folder or close the window is held until the step or the wait is over,
// then runs in the order it came.
#pragma once

#include <functional>
#include <vector>

#include <QPointer>

#include "imilib/imiwait.h"

class QObject;
class QWidget;

class CWindowWaitGate {
public:
    // Held actions are posted to window, whose thread alone runs the event pass.
    explicit CWindowWaitGate(QObject* window);
    ~CWindowWaitGate();
    CWindowWaitGate(const CWindowWaitGate&) = delete;
    CWindowWaitGate& operator=(const CWindowWaitGate&) = delete;

    // Makes RunEventPass the window's wait hook of this thread; inputWindow
    // answers the one window whose input gets through meanwhile (may be null).
    // RemoveHook puts the previous hook back.
    void InstallHook(std::function<QWidget*()> inputWindow);
    void RemoveHook();

    // A step or a wait under way; they nest. The last End posts what was held.
    void Begin() { ++m_busy; }
    void End();
    bool IsBusy() const { return m_busy > 0; }
    // While busy, keeps action for later and answers true; otherwise false.
    bool Hold(std::function<void()> action);

    // A row's step: busy, and a stop asked meanwhile gives its wait up.
    void BeginStep();
    void EndStep();
    // A stop must not wait for a step that is running: it would wait for itself.
    bool IsInStep() const { return m_inStep; }
    // Inside a step: its wait (for the write helper) is to be given up.
    void StopStep();

    // The hook: one pass over the window's events with the user's input held
    // back; true to give the wait up.
    bool RunEventPass();

    class CBusy {
    public:
        explicit CBusy(CWindowWaitGate& gate) : m_gate(gate) { m_gate.Begin(); }
        ~CBusy() { m_gate.End(); }
        CBusy(const CBusy&) = delete;
        CBusy& operator=(const CBusy&) = delete;

    private:
        CWindowWaitGate& m_gate;
    };

    class CStep {
    public:
        explicit CStep(CWindowWaitGate& gate) : m_gate(gate) { m_gate.BeginStep(); }
        ~CStep() { m_gate.EndStep(); }
        CStep(const CStep&) = delete;
        CStep& operator=(const CStep&) = delete;

    private:
        CWindowWaitGate& m_gate;
    };

private:
    QPointer<QObject> m_window;
    std::function<QWidget*()> m_inputWindow;
    int m_busy = 0;                            // steps and waits under way
    std::vector<bool> m_outerSteps;            // whether each running step began inside another
    bool m_inStep = false;                     // a row's step is running
    bool m_stopStep = false;                   // the step's wait is to be given up
    std::vector<std::function<void()>> m_held; // held while busy
    IMILib::ImiWindowWaitHook m_outerHook;
    bool m_hookInstalled = false;
};
