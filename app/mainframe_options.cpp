// The frame's side of the options dialog and the About dialog.
#include "app/aboutdlg.h"
#include "app/appmessages.h"
#include "app/editing/optionspropertydlg.h"
#include "app/filelistview.h"
#include "app/folderstreedockview.h"
#include "app/imagepreviewdockview.h"
#include "app/mainframe.h"
#include "app/messagebox.h"
#include "app/propertydockview.h"

bool CMainFrame::OnOptions(int, int)
{
    // The dialog starts from the columns as they are now.
    m_optionColumnIds.clear();
    for (const FileListColumn& column : m_columns)
        m_optionColumnIds.push_back(column.tag);

    int result = IDCANCEL;
    const EflEntryArray eflBefore = m_eflTable.GetItems();
    bool eflImported = false;
    {
        COptionsPropertyDlg dialog(&m_optionColumnIds, &m_eflTable, &m_options, &m_exportTemplate,
                                   COptionsPropertyDlg::kColumnsPage);
        result = dialog.DoModal();
        eflImported = dialog.Get35mmPage().HasImported();
    }
    if (result != IDOK)
        return true;
    m_eflFile.NoteUserChange(eflBefore, m_eflTable, eflImported);

    ClearPanes();
    // A column kept keeps its width wherever it moved; a new one is 100 wide.
    std::vector<FileListColumn> columns;
    columns.reserve(m_optionColumnIds.size());
    for (std::uint32_t id : m_optionColumnIds) {
        FileListColumn column;
        column.tag = id;
        for (const FileListColumn& old : m_columns) {
            if (old.tag == id) {
                column.width = old.width;
                break;
            }
        }
        columns.push_back(column);
    }
    m_columns = std::move(columns);
    if (m_fileListView)
        m_fileListView->ResetColumns();

    // The folder is read again with the new columns.
    const FolderTreeItem* record =
        m_foldersTree ? CFoldersTreeDockView::GetRecord(m_foldersTree->GetSelectedItem()) : nullptr;
    if (!record)
        return true;
    if (CPropertyListDialog* dialog = m_propertyView ? m_propertyView->GetDialog() : nullptr)
        dialog->EnableEdit(false);
    OpenFolder(record);
    return true;
}

bool CMainFrame::OnCreateTemplate(int, int)
{
    // The column ids stand as the last Options command left them; column
    // changes made here never reach the file list.
    const EflEntryArray eflBefore = m_eflTable.GetItems();
    COptionsPropertyDlg dialog(&m_optionColumnIds, &m_eflTable, &m_options, &m_exportTemplate,
                               COptionsPropertyDlg::kExportPage);
    if (dialog.DoModal() == IDOK)
        m_eflFile.NoteUserChange(eflBefore, m_eflTable, dialog.Get35mmPage().HasImported());
    return true;
}

void CMainFrame::ClearPanes()
{
    TraceMessage(WM_COMMAND, "CMainFrame::ClearPanes");
    if (CPropertyListDialog* dialog = m_propertyView ? m_propertyView->GetDialog() : nullptr)
        dialog->Clear(true);
    m_previewImage.Reset();
    m_previewPicture = QPixmap();
    if (m_previewView)
        m_previewView->SetBitmap(QPixmap());
}

bool CMainFrame::OnAbout(int, int)
{
    CAboutDlg dialog;
    dialog.DoModal();
    return true;
}
