#include "app/batchstep.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include <QImage>

#include "app/appmessages.h"
#include "app/filelistview.h"
#include "app/imagereplace.h"
#include "app/messagebox.h"
#include "app/platform/errortext.h"
#include "app/platform/xlsdbkit.h"
#include "app/tempfiles.h"
#include "imilib/imifilereplace.h"
#include "imilib/imifilework.h"
#include "imilib/imithumbnail.h"
#include "imilib/imixml.h"
#include "imilib/tagsregistry.h"
#include "res/resource.h"
#include "res/stringtable.h"

using namespace IMILib;

namespace {

// The side of the square a new EXIF thumbnail is fitted into.
constexpr int kThumbnailBox = 160;

// An EXIF thumbnail made from the image's own picture, fitted into 160 x 160;
// the image keeps none when any step fails. True when the image got one.
bool AddExifThumbnail(CImiImage& image)
{
    QImage picture;
    if (Failed(image.DecodeImage(picture)) || picture.isNull() || picture.height() <= 0)
        return false;
    const double ratio = static_cast<double>(picture.width()) / picture.height();
    int width = kThumbnailBox;
    int height = kThumbnailBox;
    if (ratio > 1)
        height = static_cast<int>(kThumbnailBox / ratio);
    else
        width = static_cast<int>(kThumbnailBox * ratio);
    CImiRef<CImiThumbnailCompressed> thumbnail(new CImiThumbnailCompressed());
    if (!thumbnail->ResampleFrom(picture, std::max(1, width), std::max(1, height)))
        return false;
    image.SetThumbnail(CImiRef<CImiThumbnail>(thumbnail));
    return true;
}

// Why an XML import file was refused, in words.
std::string XmlRefusalText(ImiXmlRefusal refusal, HRESULT result)
{
    switch (refusal) {
    case ImiXmlRefusal::TooLarge:
        return FormatText(IDS_XML_TOO_LARGE, std::to_string(IMI_XML_DEFAULT_MAX_BYTES / (1024u * 1024u)));
    case ImiXmlRefusal::TooManyAttributes:
        return FormatText(IDS_XML_TOO_MANY_ATTRIBUTES, std::to_string(IMI_XML_MAX_ATTRIBUTES));
    case ImiXmlRefusal::TooManyElements:
        return FormatText(IDS_XML_TOO_MANY_ELEMENTS, std::to_string(IMI_XML_MAX_ELEMENTS));
    case ImiXmlRefusal::Malformed:
        return LoadResString(IDS_XML_MALFORMED);
    case ImiXmlRefusal::Entities:
        return LoadResString(IDS_XML_ENTITIES);
    case ImiXmlRefusal::None:
        break;
    }
    return GetErrorText(static_cast<std::uint32_t>(result));
}

// The last part of a path, as a row names the export or import file beside its photo.
std::string FileName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Why a row failed when nothing more telling was said: the code's text, in
// the row's words for the codes of our own.
std::string FailureReason(HRESULT result)
{
    if (result == APP_E_FILE_CHANGED)
        return LoadResString(IDS_BATCH_CHANGED_REASON);
    if (result == APP_E_FILE_HAS_LINKS)
        return LoadResString(IDS_BATCH_HAS_LINKS_REASON);
    return GetErrorText(static_cast<std::uint32_t>(result));
}

CImiMetadata& MetadataOf(CImiImage& image)
{
    if (!image.GetMetadata())
        image.SetMetadata(CImiRef<CImiMetadata>(new CImiMetadata()));
    return *image.GetMetadata();
}

} // namespace

void BatchShared::BeginBatch()
{
    // The refused tags reported at the end are this batch's: an import that
    // processes no file has none. A text import reads its file anew.
    failedTags.Clear();
    importTextRead = S_FALSE;
    importXmlRead = S_FALSE;
    importXml.clear();
    failed = unchanged = written = 0;
    problem.clear();
    failedPath.clear();
    kept.clear();
}

HRESULT BatchShared::ApplyTextImport(const CTagsRegistry& registry, const std::string& path, CImiImage& image)
{
    // Read and cut into pairs once for the whole batch.
    if (importTextRead == S_FALSE) {
        importTags.clear();
        importValues.clear();
        std::string text;
        std::string reason;
        importTextRead = ReadCsvFile(path, text, &reason);
        if (Succeeded(importTextRead))
            ParseCsvText(text, importTags, importValues);
        else
            problem = reason.empty() ? GetErrorText(static_cast<std::uint32_t>(importTextRead)) : reason;
    }
    if (Failed(importTextRead)) {
        failedPath = path;
        return APP_E_FILE_OPEN_FAILED;
    }
    failedTags.Clear();
    const int changed = ApplyImportedPairs(registry, MetadataOf(image), importTags, importValues, failedTags);
    return changed == 0 ? S_FALSE : S_OK;
}

CBatchStep::CBatchStep(const Setup& setup, BatchShared& batch, BatchOperation operation, std::string path)
    : m_setup(setup), m_batch(batch), m_operation(operation), m_path(std::move(path))
{}

HRESULT CBatchStep::Open(CImiRef<CImiImage>& image)
{
    image.Reset();
    // The file's bytes are read and parsed away from the window's thread;
    // the image is made from them here.
    int err = 0;
    std::unique_ptr<CImiParsedFile> parsed;
    const bool going = ImiRunFileWork([&] {
        struct stat st {};
        if (::stat(m_path.c_str(), &st) != 0)
            err = errno;
        else
            parsed = CImiParsedFile::Parse(m_path);
    });
    if (!going) {
        m_reason = LoadResString(IDS_BATCH_WRITE_STOPPED);
        return E_ABORT;
    }
    if (err != 0) {
        const HRESULT result = HResultFromErrno(err);
        m_reason = GetErrorText(static_cast<std::uint32_t>(result));
        return result;
    }
    image = m_setup.openParsed(std::move(parsed));
    if (!image || Failed(image->ReadMetadata())) {
        image.Reset();
        m_reason = LoadResString(IDS_BATCH_FILE_UNREADABLE);
        return IMI_E_READ_FAILED;
    }
    return S_OK;
}

HRESULT CBatchStep::Run(FileListItem& record)
{
    // A file that is gone or cannot be read fails with its reason; the batch
    // goes on, unless the user stopped it while the file was read.
    CImiRef<CImiImage> image;
    if (const HRESULT opened = Open(image); Failed(opened)) {
        m_rowDone = true;
        Finish(opened);
        return opened == E_ABORT ? APP_E_BATCH_STOPPED : S_OK;
    }

    m_imagePath = image->GetIo().GetPath();
    ImiFileIdentity original;
    HRESULT result = S_OK;
    std::string refusal;
    ImiRunFileWork([&] {
        // A link is kept: the file it names is the one rewritten.
        m_target = ImiResolveReplaceTarget(m_imagePath);
        // What the file was when it was read: only that file is ever replaced.
        original = ImiGetFileIdentity(m_target);
        // A file we may not rewrite is refused before any work is done on it.
        if (IsImageRewrite(m_operation))
            result = CheckReplaceTarget(m_target, &refusal);
    });
    if (original != image->GetIo().GetIdentity())
        original.valid = false;
    if (Failed(result)) {
        // The report's message names a file with a second name by itself.
        if (result == APP_E_FILE_HAS_LINKS)
            m_reason = refusal;
        else
            TellReason(refusal, result);
    }

    if (Succeeded(result)) {
        bool done = true;
        result = Apply(*image, done);
        // An export or import file that could not be made or read ends the
        // step at once and leaves the row alone; a workbook whose table could
        // not be made fails the row, and the batch goes on.
        if (!done) {
            Finish(result == S_FALSE ? APP_E_FILE_OPEN_FAILED : result);
            return result == S_FALSE ? S_OK : result;
        }
    }

    // Why a write failed, in the library's words; the image goes before its file is replaced.
    // A write the user stopped ends the batch as a stop does, without an error report.
    const bool stopped = result == E_ABORT;
    if (stopped)
        m_reason = LoadResString(IDS_BATCH_WRITE_STOPPED);
    else if (Failed(result) && m_reason.empty())
        m_reason = m_batch.problem = image->GetLastWriteProblem();
    image.Reset();

    std::string kept;
    if (m_written)
        ImiRunFileWork([&] {
            result = ReplaceImageFile(m_newFile.GetPath(), m_target, original,
                                      m_setup.options.MoveToRecycleBin != 0, &kept);
        });
    if (!kept.empty()) {
        m_batch.kept = kept;
        m_reason = FormatText(IDS_BATCH_KEPT_AS, kept);
    }
    if (result == APP_E_FILE_CHANGED || result == APP_E_FILE_HAS_LINKS)
        m_batch.failedPath = m_imagePath;
    else if (m_written && Succeeded(result))
        ++m_batch.written;
    // The row shows the file as it is now: the new one, or the old one where it
    // was kept. A file nothing was written for is the one the row shows already.
    if (m_written)
        RefreshRow(record);
    m_rowDone = true;
    Finish(result);

    // A new file that did not take the image's place goes.
    ImiRunFileWork([&] { m_newFile.Discard(); });
    return stopped ? APP_E_BATCH_STOPPED : result;
}

HRESULT CBatchStep::Apply(CImiImage& image, bool& done)
{
    done = true;
    switch (m_operation) {
    case BATCH_OP_EDIT: {
        // Only what the edit changes in this file is written, and the
        // thumbnail the options ask for, which is a change of its own: a file
        // that gets neither is not rewritten at all.
        const bool edited = MetadataOf(image).ApplyChanges(m_setup.edit) != 0;
        const bool thumbnail =
            m_setup.options.CreateExifThumbnail && !image.GetThumbnail() && AddExifThumbnail(image);
        m_unchanged = !edited && !thumbnail;
        return m_unchanged ? S_OK : Write(image);
    }
    case BATCH_OP_CLEAR:
        image.ClearMetadata();
        image.SetMetadata(CImiRef<CImiMetadata>());
        return Write(image);
    case BATCH_OP_EXPORT_XML: {
        const std::string xmlPath = m_imagePath + ".xml";
        if (const HRESULT refused = CheckExportFile(xmlPath, APP_E_FILE_OPEN_FAILED); Failed(refused)) {
            done = false;
            return refused;
        }
        // The document is made here, its file written away from the window's thread.
        const ExportTemplate& tpl = m_setup.exportTemplate;
        const std::vector<ImiTagId> ids(tpl.ids.begin(), tpl.ids.end());
        std::string bytes;
        HRESULT result = image.ExportXmlBytes(bytes, tpl.useTemplate ? &ids : nullptr);
        if (Succeeded(result))
            ImiRunFileWork([&] { result = ImiXmlSaveBytes(xmlPath, bytes); });
        if (Failed(result))
            return ExportFailed(xmlPath, result, NewFileReason(result), false);
        return result;
    }
    case BATCH_OP_IMPORT_XML: {
        const HRESULT result = ImportXml(image);
        m_unchanged = result == S_FALSE;
        if (result == S_OK)
            return Write(image);
        return m_unchanged ? S_OK : result;
    }
    case BATCH_OP_EXPORT_EXCEL: {
        // A table that could not be made was reported (S_FALSE): the batch goes on.
        const HRESULT result = ExportExcelFile(image.GetMetadata().Get());
        done = Succeeded(result) && result != S_FALSE;
        return result;
    }
    case BATCH_OP_IMPORT_EXCEL:
        m_batch.failedTags.Clear();
        m_unchanged = ApplyImportedPairs(m_setup.registry, MetadataOf(image), m_batch.importTags,
                                         m_batch.importValues, m_batch.failedTags) == 0;
        return m_unchanged ? S_OK : Write(image);
    case BATCH_OP_EXPORT_TEXT: {
        const HRESULT result = ExportTextFile(image.GetMetadata().Get());
        done = result != APP_E_FILE_OPEN_FAILED && result != APP_E_FILE_HAS_LINKS;
        return result;
    }
    case BATCH_OP_IMPORT_TEXT: {
        const HRESULT result = m_setup.exchange.ImportCsv(m_batch.importPath, image);
        if (Failed(result)) {
            m_reason = FormatText(IDS_BATCH_IMPORT_FAILED, FileName(m_batch.importPath),
                                  m_batch.problem.empty() ? FailureReason(result) : m_batch.problem);
            done = false;
            return result;
        }
        m_unchanged = result == S_FALSE;
        return m_unchanged ? S_OK : Write(image);
    }
    case BATCH_OP_COPY_EXIF_TO_XMP:
    case BATCH_OP_COPY_XMP_TO_EXIF:
    case BATCH_OP_COPY_IPTC_TO_XMP:
    case BATCH_OP_COPY_XMP_TO_IPTC:
        if (m_operation == BATCH_OP_COPY_EXIF_TO_XMP)
            image.CopyExifToXmp();
        else if (m_operation == BATCH_OP_COPY_XMP_TO_EXIF)
            image.CopyXmpToExif();
        else if (m_operation == BATCH_OP_COPY_IPTC_TO_XMP)
            image.CopyIptcToXmp();
        else
            image.CopyXmpToIptc();
        // A conversion Exiv2 failed on changed nothing: there is nothing to write.
        if (!image.LastBlockOperationSucceeded())
            return IMI_E_WRITE_NOT_SUPPORTED;
        // Only the target block changes: what the read derived from the old
        // blocks (an aperture from the f-number, the GPS defaults) is not written.
        image.SetMetadata(CImiRef<CImiMetadata>());
        return Write(image);
    default:
        return S_OK;
    }
}

HRESULT CBatchStep::Write(CImiImage& image)
{
    HRESULT result = S_OK;
    ImiRunFileWork([&] { result = m_newFile.OpenTemporary(GetReplaceFolder(m_target), kTempPrefix); });
    if (Failed(result)) {
        TellReason(NewFileReason(result), result);
        return result;
    }
    result = image.WriteMetadata(m_newFile);
    // A new file that is the old one byte for byte changes nothing: the file stays.
    if (result == S_FALSE) {
        m_newFile.Discard();
        m_unchanged = true;
        return S_OK;
    }
    m_written = Succeeded(result);
    return result;
}

void CBatchStep::RefreshRow(FileListItem& record) const
{
    // Read as the list reads a file it adds, its bytes away from the window's
    // thread: a file that is gone leaves the row empty.
    std::unique_ptr<CImiParsedFile> parsed;
    ImiRunFileWork([&] { parsed = CImiParsedFile::Parse(m_path); });
    const CImiRef<CImiImage> image = m_setup.openParsed(std::move(parsed));
    const CImiRef<CImiMetadata> metadata = image ? image->GetMetadata() : CImiRef<CImiMetadata>();
    const std::vector<FileListColumn>& columns = m_setup.columns;
    record.values.assign(columns.size(), CImiRef<CImiVar>());
    if (!metadata)
        return;
    for (std::size_t i = 0; i < columns.size(); ++i)
        record.values[i] = metadata->GetValue(columns[i].tag);
}

void CBatchStep::Finish(HRESULT result)
{
    m_result = result;
    if (Failed(result)) {
        ++m_batch.failed;
        // Every failed row says why.
        if (m_reason.empty())
            m_reason = FailureReason(result);
    } else if (m_unchanged) {
        ++m_batch.unchanged;
    }
}

std::string CBatchStep::GetOutcomeText() const
{
    if (Failed(m_result))
        return " ... Fail." + FormatText(IDS_BATCH_REASON, m_reason);
    if (m_unchanged)
        return LoadResString(IDS_BATCH_UNCHANGED);
    return " ... OK.";
}

void CBatchStep::TellReason(const std::string& why, HRESULT result)
{
    m_reason = why;
    if (why != GetErrorText(static_cast<std::uint32_t>(result)))
        m_batch.problem = why;
}

HRESULT CBatchStep::ExportFailed(const std::string& exportPath, HRESULT result, const std::string& why,
                                 bool tell)
{
    m_batch.failedPath = exportPath;
    if (tell && why != GetErrorText(static_cast<std::uint32_t>(result)))
        m_batch.problem = why;
    m_reason = FormatText(IDS_BATCH_EXPORT_FAILED, FileName(exportPath), why);
    return result;
}

// ---- Exports and imports of one file ----------------------------------------------------------

HRESULT CBatchStep::ExportExcelFile(const CImiMetadata* metadata)
{
    // The workbook is built in a work folder of ours beside the image and
    // then takes the old one's place: a workbook that exists stays whole
    // until the new one is complete.
    const std::string exportPath = m_imagePath + ".xls";
    const std::string target = ImiResolveReplaceTarget(exportPath);
    struct stat old {};
    const bool exists = ::lstat(target.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode) && !S_ISLNK(old.st_mode))
        return ExportFailed(exportPath, APP_E_FILE_LOCKED,
                            LoadResString(S_ISDIR(old.st_mode) ? IDS_IMPORT_FOLDER : IDS_IMPORT_NOT_A_FILE));
    // A workbook that is there cannot be replaced; one that is not cannot be made.
    if (const HRESULT refused = CheckExportFile(
            exportPath, exists && S_ISREG(old.st_mode) ? APP_E_FILE_LOCKED : APP_E_FILE_OPEN_FAILED);
        Failed(refused))
        return refused;
    const std::string folder = GetReplaceFolder(target);
    CTempWorkFolder workFolder;
    if (const int err = workFolder.Create(folder); err != 0)
        return ExportFailed(exportPath, APP_E_FILE_OPEN_FAILED, NewFileReason(HResultFromErrno(err)));
    const std::string workbook = workFolder.GetPath() + "/" + kWorkFolderWorkbook;

    // The kit's own words for what went wrong with the workbook.
    const auto kitReason = [](Platform::IDbDatabase* database) {
        Platform::IDbErrors* errors = database ? database->GetErrors() : nullptr;
        const Platform::IDbError* error = errors ? errors->GetError(0) : nullptr;
        const std::string message = error ? error->GetMessage() : std::string();
        return message.empty() ? GetErrorText(static_cast<std::uint32_t>(E_FAIL)) : message;
    };
    Platform::CXlsSystem system;
    system.Initialize();
    std::unique_ptr<Platform::IDbDatabase> database = system.CreateDatabase();
    if (!database || !database->Open(nullptr, Platform::XlsConnectionText(workbook, false), "", "", 0)) {
        const std::string why = kitReason(database.get());
        system.Terminate();
        workFolder.Remove();
        return ExportFailed(exportPath, APP_E_FILE_OPEN_FAILED, why);
    }
    if (!database->ExecuteSQL(kExcelCreateTable, Platform::DB_OPEN_TYPE_FORWARD_ONLY)) {
        Platform::IDbErrors* errors = database->GetErrors();
        const Platform::IDbError* error = errors ? errors->GetError(0) : nullptr;
        const bool tableExists = error && error->GetErrorCode() == Platform::XLS_ERROR_TABLE_EXISTS;
        const std::string why = kitReason(database.get());
        database->Close();
        system.Terminate();
        workFolder.Remove();
        if (!tableExists) {
            // The new workbook could not be written at all (a full disk, say):
            // that is no table that exists already.
            return ExportFailed(exportPath, APP_E_FILE_OPEN_FAILED, why);
        }
        AppMessageBox(m_setup.owner, LoadResQString(IDS_EXCEL_TABLE_EXISTS), LoadResQString(IDS_APP_TITLE),
                      MB_OK);
        m_reason = LoadResString(IDS_BATCH_TABLE_EXISTS);
        return S_FALSE;
    }
    IBatchExchange& exchange = m_setup.exchange;
    WriteExportParts(
        m_setup.exportTemplate, metadata,
        [&] {
            exchange.WriteExcelTemplateRows(*database, metadata);
            return S_OK;
        },
        [&](const CImiMetadata& rows, std::uint16_t family) {
            exchange.WriteExcelRows(*database, rows, family);
            return S_OK;
        });
    // The rows reach the workbook when the connection closes.
    const bool closed = database->Close();
    HRESULT result = S_OK;
    std::string why;
    if (!closed) {
        // Why the workbook could not be written (a full disk, say), in the kit's words.
        why = kitReason(database.get());
        result = APP_E_FILE_OPEN_FAILED;
    } else {
        HRESULT replaced = S_OK;
        ImiRunFileWork([&] {
            CarryOverAttributes(exists ? target : std::string(), workbook);
            replaced = ImiReplaceFile(workbook, target);
        });
        if (Failed(replaced)) {
            why = GetErrorText(static_cast<std::uint32_t>(replaced));
            result = exists ? APP_E_FILE_LOCKED : APP_E_FILE_OPEN_FAILED;
        }
    }
    system.Terminate();
    workFolder.Remove();
    if (Failed(result))
        return ExportFailed(exportPath, result, why);
    return result;
}

HRESULT CBatchStep::CheckExportFile(const std::string& exportPath, HRESULT refused)
{
    // An export file is kept as a photo is: one the user made read-only
    // stays, and one with a second name is not split from it; and none is
    // begun in a folder we may not write in.
    HRESULT checked = S_OK;
    std::string why;
    ImiRunFileWork([&] {
        const std::string target = ImiResolveReplaceTarget(exportPath);
        struct stat st {};
        // A link left as it is was not followed: the check says why.
        if (::lstat(target.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            checked = CheckReplaceTarget(target, &why);
        else
            checked = CheckFolderWritable(GetReplaceFolder(target), &why);
    });
    if (Succeeded(checked))
        return S_OK;
    // The report's message names a file with a second name by itself.
    if (checked == APP_E_FILE_HAS_LINKS)
        return ExportFailed(exportPath, checked, why, false);
    return ExportFailed(exportPath, refused, why);
}

HRESULT CBatchStep::ExportTextFile(const CImiMetadata* metadata)
{
    // Written into a new file that takes the export's name only when complete;
    // the file's making, flush and replacement away from the window's thread.
    const std::string exportPath = m_imagePath + ".txt";
    if (const HRESULT refused = CheckExportFile(exportPath, APP_E_FILE_OPEN_FAILED); Failed(refused))
        return refused;
    std::string target;
    CImiStreamFileIo file;
    HRESULT opened = S_OK;
    std::string why;
    ImiRunFileWork([&] {
        target = ImiResolveReplaceTarget(exportPath);
        struct stat old {};
        const bool exists = ::lstat(target.c_str(), &old) == 0;
        if (exists && !S_ISREG(old.st_mode)) {
            opened = APP_E_FILE_OPEN_FAILED;
            why = LoadResString(S_ISDIR(old.st_mode) ? IDS_IMPORT_FOLDER : IDS_IMPORT_NOT_A_FILE);
            return;
        }
        opened = file.OpenTemporary(GetReplaceFolder(target), kTempPrefix);
        if (Failed(opened))
            why = NewFileReason(opened);
        else
            CarryOverAttributes(exists ? target : std::string(), file.GetPath());
    });
    if (Failed(opened))
        return ExportFailed(exportPath, APP_E_FILE_OPEN_FAILED, why);
    IBatchExchange& exchange = m_setup.exchange;
    HRESULT result = WriteExportParts(
        m_setup.exportTemplate, metadata, [&] { return exchange.WriteCsvTemplateRows(file, metadata); },
        [&](const CImiMetadata& rows, std::uint16_t family) {
            return exchange.WriteCsvRows(file, rows, family);
        });
    ImiRunFileWork([&] {
        if (Succeeded(result))
            result = file.Commit();
        if (Succeeded(result))
            result = ImiReplaceFile(file.GetPath(), target);
        if (Failed(result))
            file.Discard();
    });
    if (Failed(result))
        return ExportFailed(exportPath, result, FailureReason(result));
    return result;
}

HRESULT CBatchStep::ImportXml(CImiImage& image)
{
    // Read and parsed once for the whole batch, away from the window's
    // thread; a hostile file is refused by its size and shape before libxml2
    // parses it.
    if (m_batch.importXmlRead == S_FALSE) {
        ImiXmlRefusal refusal = ImiXmlRefusal::None;
        HRESULT read = S_OK;
        std::vector<ImiXmlProperty> properties;
        if (!ImiRunFileWork([&] { read = ImiReadXmlImport(m_batch.importPath, properties, &refusal); }))
            return E_ABORT;
        m_batch.importXmlRead = read;
        m_batch.importXml = std::move(properties);
        if (Failed(read))
            m_batch.problem = XmlRefusalText(refusal, read);
    }
    if (Failed(m_batch.importXmlRead)) {
        m_reason = FormatText(IDS_BATCH_IMPORT_FAILED, FileName(m_batch.importPath), m_batch.problem);
        return m_batch.importXmlRead;
    }
    return image.ImportXml(m_batch.importXml);
}
