// The frame's side of editing: the edit command, the value editors of the
// property list and the start of the edit batch.
#include "app/appmessages.h"
#include "app/editing/editmetadatapropertydlg.h"
#include "app/editing/valueeditors.h"
#include "app/mainframe.h"
#include "app/messagebox.h"

using namespace IMILib;

namespace {
// The batch operation that applies the edit metadata to each selected file.
constexpr int kBatchOperationEdit = 1;
} // namespace

bool CMainFrame::OnEditExifCommand(int id, int code)
{
    OnEditExifData(id, code);
    return true;
}

bool CMainFrame::OnEditExifData(int, int)
{
    if (!m_currentImage)
        return true;
    const CImiRef<CImiMetadata> current = m_currentImage->GetMetadata();
    if (RunEditMetadataDialog(this, current.Get(), m_editMetadata) == IDOK)
        StartBatch(kBatchOperationEdit);
    return true;
}

bool CMainFrame::EditPropertyValue(ImiTagId id)
{
    if (id == 0 || !m_currentImage)
        return false;
    const CImiRef<CImiMetadata> current = m_currentImage->GetMetadata();
    if (RunValueEditor(this, id, current.Get(), m_editMetadata) != IDOK)
        return false;
    StartBatch(kBatchOperationEdit);
    return true;
}
