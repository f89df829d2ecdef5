/*
 * Reads the sheet names and the sheets of .xls workbooks with libfreexl, and writes workbooks
 * through CBiffWriter. Each read first checks the path in this process, then runs the libfreexl
 * work in a child through ReadInChild. The child encodes its result with CSheetWriter into an
 * anonymous memory file, and the parent decodes it with CSheetReader. The parent charges the same
 * kMaxSheetMemory budget through ChargeSheet, so a result that is malformed or too large is
 * refused as a damaged workbook. Without ORVELLA_HAVE_FREEXL, CanRead is false and both reads fail
 * with a message; Write builds the whole file in memory before it replaces the file's contents.
 */
#include "app/platform/xlsworkbook.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef ORVELLA_HAVE_FREEXL
#include <freexl.h>
#endif

#include "app/platform/biffwriter.h"
#include "app/platform/safeformat.h"
#include "imilib/imichildtask.h"
#include "imilib/imifilereplace.h"

namespace Platform {

namespace {

// A workbook of the largest size reads in a few seconds.
constexpr int kReadTimeoutMs = 60000;
// What a child may send back: the sheet's memory and its counts.
constexpr std::size_t kMaxTransfer = CXlsWorkbook::kMaxSheetMemory + (CXlsWorkbook::kMaxSheetMemory / 4);

// The strerror text for an errno value, used in the messages.
std::string ErrnoText(int err)
{
    return std::strerror(err);
}

// A file that is safe to hand to the reader: a regular file within the size
// cap (a FIFO would block it, a huge file exhaust memory).
bool CheckReadable(const std::string& path, std::string& error)
{
    // stat follows symbolic links, so a link to a regular file within the cap passes.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        error = "The workbook " + path + " cannot be opened: " + ErrnoText(errno) + ".";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "The workbook " + path + " is not a file.";
        return false;
    }
    if (static_cast<std::uint64_t>(st.st_size) > CXlsWorkbook::kMaxFileSize) {
        error = "The workbook " + path + " is larger than 256 MiB.";
        return false;
    }
    return true;
}

#ifdef ORVELLA_HAVE_FREEXL

// Codes not listed fall back to "it is damaged"; the numeric code is always appended after the
// reason.
std::string ReaderError(const std::string& path, int rc)
{
    const char* why = nullptr;
    switch (rc) {
    case FREEXL_FILE_NOT_FOUND:
        why = "it does not exist or cannot be read";
        break;
    case FREEXL_INSUFFICIENT_MEMORY:
        why = "there is not enough memory";
        break;
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
        why = "it is not an Excel 97-2003 workbook (no compound file)";
        break;
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
        why = "it is truncated or unreadable";
        break;
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        why = "it holds no workbook";
        break;
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        why = "its text cannot be decoded";
        break;
    default:
        why = "it is damaged";
        break;
    }
    char code[16];
    const auto r = std::to_chars(code, code + sizeof code, rc);
    return "The workbook " + path + " cannot be read: " + why + " (reader error " + std::string(code, r.ptr) +
           ").";
}

// Owns a reader handle; the reader wants its handle closed even after a
// failed open.
class CReaderHandle {
public:
    // Closes whatever the reader stored through Address, also after a failed open, and does
    // nothing when no handle was stored.
    ~CReaderHandle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    // Passed to the open calls, so the reader writes its handle straight into m_handle.
    const void** Address() { return &m_handle; }
    const void* Get() const { return m_handle; }

private:
    const void* m_handle = nullptr;
};

bool OpenReader(const std::string& path, bool infoOnly, CReaderHandle& handle, std::string& error)
{
    if (!CheckReadable(path, error))
        return false;
    // The info-only open serves the listing of names; the full open is used when cells are to be
    // read.
    const int rc = infoOnly ? freexl_open_info(path.c_str(), handle.Address())
                            : freexl_open(path.c_str(), handle.Address());
    if (rc != FREEXL_OK) {
        error = ReaderError(path, rc);
        return false;
    }
    // Some files that the reader takes for crafted come back as a success
    // without a handle.
    if (!handle.Get()) {
        error = ReaderError(path, FREEXL_CRAFTED_FILE);
        return false;
    }
    unsigned int password = 0;
    if (freexl_get_info(handle.Get(), FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
        password == FREEXL_BIFF_OBFUSCATED) {
        error = "The workbook " + path + " is protected by a password.";
        return false;
    }
    return true;
}

std::string NumberText(double v)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string();
}

// Any other cell type yields nullopt, which the sheet keeps as a missing cell. A text-typed cell
// with no text pointer becomes an empty text, which is a value; dates and times come back as the
// text the reader gives them.
std::optional<std::string> CellText(const FreeXL_CellValue& cell)
{
    switch (cell.type) {
    case FREEXL_CELL_INT: {
        char buffer[16];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, cell.value.int_value);
        return std::string(buffer, r.ptr);
    }
    case FREEXL_CELL_DOUBLE:
        return NumberText(cell.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        return std::string(cell.value.text_value ? cell.value.text_value : "");
    default:
        return std::nullopt;
    }
}

std::string CannotRead(const std::string& path, const char* why)
{
    return "The workbook " + path + " cannot be read: " + why + ".";
}

std::string DamagedError(const std::string& path)
{
    return CannotRead(path, "it is damaged");
}

// What the reader makes of a workbook in memory: the sheet's texts and its
// cells. A small file can name one long text in every cell of a sheet, so
// what a sheet may take is capped (kMaxSheetMemory).
bool ChargeSheet(std::size_t& used, std::size_t rows, std::size_t cells, std::size_t textBytes)
{
    // Requires used to be at most kMaxSheetMemory. This holds because used only grows by cost plus
    // textBytes, which the checks keep within limit.
    const std::size_t limit = CXlsWorkbook::kMaxSheetMemory - used;
    // Dividing the remaining budget, instead of multiplying the counts, keeps the product below
    // from overflowing.
    if (rows > limit / sizeof(XlsRow) || cells > limit / sizeof(std::optional<std::string>))
        return false;
    const std::size_t cost = rows * sizeof(XlsRow) + cells * sizeof(std::optional<std::string>);
    // Comparing textBytes with limit - cost avoids an addition that could overflow; on refusal
    // used is unchanged.
    if (cost > limit || textBytes > limit - cost)
        return false;
    used += cost + textBytes;
    return true;
}

bool ReadNamesHere(const std::string& path, std::vector<std::string>& names, std::string& error)
{
    CReaderHandle handle;
    if (!OpenReader(path, true, handle, error))
        return false;
    unsigned int count = 0;
    if (freexl_get_info(handle.Get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
        error = "The workbook " + path + " cannot be read: its sheets are not listed.";
        return false;
    }
    // Sheet indices are unsigned short, so at most 65536 names are read, even if the count claims
    // more.
    for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle.Get(), static_cast<unsigned short>(i), &name) != FREEXL_OK) {
            error = "The workbook " + path + " cannot be read: a sheet has no readable name.";
            return false;
        }
        names.emplace_back(name ? name : "");
    }
    return true;
}

bool ReadSheetHere(const std::string& path, std::size_t index, XlsSheet& sheet, std::string& error)
{
    CReaderHandle handle;
    if (!OpenReader(path, false, handle, error))
        return false;
    const char* name = nullptr;
    // An index above 0xFFFF would wrap in the cast, so it is refused first. Fetching the name and
    // selecting the sheet share one check, and every failure reads "no such sheet".
    if (index > 0xFFFF ||
        freexl_get_worksheet_name(handle.Get(), static_cast<unsigned short>(index), &name) != FREEXL_OK ||
        freexl_select_active_worksheet(handle.Get(), static_cast<unsigned short>(index)) != FREEXL_OK) {
        error = "The workbook " + path + " has no such sheet.";
        return false;
    }
    unsigned int rowCount = 0;
    unsigned short columnCount = 0;
    if (freexl_worksheet_dimensions(handle.Get(), &rowCount, &columnCount) != FREEXL_OK) {
        error = "The workbook " + path + " cannot be read: the sheet's size is unknown.";
        return false;
    }

    sheet.name = name ? name : "";
    std::vector<XlsRow> rows;
    std::size_t used = 0;
    const std::string tooLarge = CannotRead(path, "its sheet is too large");
    for (unsigned int r = 0; r < rowCount; ++r) {
        // Each row is charged before its cells, so a sheet of many empty rows still runs into the
        // budget.
        if (!ChargeSheet(used, 1, 0, 0)) {
            error = tooLarge;
            return false;
        }
        XlsRow row;
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue cell{};
            const int rc = freexl_get_cell_value(handle.Get(), r, c, &cell);
            if (rc != FREEXL_OK) {
                error = ReaderError(path, rc);
                return false;
            }
            std::optional<std::string> text = CellText(cell);
            // Missing cells are skipped without growing the row, so a row ends at its last value
            // and may be shorter than the header.
            if (!text)
                continue;
            // Charges the slots that the resize adds, the gap and this cell, plus the text's
            // bytes: a row of one cell that gets a value at column 4 adds 4 slots, for columns 1
            // to 4.
            if (!ChargeSheet(used, 0, c + 1u - row.size(), text->size())) {
                error = tooLarge;
                return false;
            }
            row.resize(c + 1u);
            row[c] = std::move(text);
        }
        rows.push_back(std::move(row));
    }
    // Trailing rows without any value are dropped; empty rows between values stay as empty rows.
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();

    // The first remaining row is the header; a sheet without values gets no columns and no rows.
    if (!rows.empty()) {
        XlsRow& header = rows.front();
        // The column list spans the widest row, so every cell has a column.
        std::size_t width = header.size();
        for (const XlsRow& row : rows)
            width = std::max(width, row.size());
        for (std::size_t c = 0; c < width; ++c) {
            // A header cell without a value is named F followed by its 1-based column, so the
            // third column becomes F3. An empty text in the header is a value and stays an empty
            // name.
            if (c < header.size() && header[c])
                sheet.columns.push_back(*header[c]);
            else
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict" // GCC 12 warns falsely inside std::string here
                sheet.columns.push_back("F" + std::to_string(c + 1));
#pragma GCC diagnostic pop
        }
        // Moves every row after the header; the header itself is not among sheet.rows.
        sheet.rows.assign(std::make_move_iterator(rows.begin() + 1), std::make_move_iterator(rows.end()));
    }
    return true;
}

// ---- Reading in a child process ----------------------------------------------------------

// What the child sends back: counts and texts, little more.
class CSheetWriter {
public:
    explicit CSheetWriter(std::string& out) : m_out(out) {}
    // Writes each count as 4 raw bytes in this machine's byte order, narrowed to 32 bits; the
    // parent reads them back on the same machine.
    void Count(std::size_t n)
    {
        const auto v = static_cast<std::uint32_t>(n);
        m_out.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    // A text is its byte count followed by its bytes, with no terminator.
    void Text(const std::string& text)
    {
        Count(text.size());
        m_out += text;
    }
    // A cell is a flag byte, 1 for a value followed by its text, or 0 for a missing cell.
    void Cell(const std::optional<std::string>& cell)
    {
        m_out += cell ? '\1' : '\0';
        if (cell)
            Text(*cell);
    }

private:
    std::string& m_out;
};

// Reads it back; every read is checked against the end, and a failed one
// leaves the reader failed.
class CSheetReader {
public:
    explicit CSheetReader(std::string_view in) : m_in(in) {}
    // True only when no read failed and every byte was consumed, so trailing bytes count as
    // damage.
    bool AtEnd() const { return m_ok && m_in.empty(); }
    bool Failed() const { return !m_ok; }
    void Fail() { m_ok = false; }
    // Returns 0 on any failure; callers rely on the failure state, which stays set, rather than on
    // the value. Because a count never exceeds the bytes left, any vector sized from it stays
    // within the buffer's size.
    std::size_t Count()
    {
        std::uint32_t v = 0;
        if (!Take(sizeof v))
            return 0;
        // The 4 bytes just taken lie directly before the new start of m_in.
        std::memcpy(&v, m_in.data() - sizeof v, sizeof v);
        // Each counted item takes at least a byte of what is left.
        if (v > m_in.size()) {
            m_ok = false;
            return 0;
        }
        return v;
    }
    // On a failed read, text keeps its earlier content.
    void Text(std::string& text)
    {
        const std::size_t n = Count();
        if (Take(n))
            text.assign(m_in.data() - n, n);
    }
    void Cell(std::optional<std::string>& cell)
    {
        cell.reset();
        if (!Take(1))
            return;
        // The flag is the byte just taken; any byte other than 0 or 1 fails the reader.
        const char flag = m_in.data()[-1];
        if (flag == '\1') {
            cell.emplace();
            Text(*cell);
        } else if (flag != '\0') {
            m_ok = false;
        }
    }

private:
    // Every read goes through Take, and once m_ok is false no further bytes are consumed.
    bool Take(std::size_t n)
    {
        if (!m_ok || n > m_in.size()) {
            m_ok = false;
            return false;
        }
        m_in.remove_prefix(n);
        return true;
    }
    std::string_view m_in;
    bool m_ok = true;
};

// Runs read in a child process: libfreexl reads damaged files out of bounds,
// and there that costs the child only. What read makes comes back through an
// anonymous file, at most kMaxSheetMemory (and a little for its counts).
bool ReadInChild(const std::string& path, const std::function<bool(std::string&, std::string&)>& read,
                 std::string& bytes, std::string& error)
{
    // A close-on-exec memory file: the child writes into it and the parent reads it back by
    // offset, so nothing appears on disk.
    const int fd = ::memfd_create("orvella-workbook", MFD_CLOEXEC);
    if (fd < 0) {
        error = "The workbook " + path + " cannot be read: " + ErrnoText(errno) + ".";
        return false;
    }
    const IMILib::ImiChildOutcome outcome = IMILib::ImiRunChildTask(
        [&]() {
            IMILib::ImiChildReport report;
            std::string out;
            // Runs in the child. A failed read reports its own message, and a result over
            // kMaxTransfer or a failed write is reported as too large; on success only the byte
            // count travels, in report.value.
            if (!read(out, report.text)) {
                report.result = IMILib::E_FAIL;
            } else if (out.size() > kMaxTransfer || IMILib::WriteAll(fd, out.data(), out.size()) != 0) {
                report.result = IMILib::E_FAIL;
                report.text = CannotRead(path, "its sheet is too large");
            } else {
                report.value = out.size();
            }
            return report;
        },
        kReadTimeoutMs);
    // ok turns true only after a full read of the child's bytes; the descriptor is closed after
    // the switch on every status.
    bool ok = false;
    switch (outcome.status) {
    case IMILib::ImiChildStatus::Reported:
        if (IMILib::Failed(outcome.report.result)) {
            // A failure that comes without text from the child gets the general damaged message.
            error = outcome.report.text.empty() ? DamagedError(path) : outcome.report.text;
        } else if (outcome.report.value > kMaxTransfer) {
            error = DamagedError(path);
        } else {
            bytes.resize(static_cast<std::size_t>(outcome.report.value));
            // pread from offset 0 reads the whole result, wherever the child's writes left the
            // file offset; a short read counts as damage.
            ok = ::pread(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
            if (!ok)
                error = DamagedError(path);
        }
        break;
    case IMILib::ImiChildStatus::Crashed:
        error = CannotRead(path, "it is damaged (the reader failed on it)");
        break;
    case IMILib::ImiChildStatus::TimedOut:
        error = CannotRead(path, "the reader did not finish");
        break;
    case IMILib::ImiChildStatus::Stopped:
        error = CannotRead(path, "the reading was stopped");
        break;
    case IMILib::ImiChildStatus::NotStarted:
        error = CannotRead(path, "no process could be started for the reader");
        break;
    }
    ::close(fd);
    return ok;
}

#endif // ORVELLA_HAVE_FREEXL

} // namespace

// Fixed at build time by ORVELLA_HAVE_FREEXL.
bool CXlsWorkbook::CanRead()
{
#ifdef ORVELLA_HAVE_FREEXL
    return true;
#else
    return false;
#endif
}

bool CXlsWorkbook::ReadSheetNames(const std::string& path, std::vector<std::string>& names,
                                  std::string& error)
{
#ifdef ORVELLA_HAVE_FREEXL
    // Checked here as well, so a missing, special or oversized file is reported without starting a
    // child; OpenReader checks again inside the child.
    if (!CheckReadable(path, error))
        return false;
    std::string bytes;
    // Runs in the child and encodes the names as a count followed by each name's text.
    const auto read = [&path](std::string& out, std::string& why) {
        std::vector<std::string> list;
        if (!ReadNamesHere(path, list, why))
            return false;
        CSheetWriter w(out);
        w.Count(list.size());
        for (const std::string& name : list)
            w.Text(name);
        return true;
    };
    if (!ReadInChild(path, read, bytes, error))
        return false;
    CSheetReader r(bytes);
    // The count cannot exceed the bytes left, so the vector stays within the buffer's size; a
    // failed read after this leaves AtEnd false.
    std::vector<std::string> out(r.Count());
    for (std::string& name : out)
        r.Text(name);
    if (!r.AtEnd()) {
        error = DamagedError(path);
        return false;
    }
    // names is replaced only on success; on failure the caller's list is untouched.
    names = std::move(out);
    return true;
#else
    error = "This program cannot read .xls workbooks (it was built without libfreexl).";
    return false;
#endif
}

bool CXlsWorkbook::ReadSheet(const std::string& path, std::size_t index, XlsSheet& sheet, std::string& error)
{
#ifdef ORVELLA_HAVE_FREEXL
    if (!CheckReadable(path, error))
        return false;
    std::string bytes;
    // Encodes the name, the column count and columns, the row count, then for each row its cell
    // count and cells, in the order the parent decodes them below.
    const auto read = [&path, index](std::string& out, std::string& why) {
        XlsSheet here;
        if (!ReadSheetHere(path, index, here, why))
            return false;
        CSheetWriter w(out);
        w.Text(here.name);
        w.Count(here.columns.size());
        for (const std::string& column : here.columns)
            w.Text(column);
        w.Count(here.rows.size());
        for (const XlsRow& row : here.rows) {
            w.Count(row.size());
            for (const std::optional<std::string>& cell : row)
                w.Cell(cell);
        }
        return true;
    };
    if (!ReadInChild(path, read, bytes, error))
        return false;
    // The same limits as in the child: what comes back may be anything.
    CSheetReader r(bytes);
    XlsSheet out;
    std::size_t used = 0;
    // A charge over the budget fails the reader, so the remaining reads do nothing and AtEnd
    // reports damage.
    const auto charge = [&](std::size_t rows, std::size_t cells, std::size_t textBytes) {
        if (!ChargeSheet(used, rows, cells, textBytes))
            r.Fail();
        return !r.Failed();
    };
    r.Text(out.name);
    const std::size_t columns = r.Count();
    // Columns are charged as cells before the resize, so no count from the child sizes a vector
    // unchecked.
    if (charge(0, columns, 0))
        out.columns.resize(columns);
    for (std::string& column : out.columns)
        r.Text(column);
    const std::size_t rows = r.Count();
    if (charge(rows, 0, 0))
        out.rows.resize(rows);
    for (XlsRow& row : out.rows) {
        const std::size_t cells = r.Count();
        if (!charge(0, cells, 0))
            break;
        row.resize(cells);
        for (std::optional<std::string>& cell : row) {
            r.Cell(cell);
            // Only present cells carry text to charge; a missing cell costs only its slot, which
            // was charged with the row's cell count.
            if (cell && !charge(0, 0, cell->size()))
                break;
        }
    }
    if (!r.AtEnd()) {
        error = DamagedError(path);
        return false;
    }
    // sheet is replaced only after every byte was consumed within the budget.
    sheet = std::move(out);
    return true;
#else
    (void)index;
    (void)sheet;
    error = "This program cannot read .xls workbooks (it was built without libfreexl).";
    return false;
#endif
}

bool CXlsWorkbook::Write(const std::string& path, const std::vector<XlsSheet>& sheets, std::string& error)
{
    // An empty path is refused before anything is built.
    if (path.empty()) {
        error = "The workbook has no path.";
        return false;
    }
    std::string file;
    // The whole file is built in memory first; if building fails, the file at path is not touched.
    if (!CBiffWriter::BuildWorkbookFile(sheets, file, error))
        return false;
    // A nonzero result is taken as an errno value for the message.
    const int err = IMILib::ImiReplaceFileContents(path, file);
    if (err != 0) {
        error = "The workbook " + path + " cannot be written: " + ErrnoText(err) + ".";
        return false;
    }
    return true;
}

} // namespace Platform
