// The Excel and text (CSV) exchange of tag values: which rows an export
// writes, the two file forms, and the applying of imported tag/value pairs.
//
// Text file: no header; one line per tag, "\"path\", \"value\"\r\n", UTF-8,
// a double quote inside the path or the value doubled (the usual CSV form).
// Workbook: table (sheet) "Orvella" with the text columns Tag and ValueOfTag,
// written and read through the database kit; tag paths and values only ever
// reach it as bound parameters, never as statement text.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/settingstypes.h"
#include "imilib/imimetadata.h"
#include "imilib/imiref.h"
#include "imilib/imitypes.h"

namespace IMILib {
class CImiStreamFileIo;
class CTagsRegistry;
class CTagsRegistryServer;
class CTagsRegNodeTag;
} // namespace IMILib
namespace Platform {
class IDbDatabase;
}

struct ExchangeRow {
    std::string tag;   // "/Exif/Image/Make"
    std::string value; // the value's full text
};

// The tags an import refused: the first kMaxListed of them by name, all of
// them counted (a file may hold a million tags that do not exist).
struct ImportRefusals {
    static constexpr std::size_t kMaxListed = 20;
    std::vector<std::string> listed;
    std::size_t count = 0;

    void Add(const std::string& tag);
    void Clear();
};

// ---- Rows of an export ---------------------------------------------------------------

// The tags an export left out of its file because the file's form cannot
// hold their values, named as the import names the tags it refused.
using ExportLeftOut = ImportRefusals;

// The entries of one family (1 File, 2 EXIF, 3 IPTC) in container order that
// have a value, a tag other than System and a text.
void CollectFamilyRows(const IMILib::CTagsRegistry& registry, const IMILib::CImiMetadata& metadata,
                       std::uint16_t family, std::vector<ExchangeRow>& rows);
// One row per template tag other than System, in template order; empty value
// where the image lacks the tag or it cannot be formatted. metadata may be null.
void CollectTemplateRows(const IMILib::CTagsRegistry& registry, const IMILib::CImiMetadata* metadata,
                         const std::vector<std::uint32_t>& ids, std::vector<ExchangeRow>& rows);
// What an export of the image writes, part by part: the template's rows
// (templateRows) when it is in use, else the rows of families 1, 2 and 3 in
// that order (familyRows; none for an image without metadata). The first part
// that fails ends the export; answers its code, else 0.
IMILib::HRESULT WriteExportParts(
    const ExportTemplate& exportTemplate, const IMILib::CImiMetadata* metadata,
    const std::function<IMILib::HRESULT()>& templateRows,
    const std::function<IMILib::HRESULT(const IMILib::CImiMetadata&, std::uint16_t family)>& familyRows);

// ---- Text file ---------------------------------------------------------------------------

// Largest text import file read.
constexpr std::uint64_t kMaxCsvFileSize = 16u * 1024u * 1024u;

// One line of the text file. A line break inside a value would end the line
// early, so such a row has no line: false.
bool FormatCsvLine(const ExchangeRow& row, std::string& line);
// Writes the rows' lines; a row that has no line is left out and its tag
// added to leftOut (when given). 0 or the first failed write's code.
IMILib::HRESULT WriteCsvLines(IMILib::CImiStreamFileIo& file, const std::vector<ExchangeRow>& rows,
                              ExportLeftOut* leftOut = nullptr);
// Reads a text import file whole: a regular file of at most kMaxCsvFileSize
// bytes with no zero byte; a line that is not UTF-8 is read as Windows-1252,
// a leading UTF-8 byte-order mark is dropped, and text in UTF-16 with a
// byte-order mark is read as well. 0x8007xxxx when it cannot be read,
// E_INVALIDARG when it is no text file, with why in words in reason.
IMILib::HRESULT ReadCsvFile(const std::string& path, std::string& text, std::string* reason = nullptr);
// Cuts the text into lines at CR and LF (empty lines skipped) and each line
// into the tag and the value after the first comma outside quotes. A field in
// double quotes is taken as it stands between them, a doubled quote standing
// for one; blanks outside the quotes, and around a field without quotes, are
// dropped. A line whose quotes do not close that way is of the older form,
// which wrote a value between quotes as it was: the value is what stands
// between its first and its last quote. Appends the pairs whose tag holds
// "/Exif/" (letter case counts).
void ParseCsvText(std::string_view text, std::vector<std::string>& tags, std::vector<std::string>& values);

// ---- Workbook ----------------------------------------------------------------------------

extern const char* const kExcelCreateTable; // CREATE TABLE Orvella (Tag TEXT, ValueOfTag TEXT)
extern const char* const kExcelInsertRow;   // INSERT ... VALUES (?, ?)
extern const char* const kExcelSelectRows;  // SELECT * FROM [Orvella$]

// Inserts the rows through one prepared statement. A row the workbook
// refuses is left out; one whose value is longer than a cell holds is not
// tried, and its tag is added to leftOut (when given). Answers how many were
// inserted.
std::size_t InsertExcelRows(Platform::IDbDatabase& database, const std::vector<ExchangeRow>& rows,
                            ExportLeftOut* leftOut = nullptr);

enum class ExcelReadResult {
    Ok,
    ConnectFailed, // the workbook cannot be opened
    QueryFailed,   // it has no sheet Orvella (or no readable one)
};
// Reads the sheet Orvella of a workbook and appends the rows whose tag holds
// "/Exif/" (letter case counts), texts as the workbook has them. On failure
// the lists are left as they were.
ExcelReadResult ReadExcelImport(const std::string& path, std::vector<std::string>& tags,
                                std::vector<std::string>& values);

// ---- Import -------------------------------------------------------------------------------

// Sets the pairs in a copy of the metadata (the k-th pair of a tag in its
// k-th entry), then gives the metadata the entries the pairs changed, marked
// modified; nothing else is marked, so that a write afterwards stores only
// those. A pair whose text is the entry's own exchange text changes nothing.
// Tags that do not resolve, whose value does not parse, or that are System
// or ReadOnly and would get another value, are added to refused. Answers how
// many entries got another value. The time taken grows with the number of
// pairs and entries, not with their product.
int ApplyImportedPairs(const IMILib::CTagsRegistryServer& server, IMILib::CImiMetadata& metadata,
                       const std::vector<std::string>& tags, const std::vector<std::string>& values,
                       ImportRefusals& refused);
