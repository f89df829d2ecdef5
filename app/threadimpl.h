// Base of the worker threads: one thread per job, a stop flag that the worker
// polls between items, and the stop-and-wait of the user-interface thread.
//
// A worker reaches the frame only through blocking calls onto the user-
// interface thread, so the wait for its end keeps dispatching: the worker's
// pending call is answered, it sees the flag, sends its closing call and ends.
// The wait holds off the user's input, so nothing the user does can start new
// work inside it, and no worker starts once the frame has begun to close (the
// frame says so through RefuseStarts).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QEventLoop;
class QObject;

class CThreadImpl {
public:
    CThreadImpl();
    CThreadImpl(const CThreadImpl&) = delete;
    CThreadImpl& operator=(const CThreadImpl&) = delete;
    // Stops the run and waits for it (see Stop). A worker class calls Stop in
    // its own destructor as well: its run may use its members, which are gone
    // by the time this destructor runs.
    virtual ~CThreadImpl();

    // Clears the stop flag and runs Run on a new thread. Refused while a run is
    // still going, while starts are refused, or when no thread can be made.
    bool Start();
    // From now on no worker starts (the frame begins to close), or again they
    // may (the frame is gone).
    static void RefuseStarts(bool refuse);
    // Sets the stop flag (then OnStopRequested); false when there is no thread.
    bool RequestStop();
    bool IsStopRequested() const { return m_stop.load(std::memory_order_acquire); }
    // The run has been started and has not ended yet.
    bool IsRunning() const;

    // Work of a thread of ours beside the calls (a read-ahead's parse): while
    // it lasts it takes a processor, and a wait for a call spins only while
    // another processor is left to run the other side of the call; else it
    // sleeps at once (a spin would only take the processor that the other
    // side needs).
    class CBusy {
    public:
        CBusy();
        ~CBusy();
        CBusy(const CBusy&) = delete;
        CBusy& operator=(const CBusy&) = delete;
    };
    // The stop-and-wait: when a run is going, sets the stop flag and dispatches
    // events (user input held off) until the run has ended; then lets go of the
    // thread. True when there was a thread to let go of.
    bool StopAndWait();
    // As StopAndWait, for the destructor.
    void Stop();

protected:
    // The job; its answer is the thread's exit code. An exception ends the run quietly.
    virtual int Run() = 0;
    // Called by RequestStop, on the thread that asks, right after the flag is
    // set: a run that waits for something other than the flag wakes here.
    virtual void OnStopRequested() {}

    // The worker's SendMessage: runs the handler on the window's thread and
    // returns once it has run. Called on the window's own thread, the handler
    // runs at once. False when there is no window.
    static bool SendToWindow(QObject* window, const std::function<void()>& handler);
    // The same; the calling thread runs meanwhile (work of its own, none of
    // the window's) while the handler runs, and returns once both are done.
    // For a worker that hands over a run of items: the window's thread waits
    // a moment for the next call before it goes back to its event loop.
    static bool SendToWindow(QObject* window, const std::function<void()>& handler,
                             const std::function<void()>& meanwhile);

private:
    // The new thread's procedure: runs the job, then marks the run ended and
    // wakes a stop-and-wait. Answers the job's answer, 0 after an exception.
    static int ThreadProc(CThreadImpl* self);
    void WaitForEnd();
    void CloseThread();

    std::thread m_thread;
    std::unique_ptr<QObject> m_notifier; // lives on the user-interface thread
    QEventLoop* m_waitLoop = nullptr;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ended{true};
};
