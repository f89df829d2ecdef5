#include "app/batchstep.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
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
    // The file's bytes are read and parsed away from the window's thread,
    // with what the operation needs to know of the file system before it
    // begins; the image is made from them here.
    const bool readXmlImport = m_operation == BATCH_OP_IMPORT_XML && m_batch.importXmlRead == S_FALSE;
    HRESULT xmlRead = S_FALSE;
    std::vector<ImiXmlProperty> xml;
    ImiXmlRefusal xmlRefusal = ImiXmlRefusal::None;
    int err = 0;
    std::unique_ptr<CImiParsedFile> parsed;
    // A stop ends the import file's read at once.
    std::atomic<bool> stop = false;
    const bool going = ImiRunFileWork(
        [&] {
            struct stat st {};
            if (::stat(m_path.c_str(), &st) != 0) {
                err = errno;
                return;
            }
            parsed = CImiParsedFile::Parse(m_path);
            Identify(readXmlImport, xmlRead, xml, xmlRefusal, &stop);
        },
        &stop);
    if (!going) {
        // Nothing was begun on the file: it was only being read.
        m_reason = LoadResString(IDS_BATCH_READ_STOPPED);
        return E_ABORT;
    }
    if (readXmlImport && xmlRead != S_FALSE) {
        // Read once for the whole batch.
        m_batch.importXmlRead = xmlRead;
        m_batch.importXml = std::move(xml);
        if (Failed(xmlRead))
            m_batch.problem = XmlRefusalText(xmlRefusal, xmlRead);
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

void CBatchStep::Identify(bool readXmlImport, HRESULT& xmlRead, std::vector<ImiXmlProperty>& xml,
                          ImiXmlRefusal& xmlRefusal, const std::atomic<bool>* stop)
{
    // A link is kept: the file it names is the one rewritten.
    m_target = ImiResolveReplaceTarget(m_path);
    // What the file was when it was read: only that file is ever replaced.
    m_original = ImiGetFileIdentity(m_target);
    // A file we may not rewrite is refused before any work is done on it.
    if (IsImageRewrite(m_operation))
        m_checked = CheckReplaceTarget(m_target, &m_refusal);
    // An XML import file is refused by its size and shape before libxml2
    // parses it, and by what it holds as libxml2 decodes it.
    if (readXmlImport)
        xmlRead = ImiReadXmlImport(m_batch.importPath, xml, &xmlRefusal, stop);

    const char* extension = m_operation == BATCH_OP_EXPORT_XML     ? ".xml"
                            : m_operation == BATCH_OP_EXPORT_TEXT  ? ".txt"
                            : m_operation == BATCH_OP_EXPORT_EXCEL ? ".xls"
                                                                   : nullptr;
    if (!extension)
        return;
    // An export file is kept as a photo is: one the user made read-only
    // stays, and one with a second name is not split from it; and none is
    // begun in a folder we may not write in.
    const std::string exportPath = m_path + extension;
    ExportFile& file = m_export;
    // Every link on the way to it is held to the rule, the folders' too.
    std::string linkWhy;
    const HRESULT onTheWay = CheckLinksOnTheWay(exportPath, &linkWhy, &file.target);
    struct stat old {};
    file.exists = ::lstat(file.target.c_str(), &old) == 0;
    file.regular = file.exists && S_ISREG(old.st_mode);
    file.folder = file.exists && S_ISDIR(old.st_mode);
    file.link = file.exists && S_ISLNK(old.st_mode);
    if (Failed(onTheWay)) {
        file.checked = onTheWay;
        file.why = linkWhy;
    } else if (file.regular || file.link) {
        file.checked = CheckReplaceTarget(file.target, &file.why);
    } else {
        file.checked = CheckFolderWritable(GetReplaceFolder(file.target), &file.why);
    }
    if (m_operation != BATCH_OP_EXPORT_TEXT || Failed(file.checked))
        return;
    // The text export's new file, which the rows are written into.
    if (file.exists && !file.regular) {
        file.opened = APP_E_FILE_OPEN_FAILED;
        file.openWhy = LoadResString(file.folder ? IDS_IMPORT_FOLDER : IDS_IMPORT_NOT_A_FILE);
        return;
    }
    file.opened = m_exportFile.OpenTemporary(GetReplaceFolder(file.target), kTempPrefix);
    if (Failed(file.opened))
        file.openWhy = NewFileReason(file.opened);
    else
        CarryOverAttributes(file.exists ? file.target : std::string(), m_exportFile.GetPath());
}

HRESULT CBatchStep::Run(FileListItem& record)
{
    // A file that is gone or cannot be read fails with its reason; the batch
    // goes on, unless the user stopped it while the file was read.
    CImiRef<CImiImage> image;
    if (const HRESULT opened = Open(image); Failed(opened)) {
        // A text export's new file made meanwhile goes.
        if (m_exportFile.IsOpen())
            ImiRunFileWork([&] { m_exportFile.Discard(); });
        m_rowDone = true;
        Finish(opened);
        return opened == E_ABORT ? APP_E_BATCH_STOPPED : S_OK;
    }

    m_imagePath = image->GetIo().GetPath();
    if (m_original != image->GetIo().GetIdentity())
        m_original.valid = false;
    HRESULT result = m_checked;
    if (Failed(result)) {
        // The report's message names a file with a second name by itself.
        if (result == APP_E_FILE_HAS_LINKS)
            m_reason = m_refusal;
        else
            TellReason(m_refusal, result);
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

    // Why a write could not begin, in the library's words; the image goes
    // before its file is replaced.
    if (Failed(result) && m_reason.empty())
        m_reason = m_batch.problem = image->GetLastWriteProblem();
    image.Reset();

    std::string kept;
    std::unique_ptr<CImiParsedFile> readBack;
    if (m_writeWanted)
        result = WriteFile(kept, readBack);
    // A write the user stopped ends the batch as a stop does, without an error report.
    const bool stopped = result == E_ABORT;
    if (stopped)
        m_reason = LoadResString(IDS_BATCH_WRITE_STOPPED);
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
        RefreshRow(record, std::move(readBack));
    m_rowDone = true;
    Finish(result);
    return stopped ? APP_E_BATCH_STOPPED : result;
}

HRESULT CBatchStep::Apply(CImiImage& image, bool& done)
{
    done = true;
    switch (m_operation) {
    case BATCH_OP_EDIT:
        return ApplyEdit(image);
    case BATCH_OP_CLEAR:
        return ApplyClear(image);
    case BATCH_OP_EXPORT_XML:
        return ApplyExportXml(image, done);
    case BATCH_OP_IMPORT_XML:
        return ApplyImportXml(image);
    case BATCH_OP_EXPORT_EXCEL:
        return ApplyExportExcel(image, done);
    case BATCH_OP_IMPORT_EXCEL:
        return ApplyImportExcel(image);
    case BATCH_OP_EXPORT_TEXT:
        return ApplyExportText(image, done);
    case BATCH_OP_IMPORT_TEXT:
        return ApplyImportText(image, done);
    case BATCH_OP_COPY_EXIF_TO_XMP:
    case BATCH_OP_COPY_XMP_TO_EXIF:
    case BATCH_OP_COPY_IPTC_TO_XMP:
    case BATCH_OP_COPY_XMP_TO_IPTC:
        return ApplyCopy(image);
    default:
        return S_OK;
    }
}

HRESULT CBatchStep::ApplyEdit(CImiImage& image)
{
    // Only what the edit changes in this file is written, and the
    // thumbnail the options ask for, which is a change of its own: a file
    // that gets neither is not rewritten at all.
    const bool edited = MetadataOf(image).ApplyChanges(m_setup.edit) != 0;
    const bool thumbnail =
        m_setup.options.CreateExifThumbnail && !image.GetThumbnail() && AddExifThumbnail(image);
    m_unchanged = !edited && !thumbnail;
    return m_unchanged ? S_OK : Write(image);
}

HRESULT CBatchStep::ApplyClear(CImiImage& image)
{
    image.ClearMetadata();
    image.SetMetadata(CImiRef<CImiMetadata>());
    return Write(image);
}

HRESULT CBatchStep::ApplyExportXml(CImiImage& image, bool& done)
{
    const std::string xmlPath = m_imagePath + ".xml";
    // The file it replaces was checked with the row's first hand-over (Identify).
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

HRESULT CBatchStep::ApplyImportXml(CImiImage& image)
{
    const HRESULT result = ImportXml(image);
    m_unchanged = result == S_FALSE;
    if (result == S_OK)
        return Write(image);
    return m_unchanged ? S_OK : result;
}

HRESULT CBatchStep::ApplyExportExcel(CImiImage& image, bool& done)
{
    // A table that could not be made was reported (S_FALSE): the batch goes on.
    const HRESULT result = ExportExcelFile(image.GetMetadata().Get());
    done = Succeeded(result) && result != S_FALSE;
    return result;
}

HRESULT CBatchStep::ApplyImportExcel(CImiImage& image)
{
    m_batch.failedTags.Clear();
    m_unchanged = ApplyImportedPairs(m_setup.registry, MetadataOf(image), m_batch.importTags,
                                     m_batch.importValues, m_batch.failedTags) == 0;
    return m_unchanged ? S_OK : Write(image);
}

HRESULT CBatchStep::ApplyExportText(CImiImage& image, bool& done)
{
    const HRESULT result = ExportTextFile(image.GetMetadata().Get());
    done = result != APP_E_FILE_OPEN_FAILED && result != APP_E_FILE_HAS_LINKS;
    return result;
}

HRESULT CBatchStep::ApplyImportText(CImiImage& image, bool& done)
{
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

HRESULT CBatchStep::ApplyCopy(CImiImage& image)
{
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
}

HRESULT CBatchStep::Write(CImiImage& image)
{
    const HRESULT result = image.PrepareWrite(m_request);
    m_writeWanted = Succeeded(result);
    return result;
}

HRESULT CBatchStep::WriteFile(std::string& kept, std::unique_ptr<CImiParsedFile>& readBack)
{
    // The new file is made beside the target, the helper writes it, and it
    // is flushed and takes the target's place, all away from the window's
    // thread; a stop meanwhile gives the helper's write up.
    const bool toTrash = m_setup.options.MoveToRecycleBin != 0;
    HRESULT made = S_OK;
    HRESULT written = S_OK;
    HRESULT replaced = S_OK;
    std::string problem;
    ImiRunFileWork([&](int stopFd) {
        made = m_newFile.OpenTemporary(GetReplaceFolder(m_target), kTempPrefix);
        if (Failed(made))
            return;
        written = ImiWritePrepared(m_request, m_newFile, stopFd, problem);
        if (written == S_OK) {
            replaced = ReplaceImageFile(m_newFile.GetPath(), m_target, m_original, toTrash, &kept);
            // Read as the list reads a file it adds: the new file, or the old
            // one where it was kept.
            readBack = CImiParsedFile::Parse(m_path);
        }
        // A new file that did not take the image's place goes (one the same
        // as the old byte for byte changes nothing: the file stays).
        m_newFile.Discard();
    });
    if (Failed(made)) {
        TellReason(NewFileReason(made), made);
        return made;
    }
    if (written == S_FALSE) {
        m_unchanged = true;
        return S_OK;
    }
    m_written = Succeeded(written);
    if (m_written) {
        // A link on the way that the rule does not follow, met when the path
        // was walked again for the swap: why, in words.
        if (Failed(replaced) && Failed(CheckLinksOnTheWay(m_target, &problem)))
            m_reason = problem;
        return replaced;
    }
    // Why the write failed, in the library's words.
    if (written != E_ABORT && m_reason.empty())
        m_reason = m_batch.problem = problem;
    return written;
}

void CBatchStep::RefreshRow(FileListItem& record, std::unique_ptr<CImiParsedFile> parsed) const
{
    // A file that is gone leaves the row empty.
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
    if (m_leftOut.count == 0)
        return " ... OK.";
    // What the export's file could not hold is named, never left out unsaid.
    std::string tags;
    for (const std::string& tag : m_leftOut.listed)
        tags += (tags.empty() ? "" : ", ") + tag;
    if (m_leftOut.count > m_leftOut.listed.size())
        tags = FormatText(IDS_EXPORT_LEFT_OUT_MORE, tags,
                          std::to_string(m_leftOut.count - m_leftOut.listed.size()));
    return " ... OK." + FormatText(IDS_BATCH_REASON, FormatText(m_leftOutWhy, tags));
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

namespace {

// The rows an export's exchange inserts into a workbook, taken from the
// image's metadata on the window's thread and inserted later, where the
// workbook is written: a connection that keeps its statements and their
// parameters in order.
class CRecordedRows final : public Platform::IDbDatabase {
public:
    bool Open(void*, std::string_view, std::string_view, std::string_view, long) override { return true; }
    bool Close() override { return true; }
    bool IsOpen() const override { return true; }
    bool ExecuteSQL(std::string_view sql, long type, long options, std::uint32_t* rowsAffected) override
    {
        m_steps.push_back({Step::Sql, -1, 0, std::string(sql), type, options});
        if (rowsAffected)
            *rowsAffected = 0;
        return true;
    }
    std::unique_ptr<Platform::IDbRecordset> CreateRecordset() override { return nullptr; }
    std::unique_ptr<Platform::IDbCommand> CreateCommand() override
    {
        return std::make_unique<CCommand>(m_steps, m_commands++);
    }
    Platform::IDbErrors* GetErrors() override { return nullptr; }

    // The statements again, on a connection of the workbook; a row whose
    // parameter the workbook refuses is left out, as the exchange leaves it out.
    void Replay(Platform::IDbDatabase& database) const
    {
        std::vector<std::unique_ptr<Platform::IDbCommand>> commands(static_cast<std::size_t>(m_commands));
        std::vector<bool> rowOk(commands.size(), true);
        for (const Step& step : m_steps) {
            if (step.kind == Step::Sql) {
                database.ExecuteSQL(step.text, step.type, step.options);
                continue;
            }
            const auto c = static_cast<std::size_t>(step.command);
            std::unique_ptr<Platform::IDbCommand>& command = commands[c];
            if (step.kind == Step::Create) {
                command = database.CreateCommand();
                if (command && !command->Create(step.text, step.type, step.options))
                    command.reset();
                continue;
            }
            if (!command)
                continue;
            switch (step.kind) {
            case Step::Param:
                rowOk[c] = rowOk[c] && command->SetParam(step.index, step.text);
                break;
            case Step::Null:
                rowOk[c] = rowOk[c] && command->SetParamNull(step.index);
                break;
            case Step::Execute:
                if (rowOk[c])
                    command->Execute();
                rowOk[c] = true;
                break;
            case Step::Close:
                command->Close();
                command.reset();
                break;
            case Step::Sql:
            case Step::Create:
                break;
            }
        }
    }

private:
    struct Step {
        enum Kind { Sql, Create, Param, Null, Execute, Close } kind;
        int command; // the command's number; -1 for a statement of the connection
        int index;   // a parameter's
        std::string text;
        long type;
        long options;
    };

    class CCommand final : public Platform::IDbCommand {
    public:
        CCommand(std::vector<Step>& steps, int number) : m_steps(steps), m_number(number) {}
        bool Create(std::string_view sql, long type, long options) override
        {
            m_steps.push_back({Step::Create, m_number, 0, std::string(sql), type, options});
            return true;
        }
        void Close() override { m_steps.push_back({Step::Close, m_number, 0, {}, 0, 0}); }
        bool IsOpen() const override { return true; }
        int GetParameterCount() const override { return 0; }
        bool SetParam(int index, std::string_view value) override
        {
            m_steps.push_back({Step::Param, m_number, index, std::string(value), 0, 0});
            return true;
        }
        bool SetParamNull(int index) override
        {
            m_steps.push_back({Step::Null, m_number, index, {}, 0, 0});
            return true;
        }
        bool Execute(Platform::IDbRecordset*) override
        {
            m_steps.push_back({Step::Execute, m_number, 0, {}, 0, 0});
            return true;
        }
        std::uint32_t GetRowCount() const override { return 0; }
        Platform::IDbErrors* GetErrors() override { return nullptr; }

    private:
        std::vector<Step>& m_steps;
        const int m_number;
    };

    std::vector<Step> m_steps;
    int m_commands = 0;
};

// What came of a workbook's write.
struct WorkbookOutcome {
    HRESULT result = S_OK;
    std::string why;          // why it failed, in the kit's words or the code's
    bool tableExists = false; // the kit found the table there already
};

// The workbook is built in a work folder of ours beside the target and then
// takes the old one's place: a workbook that exists stays whole until the new
// one is complete. On the file-work thread.
WorkbookOutcome WriteWorkbook(const std::string& target, bool exists, const CRecordedRows& rows)
{
    WorkbookOutcome outcome;
    CTempWorkFolder workFolder;
    if (const int err = workFolder.Create(GetReplaceFolder(target)); err != 0) {
        outcome.result = APP_E_FILE_OPEN_FAILED;
        outcome.why = NewFileReason(HResultFromErrno(err));
        return outcome;
    }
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
        outcome.why = kitReason(database.get());
        system.Terminate();
        workFolder.Remove();
        outcome.result = APP_E_FILE_OPEN_FAILED;
        return outcome;
    }
    if (!database->ExecuteSQL(kExcelCreateTable, Platform::DB_OPEN_TYPE_FORWARD_ONLY)) {
        Platform::IDbErrors* errors = database->GetErrors();
        const Platform::IDbError* error = errors ? errors->GetError(0) : nullptr;
        outcome.tableExists = error && error->GetErrorCode() == Platform::XLS_ERROR_TABLE_EXISTS;
        outcome.why = kitReason(database.get());
        database->Close();
        system.Terminate();
        workFolder.Remove();
        // The new workbook could not be written at all (a full disk, say):
        // that is no table that exists already.
        outcome.result = outcome.tableExists ? S_FALSE : APP_E_FILE_OPEN_FAILED;
        return outcome;
    }
    rows.Replay(*database);
    // The rows reach the workbook when the connection closes.
    if (!database->Close()) {
        // Why the workbook could not be written (a full disk, say), in the kit's words.
        outcome.why = kitReason(database.get());
        outcome.result = APP_E_FILE_OPEN_FAILED;
    } else {
        CarryOverAttributes(exists ? target : std::string(), workbook);
        if (const HRESULT replaced = ImiReplaceFile(workbook, target); Failed(replaced)) {
            outcome.why = GetErrorText(static_cast<std::uint32_t>(replaced));
            outcome.result = exists ? APP_E_FILE_LOCKED : APP_E_FILE_OPEN_FAILED;
        }
    }
    system.Terminate();
    workFolder.Remove();
    return outcome;
}

} // namespace

HRESULT CBatchStep::ExportExcelFile(const CImiMetadata* metadata)
{
    const std::string exportPath = m_imagePath + ".xls";
    const ExportFile& file = m_export;
    if (file.exists && !file.regular && !file.link)
        return ExportFailed(exportPath, APP_E_FILE_LOCKED,
                            LoadResString(file.folder ? IDS_IMPORT_FOLDER : IDS_IMPORT_NOT_A_FILE));
    // A workbook that is there cannot be replaced; one that is not cannot be made.
    if (const HRESULT refused =
            CheckExportFile(exportPath, file.regular ? APP_E_FILE_LOCKED : APP_E_FILE_OPEN_FAILED);
        Failed(refused))
        return refused;
    // The rows are taken from the image here; the workbook is written away
    // from the window's thread.
    CRecordedRows rows;
    IBatchExchange& exchange = m_setup.exchange;
    WriteExportParts(
        m_setup.exportTemplate, metadata,
        [&] {
            exchange.WriteExcelTemplateRows(rows, metadata, m_leftOut);
            return S_OK;
        },
        [&](const CImiMetadata& familyRows, std::uint16_t family) {
            exchange.WriteExcelRows(rows, familyRows, family, m_leftOut);
            return S_OK;
        });
    m_leftOutWhy = IDS_EXPORT_LEFT_OUT_TOO_LONG;
    WorkbookOutcome outcome;
    ImiRunFileWork([&] { outcome = WriteWorkbook(file.target, file.exists, rows); });
    if (outcome.tableExists) {
        AppMessageBox(m_setup.owner, LoadResQString(IDS_EXCEL_TABLE_EXISTS), LoadResQString(IDS_APP_TITLE),
                      MB_OK);
        m_reason = LoadResString(IDS_BATCH_TABLE_EXISTS);
        return S_FALSE;
    }
    if (Failed(outcome.result))
        return ExportFailed(exportPath, outcome.result, outcome.why);
    return outcome.result;
}

HRESULT CBatchStep::CheckExportFile(const std::string& exportPath, HRESULT refused)
{
    const HRESULT checked = m_export.checked;
    if (Succeeded(checked))
        return S_OK;
    // The report's message names a file with a second name by itself.
    if (checked == APP_E_FILE_HAS_LINKS)
        return ExportFailed(exportPath, checked, m_export.why, false);
    return ExportFailed(exportPath, refused, m_export.why);
}

HRESULT CBatchStep::ExportTextFile(const CImiMetadata* metadata)
{
    // Written into a new file (made with the row's first hand-over) that
    // takes the export's name only when complete; its flush and replacement
    // away from the window's thread.
    const std::string exportPath = m_imagePath + ".txt";
    if (const HRESULT refused = CheckExportFile(exportPath, APP_E_FILE_OPEN_FAILED); Failed(refused))
        return refused;
    if (Failed(m_export.opened))
        return ExportFailed(exportPath, APP_E_FILE_OPEN_FAILED, m_export.openWhy);
    CImiStreamFileIo& file = m_exportFile;
    IBatchExchange& exchange = m_setup.exchange;
    HRESULT result = WriteExportParts(
        m_setup.exportTemplate, metadata,
        [&] { return exchange.WriteCsvTemplateRows(file, metadata, m_leftOut); },
        [&](const CImiMetadata& rows, std::uint16_t family) {
            return exchange.WriteCsvRows(file, rows, family, m_leftOut);
        });
    m_leftOutWhy = IDS_EXPORT_LEFT_OUT_LINE_BREAKS;
    const std::string& target = m_export.target;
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
    // The file was read and parsed once for the whole batch, with the first
    // row's file (Open).
    if (Failed(m_batch.importXmlRead)) {
        m_reason = FormatText(IDS_BATCH_IMPORT_FAILED, FileName(m_batch.importPath), m_batch.problem);
        return m_batch.importXmlRead;
    }
    return image.ImportXml(m_batch.importXml);
}
