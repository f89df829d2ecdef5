#include "app/platform/xlsworkbook.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef ORVELLA_HAVE_FREEXL
#include <freexl.h>
#endif

#include "app/platform/biffwriter.h"
#include "imilib/imifilereplace.h"

namespace Platform {

namespace {

std::string ErrnoText(int err)
{
    return std::strerror(err);
}

// A file that is safe to hand to the reader: a regular file within the size
// cap (a FIFO would block it, a huge file exhaust memory).
bool CheckReadable(const std::string& path, std::string& error)
{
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
    ~CReaderHandle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    const void** Address() { return &m_handle; }
    const void* Get() const { return m_handle; }

private:
    const void* m_handle = nullptr;
};

bool OpenReader(const std::string& path, bool infoOnly, CReaderHandle& handle, std::string& error)
{
    if (!CheckReadable(path, error))
        return false;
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

#endif // ORVELLA_HAVE_FREEXL

} // namespace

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
    CReaderHandle handle;
    if (!OpenReader(path, true, handle, error))
        return false;
    unsigned int count = 0;
    if (freexl_get_info(handle.Get(), FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
        error = "The workbook " + path + " cannot be read: its sheets are not listed.";
        return false;
    }
    std::vector<std::string> out;
    for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(handle.Get(), static_cast<unsigned short>(i), &name) != FREEXL_OK) {
            error = "The workbook " + path + " cannot be read: a sheet has no readable name.";
            return false;
        }
        out.emplace_back(name ? name : "");
    }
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
    CReaderHandle handle;
    if (!OpenReader(path, false, handle, error))
        return false;
    const char* name = nullptr;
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

    XlsSheet out;
    out.name = name ? name : "";
    std::vector<XlsRow> rows;
    for (unsigned int r = 0; r < rowCount; ++r) {
        XlsRow row;
        for (unsigned short c = 0; c < columnCount; ++c) {
            FreeXL_CellValue cell{};
            const int rc = freexl_get_cell_value(handle.Get(), r, c, &cell);
            if (rc != FREEXL_OK) {
                error = ReaderError(path, rc);
                return false;
            }
            std::optional<std::string> text = CellText(cell);
            if (text) {
                row.resize(c + 1u);
                row[c] = std::move(text);
            }
        }
        rows.push_back(std::move(row));
    }
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();

    if (!rows.empty()) {
        XlsRow& header = rows.front();
        std::size_t width = header.size();
        for (const XlsRow& row : rows)
            width = std::max(width, row.size());
        for (std::size_t c = 0; c < width; ++c) {
            if (c < header.size() && header[c])
                out.columns.push_back(*header[c]);
            else
                out.columns.push_back("F" + std::to_string(c + 1));
        }
        out.rows.assign(std::make_move_iterator(rows.begin() + 1), std::make_move_iterator(rows.end()));
    }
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
    if (path.empty()) {
        error = "The workbook has no path.";
        return false;
    }
    std::string file;
    if (!CBiffWriter::BuildWorkbookFile(sheets, file, error))
        return false;
    const int err = IMILib::ImiReplaceFileContents(path, file);
    if (err != 0) {
        error = "The workbook " + path + " cannot be written: " + ErrnoText(err) + ".";
        return false;
    }
    return true;
}

} // namespace Platform
