// The batch worker: walks the selected rows of the file list on a thread of
// its own and hands each row to the frame with a blocking call; the frame's
// handler does the row's work on the user-interface thread.
#pragma once

#include <QPointer>

#include "app/batchoperation.h"
#include "app/threadimpl.h"

class QAbstractItemView;
class QObject;

// The receiver of the batch worker's messages; its handlers run on the thread
// of the window object given to Start.
class IBatchTarget {
public:
    // WM_USER_BATCH_START: the number of selected rows when the batch begins.
    virtual void OnBatchStart(int selectedCount, BatchOperation operation) = 0;
    // WM_USER_BATCH_ITEM: one selected row, in list order; a negative answer
    // ends the batch.
    virtual IMILib::HRESULT OnBatchItem(int row, BatchOperation operation) = 0;
    // WM_USER_BATCH_DONE: 0 when no row was processed, the last row's answer,
    // or APP_E_BATCH_STOPPED after a stop.
    virtual void OnBatchDone(IMILib::HRESULT result, BatchOperation operation) = 0;

protected:
    ~IBatchTarget() = default;
};

class CBackgroundWork : public CThreadImpl {
public:
    CBackgroundWork() = default;
    ~CBackgroundWork() override;

    // Runs a batch over the list's selected rows. window must also be an
    // IBatchTarget. The selection is read afresh before every row, so a
    // selection changed during the batch changes the rows still to come.
    bool Start(QObject* window, QAbstractItemView* list, BatchOperation operation);
    // The operation of the current or last batch.
    BatchOperation GetOperation() const { return m_operation; }

    // The list-view questions the worker asks, answered on the list's own
    // thread: the number of selected rows, and the first selected row after
    // a row (-1 for the first of all); -1 when there is none.
    static int GetSelectedCount(QAbstractItemView* list);
    static int GetNextSelected(QAbstractItemView* list, int after);

protected:
    int Run() override;

private:
    QObject* m_window = nullptr;
    IBatchTarget* m_target = nullptr;
    QPointer<QAbstractItemView> m_list;
    BatchOperation m_operation = BATCH_OP_NONE;
};
