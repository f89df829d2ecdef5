#include "app/editing/metadataexchange.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <unordered_map>

#include "app/platform/dbkit.h"
#include "app/platform/xlsdbkit.h"
#include "imilib/imiconvert.h"
#include "imilib/imiimage.h"
#include "imilib/imiio.h"
#include "imilib/imivarorder.h"
#include "imilib/tagsregistry.h"
#include "imilib/tagsregistryserver.h"
#include "imilib/tagsregnode.h"
#include "res/resource.h"
#include "res/stringtable.h"

using namespace IMILib;

const char* const kExcelCreateTable = "CREATE TABLE Orvella (Tag TEXT, ValueOfTag TEXT)";
const char* const kExcelInsertRow = "INSERT INTO Orvella (Tag, ValueOfTag) VALUES (?, ?)";
const char* const kExcelSelectRows = "SELECT * FROM [Orvella$]";

namespace {

constexpr std::string_view kExifMark = "/Exif/";

CImiRef<CTagsRegNodeTag> TagNodeOf(const CTagsRegistry& registry, ImiTagId id)
{
    if (!IsTagIdTagLevel(id))
        return {};
    return CImiRef<CTagsRegNodeTag>(ImiDynamicCast<CTagsRegNodeTag>(registry.FindNodeById(id).Get()));
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text, bool (*drop)(char))
{
    while (!text.empty() && drop(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && drop(text.back()))
        text.remove_suffix(1);
    return text;
}

// The field in the usual CSV form: in double quotes, an inner quote doubled.
std::string QuoteCsvField(std::string_view text)
{
    std::string field = "\"";
    for (const char c : text) {
        if (c == '"')
            field += '"';
        field += c;
    }
    field += '"';
    return field;
}

// Reads the field that begins at at (blanks before it skipped): the quoted
// text with its doubled quotes made single, or the text up to the next comma
// (up to the end for the last field) without blanks at its ends. at goes past
// the comma after the field. False for a quoted field that is not closed, or
// that is followed by anything but blanks and a comma (the end for the last
// field).
bool ReadCsvField(std::string_view line, std::size_t& at, bool last, std::string& field)
{
    field.clear();
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    if (at >= line.size() || line[at] != '"') {
        const std::size_t end = last ? line.size() : std::min(line.find(',', at), line.size());
        field = Trim(line.substr(at, end - at), IsBlank);
        at = end < line.size() ? end + 1 : end;
        return true;
    }
    for (++at;; ++at) {
        if (at >= line.size())
            return false; // not closed
        if (line[at] != '"') {
            field += line[at];
            continue;
        }
        if (at + 1 < line.size() && line[at + 1] == '"') {
            field += '"';
            ++at;
            continue;
        }
        break; // the closing quote
    }
    ++at;
    while (at < line.size() && IsBlank(line[at]))
        ++at;
    if (at >= line.size())
        return true;
    if (last || line[at] != ',')
        return false;
    ++at;
    return true;
}

// A field as the older form wrote it: between quotes as it was. One quote at
// each end goes, so that a value that begins or ends with a quote keeps it.
std::string OlderCsvField(std::string_view text)
{
    text = Trim(text, IsBlank);
    if (!text.empty() && text.front() == '"')
        text.remove_prefix(1);
    if (!text.empty() && text.back() == '"')
        text.remove_suffix(1);
    return std::string(text);
}

// The value a text stands for. Opaque bytes keep their number in their text
// form, so a new value of that kind parses into no bytes at all: such a text
// is read into a copy of the entry's own value, and refused without one.
bool ParseImportedValue(const CTagsRegNodeTag& node, const CImiRef<CImiVar>& current, const std::string& text,
                        CImiRef<CImiVar>& value)
{
    if (node.CreateValue(value, text) && value && (value->GetCount() > 0 || text.empty()))
        return true;
    if (!current || current->GetType().GetCode() != IMI_TYPE_UNDEFINED)
        return false;
    value = current->Clone();
    return value && value->FromString(text, 0) && (value->GetCount() > 0 || text.empty());
}

} // namespace

// ---- Rows of an export -------------------------------------------------------------------

void CollectFamilyRows(const CTagsRegistry& registry, const CImiMetadata& metadata, std::uint16_t family,
                       std::vector<ExchangeRow>& rows)
{
    for (ImiMetadataPosition pos = metadata.GetFirstPosition(family); pos != IMI_NO_POSITION;
         metadata.GetNextPosition(pos, family)) {
        const CImiMetadataItem* item = metadata.GetAt(pos);
        if (!item || !item->HasValue())
            continue;
        const CImiRef<CTagsRegNodeTag> node = TagNodeOf(registry, item->GetId());
        if (!node || (node->GetFlags() & IMI_TAG_SYSTEM))
            continue;
        ExchangeRow row;
        row.tag = registry.GetNodePath(node.Get());
        if (!ImiGetExchangeText(*node, item->GetValue(), row.value))
            continue;
        rows.push_back(std::move(row));
    }
}

void CollectTemplateRows(const CTagsRegistry& registry, const CImiMetadata* metadata,
                         const std::vector<std::uint32_t>& ids, std::vector<ExchangeRow>& rows)
{
    for (const std::uint32_t id : ids) {
        const CImiRef<CTagsRegNodeTag> node = TagNodeOf(registry, id);
        if (!node || (node->GetFlags() & IMI_TAG_SYSTEM))
            continue;
        ExchangeRow row;
        row.tag = registry.GetNodePath(node.Get());
        const CImiRef<CImiVar> value = metadata ? metadata->GetValue(id) : CImiRef<CImiVar>();
        if (value && !ImiGetExchangeText(*node, value, row.value))
            row.value.clear();
        rows.push_back(std::move(row));
    }
}

HRESULT WriteExportParts(const ExportTemplate& exportTemplate, const CImiMetadata* metadata,
                         const std::function<HRESULT()>& templateRows,
                         const std::function<HRESULT(const CImiMetadata&, std::uint16_t family)>& familyRows)
{
    if (exportTemplate.useTemplate)
        return templateRows();
    if (!metadata)
        return S_OK;
    for (std::uint16_t family : {IMI_FAMILY_FILE, IMI_FAMILY_EXIF, IMI_FAMILY_IPTC}) {
        if (const HRESULT result = familyRows(*metadata, family); Failed(result))
            return result;
    }
    return S_OK;
}

// ---- Text file ---------------------------------------------------------------------------

bool FormatCsvLine(const ExchangeRow& row, std::string& line)
{
    if (row.tag.find_first_of("\r\n") != std::string::npos ||
        row.value.find_first_of("\r\n") != std::string::npos)
        return false;
    line = QuoteCsvField(row.tag) + ", " + QuoteCsvField(row.value) + "\r\n";
    return true;
}

HRESULT WriteCsvLines(CImiStreamFileIo& file, const std::vector<ExchangeRow>& rows, ExportLeftOut* leftOut)
{
    std::string line;
    for (const ExchangeRow& row : rows) {
        if (!FormatCsvLine(row, line)) {
            if (leftOut)
                leftOut->Add(row.tag);
            continue;
        }
        const HRESULT hr = file.WriteBytes(line.data(), line.size());
        if (Failed(hr))
            return hr;
    }
    return S_OK;
}

namespace {

// A reason from the string table, with one number put in.
void SetReason(std::string* reason, int id, const std::string& number = std::string())
{
    if (reason)
        *reason = FormatText(id, number);
}

// The text of a file that starts with a UTF-16 byte-order mark (a
// spreadsheet's "Unicode text"), as UTF-8; false when it is cut in a
// character.
bool DecodeUtf16(std::string_view bytes, bool bigEndian, std::string& text)
{
    if (bytes.size() % 2 != 0)
        return false;
    std::u16string wide;
    wide.reserve(bytes.size() / 2);
    for (std::size_t at = 0; at < bytes.size(); at += 2) {
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        wide.push_back(static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first)));
    }
    return WideToAnsi(wide, text);
}

} // namespace

HRESULT ReadCsvFile(const std::string& path, std::string& text, std::string* reason)
{
    if (reason)
        reason->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return HResultFromErrno(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return HResultFromErrno(err);
    }
    const std::string maxMiB = std::to_string(kMaxCsvFileSize / (1024u * 1024u));
    if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kMaxCsvFileSize) {
        ::close(fd);
        if (S_ISDIR(st.st_mode))
            SetReason(reason, IDS_IMPORT_FOLDER);
        else if (!S_ISREG(st.st_mode))
            SetReason(reason, IDS_IMPORT_NOT_A_FILE);
        else
            SetReason(reason, IDS_IMPORT_TOO_LARGE, maxMiB);
        return E_INVALIDARG;
    }
    std::string bytes;
    char buffer[4096];
    HRESULT hr = S_OK;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            hr = HResultFromErrno(errno);
            break;
        }
        if (n == 0)
            break;
        // The size may grow while the file is read: the limit holds all the same.
        if (bytes.size() + static_cast<std::size_t>(n) > kMaxCsvFileSize) {
            SetReason(reason, IDS_IMPORT_TOO_LARGE, maxMiB);
            hr = E_INVALIDARG;
            break;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (Failed(hr))
        return hr;
    // A spreadsheet's "Unicode text" is UTF-16 with a byte-order mark.
    const bool littleEndian = bytes.starts_with("\xFF\xFE");
    if (littleEndian || bytes.starts_with("\xFE\xFF")) {
        std::string decoded;
        if (!DecodeUtf16(std::string_view(bytes).substr(2), !littleEndian, decoded)) {
            SetReason(reason, IDS_IMPORT_BAD_UTF16);
            return E_INVALIDARG;
        }
        bytes = std::move(decoded);
    }
    if (bytes.find('\0') != std::string::npos) {
        SetReason(reason, IDS_IMPORT_BINARY);
        return E_INVALIDARG; // not a text file
    }
    // Spreadsheet programs start their UTF-8 text with a byte-order mark,
    // which would otherwise stick to the first line's tag.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        bytes.erase(0, 3);
    // Line by line: a value of another character set (an export keeps the
    // bytes of Latin-1 IPTC texts) does not make the other lines Windows-1252.
    text.clear();
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size() - 1) + 1;
        text += ToValidUtf8(std::string_view(bytes).substr(at, end - at));
        at = end;
    }
    return S_OK;
}

void ParseCsvText(std::string_view text, std::vector<std::string>& tags, std::vector<std::string>& values)
{
    std::string tag, value;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find_first_of("\r\n", at);
        const std::string_view line =
            text.substr(at, end == std::string_view::npos ? text.size() - at : end - at);
        at = end == std::string_view::npos ? text.size() : end + 1;
        if (line.empty())
            continue;
        std::size_t field = 0;
        if (ReadCsvField(line, field, false, tag)) {
            const std::size_t valueAt = field;
            if (!ReadCsvField(line, field, true, value))
                value = OlderCsvField(line.substr(valueAt));
        } else {
            // The older form: the tag ends at the first comma.
            const std::size_t comma = line.find(',');
            tag = OlderCsvField(line.substr(0, comma));
            value = comma == std::string_view::npos ? std::string() : OlderCsvField(line.substr(comma + 1));
        }
        // A tag path never ends in blanks: those inside its quotes go too.
        tag = std::string(Trim(tag, IsBlank));
        if (tag.find(kExifMark) == std::string::npos)
            continue;
        tags.push_back(tag);
        values.push_back(value);
    }
}

// ---- Workbook ----------------------------------------------------------------------------

std::size_t InsertExcelRows(Platform::IDbDatabase& database, const std::vector<ExchangeRow>& rows,
                            ExportLeftOut* leftOut)
{
    std::unique_ptr<Platform::IDbCommand> command = database.CreateCommand();
    if (!command || !command->Create(kExcelInsertRow, Platform::DB_OPEN_TYPE_FORWARD_ONLY))
        return 0;
    std::size_t inserted = 0;
    for (const ExchangeRow& row : rows) {
        // The workbook would refuse it: no part of such a value is written.
        if (!Platform::XlsTextFitsCell(row.value)) {
            if (leftOut)
                leftOut->Add(row.tag);
            continue;
        }
        if (command->SetParam(0, row.tag) && command->SetParam(1, row.value) && command->Execute())
            ++inserted;
    }
    command->Close();
    return inserted;
}

ExcelReadResult ReadExcelImport(const std::string& path, std::vector<std::string>& tags,
                                std::vector<std::string>& values)
{
    // A writable connection on a missing path would stand ready to create a
    // workbook there: a file that is not there cannot be opened.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return ExcelReadResult::ConnectFailed;
    Platform::CXlsSystem system;
    if (!system.Initialize())
        return ExcelReadResult::ConnectFailed;
    std::unique_ptr<Platform::IDbDatabase> database = system.CreateDatabase();
    if (!database || !database->Open(nullptr, Platform::XlsConnectionText(path, true), "", "", 0)) {
        system.Terminate();
        return ExcelReadResult::ConnectFailed;
    }
    std::unique_ptr<Platform::IDbRecordset> rows = database->CreateRecordset();
    if (!rows || !rows->Open(kExcelSelectRows, Platform::DB_OPEN_TYPE_FORWARD_ONLY)) {
        database->Close();
        system.Terminate();
        return ExcelReadResult::QueryFailed;
    }
    std::vector<std::string> readTags, readValues;
    while (!rows->IsEOF()) {
        std::string tag, value;
        rows->GetField(0, tag);
        rows->GetField(1, value);
        if (!rows->MoveNext() && !rows->IsEOF())
            break;
        if (tag.find(kExifMark) != std::string::npos) {
            readTags.push_back(std::move(tag));
            readValues.push_back(std::move(value));
        }
    }
    rows->Close();
    database->Close();
    system.Terminate();
    tags.insert(tags.end(), readTags.begin(), readTags.end());
    values.insert(values.end(), readValues.begin(), readValues.end());
    return ExcelReadResult::Ok;
}

// ---- Import -------------------------------------------------------------------------------

void ImportRefusals::Add(const std::string& tag)
{
    if (listed.size() < kMaxListed)
        listed.push_back(tag);
    ++count;
}

void ImportRefusals::Clear()
{
    listed.clear();
    count = 0;
}

int ApplyImportedPairs(const CTagsRegistryServer& server, CImiMetadata& metadata,
                       const std::vector<std::string>& tags, const std::vector<std::string>& values,
                       ImportRefusals& refused)
{
    // The pairs go into a copy first, in which only what they change is
    // marked; the image then takes those entries over.
    CImiMetadata working(metadata);
    working.SetAllModified(false);
    // Per tag: the entry the last pair of the tag went to, so that the next
    // pair goes on from there instead of counting from the first entry.
    struct Occurrences {
        ImiMetadataPosition last = IMI_NO_POSITION;
        bool beyond = false; // past the tag's last entry: every further pair adds one
        bool paired = false; // a pair of the tag came before
    };
    std::unordered_map<ImiTagId, Occurrences> occurrences;
    const std::size_t count = std::min(tags.size(), values.size());
    for (std::size_t i = 0; i < count; ++i) {
        const ImiTagId id = server.GetIdByPath(tags[i]);
        const CImiRef<CTagsRegNodeTag> node =
            IsTagIdTagLevel(id)
                ? CImiRef<CTagsRegNodeTag>(ImiDynamicCast<CTagsRegNodeTag>(
                      server.FindNodeByIds({GetTagIdFamily(id), GetTagIdGroup(id), GetTagIdTag(id)}).Get()))
                : CImiRef<CTagsRegNodeTag>();
        if (!node) {
            refused.Add(tags[i]);
            continue;
        }
        // The k-th pair of a tag stands for its k-th entry, as in the file it came from.
        Occurrences& seen = occurrences[id];
        ImiMetadataPosition pos = IMI_NO_POSITION;
        if (!seen.beyond) {
            pos = working.FindItem(id, seen.last);
            seen.last = pos;
            seen.beyond = pos == IMI_NO_POSITION;
        }
        // A tag that occurs once has no second entry to add: the later pair
        // wins, as in an XML import.
        if (pos == IMI_NO_POSITION && seen.paired && !(node->GetFlags() & IMI_TAG_REPEATABLE))
            pos = working.FindItem(id);
        seen.paired = true;
        CImiMetadataItem* item = working.GetAt(pos);
        const CImiRef<CImiVar> current = item ? item->GetValue() : CImiRef<CImiVar>();
        // The text the entry is exported as: there is nothing to change, and
        // a tag that is never written (System, ReadOnly) is no failure then.
        std::string text;
        if (current && ImiGetExchangeText(*node, current, text) && text == values[i])
            continue;
        // System and ReadOnly tags are never written: accepting another value
        // for them would report an import that did not happen.
        CImiRef<CImiVar> value;
        if ((node->GetFlags() & (IMI_TAG_SYSTEM | IMI_TAG_READONLY)) ||
            !ParseImportedValue(*node, current, values[i], value) ||
            (value->GetType().GetCode() != node->GetType() &&
             (!current || value->GetType().GetCode() != current->GetType().GetCode()))) {
            refused.Add(tags[i]);
            continue;
        }
        if (ImiVarSameContent(current.Get(), value.Get()))
            continue;
        // A tag the write would not store (an XMP or File tag, say) is no import.
        if (!CImiImage::CanStore(id, *value)) {
            refused.Add(tags[i]);
            continue;
        }
        if (item)
            item->SetValue(value);
        else
            working.AddValue(id, *value);
    }
    return metadata.ApplyChanges(working);
}
