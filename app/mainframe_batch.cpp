// The frame's batches over the selected files: the commands that start them,
// the batch worker's start, per-row and end messages, and the progress
// dialog's close. Each row's work is a step of its own (batchstep.h), run on
// the user-interface thread while the worker waits; the report at the end is
// batchreport.h's.
#include <utility>

#include <QItemSelectionModel>

#include "app/appmessages.h"
#include "app/batchreport.h"
#include "app/batchstep.h"
#include "app/editing/metadataexchange.h"
#include "app/filelistview.h"
#include "app/itemidlist.h"
#include "app/mainframe.h"
#include "app/messagebox.h"
#include "app/openfiledialog.h"
#include "app/platform/desktopshell.h"
#include "res/resource.h"
#include "res/stringtable.h"

using namespace IMILib;

namespace {

// The open dialogs' filters: one kind of file, then every file.
constexpr const char* kAllFilesText = "All Files (*.*)";
constexpr const char* kAllFilesPattern = "*.*";

} // namespace

// ---- Starting a batch -------------------------------------------------------------------------

void CMainFrame::StartBatch(BatchOperation operation)
{
    TraceMessage(TRACE_BATCH_REQUESTED, "CMainFrame::StartBatch", 0, operation);
    if (m_closing || !m_fileListView || m_waitGate.Hold([this, operation] { StartBatch(operation); }))
        return;
    if (!StopBatch())
        return;
    m_batchWorker.Start(this, m_fileListView->GetListCtrl(), operation);
}

bool CMainFrame::StopBatch()
{
    if (m_waitGate.IsInStep()) {
        // Asked from inside a row's step: waiting here would wait for ourselves.
        m_batchWorker.RequestStop();
        return false;
    }
    m_batchWorker.StopAndWait();
    return true;
}

std::string CMainFrame::ChooseImportFile(const char* filterText, const char* pattern, const char* extension)
{
    OpenFileDialogRequest request;
    request.owner = this;
    request.filters = {{QString::fromUtf8(filterText), QString::fromUtf8(pattern)},
                       {QString::fromUtf8(kAllFilesText), QString::fromUtf8(kAllFilesPattern)}};
    request.defaultExtension = QString::fromUtf8(extension);
    return RunOpenFileDialog(request).toStdString();
}

bool CMainFrame::OnClearExif(int, int)
{
    if (AppMessageBox(this, LoadResQString(IDS_CLEAR_CONFIRM), LoadResQString(IDS_CONFIRM_CAPTION),
                      MB_YESNO | MB_ICONQUESTION) == IDYES)
        StartBatch(BATCH_OP_CLEAR);
    return true;
}

bool CMainFrame::OnCopyExifToXmp(int, int)
{
    StartBatch(BATCH_OP_COPY_EXIF_TO_XMP);
    return true;
}

bool CMainFrame::OnCopyXmpToExif(int, int)
{
    StartBatch(BATCH_OP_COPY_XMP_TO_EXIF);
    return true;
}

bool CMainFrame::OnCopyIptcToXmp(int, int)
{
    StartBatch(BATCH_OP_COPY_IPTC_TO_XMP);
    return true;
}

bool CMainFrame::OnCopyXmpToIptc(int, int)
{
    StartBatch(BATCH_OP_COPY_XMP_TO_IPTC);
    return true;
}

bool CMainFrame::OnImportXml(int, int)
{
    const std::string path = ChooseImportFile("XML Files (*.xml)", "*.xml", "xml");
    // A running batch ends first: a row of it still on its way would
    // otherwise be done with the new import file.
    if (path.empty() || !StopBatch())
        return true;
    m_batch.importPath = path;
    StartBatch(BATCH_OP_IMPORT_XML);
    return true;
}

bool CMainFrame::OnExportXml(int, int)
{
    StartBatch(BATCH_OP_EXPORT_XML);
    return true;
}

bool CMainFrame::OnImportExcel(int, int)
{
    const std::string path = ChooseImportFile("Microsoft Office Excel (*.xls)", "*.xls", "xls");
    if (path.empty() || !StopBatch())
        return true;
    m_batch.importTags.clear();
    m_batch.importValues.clear();
    m_batch.importPath = path;
    // The workbook is read in a process of its own; the window stays alive meanwhile.
    ExcelReadResult read = ExcelReadResult::ConnectFailed;
    {
        const CWindowWaitGate::CBusy busy(m_waitGate);
        read = ReadExcelImport(path, m_batch.importTags, m_batch.importValues);
    }
    switch (read) {
    case ExcelReadResult::ConnectFailed:
        AppMessageBox(this, QString::fromStdString(FormatText(IDS_FILE_OPEN_FAILED, path)),
                      LoadResQString(IDS_APP_TITLE), MB_OK);
        return true;
    case ExcelReadResult::QueryFailed:
        AppMessageBox(this, QString::fromStdString(FormatText(IDS_EXCEL_INVALID_FORMAT, path)),
                      LoadResQString(IDS_APP_TITLE), MB_OK);
        return true;
    case ExcelReadResult::Ok:
        break;
    }
    StartBatch(BATCH_OP_IMPORT_EXCEL);
    return true;
}

bool CMainFrame::OnExportExcel(int, int)
{
    StartBatch(BATCH_OP_EXPORT_EXCEL);
    return true;
}

bool CMainFrame::OnImportCsv(int, int)
{
    const std::string path = ChooseImportFile("Text Files (*.txt)", "*.txt", "txt");
    if (path.empty() || !StopBatch())
        return true;
    m_batch.importPath = path;
    StartBatch(BATCH_OP_IMPORT_TEXT);
    return true;
}

bool CMainFrame::OnExportCsv(int, int)
{
    StartBatch(BATCH_OP_EXPORT_TEXT);
    return true;
}

// ---- The batch worker's messages --------------------------------------------------------------

void CMainFrame::OnBatchStart(int selectedCount, BatchOperation operation)
{
    TraceMessage(WM_USER_BATCH_START, "CMainFrame::OnBatchStart");
    if (!m_progressDialog.IsWindow()) {
        m_progressDialog.SetClosedHandler([this] { OnProgressClosed(); });
        m_progressDialog.Create(this, true);
    }
    m_progressDialog.SetRange(0, selectedCount);
    m_progressDialog.Show();
    SetCurrentImage(CImiRef<CImiImage>());
    m_batch.BeginBatch();
    if (operation == BATCH_OP_EDIT) {
        m_progressDialog.AppendText(LoadResString(IDS_BATCH_UPDATING));
        m_progressDialog.AppendNewLine();
    }
    m_waitCursor.Set();
}

HRESULT CMainFrame::OnBatchItem(int row, BatchOperation operation)
{
    TraceMessage(WM_USER_BATCH_ITEM, "CMainFrame::OnBatchItem");
    const CWindowWaitGate::CStep inStep(m_waitGate);

    // Skipped files count too.
    m_progressDialog.StepIt();
    CFileListModel* model = m_fileListView ? m_fileListView->GetModel() : nullptr;
    FileListItem* record = model ? m_fileListView->GetItem(model->GetPosition(row)) : nullptr;
    if (!record)
        return S_OK;
    std::string path;
    if (!GetItemDisplayName(record->folder.get(), record->child, SHGDN_FORPARSING, path))
        path.clear();
    m_progressDialog.SetStatusText(path);
    if (path.empty())
        return S_OK;
    m_progressDialog.AppendText(path);

    const CBatchStep::Setup setup{
        m_tagsRegistry,
        m_editMetadata,
        m_options,
        m_exportTemplate,
        m_columns,
        [this](const std::string& file) { return OpenImage(file); },
        [this](ParsedFilePtr parsed) { return OpenImage(std::string(), std::move(parsed)); },
        *this,
        this};
    CBatchStep step(setup, m_batch, operation, path);
    const HRESULT result = step.Run(*record);
    // Each file's line ends with its outcome.
    m_progressDialog.AppendText(step.GetOutcomeText());
    m_progressDialog.AppendNewLine();
    if (!step.IsRowDone())
        return result;
    // Every processed row but the focused one leaves the selection; the worker
    // goes on from this row's index, so the walk is not disturbed.
    CFileListViewCtrl* list = m_fileListView->GetListCtrl();
    if (list->selectionModel() && list->selectionModel()->currentIndex().row() != row)
        list->selectionModel()->select(model->index(row, 0),
                                       QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    model->UpdateRow(row);
    return result;
}

void CMainFrame::OnBatchDone(HRESULT result, BatchOperation operation)
{
    TraceMessage(WM_USER_BATCH_DONE, "CMainFrame::OnBatchDone");
    m_progressDialog.AppendText(LoadResString(IDS_BATCH_DONE));
    m_progressDialog.AppendNewLine();
    RemoveGoneRows();
    if (m_fileListView) {
        if (const FileListPosition focused = m_fileListView->GetFocusedPosition()) {
            if (const FileListItem* record = m_fileListView->GetItem(focused))
                ShowItem(record);
        }
    }
    m_waitCursor.Restore();
    AppendBatchReport(m_progressDialog, result, operation, m_batch);
}

void CMainFrame::OnProgressClosed()
{
    TraceMessage(WM_USER_PROGRESS_CLOSED, "CMainFrame::OnProgressClosed");
    if (m_waitGate.IsInStep()) {
        // Closed from inside a row's step (a message box of the step, its
        // wait for the write helper): the worker waits for that step, so only
        // the flag is set; a wait for the helper is given up, and the worker
        // stops before its next row once the step has returned.
        m_waitGate.StopStep();
        m_batchWorker.RequestStop();
        return;
    }
    m_batchWorker.StopAndWait();
    // Windows 6 did not show the rewritten files of the desktop folder until told to.
    const BatchOperation operation = m_batchWorker.GetOperation();
    if (Platform::GetWindowsMajorVersion() == 6 &&
        (operation == BATCH_OP_EDIT || operation == BATCH_OP_CLEAR || operation == BATCH_OP_IMPORT_XML ||
         operation == BATCH_OP_IMPORT_EXCEL || operation == BATCH_OP_IMPORT_TEXT)) {
        std::string desktop;
        if (Platform::GetDesktopDirectory(desktop) && m_currentFolderPath.find(desktop) != std::string::npos)
            RefreshDesktop();
    }
}

void CMainFrame::RefreshDesktop()
{
    Platform::RefreshDesktopWindow();
}

// ---- The steps' export rows and text import ---------------------------------------------------

void CMainFrame::WriteExcelRows(Platform::IDbDatabase& database, const CImiMetadata& metadata,
                                std::uint16_t family, ExportLeftOut& leftOut)
{
    std::vector<ExchangeRow> rows;
    CollectFamilyRows(m_tagsRegistry, metadata, family, rows);
    InsertExcelRows(database, rows, &leftOut);
}

void CMainFrame::WriteExcelTemplateRows(Platform::IDbDatabase& database, const CImiMetadata* metadata,
                                        ExportLeftOut& leftOut)
{
    std::vector<ExchangeRow> rows;
    CollectTemplateRows(m_tagsRegistry, metadata, m_exportTemplate.ids, rows);
    InsertExcelRows(database, rows, &leftOut);
}

HRESULT CMainFrame::WriteCsvRows(CImiStreamFileIo& file, const CImiMetadata& metadata, std::uint16_t family,
                                 ExportLeftOut& leftOut)
{
    std::vector<ExchangeRow> rows;
    CollectFamilyRows(m_tagsRegistry, metadata, family, rows);
    return WriteCsvLines(file, rows, &leftOut);
}

HRESULT CMainFrame::WriteCsvTemplateRows(CImiStreamFileIo& file, const CImiMetadata* metadata,
                                         ExportLeftOut& leftOut)
{
    std::vector<ExchangeRow> rows;
    CollectTemplateRows(m_tagsRegistry, metadata, m_exportTemplate.ids, rows);
    return WriteCsvLines(file, rows, &leftOut);
}

HRESULT CMainFrame::ImportCsv(const std::string& path, CImiImage& image)
{
    return m_batch.ApplyTextImport(m_tagsRegistry, path, image);
}
