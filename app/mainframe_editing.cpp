// The frame's side of editing: the edit command, the value editors of the
// property list and the start of the edit batch.
#include "app/appmessages.h"
#include "app/batchoperation.h"
#include "app/editing/editmetadatapropertydlg.h"
#include "app/editing/valueeditors.h"
#include "app/mainframe.h"
#include "app/messagebox.h"
#include "res/resource.h"
#include "res/stringtable.h"

using namespace IMILib;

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
    // The dialog edits a copy: a running edit batch goes on applying its own
    // edit until it has stopped.
    CImiMetadata edit(m_editMetadata);
    if (RunEditMetadataDialog(this, current.Get(), edit) == IDOK)
        StartEditBatch(edit);
    return true;
}

bool CMainFrame::EditPropertyValue(ImiTagId id, int occurrence)
{
    if (id == 0 || !m_currentImage)
        return false;
    if (ChooseValueEditor(id) == ValueEditorKind::NeverStored) {
        // No editor opens for a tag no write stores; the status bar says why.
        const std::string path = m_tagsRegistry.GetNodePath(m_tagsRegistry.FindNodeById(id).Get());
        SetStatusText(QString::fromStdString(FormatText(IDS_TAG_NOT_EDITABLE, path)));
        return false;
    }
    const CImiRef<CImiMetadata> current = m_currentImage->GetMetadata();
    CImiMetadata edit(m_editMetadata);
    if (RunValueEditor(this, id, current.Get(), edit, occurrence) != IDOK)
        return false;
    StartEditBatch(edit);
    return true;
}

void CMainFrame::StartEditBatch(const CImiMetadata& edit)
{
    if (m_closing || m_waitGate.Hold([this, edit] { StartEditBatch(edit); }) || !StopBatch())
        return;
    m_editMetadata = edit;
    StartBatch(BATCH_OP_EDIT);
}
