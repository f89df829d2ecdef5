/*
 * Runs a batch on a worker thread. Start stores the window, its IBatchTarget side, the list and
 * the operation, then starts the thread. Run asks the list, on the window's thread, for the
 * selection count and, before each row, for the next selected row after the last one. It hands
 * each row to the target with a blocking call. The done message ends every run that sent the start
 * message, also after a break, and clears the window and target.
 */
#include "app/backgroundwork.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QObject>

#include "app/scopeexit.h"

using namespace IMILib;

CBackgroundWork::~CBackgroundWork()
{
    Stop(); // the run uses our members
}

bool CBackgroundWork::Start(QObject* window, QAbstractItemView* list, BatchOperation operation)
{
    auto* target = dynamic_cast<IBatchTarget*>(window);
    // A window that is no IBatchTarget, a missing list, or a run already going means no start.
    if (!target || !list || IsRunning())
        return false;
    m_window = window;
    m_target = target;
    m_list = list;
    m_operation = operation;
    if (CThreadImpl::Start())
        return true;
    // A thread that did not start leaves no window, target or list behind.
    m_window = nullptr;
    m_target = nullptr;
    m_list = nullptr;
    return false;
}

int CBackgroundWork::GetSelectedCount(QAbstractItemView* list)
{
    const QItemSelectionModel* selection = list ? list->selectionModel() : nullptr;
    return selection ? static_cast<int>(selection->selectedRows().size()) : 0;
}

int CBackgroundWork::GetNextSelected(QAbstractItemView* list, int after)
{
    const QItemSelectionModel* selection = list ? list->selectionModel() : nullptr;
    if (!selection)
        return -1;
    int next = -1;
    for (const QModelIndex& index : selection->selectedRows()) {
        const int row = index.row();
        // Keeps the smallest selected row above after, in whatever order selectedRows lists them;
        // for example, rows 5, 2 and 7 after 2 give 5.
        if (row > after && (next < 0 || row < next))
            next = row;
    }
    return next;
}

int CBackgroundWork::Run()
{
    QObject* window = m_window;
    IBatchTarget* target = m_target;
    const BatchOperation operation = m_operation;
    // The list belongs to the user-interface thread: it is asked there, and
    // only through the pointer that notices the list's end.
    const auto askList = [&](auto question) {
        int answer = -1;
        SendToWindow(window, [&] { answer = question(m_list.data()); });
        return answer;
    };

    const int count = askList([](QAbstractItemView* list) { return GetSelectedCount(list); });
    SendToWindow(window, [&] { target->OnBatchStart(count < 0 ? 0 : count, operation); });

    HRESULT result = 0;
    const CScopeExit sendDone([&] {
        SendToWindow(window, [&] { target->OnBatchDone(result, operation); });
        m_window = nullptr;
        m_target = nullptr;
    });
    int index = -1;
    for (;;) {
        const int after = index;
        index = askList([after](QAbstractItemView* list) { return GetNextSelected(list, after); });
        if (index < 0)
            break;
        // Set ahead of the stop check, so a stop reports APP_E_BATCH_STOPPED; once the target
        // answers, its answer replaces it.
        result = APP_E_BATCH_STOPPED;
        if (IsStopRequested())
            break;
        SendToWindow(window, [&] { result = target->OnBatchItem(index, operation); });
        if (result < 0)
            break;
    }
    return 0;
}
