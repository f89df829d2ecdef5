// The frame's batches over the selected files: the commands that start them,
// the batch worker's start, per-row and end messages, the progress dialog's
// close, and the per-file exports and imports.
//
// Every step runs on the user-interface thread while the worker waits. A
// rewritten image goes to a new file in its folder that takes the image's
// path only once it is complete (imagereplace.h).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QThread>

#include "app/appmessages.h"
#include "app/editing/metadataexchange.h"
#include "app/filelistview.h"
#include "app/imagereplace.h"
#include "app/itemidlist.h"
#include "app/mainframe.h"
#include "app/messagebox.h"
#include "app/openfiledialog.h"
#include "app/platform/errortext.h"
#include "app/platform/xlsdbkit.h"
#include "app/scopeexit.h"
#include "app/tempfiles.h"
#include "app/userinputblocker.h"
#include "imilib/imifilereplace.h"
#include "imilib/imiimage.h"
#include "imilib/imithumbnail.h"
#include "res/resource.h"
#include "res/stringtable.h"

using namespace IMILib;

namespace {

// The open dialogs' filters: one kind of file, then every file.
constexpr const char* kAllFilesText = "All Files (*.*)";
constexpr const char* kAllFilesPattern = "*.*";

// The side of the square a new EXIF thumbnail is fitted into.
constexpr int kThumbnailBox = 160;

// "Error(%#x): " with the code.
std::string ErrorPrefix(HRESULT result)
{
    char number[24] = {};
    std::snprintf(number, sizeof number, "%#x", static_cast<unsigned>(result));
    std::string text = LoadResString(IDS_BATCH_ERROR_PREFIX);
    const std::size_t at = text.find("%#x");
    if (at != std::string::npos)
        text.replace(at, 3, number);
    return text;
}

// The completion lines of an operation; 0 stands for an empty line.
std::vector<int> CompletionLines(BatchOperation operation)
{
    switch (operation) {
    case BATCH_EDIT:
        return {IDS_WRITE_DONE};
    case BATCH_CLEAR:
        return {IDS_CLEAR_DONE};
    case BATCH_EXPORT_XML:
        return {IDS_EXPORT_XML_DONE, IDS_EXPORT_XML_NAMES, IDS_EXPORT_XML_EXTENSIONS, 0,
                IDS_EXPORT_XML_PLACE};
    case BATCH_IMPORT_XML:
    case BATCH_IMPORT_EXCEL:
    case BATCH_IMPORT_TEXT:
        return {IDS_IMPORT_DONE};
    case BATCH_EXPORT_EXCEL:
        return {IDS_EXPORT_EXCEL_DONE, IDS_EXPORT_EXCEL_NAMES, IDS_EXPORT_EXCEL_EXTENSIONS, 0,
                IDS_EXPORT_EXCEL_PLACE};
    case BATCH_EXPORT_TEXT:
        return {IDS_EXPORT_TEXT_DONE, IDS_EXPORT_TEXT_NAMES, IDS_EXPORT_TEXT_EXTENSIONS, 0,
                IDS_EXPORT_TEXT_PLACE};
    case BATCH_COPY_EXIF_TO_XMP:
        return {IDS_COPY_EXIF_TO_XMP_DONE};
    case BATCH_COPY_XMP_TO_EXIF:
        return {IDS_COPY_XMP_TO_EXIF_DONE};
    case BATCH_COPY_IPTC_TO_XMP:
        return {IDS_COPY_IPTC_TO_XMP_DONE};
    case BATCH_COPY_XMP_TO_IPTC:
        return {IDS_COPY_XMP_TO_IPTC_DONE};
    default:
        return {};
    }
}

class CFlagScope {
public:
    explicit CFlagScope(bool& flag) : m_flag(flag), m_old(std::exchange(flag, true)) {}
    CFlagScope(const CFlagScope&) = delete;
    CFlagScope& operator=(const CFlagScope&) = delete;
    ~CFlagScope() { m_flag = m_old; }

private:
    bool& m_flag;
    bool m_old;
};

// An EXIF thumbnail made from the image's own picture, fitted into 160 x 160;
// the image keeps none when any step fails.
void AddExifThumbnail(CImiImage& image)
{
    QImage picture;
    if (Failed(image.DecodeImage(picture)) || picture.isNull() || picture.height() <= 0)
        return;
    const double ratio = static_cast<double>(picture.width()) / picture.height();
    int width = kThumbnailBox;
    int height = kThumbnailBox;
    if (ratio > 1)
        height = static_cast<int>(kThumbnailBox / ratio);
    else
        width = static_cast<int>(kThumbnailBox * ratio);
    CImiRef<CImiThumbnailCompressed> thumbnail(new CImiThumbnailCompressed());
    if (thumbnail->ResampleFrom(picture, std::max(1, width), std::max(1, height)))
        image.SetThumbnail(CImiRef<CImiThumbnail>(thumbnail));
}

} // namespace

// ---- Starting a batch -------------------------------------------------------------------------

void CMainFrame::StartBatch(int operation)
{
    TraceMessage(TRACE_BATCH_REQUESTED, "CMainFrame::StartBatch", 0, operation);
    if (m_closing || !m_fileListView || HoldWhileBusy([this, operation] { StartBatch(operation); }))
        return;
    if (!StopBatch())
        return;
    m_batchWorker.Start(this, m_fileListView->GetListCtrl(), static_cast<BatchOperation>(operation));
}

bool CMainFrame::StopBatch()
{
    if (m_inBatchItem) {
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
        StartBatch(BATCH_CLEAR);
    return true;
}

bool CMainFrame::OnCopyExifToXmp(int, int)
{
    StartBatch(BATCH_COPY_EXIF_TO_XMP);
    return true;
}

bool CMainFrame::OnCopyXmpToExif(int, int)
{
    StartBatch(BATCH_COPY_XMP_TO_EXIF);
    return true;
}

bool CMainFrame::OnCopyIptcToXmp(int, int)
{
    StartBatch(BATCH_COPY_IPTC_TO_XMP);
    return true;
}

bool CMainFrame::OnCopyXmpToIptc(int, int)
{
    StartBatch(BATCH_COPY_XMP_TO_IPTC);
    return true;
}

bool CMainFrame::OnImportXml(int, int)
{
    const std::string path = ChooseImportFile("XML Files (*.xml)", "*.xml", "xml");
    // A running batch ends first: a row of it still on its way would
    // otherwise be done with the new import file.
    if (path.empty() || !StopBatch())
        return true;
    m_importPath = path;
    StartBatch(BATCH_IMPORT_XML);
    return true;
}

bool CMainFrame::OnExportXml(int, int)
{
    StartBatch(BATCH_EXPORT_XML);
    return true;
}

bool CMainFrame::OnImportExcel(int, int)
{
    const std::string path = ChooseImportFile("Microsoft Office Excel (*.xls)", "*.xls", "xls");
    if (path.empty() || !StopBatch())
        return true;
    m_importTags.clear();
    m_importValues.clear();
    m_importPath = path;
    // The workbook is read in a process of its own; the window stays alive meanwhile.
    ExcelReadResult read = ExcelReadResult::ConnectFailed;
    {
        BeginBusy();
        const CScopeExit endBusy([this] { EndBusy(); });
        read = ReadExcelImport(path, m_importTags, m_importValues);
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
    StartBatch(BATCH_IMPORT_EXCEL);
    return true;
}

bool CMainFrame::OnExportExcel(int, int)
{
    StartBatch(BATCH_EXPORT_EXCEL);
    return true;
}

bool CMainFrame::OnImportCsv(int, int)
{
    const std::string path = ChooseImportFile("Text Files (*.txt)", "*.txt", "txt");
    if (path.empty() || !StopBatch())
        return true;
    m_importPath = path;
    StartBatch(BATCH_IMPORT_TEXT);
    return true;
}

bool CMainFrame::OnExportCsv(int, int)
{
    StartBatch(BATCH_EXPORT_TEXT);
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
    // The refused tags reported at the end are this batch's: an import that
    // processes no file has none. A text import reads its file anew.
    m_failedTags.Clear();
    m_importTextRead = S_FALSE;
    m_batchTally = BatchTally();
    if (operation == BATCH_EDIT) {
        m_progressDialog.AppendText(LoadResString(IDS_BATCH_UPDATING));
        m_progressDialog.AppendNewLine();
    }
    m_waitCursor.Set();
}

void CMainFrame::RefreshRowValues(FileListItem& record, const CImiImage* image) const
{
    const CImiRef<CImiMetadata> metadata = image ? image->GetMetadata() : CImiRef<CImiMetadata>();
    record.values.assign(m_columns.size(), CImiRef<CImiVar>());
    if (!metadata)
        return;
    for (std::size_t i = 0; i < m_columns.size(); ++i)
        record.values[i] = metadata->GetValue(m_columns[i].tag);
}

void CMainFrame::RefreshRowFromFile(FileListItem& record, const std::string& path)
{
    // Read as the list reads a file it adds: a file that is gone leaves the row empty.
    const CImiRef<CImiImage> image = path.empty() ? CImiRef<CImiImage>() : OpenImage(path);
    RefreshRowValues(record, image.Get());
}

HRESULT CMainFrame::OpenBatchImage(const std::string& path, CImiRef<CImiImage>& image, std::string& reason)
{
    image.Reset();
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        const HRESULT result = HResultFromErrno(errno);
        reason = GetErrorText(static_cast<std::uint32_t>(result));
        return result;
    }
    image = m_tagsRegistry.OpenImage(path);
    if (!image || Failed(image->ReadMetadata())) {
        image.Reset();
        reason = LoadResString(IDS_BATCH_FILE_UNREADABLE);
        return IMI_E_READ_FAILED;
    }
    return S_OK;
}

void CMainFrame::FinishBatchRow(int row, HRESULT result, bool unchanged, const std::string& reason)
{
    std::string outcome;
    if (Failed(result)) {
        ++m_batchTally.failed;
        outcome = " ... Fail.";
        if (!reason.empty())
            outcome += FormatText(IDS_BATCH_REASON, reason);
    } else if (unchanged) {
        ++m_batchTally.unchanged;
        outcome = LoadResString(IDS_BATCH_UNCHANGED);
    } else {
        outcome = " ... OK.";
    }
    m_progressDialog.AppendText(outcome);

    // Every processed row but the focused one leaves the selection; the worker
    // goes on from this row's index, so the walk is not disturbed.
    CFileListModel* model = m_fileListView->GetModel();
    CFileListViewCtrl* list = m_fileListView->GetListCtrl();
    const QModelIndex index = model->index(row, 0);
    if (list->selectionModel() && list->selectionModel()->currentIndex().row() != row)
        list->selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    model->UpdateRow(row);
}

HRESULT CMainFrame::OnBatchItem(int row, BatchOperation operation)
{
    TraceMessage(WM_USER_BATCH_ITEM, "CMainFrame::OnBatchItem");
    const CFlagScope inItem(m_inBatchItem);
    BeginBusy();
    const CScopeExit endBusy([this] { EndBusy(); });
    m_stopStep = false;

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
    // A file that is gone or cannot be read fails with its reason; the batch goes on.
    CImiRef<CImiImage> image;
    std::string reason;
    if (const HRESULT opened = OpenBatchImage(path, image, reason); Failed(opened)) {
        FinishBatchRow(row, opened, false, reason);
        return S_OK;
    }

    const std::string imagePath = image->GetIo().GetPath();
    // A link is kept: the file it names is the one rewritten.
    const std::string target = ImiResolveReplaceTarget(imagePath);
    // What the file was when it was read: only that file is ever replaced.
    ReplaceIdentity original = GetReplaceIdentity(target);
    if (original.device != image->GetIo().GetDevice() || original.inode != image->GetIo().GetInode() ||
        original.size != image->GetIo().GetSize())
        original.valid = false;
    CImiStreamFileIo temporary;
    bool written = false;   // the new file is complete
    bool unchanged = false; // the operation found nothing to change: the file stays as it is
    // A file we may not rewrite is refused before any work is done on it.
    HRESULT result = IsImageRewrite(operation) ? CheckReplaceTarget(target) : S_OK;
    const auto write = [&] {
        result = temporary.OpenTemporary(GetReplaceFolder(target), kTempPrefix);
        if (Succeeded(result))
            result = image->WriteMetadata(temporary);
        written = Succeeded(result);
    };

    switch (Failed(result) ? BATCH_NONE : operation) {
    case BATCH_EDIT:
        if (!image->GetMetadata())
            image->SetMetadata(CImiRef<CImiMetadata>(new CImiMetadata()));
        // Only what the edit changes in this file is written; a file it
        // changes nothing in is not rewritten at all.
        unchanged = image->GetMetadata()->ApplyChanges(m_editMetadata) == 0;
        if (unchanged)
            break;
        if (m_options.CreateExifThumbnail && !image->GetThumbnail())
            AddExifThumbnail(*image);
        write();
        break;
    case BATCH_CLEAR:
        image->ClearMetadata();
        image->SetMetadata(CImiRef<CImiMetadata>());
        write();
        break;
    case BATCH_EXPORT_XML: {
        const std::string xmlPath = imagePath + ".xml";
        if (m_exportTemplate.useTemplate)
            result = image->ExportXmlTemplate(
                xmlPath, std::vector<ImiTagId>(m_exportTemplate.ids.begin(), m_exportTemplate.ids.end()));
        else
            result = image->ExportXml(xmlPath);
        break;
    }
    case BATCH_IMPORT_XML:
        result = image->ImportXml(m_importPath);
        unchanged = result == S_FALSE;
        if (result == S_OK)
            write();
        else if (unchanged)
            result = S_OK;
        break;
    case BATCH_EXPORT_EXCEL:
        result = ExportExcelFile(imagePath, image->GetMetadata().Get());
        // The export file's failures end the step at once, the path logged
        // without an outcome; a table that could not be made was reported.
        if (result == S_FALSE)
            return S_OK;
        if (Failed(result))
            return result;
        break;
    case BATCH_IMPORT_EXCEL:
        m_failedTags.Clear();
        if (!image->GetMetadata())
            image->SetMetadata(CImiRef<CImiMetadata>(new CImiMetadata()));
        unchanged = ApplyImportedPairs(m_tagsRegistry, *image->GetMetadata(), m_importTags, m_importValues,
                                       m_failedTags) == 0;
        if (!unchanged)
            write();
        break;
    case BATCH_EXPORT_TEXT:
        result = ExportTextFile(imagePath, image->GetMetadata().Get());
        if (result == APP_E_FILE_OPEN_FAILED)
            return result;
        break;
    case BATCH_IMPORT_TEXT:
        result = ImportCsv(m_importPath, *image);
        if (Failed(result))
            return result;
        unchanged = result == S_FALSE;
        result = S_OK;
        if (!unchanged)
            write();
        break;
    case BATCH_COPY_EXIF_TO_XMP:
    case BATCH_COPY_XMP_TO_EXIF:
    case BATCH_COPY_IPTC_TO_XMP:
    case BATCH_COPY_XMP_TO_IPTC:
        if (operation == BATCH_COPY_EXIF_TO_XMP)
            image->CopyExifToXmp();
        else if (operation == BATCH_COPY_XMP_TO_EXIF)
            image->CopyXmpToExif();
        else if (operation == BATCH_COPY_IPTC_TO_XMP)
            image->CopyIptcToXmp();
        else
            image->CopyXmpToIptc();
        // A conversion Exiv2 failed on changed nothing: there is nothing to write.
        if (image->LastBlockOperationSucceeded())
            write();
        else
            result = IMI_E_WRITE_FAILED;
        break;
    default:
        break;
    }

    // Why a write failed, in the library's words; the image goes before its file is replaced.
    // A write the user stopped ends the batch as a stop does, without an error report.
    const bool stopped = result == E_ABORT;
    if (stopped)
        reason = LoadResString(IDS_BATCH_WRITE_STOPPED);
    else if (Failed(result))
        reason = m_batchTally.problem = image->GetLastWriteProblem();
    image.Reset();

    std::string kept;
    if (written)
        result =
            ReplaceImageFile(temporary.GetPath(), target, original, m_options.MoveToRecycleBin != 0, &kept);
    if (!kept.empty()) {
        m_batchTally.kept = kept;
        reason = FormatText(IDS_BATCH_KEPT_AS, kept);
    }
    if (result == APP_E_FILE_CHANGED || result == APP_E_FILE_HAS_LINKS)
        m_importPath = imagePath;
    else if (written && Succeeded(result))
        ++m_batchTally.written;
    // The row shows the file as it is now: the new one, or the old one where it was kept.
    RefreshRowFromFile(*record, path);
    FinishBatchRow(row, result, unchanged, reason);

    // A new file that did not take the image's place goes.
    temporary.Discard();
    return stopped ? APP_E_BATCH_STOPPED : result;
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
    AppendReport(result, operation);
}

void CMainFrame::AppendReport(HRESULT result, BatchOperation operation)
{
    if (Succeeded(result)) {
        // The completion lines claim every file: not when one failed, and not
        // when no file needed a change.
        if (m_batchTally.failed > 0) {
            m_progressDialog.AppendText(
                FormatText(IDS_BATCH_FILES_FAILED, std::to_string(m_batchTally.failed)));
            m_progressDialog.AppendNewLine();
        } else if (m_batchTally.unchanged > 0 && m_batchTally.written == 0) {
            m_progressDialog.AppendText(LoadResString(IDS_BATCH_NOTHING_CHANGED));
            m_progressDialog.AppendNewLine();
        } else {
            for (int id : CompletionLines(operation)) {
                if (id != 0)
                    m_progressDialog.AppendText(LoadResString(id));
                m_progressDialog.AppendNewLine();
            }
        }
    }
    if ((Succeeded(result) || result == APP_E_BATCH_STOPPED) &&
        (operation == BATCH_IMPORT_EXCEL || operation == BATCH_IMPORT_TEXT)) {
        for (const std::string& tag : m_failedTags.listed) {
            m_progressDialog.AppendNewLine();
            m_progressDialog.AppendText(FormatText(IDS_TAG_NOT_EDITABLE, tag));
        }
        // The rest only counted: a line per tag could be a million lines.
        if (m_failedTags.count > m_failedTags.listed.size()) {
            m_progressDialog.AppendNewLine();
            m_progressDialog.AppendText(FormatText(
                IDS_TAGS_NOT_EDITABLE_MORE, std::to_string(m_failedTags.count - m_failedTags.listed.size())));
        }
    }
    if (Succeeded(result) || result == APP_E_BATCH_STOPPED)
        return;
    std::string message;
    if (result == IMI_E_WRITE_NOT_SUPPORTED)
        message = LoadResString(IDS_NOT_SUPPORTED);
    else if (result == APP_E_FILE_OPEN_FAILED)
        message = FormatText(IDS_FILE_OPEN_FAILED, m_importPath);
    else if (result == APP_E_FILE_LOCKED)
        message = FormatText(IDS_FILE_LOCKED, m_importPath);
    else if (result == APP_E_FILE_CHANGED)
        message = m_batchTally.kept.empty()
                      ? FormatText(IDS_FILE_CHANGED, m_importPath)
                      : FormatText(IDS_FILE_CHANGED_KEPT, m_importPath, m_batchTally.kept);
    else if (result == APP_E_FILE_HAS_LINKS)
        message = FormatText(IDS_FILE_HAS_LINKS, m_importPath);
    else
        message = GetErrorText(static_cast<std::uint32_t>(result));
    if (message.empty())
        return;
    // The library's reason for a write it refused follows its code's text.
    if (!m_batchTally.problem.empty())
        message += FormatText(IDS_BATCH_REASON, m_batchTally.problem);
    m_progressDialog.AppendText(ErrorPrefix(result) + message);
    m_progressDialog.AppendNewLine();
}

void CMainFrame::OnProgressClosed()
{
    TraceMessage(WM_USER_PROGRESS_CLOSED, "CMainFrame::OnProgressClosed");
    if (m_inBatchItem) {
        // Closed from inside a row's step (a message box of the step, its
        // wait for the write helper): the worker waits for that step, so only
        // the flag is set; a wait for the helper is given up, and the worker
        // stops before its next row once the step has returned.
        m_stopStep = true;
        m_batchWorker.RequestStop();
        return;
    }
    m_batchWorker.StopAndWait();
    // The Windows desktop had to be told to redraw itself after a batch;
    // file managers here notice changed files by themselves.
}

// ---- Exports and imports of one file ----------------------------------------------------------

void CMainFrame::WriteExcelRows(Platform::IDbDatabase& database, const CImiMetadata& metadata,
                                std::uint16_t family)
{
    std::vector<ExchangeRow> rows;
    CollectFamilyRows(m_tagsRegistry, metadata, family, rows);
    InsertExcelRows(database, rows);
}

void CMainFrame::WriteExcelTemplateRows(Platform::IDbDatabase& database, const CImiMetadata* metadata)
{
    std::vector<ExchangeRow> rows;
    CollectTemplateRows(m_tagsRegistry, metadata, m_exportTemplate.ids, rows);
    InsertExcelRows(database, rows);
}

HRESULT CMainFrame::WriteCsvRows(CImiStreamFileIo& file, const CImiMetadata& metadata, std::uint16_t family)
{
    std::vector<ExchangeRow> rows;
    CollectFamilyRows(m_tagsRegistry, metadata, family, rows);
    return WriteCsvLines(file, rows);
}

HRESULT CMainFrame::WriteCsvTemplateRows(CImiStreamFileIo& file, const CImiMetadata* metadata)
{
    std::vector<ExchangeRow> rows;
    CollectTemplateRows(m_tagsRegistry, metadata, m_exportTemplate.ids, rows);
    return WriteCsvLines(file, rows);
}

HRESULT CMainFrame::ExportExcelFile(const std::string& imagePath, const CImiMetadata* metadata)
{
    // The workbook is built in a private folder beside the image and then
    // renamed over an old one: a workbook that exists stays whole until the
    // new one is complete.
    const std::string exportPath = imagePath + ".xls";
    const std::string target = ImiResolveReplaceTarget(exportPath);
    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        m_importPath = exportPath;
        return APP_E_FILE_LOCKED;
    }
    const std::string folder = GetReplaceFolder(target);
    CTempWorkFolder workFolder;
    if (workFolder.Create(folder) != 0) {
        m_importPath = exportPath;
        return APP_E_FILE_OPEN_FAILED;
    }
    const std::string workbook = workFolder.GetPath() + "/" + kWorkFolderWorkbook;

    Platform::CXlsSystem system;
    system.Initialize();
    std::unique_ptr<Platform::IDbDatabase> database = system.CreateDatabase();
    if (!database || !database->Open(nullptr, Platform::XlsConnectionText(workbook, false), "", "", 0)) {
        system.Terminate();
        m_importPath = exportPath;
        return APP_E_FILE_OPEN_FAILED;
    }
    if (!database->ExecuteSQL(kExcelCreateTable, Platform::DB_OPEN_TYPE_FORWARD_ONLY)) {
        Platform::IDbErrors* errors = database->GetErrors();
        const Platform::IDbError* error = errors ? errors->GetError(0) : nullptr;
        const bool tableExists = error && error->GetErrorCode() == Platform::XLS_ERROR_TABLE_EXISTS;
        database->Close();
        system.Terminate();
        workFolder.Remove();
        if (!tableExists) {
            // The new workbook could not be written at all (a full disk, say):
            // that is no table that exists already.
            m_importPath = exportPath;
            return APP_E_FILE_OPEN_FAILED;
        }
        AppMessageBox(this, LoadResQString(IDS_EXCEL_TABLE_EXISTS), LoadResQString(IDS_APP_TITLE), MB_OK);
        return S_FALSE;
    }
    if (m_exportTemplate.useTemplate) {
        WriteExcelTemplateRows(*database, metadata);
    } else if (metadata) {
        for (std::uint16_t family : {IMI_FAMILY_FILE, IMI_FAMILY_EXIF, IMI_FAMILY_IPTC})
            WriteExcelRows(*database, *metadata, family);
    }
    // The rows reach the workbook when the connection closes.
    const bool closed = database->Close();
    system.Terminate();
    HRESULT result = S_OK;
    if (!closed) {
        result = APP_E_FILE_OPEN_FAILED;
    } else {
        CarryOverAttributes(exists ? target : std::string(), workbook);
        if (::rename(workbook.c_str(), target.c_str()) != 0)
            result = exists ? APP_E_FILE_LOCKED : APP_E_FILE_OPEN_FAILED;
    }
    workFolder.Remove();
    if (Failed(result)) {
        m_importPath = exportPath;
        return result;
    }
    FlushFolder(folder);
    return S_OK;
}

HRESULT CMainFrame::ExportTextFile(const std::string& imagePath, const CImiMetadata* metadata)
{
    // Written into a new file that takes the export's name only when complete.
    const std::string exportPath = imagePath + ".txt";
    const std::string target = ImiResolveReplaceTarget(exportPath);
    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    CImiStreamFileIo file;
    if ((exists && !S_ISREG(old.st_mode)) ||
        Failed(file.OpenTemporary(GetReplaceFolder(target), kTempPrefix))) {
        m_importPath = exportPath;
        return APP_E_FILE_OPEN_FAILED;
    }
    CarryOverAttributes(exists ? target : std::string(), file.GetPath());
    HRESULT result = S_OK;
    if (m_exportTemplate.useTemplate) {
        result = WriteCsvTemplateRows(file, metadata);
    } else if (metadata) {
        for (std::uint16_t family : {IMI_FAMILY_FILE, IMI_FAMILY_EXIF, IMI_FAMILY_IPTC}) {
            result = WriteCsvRows(file, *metadata, family);
            if (Failed(result))
                break;
        }
    }
    if (Succeeded(result))
        result = file.Commit();
    if (Succeeded(result) && ::rename(file.GetPath().c_str(), target.c_str()) != 0)
        result = HResultFromErrno(errno);
    if (Failed(result)) {
        file.Discard();
        return result;
    }
    FlushFolder(GetReplaceFolder(target));
    return S_OK;
}

HRESULT CMainFrame::ImportCsv(const std::string& path, CImiImage& image)
{
    // Read and cut into pairs once for the whole batch.
    if (m_importTextRead == S_FALSE) {
        m_importTags.clear();
        m_importValues.clear();
        std::string text;
        m_importTextRead = ReadCsvFile(path, text);
        if (Succeeded(m_importTextRead))
            ParseCsvText(text, m_importTags, m_importValues);
    }
    if (Failed(m_importTextRead))
        return APP_E_FILE_OPEN_FAILED;
    m_failedTags.Clear();
    if (!image.GetMetadata())
        image.SetMetadata(CImiRef<CImiMetadata>(new CImiMetadata()));
    const int changed =
        ApplyImportedPairs(m_tagsRegistry, *image.GetMetadata(), m_importTags, m_importValues, m_failedTags);
    return changed == 0 ? S_FALSE : S_OK;
}

// ---- Events while a step runs -------------------------------------------------------------------

bool CMainFrame::OnChildWait()
{
    // The window's events belong to its own thread.
    if (QThread::currentThread() != thread())
        return false;
    BeginBusy();
    const CScopeExit endBusy([this] { EndBusy(); });
    {
        // Of the user's input only the progress dialog's gets through.
        const CUserInputBlocker blocker(m_progressDialog.GetWindow());
        // Calls posted while the step's own call was being delivered would
        // wait for the outer delivery: they are delivered here.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return m_inBatchItem && m_stopStep;
}

bool CMainFrame::HoldWhileBusy(std::function<void()> action)
{
    if (m_busy == 0)
        return false;
    m_held.push_back(std::move(action));
    return true;
}

void CMainFrame::EndBusy()
{
    if (--m_busy > 0 || m_held.empty())
        return;
    // Posted, in order: they run once the step has returned, before the
    // worker's next call, which comes after them.
    for (std::function<void()>& action : std::exchange(m_held, {}))
        QMetaObject::invokeMethod(this, std::move(action), Qt::QueuedConnection);
}
