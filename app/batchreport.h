// The report a batch's end writes into the progress dialog's log.
#pragma once

#include "app/batchoperation.h"

class CProgressDialog;
struct BatchShared;

// The completion lines of the operation, or what kept the batch from them
// (files that failed, files that needed no change); the tags an import
// refused; and a failure's code and text.
void AppendBatchReport(CProgressDialog& log, IMILib::HRESULT result, BatchOperation operation,
                       const BatchShared& batch);
