#include "app/platform/biffwriter.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "app/platform/compoundfile.h"
#include "app/platform/lebuffer.h"
#include "imilib/imiconvert.h"

namespace Platform {

namespace {

// Record types.
constexpr std::uint16_t kRecEof = 0x000A;
constexpr std::uint16_t kRecDateMode = 0x0022;
constexpr std::uint16_t kRecFont = 0x0031;
constexpr std::uint16_t kRecContinue = 0x003C;
constexpr std::uint16_t kRecWindow1 = 0x003D;
constexpr std::uint16_t kRecCodePage = 0x0042;
constexpr std::uint16_t kRecColInfo = 0x007D;
constexpr std::uint16_t kRecBoundSheet = 0x0085;
constexpr std::uint16_t kRecXf = 0x00E0;
constexpr std::uint16_t kRecSst = 0x00FC;
constexpr std::uint16_t kRecLabelSst = 0x00FD;
constexpr std::uint16_t kRecBlank = 0x0201;
constexpr std::uint16_t kRecExtSst = 0x00FF;
constexpr std::uint16_t kRecDimensions = 0x0200;
constexpr std::uint16_t kRecWindow2 = 0x023E;
constexpr std::uint16_t kRecStyle = 0x0293;
constexpr std::uint16_t kRecBof = 0x0809;

constexpr std::uint16_t kBofGlobals = 0x0005;
constexpr std::uint16_t kBofWorksheet = 0x0010;

constexpr std::uint32_t kNoString = 0xFFFFFFFF;

// Cell XF: the first after the 15 style XFs that every workbook has.
constexpr std::uint16_t kCellXf = 15;

constexpr std::size_t kStreamMinimum = CCompoundFileWriter::kMiniStreamCutoff;

struct SharedString {
    std::u16string text;
    bool compressed = true; // every unit fits in one byte
};

class CStringTable {
public:
    std::uint32_t Add(std::u16string text)
    {
        ++m_references;
        auto it = m_index.find(text);
        if (it != m_index.end())
            return it->second;
        const auto index = static_cast<std::uint32_t>(m_strings.size());
        SharedString s;
        s.compressed = std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= 0xFF; });
        s.text = text;
        m_strings.push_back(std::move(s));
        m_index.emplace(std::move(text), index);
        return index;
    }
    const std::vector<SharedString>& Strings() const { return m_strings; }
    std::uint32_t References() const { return m_references; }

private:
    std::vector<SharedString> m_strings;
    std::unordered_map<std::u16string, std::uint32_t> m_index;
    std::uint32_t m_references = 0;
};

// One sheet with its texts in UTF-16 and its cells' string indexes.
struct PreparedSheet {
    std::u16string name;
    std::size_t rowCount = 0; // header included
    std::size_t columnCount = 0;
    struct Cell {
        std::uint16_t row;
        std::uint16_t column;
        std::uint32_t sst; // kNoString: an empty text, written as a blank cell
    };
    std::vector<Cell> cells;
    std::vector<std::uint16_t> widths; // per column, 1/256 of a character
};

void Record(CLeBuffer& out, std::uint16_t type, const CLeBuffer& body)
{
    out.U16(type);
    out.U16(static_cast<std::uint16_t>(body.Size()));
    out.Bytes(body.Data());
}

void EmptyRecord(CLeBuffer& out, std::uint16_t type)
{
    out.U16(type);
    out.U16(0);
}

void Bof(CLeBuffer& out, std::uint16_t kind)
{
    CLeBuffer b;
    b.U16(0x0600); // BIFF8
    b.U16(kind);
    b.U16(0x0DBB); // build
    b.U16(0x07CC); // year
    b.U32(0);      // file history
    b.U32(0x0006); // lowest version that can read it: BIFF8
    Record(out, kRecBof, b);
}

// A short Unicode string: 8-bit length, option byte, characters.
void ShortString(CLeBuffer& b, const std::u16string& s)
{
    const bool compressed = std::all_of(s.begin(), s.end(), [](char16_t c) { return c <= 0xFF; });
    b.U8(static_cast<std::uint8_t>(s.size()));
    b.U8(compressed ? 0 : 1);
    for (char16_t c : s) {
        if (compressed)
            b.U8(static_cast<std::uint8_t>(c));
        else
            b.U16(c);
    }
}

void Font(CLeBuffer& out)
{
    CLeBuffer b;
    b.U16(200);    // height: 10 points in twips
    b.U16(0);      // options
    b.U16(0x7FFF); // automatic colour
    b.U16(400);    // normal weight
    b.U16(0);      // escapement
    b.U8(0);       // underline
    b.U8(0);       // family
    b.U8(0);       // character set
    b.U8(0);
    ShortString(b, u"Arial");
    Record(out, kRecFont, b);
}

void Xf(CLeBuffer& out, bool style)
{
    CLeBuffer b;
    b.U16(0); // font
    b.U16(0); // number format: General
    // Locked; a style XF has the style bit and parent 0xFFF, a cell XF the
    // parent style XF 0.
    b.U16(style ? 0xFFF5 : 0x0001);
    b.U8(0x20); // aligned to the bottom
    b.U8(0);    // rotation
    b.U8(0);    // indent, shrink, direction
    // Attribute groups: in a style XF a set bit means "not used".
    b.U8(style ? 0xF4 : 0x00);
    b.U32(0);      // borders
    b.U32(0);      // border colours, fill pattern
    b.U16(0x20C0); // pattern colours: system window text and background
    Record(out, kRecXf, b);
}

// The shared string table and its EXTSST index. A string's header (length
// and option byte) never ends a record on its own: the header and the first
// character go together; a string that does not fit is continued in a
// CONTINUE record that starts with a fresh option byte.
void SharedStrings(CLeBuffer& out, const CStringTable& table)
{
    const auto& strings = table.Strings();
    const std::size_t unique = strings.size();
    // About 128 buckets; the count is a 16-bit field.
    const std::size_t perBucket = std::min<std::size_t>(std::max<std::size_t>(unique / 128 + 1, 8), 0xFFFF);
    struct Bucket {
        std::uint32_t streamPos;
        std::uint16_t recordOffset;
    };
    std::vector<Bucket> buckets;

    std::size_t recordStart = out.Size();
    out.U16(kRecSst);
    out.U16(0);
    out.U32(table.References());
    out.U32(static_cast<std::uint32_t>(unique));
    auto used = [&] { return out.Size() - recordStart - 4; };
    auto room = [&] { return CBiffWriter::kMaxRecordData - used(); };
    auto nextRecord = [&] {
        out.PatchU16(recordStart + 2, static_cast<std::uint16_t>(used()));
        recordStart = out.Size();
        out.U16(kRecContinue);
        out.U16(0);
    };

    for (std::size_t i = 0; i < unique; ++i) {
        const SharedString& s = strings[i];
        const std::size_t width = s.compressed ? 1 : 2;
        const std::uint8_t options = s.compressed ? 0 : 1;
        // A string that would reach past the next record starts a record
        // of its own (see kMaxTwoRecordUnitsLatin1).
        const std::size_t reach =
            room() >= 3 ? (room() - 3) / width + (CBiffWriter::kMaxRecordData - 1) / width : 0;
        if ((s.text.size() > reach && room() < CBiffWriter::kMaxRecordData) ||
            room() < 3 + (s.text.empty() ? 0 : width))
            nextRecord();
        if (i % perBucket == 0)
            buckets.push_back({static_cast<std::uint32_t>(out.Size()),
                               static_cast<std::uint16_t>(out.Size() - recordStart)});
        out.U16(static_cast<std::uint16_t>(s.text.size()));
        out.U8(options);
        std::size_t pos = 0;
        for (;;) {
            const std::size_t n = std::min(s.text.size() - pos, room() / width);
            for (std::size_t k = 0; k < n; ++k) {
                const char16_t c = s.text[pos + k];
                if (s.compressed)
                    out.U8(static_cast<std::uint8_t>(c));
                else
                    out.U16(c);
            }
            pos += n;
            if (pos == s.text.size())
                break;
            nextRecord();
            out.U8(options);
        }
    }
    out.PatchU16(recordStart + 2, static_cast<std::uint16_t>(used()));

    CLeBuffer ext;
    ext.U16(static_cast<std::uint16_t>(perBucket));
    for (const Bucket& b : buckets) {
        ext.U32(b.streamPos);
        ext.U16(b.recordOffset);
        ext.U16(0);
    }
    Record(out, kRecExtSst, ext);
}

void Worksheet(CLeBuffer& out, const PreparedSheet& sheet, bool first)
{
    Bof(out, kBofWorksheet);

    for (std::size_t c = 0; c < sheet.widths.size(); ++c) {
        CLeBuffer b;
        b.U16(static_cast<std::uint16_t>(c));
        b.U16(static_cast<std::uint16_t>(c));
        b.U16(sheet.widths[c]);
        b.U16(kCellXf);
        b.U16(0); // visible, no outline
        b.U16(0);
        Record(out, kRecColInfo, b);
    }

    CLeBuffer dim;
    dim.U32(0);
    dim.U32(static_cast<std::uint32_t>(sheet.rowCount));
    dim.U16(0);
    dim.U16(static_cast<std::uint16_t>(sheet.columnCount));
    dim.U16(0);
    Record(out, kRecDimensions, dim);

    for (const PreparedSheet::Cell& cell : sheet.cells) {
        if (cell.sst == kNoString) {
            out.U16(kRecBlank);
            out.U16(6);
            out.U16(cell.row);
            out.U16(cell.column);
            out.U16(kCellXf);
            continue;
        }
        out.U16(kRecLabelSst);
        out.U16(10);
        out.U16(cell.row);
        out.U16(cell.column);
        out.U16(kCellXf);
        out.U32(cell.sst);
    }

    CLeBuffer w2;
    // Grid lines, headings, zero values, outline symbols, default grid
    // colour; the first sheet is also the selected and shown one.
    w2.U16(first ? 0x06B6 : 0x00B6);
    w2.U16(0);  // top row
    w2.U16(0);  // left column
    w2.U32(64); // grid colour: automatic
    w2.U16(0);  // zoom in page-break preview
    w2.U16(0);  // zoom in normal view
    w2.U32(0);
    Record(out, kRecWindow2, w2);

    EmptyRecord(out, kRecEof);
}

std::uint16_t ColumnWidth(std::size_t longestText)
{
    const std::size_t chars = std::clamp<std::size_t>(longestText + 2, 10, 80);
    return static_cast<std::uint16_t>(chars * 256);
}

bool Prepare(const XlsSheet& sheet, CStringTable& table, PreparedSheet& out, std::string& error)
{
    if (!CBiffWriter::IsValidSheetName(sheet.name)) {
        error = "'" + sheet.name + "' cannot name a sheet.";
        return false;
    }
    if (sheet.columns.empty() || sheet.columns.size() > CBiffWriter::kMaxColumns) {
        error = "The sheet '" + sheet.name + "' must have 1 to 256 columns.";
        return false;
    }
    if (sheet.rows.size() + 1 > CBiffWriter::kMaxRows) {
        error = "The sheet '" + sheet.name + "' has more than 65536 rows.";
        return false;
    }
    out.name = CBiffWriter::ToUtf16(sheet.name);
    out.rowCount = sheet.rows.size() + 1;
    out.columnCount = sheet.columns.size();
    for (const XlsRow& row : sheet.rows)
        out.columnCount = std::max(out.columnCount, row.size());
    if (out.columnCount > CBiffWriter::kMaxColumns) {
        error = "A row of the sheet '" + sheet.name + "' has more than 256 cells.";
        return false;
    }
    std::vector<std::size_t> longest(out.columnCount, 0);

    auto addCell = [&](std::size_t row, std::size_t column, const std::string& text) {
        std::u16string wide = CBiffWriter::ToUtf16(text);
        if (wide.size() > CBiffWriter::kMaxTextUnits) {
            error = "A text of the sheet '" + sheet.name + "' is longer than 32767 characters.";
            return false;
        }
        longest[column] = std::max(longest[column], wide.size());
        const std::uint32_t sst = wide.empty() ? kNoString : table.Add(std::move(wide));
        out.cells.push_back({static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column), sst});
        return true;
    };
    for (std::size_t c = 0; c < sheet.columns.size(); ++c)
        if (!addCell(0, c, sheet.columns[c]))
            return false;
    for (std::size_t r = 0; r < sheet.rows.size(); ++r)
        for (std::size_t c = 0; c < sheet.rows[r].size(); ++c)
            if (sheet.rows[r][c] && !addCell(r + 1, c, *sheet.rows[r][c]))
                return false;
    for (std::size_t n : longest)
        out.widths.push_back(ColumnWidth(n));
    return true;
}

} // namespace

std::size_t CBiffWriter::MaxTwoRecordUnits(const std::u16string& text)
{
    const bool latin1 = std::all_of(text.begin(), text.end(), [](char16_t c) { return c <= 0xFF; });
    return latin1 ? kMaxTwoRecordUnitsLatin1 : kMaxTwoRecordUnitsWide;
}

std::u16string CBiffWriter::ToUtf16(const std::string& text)
{
    std::u16string wide;
    IMILib::AnsiToWide(text, wide);
    return wide;
}

bool CBiffWriter::IsValidSheetName(const std::string& name)
{
    if (name.find('\0') != std::string::npos)
        return false;
    const std::u16string wide = ToUtf16(name);
    if (wide.empty() || wide.size() > kMaxSheetNameUnits)
        return false;
    if (wide.front() == u'\'' || wide.back() == u'\'')
        return false;
    return std::none_of(wide.begin(), wide.end(), [](char16_t c) {
        return c < 0x20 || c == u':' || c == u'\\' || c == u'/' || c == u'?' || c == u'*' || c == u'[' ||
               c == u']';
    });
}

bool CBiffWriter::BuildWorkbookStream(const std::vector<XlsSheet>& sheets, std::string& stream,
                                      std::string& error)
{
    if (sheets.empty() || sheets.size() > kMaxSheets) {
        error = "A workbook has 1 to 255 sheets.";
        return false;
    }
    CStringTable table;
    std::vector<PreparedSheet> prepared(sheets.size());
    for (std::size_t i = 0; i < sheets.size(); ++i)
        if (!Prepare(sheets[i], table, prepared[i], error))
            return false;

    CLeBuffer out;
    Bof(out, kBofGlobals);
    {
        CLeBuffer b;
        b.U16(1200); // UTF-16
        Record(out, kRecCodePage, b);
    }
    {
        CLeBuffer b;
        b.U16(0);      // left
        b.U16(0);      // top
        b.U16(0x4000); // width
        b.U16(0x2000); // height
        b.U16(0x0038); // scroll bars and sheet tabs shown
        b.U16(0);      // active sheet
        b.U16(0);      // first visible tab
        b.U16(1);      // selected sheets
        b.U16(600);    // tab bar width, per mille
        Record(out, kRecWindow1, b);
    }
    {
        CLeBuffer b;
        b.U16(0); // dates count from 1900
        Record(out, kRecDateMode, b);
    }
    // Font index 4 does not exist in BIFF: four fonts fill 0 to 3.
    for (int i = 0; i < 4; ++i)
        Font(out);
    for (int i = 0; i < 15; ++i)
        Xf(out, true);
    Xf(out, false);
    {
        CLeBuffer b;
        b.U16(0x8000); // built-in style of XF 0
        b.U8(0);       // "Normal"
        b.U8(0xFF);
        Record(out, kRecStyle, b);
    }
    std::vector<std::size_t> sheetOffsetFields;
    for (const PreparedSheet& sheet : prepared) {
        CLeBuffer b;
        b.U32(0); // stream position of the sheet's BOF, patched below
        b.U8(0);  // visible
        b.U8(0);  // worksheet
        ShortString(b, sheet.name);
        sheetOffsetFields.push_back(out.Size() + 4);
        Record(out, kRecBoundSheet, b);
    }
    SharedStrings(out, table);
    EmptyRecord(out, kRecEof);

    for (std::size_t i = 0; i < prepared.size(); ++i) {
        out.PatchU32(sheetOffsetFields[i], static_cast<std::uint32_t>(out.Size()));
        Worksheet(out, prepared[i], i == 0);
    }
    if (out.Size() < kStreamMinimum)
        out.Zeros(kStreamMinimum - out.Size());
    if (out.Size() > CCompoundFileWriter::kMaxStreamSize) {
        error = "The workbook is too large.";
        return false;
    }
    stream = out.Take();
    return true;
}

bool CBiffWriter::BuildWorkbookFile(const std::vector<XlsSheet>& sheets, std::string& file,
                                    std::string& error)
{
    std::string stream;
    if (!BuildWorkbookStream(sheets, stream, error))
        return false;
    return CCompoundFileWriter::Build(u"Workbook", stream, file, error);
}

} // namespace Platform
