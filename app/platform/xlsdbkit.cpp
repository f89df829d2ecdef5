/*
 * Implements the .xls database kit behind the interfaces in dbkit.h. CXlsDatabase parses a
 * connection text into settings and opens one CXlsConnection, which it shares with every record
 * set and command it creates. Statements are parsed by CXlsStatementParser and then passed to the
 * connection: CREATE TABLE and INSERT change sheets held in memory, and SELECT copies rows out of
 * a created sheet or out of a file sheet that is read on first use and then cached. A created
 * workbook is written as soon as a table is made, and again at Close when INSERT left rows
 * unsaved. Most calls clear their object's error list first and report failure as false through
 * CXlsErrors::Add.
 */
#include "app/platform/xlsdbkit.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QString>

#include <sys/stat.h>

#include "app/platform/biffwriter.h"
#include "app/platform/xlsworkbook.h"

namespace Platform {

namespace {

// 64u << 20 is 67,108,864 bytes. m_textBytes counts table names, column names and non-empty cell
// texts of a workbook being written against it.
constexpr std::size_t kMaxWorkbookText = 64u << 20;
// The only name a Driver key may give. It is compared after trimming, without regard to letter
// case.
constexpr std::string_view kDriverName = "Microsoft Excel Driver (*.xls)";

using Parameters = std::vector<std::optional<std::string>>;

// Decodes both sides as UTF-8 into QString so letter case is ignored for non-ASCII letters too, as
// in "Äpfel" and "äPFEL". Lookups of tables, columns and connection-text keys all go through it.
bool SameName(std::string_view a, std::string_view b)
{
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) ==
           0;
}

// Used only to build error messages; a quote inside the name is left as it is.
std::string Quoted(std::string_view name)
{
    return "'" + std::string(name) + "'";
}

std::string Count(std::size_t n)
{
    return std::to_string(n);
}

// A text as a cell keeps it: up to its first zero character, and an empty
// text as no value, which is how it reads back from the file.
std::optional<std::string> CellValue(std::string_view text)
{
    // Example: "ab\0cd" keeps "ab", while "\0x" cuts to "" and so gives no value.
    const std::size_t zero = text.find('\0');
    if (zero != std::string_view::npos)
        text = text.substr(0, zero);
    if (text.empty())
        return std::nullopt;
    return std::string(text);
}

// Filled by ParseConnection. readOnly starts true, so a text without a ReadOnly key opens the
// workbook read-only.
struct ConnectionSettings {
    std::string path;
    bool readOnly = true;
};

// Accepts four true words and four false words in any letter case. For anything else it returns
// false and leaves out unchanged.
bool ParseBool(std::string_view v, bool& out)
{
    for (std::string_view t : {"1", "true", "yes", "on"})
        if (SameName(v, t)) {
            out = true;
            return true;
        }
    for (std::string_view t : {"0", "false", "no", "off"})
        if (SameName(v, t)) {
            out = false;
            return true;
        }
    return false;
}

// Strips only spaces and tabs, not other whitespace.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Walks the text part by part, each part ending at the next ';' outside braces. Keys are trimmed,
// a later key overrides an earlier one, and unknown keys are skipped. Example:
// "ODBC;DBQ={/d/a;b.xls};ReadOnly=no" gives the path "/d/a;b.xls" and readOnly false. The first
// error ends the parse.
bool ParseConnection(std::string_view text, ConnectionSettings& out, CXlsErrors& errors)
{
    std::size_t i = 0;
    // The "ODBC;" prefix may be in any letter case; without it the first part starts at 0.
    if (text.size() >= 5 && SameName(text.substr(0, 5), "ODBC;"))
        i = 5;
    bool haveDbq = false;
    while (i < text.size()) {
        const std::size_t eq = text.find('=', i);
        const std::size_t semi = text.find(';', i);
        // A ';' before the next '=', or no '=' left at all, means the part has no key. Empty
        // parts, as in ";;", pass.
        if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
            // A part without '=': only blanks are allowed there.
            const std::size_t end = semi == std::string_view::npos ? text.size() : semi;
            if (!Trim(text.substr(i, end - i)).empty())
                return errors.Add(XLS_ERROR_CONNECT, "The connection text has a part without '=': " +
                                                         std::string(Trim(text.substr(i, end - i))) + ".");
            // When end is text.size(), i becomes size + 1 and the loop ends.
            i = end + 1;
            continue;
        }
        const std::string_view key = Trim(text.substr(i, eq - i));
        std::string value;
        std::size_t j = eq + 1;
        // A braced value must start right after '='. A blank before '{' makes the value plain,
        // with its braces kept as text.
        if (j < text.size() && text[j] == '{') {
            ++j;
            bool closed = false;
            while (j < text.size()) {
                if (text[j] == '}') {
                    // Inside braces "}}" stands for one '}', so "{a}}b}" reads as "a}b". A single
                    // '}' closes the value.
                    if (j + 1 < text.size() && text[j + 1] == '}') {
                        value += '}';
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                value += text[j++];
            }
            if (!closed)
                return errors.Add(XLS_ERROR_CONNECT,
                                  "The value of " + std::string(key) + " in the connection text has no '}'.");
            const std::size_t end = text.find(';', j);
            const std::size_t stop = end == std::string_view::npos ? text.size() : end;
            // Only blanks may stand between the closing brace and the next ';'.
            if (!Trim(text.substr(j, stop - j)).empty())
                return errors.Add(XLS_ERROR_CONNECT, "The value of " + std::string(key) +
                                                         " in the connection text goes on after '}'.");
            j = stop;
        } else {
            // A plain value runs to the next ';' and keeps its blanks. DBQ takes it untrimmed,
            // while ReadOnly, Driver and IMEX trim it before checking.
            const std::size_t end = text.find(';', j);
            const std::size_t stop = end == std::string_view::npos ? text.size() : end;
            value = std::string(text.substr(j, stop - j));
            j = stop;
        }
        // j is at the ';' or at the end of the text, so the next part starts just past it.
        i = j + 1;

        if (SameName(key, "DBQ")) {
            out.path = value;
            haveDbq = true;
        } else if (SameName(key, "ReadOnly")) {
            if (!ParseBool(Trim(value), out.readOnly))
                return errors.Add(XLS_ERROR_CONNECT,
                                  "ReadOnly in the connection text is neither true nor false.");
        } else if (SameName(key, "Driver")) {
            if (!SameName(Trim(value), kDriverName))
                return errors.Add(XLS_ERROR_DRIVER, "The driver " + value + " is not available; only " +
                                                        std::string(kDriverName) + " is.");
        } else if (SameName(key, "DSN") || SameName(key, "FILEDSN")) {
            // Fails at once, even when a valid DBQ came before.
            return errors.Add(XLS_ERROR_DRIVER,
                              "Data source names are not supported; give the workbook as DBQ.");
        } else if (SameName(key, "IMEX")) {
            const std::string_view v = Trim(value);
            // IMEX is only checked; its value is not kept.
            if (v != "0" && v != "1" && v != "2")
                return errors.Add(XLS_ERROR_CONNECT, "IMEX in the connection text must be 0, 1 or 2.");
        }
    }
    // "DBQ=" with an empty value fails the same way as a text with no DBQ at all.
    if (!haveDbq || out.path.empty())
        return errors.Add(XLS_ERROR_CONNECT, "The connection text names no workbook (DBQ).");
    return true;
}

// lstat does not follow a symbolic link, so a link whose target is missing still counts as
// existing.
bool PathExists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// query is true for record sets. With query true, update-only gets past neither of the first two
// tests and ends as "Unknown cursor type".
bool CheckType(long type, bool query, CXlsErrors& errors)
{
    if (type == DB_OPEN_TYPE_FORWARD_ONLY || type == DB_OPEN_TYPE_SNAPSHOT)
        return true;
    if (!query && type == DB_OPEN_TYPE_UPDATE_ONLY)
        return true;
    if (type == DB_OPEN_TYPE_DYNASET)
        return errors.Add(XLS_ERROR_NOT_SUPPORTED, "Updatable record sets (dynasets) are not supported.");
    return errors.Add(XLS_ERROR_NOT_SUPPORTED, "Unknown cursor type " + std::to_string(type) + ".");
}

// The positions in the sheet of the columns a statement names, every column
// when it names none; false, with the error recorded, for a name the sheet
// does not have and, when once is set, for a column named twice.
bool FindColumns(const XlsSheet& sheet, const std::vector<std::string>& names, bool once,
                 std::vector<std::size_t>& positions, CXlsErrors& errors)
{
    // Cleared first so that a caller's vector can be reused.
    positions.clear();
    if (names.empty()) {
        for (std::size_t c = 0; c < sheet.columns.size(); ++c)
            positions.push_back(c);
        return true;
    }
    for (const std::string& name : names) {
        std::optional<std::size_t> found;
        // The loop stops at the first match, so if the sheet itself has two columns of the same
        // name, the first one is used.
        for (std::size_t c = 0; c < sheet.columns.size() && !found; ++c)
            if (SameName(sheet.columns[c], name))
                found = c;
        if (!found)
            return errors.Add(XLS_ERROR_NO_COLUMN,
                              "The table " + Quoted(sheet.name) + " has no column " + Quoted(name) + ".");
        // INSERT sets once so that no column gets two values. SELECT passes false and may list a
        // column twice.
        if (once && std::find(positions.begin(), positions.end(), *found) != positions.end())
            return errors.Add(XLS_ERROR_SYNTAX, "The column " + Quoted(name) + " is named twice.");
        positions.push_back(*found);
    }
    return true;
}

} // namespace

// ---- Errors ---------------------------------------------------------------------------------------

CXlsError::CXlsError(long code, std::string message) : m_code(code), m_message(std::move(message)) {}

// Maps each kit code to a SQLSTATE. XLS_ERROR_LIMIT, READ_ONLY, READ, WRITE and any unknown code
// all fall through to the default HY000.
std::string CXlsError::GetSqlState() const
{
    switch (m_code) {
    case XLS_ERROR_CONNECT:
        return "08001";
    case XLS_ERROR_STATE:
        return "HY010";
    case XLS_ERROR_SYNTAX:
        return "42000";
    case XLS_ERROR_NOT_SUPPORTED:
        return "HYC00";
    case XLS_ERROR_TABLE_EXISTS:
        return "42S01";
    case XLS_ERROR_NO_TABLE:
        return "42S02";
    case XLS_ERROR_NO_COLUMN:
        return "42S22";
    case XLS_ERROR_VALUE_COUNT:
        return "21S01";
    case XLS_ERROR_UNBOUND:
        return "07002";
    case XLS_ERROR_INDEX:
        return "07009";
    case XLS_ERROR_TOO_LONG:
        return "22001";
    case XLS_ERROR_DRIVER:
        return "IM002";
    default:
        return "HY000";
    }
}

IDbError* CXlsErrors::GetError(long index)
{
    // An index out of range gives nullptr, not an error. The pointer stays valid only until the
    // next Add or Clear, because either may move the vector's elements.
    if (index < 0 || static_cast<std::size_t>(index) >= m_errors.size())
        return nullptr;
    return &m_errors[static_cast<std::size_t>(index)];
}

bool CXlsErrors::Add(long code, std::string message)
{
    m_errors.emplace_back(code, std::move(message));
    return false;
}

// ---- Connection --------------------------------------------------------------------------------

class CXlsConnection {
public:
    bool Open(const ConnectionSettings& settings, CXlsErrors& errors);
    bool Close(CXlsErrors& errors);
    bool IsOpen() const { return m_open; }
    const std::string& Path() const { return m_path; }
    bool ReadOnly() const { return m_readOnly; }

    bool Execute(const XlsStatement& s, const Parameters& parameters, std::uint32_t& rowsAffected,
                 CXlsErrors& errors);
    bool Query(const XlsStatement& s, XlsResult& result, CXlsErrors& errors);

private:
    bool CheckOpen(CXlsErrors& errors) const
    {
        // When the connection is not open, Add records the error and returns false, and that false
        // becomes the result.
        return m_open || errors.Add(XLS_ERROR_STATE, "The connection is not open.");
    }
    bool CreateTable(const XlsStatement& s, CXlsErrors& errors);
    bool Insert(const XlsStatement& s, const Parameters& parameters, CXlsErrors& errors);
    XlsSheet* FindCreated(std::string_view name);
    std::optional<std::size_t> FindFileSheet(std::string_view name) const;
    // The sheet behind a table name, read from the file when needed.
    const XlsSheet* Table(const XlsStatement& s, CXlsErrors& errors);
    bool Save(CXlsErrors& errors);

    std::string m_path;
    bool m_readOnly = true;
    bool m_open = false;
    bool m_existed = false; // the file was there at open: it is only read
    // m_fileSheetNames and m_fileSheets run in parallel and have the same size from Open on. A
    // nullopt entry is a file sheet not read yet.
    std::vector<std::string> m_fileSheetNames;
    std::vector<std::optional<XlsSheet>> m_fileSheets;
    // The sheets this connection made. They are the only ones INSERT changes and the only ones
    // Save writes.
    std::vector<XlsSheet> m_created;
    // Set by INSERT and cleared by a successful Save. Close writes the workbook only while it is
    // set.
    bool m_dirty = false;
    std::size_t m_textBytes = 0;
};

bool CXlsConnection::Open(const ConnectionSettings& settings, CXlsErrors& errors)
{
    struct stat st {};
    // stat follows links. For an existing file only the sheet names are read here; the contents of
    // a sheet wait for its first query.
    if (::stat(settings.path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return errors.Add(XLS_ERROR_CONNECT, "The workbook path " + settings.path + " is a folder.");
        std::string error;
        if (!CXlsWorkbook::ReadSheetNames(settings.path, m_fileSheetNames, error))
            return errors.Add(XLS_ERROR_READ, error);
        m_fileSheets.assign(m_fileSheetNames.size(), std::nullopt);
        m_existed = true;
    } else {
        // errno is saved at once, since the calls that build the message may change it.
        const int err = errno;
        if (err != ENOENT)
            return errors.Add(XLS_ERROR_CONNECT, "The workbook " + settings.path +
                                                     " cannot be opened: " + std::strerror(err) + ".");
        if (settings.readOnly)
            return errors.Add(XLS_ERROR_CONNECT, "The workbook " + settings.path + " does not exist.");
        // The workbook is made by the first CREATE TABLE; its folder has to
        // be there now.
        const std::size_t slash = settings.path.rfind('/');
        // Examples of the folder: "/d/x.xls" gives "/d", "x.xls" gives ".", and "/x.xls" gives
        // "/".
        const std::string folder = slash == std::string::npos ? std::string(".")
                                   : slash == 0               ? std::string("/")
                                                              : settings.path.substr(0, slash);
        struct stat fst {};
        if (::stat(folder.c_str(), &fst) != 0 || !S_ISDIR(fst.st_mode))
            return errors.Add(XLS_ERROR_CONNECT,
                              "The folder of the workbook " + settings.path + " does not exist.");
        if (::access(folder.c_str(), W_OK) != 0)
            return errors.Add(XLS_ERROR_CONNECT, "The folder of the workbook " + settings.path +
                                                     " cannot be written: " + std::strerror(errno) + ".");
    }
    // The members are set only after every check has passed, so a failed Open leaves the object
    // closed, and CXlsDatabase then discards it.
    m_path = settings.path;
    m_readOnly = settings.readOnly;
    m_open = true;
    return true;
}

bool CXlsConnection::Close(CXlsErrors& errors)
{
    if (!m_open)
        return true;
    // Unsaved rows are written first. The state is cleared even when that write fails, so those
    // rows are lost and the false result reports it.
    const bool saved = !m_dirty || Save(errors);
    m_open = false;
    m_created.clear();
    m_fileSheets.clear();
    m_fileSheetNames.clear();
    return saved;
}

XlsSheet* CXlsConnection::FindCreated(std::string_view name)
{
    for (XlsSheet& sheet : m_created)
        if (SameName(sheet.name, name))
            return &sheet;
    return nullptr;
}

std::optional<std::size_t> CXlsConnection::FindFileSheet(std::string_view name) const
{
    for (std::size_t i = 0; i < m_fileSheetNames.size(); ++i)
        if (SameName(m_fileSheetNames[i], name))
            return i;
    return std::nullopt;
}

// Created sheets are searched before file sheets. The returned pointer into m_fileSheets stays
// valid because that vector is sized once in Open and cleared only at Close.
const XlsSheet* CXlsConnection::Table(const XlsStatement& s, CXlsErrors& errors)
{
    if (const XlsSheet* sheet = FindCreated(s.table))
        return sheet;
    const std::optional<std::size_t> index = FindFileSheet(s.table);
    if (!index) {
        errors.Add(XLS_ERROR_NO_TABLE,
                   "The table " + Quoted(s.table) + " does not exist in the workbook " + m_path + ".");
        return nullptr;
    }
    std::optional<XlsSheet>& cached = m_fileSheets[*index];
    // The first query of a file sheet reads it and later ones reuse the copy. A failed read is not
    // cached, so the next query reads again.
    if (!cached) {
        XlsSheet sheet;
        std::string error;
        if (!CXlsWorkbook::ReadSheet(m_path, *index, sheet, error)) {
            errors.Add(XLS_ERROR_READ, error);
            return nullptr;
        }
        cached = std::move(sheet);
    }
    return &*cached;
}

bool CXlsConnection::Save(CXlsErrors& errors)
{
    std::string error;
    // Writes the whole workbook from m_created each time, so every save holds all created tables
    // and their rows. On failure m_dirty stays set, so Close tries again.
    if (!CXlsWorkbook::Write(m_path, m_created, error))
        return errors.Add(XLS_ERROR_WRITE, error);
    m_dirty = false;
    return true;
}

bool CXlsConnection::Execute(const XlsStatement& s, const Parameters& parameters, std::uint32_t& rowsAffected,
                             CXlsErrors& errors)
{
    // Zeroed first so that every failure reports no rows.
    rowsAffected = 0;
    if (!CheckOpen(errors))
        return false;
    switch (s.kind) {
    case XlsStatementKind::CreateTable:
        return CreateTable(s, errors);
    case XlsStatementKind::Insert:
        if (!Insert(s, parameters, errors))
            return false;
        rowsAffected = 1;
        return true;
    case XlsStatementKind::Select:
        break;
    }
    // Only a SELECT reaches this line; its rows come through Query instead.
    return errors.Add(XLS_ERROR_NOT_SUPPORTED, "A SELECT returns rows: run it through a record set.");
}

bool CXlsConnection::CreateTable(const XlsStatement& s, CXlsErrors& errors)
{
    if (m_readOnly)
        return errors.Add(XLS_ERROR_READ_ONLY, "The connection to " + m_path + " is read-only.");
    // This test comes before the one on m_existed, so a name clash in an existing workbook is
    // reported as "already exists".
    if (FindCreated(s.table) || FindFileSheet(s.table))
        return errors.Add(XLS_ERROR_TABLE_EXISTS, "The table " + Quoted(s.table) + " already exists.");
    if (m_existed)
        return errors.Add(XLS_ERROR_READ_ONLY, "The workbook " + m_path +
                                                   " existed before the connection opened; tables are only "
                                                   "created in a new workbook.");
    if (!CBiffWriter::IsValidSheetName(s.table))
        return errors.Add(XLS_ERROR_SYNTAX, Quoted(s.table) +
                                                " cannot name a sheet (1 to 31 characters, none "
                                                "of : \\ / ? * [ ]).");
    if (s.columns.size() > CBiffWriter::kMaxColumns)
        return errors.Add(XLS_ERROR_LIMIT, "A table has at most 256 columns.");
    for (std::size_t i = 0; i < s.columns.size(); ++i)
        for (std::size_t k = 0; k < i; ++k)
            if (SameName(s.columns[i], s.columns[k]))
                return errors.Add(XLS_ERROR_SYNTAX,
                                  "The column " + Quoted(s.columns[i]) + " is named twice.");
    // Made only before the first table: once this connection has made a table, the file at m_path
    // is the one it wrote itself.
    if (m_created.empty() && PathExists(m_path))
        return errors.Add(XLS_ERROR_WRITE, "The workbook " + m_path +
                                               " was made by someone else after the connection opened.");
    // The names count toward the text budget, but m_textBytes grows only after the save has
    // succeeded.
    std::size_t bytes = s.table.size();
    for (const std::string& c : s.columns)
        bytes += c.size();
    if (m_textBytes + bytes > kMaxWorkbookText)
        return errors.Add(XLS_ERROR_LIMIT, "The workbook would hold more than 64 MiB of text.");

    XlsSheet sheet;
    sheet.name = s.table;
    sheet.columns = s.columns;
    m_created.push_back(std::move(sheet));
    // The workbook appears with the table, as it would with Excel's driver.
    if (!Save(errors)) {
        m_created.pop_back();
        return false;
    }
    m_textBytes += bytes;
    return true;
}

bool CXlsConnection::Insert(const XlsStatement& s, const Parameters& parameters, CXlsErrors& errors)
{
    if (m_readOnly)
        return errors.Add(XLS_ERROR_READ_ONLY, "The connection to " + m_path + " is read-only.");
    // Only created tables take rows. A name of a file sheet is refused as read-only, and any other
    // name as a missing table.
    XlsSheet* sheet = FindCreated(s.table);
    if (!sheet) {
        if (FindFileSheet(s.table))
            return errors.Add(XLS_ERROR_READ_ONLY, "The table " + Quoted(s.table) +
                                                       " belongs to a workbook that existed before the "
                                                       "connection opened; it is only read.");
        return errors.Add(XLS_ERROR_NO_TABLE, "The table " + Quoted(s.table) + " does not exist.");
    }

    // Target column of each value.
    std::vector<std::size_t> targets;
    // Example: for a sheet (A,B,C), INSERT INTO t (C,A) VALUES ('x', ?) gives targets [2,0].
    // Without a column list the targets are every column, so the number of values must equal the
    // sheet's column count.
    if (!FindColumns(*sheet, s.columns, true, targets, errors))
        return false;
    if (targets.size() != s.values.size())
        return errors.Add(XLS_ERROR_VALUE_COUNT, "The statement gives " + Count(s.values.size()) +
                                                     " values for " + Count(targets.size()) + " columns.");
    // The +1 counts the header row: the header plus the data rows, with the new one, must stay
    // below kMaxRows.
    if (sheet->rows.size() + 1 >= CBiffWriter::kMaxRows)
        return errors.Add(XLS_ERROR_LIMIT, "The table " + Quoted(sheet->name) + " is full (65,535 rows).");

    // The row has a cell for every sheet column; cells no value targets stay without a value.
    XlsRow row(sheet->columns.size());
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < s.values.size(); ++i) {
        const XlsValue& v = s.values[i];
        std::optional<std::string> value;
        if (!v.isParameter) {
            value = CellValue(v.text);
        } else {
            // ExecuteSQL passes no parameters, but it has already refused statements with markers,
            // so this check matters only for commands.
            if (v.parameterIndex >= parameters.size())
                return errors.Add(XLS_ERROR_UNBOUND,
                                  "Parameter " + Count(v.parameterIndex) + " has no value.");
            // A parameter bound to NULL leaves value empty. A text goes through CellValue, so an
            // empty text also gives no value.
            if (parameters[v.parameterIndex])
                value = CellValue(*parameters[v.parameterIndex]);
        }
        if (value) {
            // Longer texts would make a workbook that libfreexl, and so the
            // import, cannot read at all.
            if (!XlsTextFitsCell(*value))
                return errors.Add(XLS_ERROR_TOO_LONG,
                                  "The value for column " + Quoted(sheet->columns[targets[i]]) +
                                      " is too long for a workbook: at most 16,444 characters, or 8,221 "
                                      "when it has characters beyond Latin-1.");
            // Only non-empty values count toward the budget. The row is built in full before
            // anything is changed, so a bad value leaves the sheet untouched.
            bytes += value->size();
        }
        row[targets[i]] = std::move(value);
    }
    if (m_textBytes + bytes > kMaxWorkbookText)
        return errors.Add(XLS_ERROR_LIMIT, "The workbook would hold more than 64 MiB of text.");
    sheet->rows.push_back(std::move(row));
    m_textBytes += bytes;
    m_dirty = true;
    return true;
}

// Returns copies of the rows: later INSERTs do not change a result already taken. The result is
// built in out and moved at the end, so a failure leaves result unchanged.
bool CXlsConnection::Query(const XlsStatement& s, XlsResult& result, CXlsErrors& errors)
{
    if (!CheckOpen(errors))
        return false;
    if (s.kind != XlsStatementKind::Select)
        return errors.Add(XLS_ERROR_NOT_SUPPORTED, "Only a SELECT opens a record set.");
    const XlsSheet* sheet = Table(s, errors);
    if (!sheet)
        return false;
    std::vector<std::size_t> picks;
    if (!FindColumns(*sheet, s.columns, false, picks, errors))
        return false;
    XlsResult out;
    for (std::size_t c : picks)
        out.columns.push_back(sheet->columns[c]);
    out.rows.reserve(sheet->rows.size());
    for (const XlsRow& row : sheet->rows) {
        // A stored row shorter than the sheet's column list leaves the missing cells without a
        // value.
        XlsRow picked(picks.size());
        for (std::size_t i = 0; i < picks.size(); ++i)
            if (picks[i] < row.size())
                picked[i] = row[picks[i]];
        out.rows.push_back(std::move(picked));
    }
    result = std::move(out);
    return true;
}

namespace {

// A statement needs an open connection before anything else.
bool CheckConnection(const CXlsConnection* connection, CXlsErrors& errors)
{
    // connection is null for record sets and commands made from a database that has no connection.
    // A connection that was closed but is still shared is refused through IsOpen.
    return (connection && connection->IsOpen()) || errors.Add(XLS_ERROR_STATE, "The connection is not open.");
}

// What a statement goes through before it runs: an open connection, a
// cursor type the kit has, and text that parses.
bool PrepareStatement(const CXlsConnection* connection, std::string_view sql, long type,
                      XlsStatement& statement, CXlsErrors& errors)
{
    // The type is checked with query false, so update-only passes here; Command::Execute maps it
    // to forward-only for a SELECT.
    if (!CheckConnection(connection, errors) || !CheckType(type, false, errors))
        return false;
    std::string error;
    return CXlsStatementParser::Parse(sql, statement, error) || errors.Add(XLS_ERROR_SYNTAX, error);
}

} // namespace

// ---- System ---------------------------------------------------------------------------------------

bool CXlsSystem::Initialize()
{
    m_errors.Clear();
    m_initialized = true;
    return true;
}

void CXlsSystem::Terminate()
{
    // Databases already created are not tracked, so they are not affected.
    m_initialized = false;
}

std::unique_ptr<IDbDatabase> CXlsSystem::CreateDatabase()
{
    m_errors.Clear();
    if (!m_initialized) {
        m_errors.Add(XLS_ERROR_STATE, "The database system is not initialized.");
        return nullptr;
    }
    return std::make_unique<CXlsDatabase>();
}

// ---- Database -------------------------------------------------------------------------------------

CXlsDatabase::~CXlsDatabase()
{
    Close();
}

// The window, the user, the password and the flags are not used.
bool CXlsDatabase::Open(void*, std::string_view connection, std::string_view, std::string_view, long)
{
    m_errors.Clear();
    if (IsOpen())
        return m_errors.Add(XLS_ERROR_STATE, "The connection is already open.");
    ConnectionSettings settings;
    // The text is parsed before any connection exists. m_connection is set only after a successful
    // open, so a failure leaves IsOpen false.
    if (!ParseConnection(connection, settings, m_errors))
        return false;
    auto opened = std::make_shared<CXlsConnection>();
    if (!opened->Open(settings, m_errors))
        return false;
    m_connection = std::move(opened);
    return true;
}

bool CXlsDatabase::Close()
{
    m_errors.Clear();
    if (!m_connection)
        return true;
    // Closes the shared connection for every record set and command holding it. They keep the
    // object alive, but CheckConnection then reports it not open.
    const bool ok = m_connection->Close(m_errors);
    m_connection.reset();
    return ok;
}

bool CXlsDatabase::IsOpen() const
{
    return m_connection && m_connection->IsOpen();
}

std::string CXlsDatabase::GetPath() const
{
    return m_connection ? m_connection->Path() : std::string();
}

bool CXlsDatabase::IsReadOnly() const
{
    // A database without a connection counts as read-only.
    return !m_connection || m_connection->ReadOnly();
}

bool CXlsDatabase::ExecuteSQL(std::string_view sql, long type, long, std::uint32_t* rowsAffected)
{
    m_errors.Clear();
    if (rowsAffected)
        *rowsAffected = 0;
    XlsStatement statement;
    if (!PrepareStatement(m_connection.get(), sql, type, statement, m_errors))
        return false;
    if (statement.parameterCount > 0)
        return m_errors.Add(XLS_ERROR_UNBOUND,
                            "The statement has parameter markers: run it through a command "
                            "that binds their values.");
    std::uint32_t rows = 0;
    // The empty parameter list is enough, since statements with markers were refused above.
    if (!m_connection->Execute(statement, {}, rows, m_errors))
        return false;
    if (rowsAffected)
        *rowsAffected = rows;
    return true;
}

std::unique_ptr<IDbRecordset> CXlsDatabase::CreateRecordset()
{
    // The connection is shared even when it is null; the record set then fails its checks when it
    // runs.
    return std::make_unique<CXlsRecordset>(m_connection);
}

std::unique_ptr<IDbCommand> CXlsDatabase::CreateCommand()
{
    return std::make_unique<CXlsCommand>(m_connection);
}

// ---- Record set -----------------------------------------------------------------------------------

CXlsRecordset::CXlsRecordset(std::shared_ptr<CXlsConnection> connection) : m_connection(std::move(connection))
{}

bool CXlsRecordset::Run(const XlsStatement& statement, long type, CXlsErrors& errors)
{
    // Closes first, so a failed run leaves the set closed and at EOF instead of keeping the old
    // result.
    Close();
    if (!CheckConnection(m_connection.get(), errors) || !CheckType(type, true, errors))
        return false;
    XlsResult result;
    if (!m_connection->Query(statement, result, errors))
        return false;
    m_result = std::move(result);
    m_row = 0;
    m_open = true;
    return true;
}

bool CXlsRecordset::Open(std::string_view sql, long type, long)
{
    m_errors.Clear();
    XlsStatement statement;
    std::string error;
    if (!CXlsStatementParser::Parse(sql, statement, error)) {
        Close();
        return m_errors.Add(XLS_ERROR_SYNTAX, error);
    }
    return Run(statement, type, m_errors);
}

void CXlsRecordset::Close()
{
    m_open = false;
    m_result = XlsResult();
    m_row = 0;
}

bool CXlsRecordset::MoveNext()
{
    m_errors.Clear();
    if (IsEOF())
        return m_errors.Add(XLS_ERROR_STATE, "The record set has no current row.");
    // m_row may reach rows.size(), which IsEOF then reports.
    ++m_row;
    return true;
}

bool CXlsRecordset::GetColumnName(int index, std::string& name) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_result.columns.size())
        return false;
    name = m_result.columns[static_cast<std::size_t>(index)];
    return true;
}

int CXlsRecordset::GetColumnIndex(std::string_view name) const
{
    // The name is matched without regard to letter case, and the first match wins. On a closed set
    // the column list is empty, so the answer is -1.
    for (std::size_t c = 0; c < m_result.columns.size(); ++c)
        if (SameName(m_result.columns[c], name))
            return static_cast<int>(c);
    return -1;
}

bool CXlsRecordset::GetField(int index, std::string& data)
{
    m_errors.Clear();
    data.clear();
    if (IsEOF())
        return m_errors.Add(XLS_ERROR_STATE, "The record set has no current row.");
    if (index < 0 || static_cast<std::size_t>(index) >= m_result.columns.size())
        return m_errors.Add(XLS_ERROR_INDEX, "The record set has no field " + std::to_string(index) + ".");
    // IsEOF guarantees m_row < rows.size(). Each row has as many cells as the result has columns,
    // so the index check above also bounds the cell.
    const std::optional<std::string>& cell = m_result.rows[m_row][static_cast<std::size_t>(index)];
    // A cell without a value returns false with no error recorded, so a caller can tell it from a
    // failure by the error count.
    if (!cell)
        return false;
    data = *cell;
    return true;
}

// ---- Command --------------------------------------------------------------------------------------

CXlsCommand::CXlsCommand(std::shared_ptr<CXlsConnection> connection) : m_connection(std::move(connection)) {}

bool CXlsCommand::Create(std::string_view sql, long type, long)
{
    m_errors.Clear();
    // Closes first, so a failed Create leaves no earlier statement prepared.
    Close();
    XlsStatement statement;
    if (!PrepareStatement(m_connection.get(), sql, type, statement, m_errors))
        return false;
    m_statement = std::move(statement);
    m_type = type;
    // m_bound is kept beside m_parameters because a parameter bound to NULL and one never bound
    // both hold nullopt.
    m_parameters.assign(m_statement.parameterCount, std::nullopt);
    m_bound.assign(m_statement.parameterCount, false);
    m_prepared = true;
    return true;
}

void CXlsCommand::Close()
{
    m_prepared = false;
    m_statement = XlsStatement();
    m_parameters.clear();
    m_bound.clear();
    m_rowsAffected = 0;
}

bool CXlsCommand::CheckParameter(int index)
{
    if (!m_prepared)
        return m_errors.Add(XLS_ERROR_STATE, "No statement is prepared.");
    if (index < 0 || static_cast<std::size_t>(index) >= m_parameters.size())
        return m_errors.Add(XLS_ERROR_INDEX, "The statement has no parameter " + std::to_string(index) + ".");
    return true;
}

bool CXlsCommand::SetParam(int index, std::string_view value)
{
    m_errors.Clear();
    if (!CheckParameter(index))
        return false;
    m_parameters[static_cast<std::size_t>(index)] = std::string(value);
    m_bound[static_cast<std::size_t>(index)] = true;
    return true;
}

bool CXlsCommand::SetParamNull(int index)
{
    m_errors.Clear();
    if (!CheckParameter(index))
        return false;
    m_parameters[static_cast<std::size_t>(index)].reset();
    m_bound[static_cast<std::size_t>(index)] = true;
    return true;
}

bool CXlsCommand::Execute(IDbRecordset* recordset)
{
    m_errors.Clear();
    m_rowsAffected = 0;
    if (!m_prepared)
        return m_errors.Add(XLS_ERROR_STATE, "No statement is prepared.");
    // Every marker must be bound before running, even if only to NULL.
    for (std::size_t i = 0; i < m_bound.size(); ++i)
        if (!m_bound[i])
            return m_errors.Add(XLS_ERROR_UNBOUND, "Parameter " + std::to_string(i) + " has no value.");
    if (m_statement.kind == XlsStatementKind::Select) {
        // Only a record set of this kit can take the rows, because Run is reached through
        // friendship.
        auto* target = dynamic_cast<CXlsRecordset*>(recordset);
        if (!target)
            return m_errors.Add(XLS_ERROR_NOT_SUPPORTED,
                                "A query needs a record set of this kit for its rows.");
        // Compares the shared pointers, so the record set must come from the very same connection
        // object.
        if (target->m_connection != m_connection)
            return m_errors.Add(XLS_ERROR_NOT_SUPPORTED, "The record set belongs to another connection.");
        // Create accepted update-only, but Run, which checks as a query, would refuse it; it is
        // run as forward-only instead.
        const long type = m_type == DB_OPEN_TYPE_UPDATE_ONLY ? DB_OPEN_TYPE_FORWARD_ONLY : m_type;
        return target->Run(m_statement, type, m_errors);
    }
    if (!CheckConnection(m_connection.get(), m_errors))
        return false;
    // The connection sets m_rowsAffected to 1 for an INSERT and to 0 for a CREATE TABLE.
    return m_connection->Execute(m_statement, m_parameters, m_rowsAffected, m_errors);
}

// ---- Connection texts -----------------------------------------------------------------------------

bool XlsTextFitsCell(std::string_view text)
{
    // Only the text before the first zero character counts, and a text that gives no value always
    // fits.
    const std::optional<std::string> value = CellValue(text);
    if (!value)
        return true;
    const std::u16string wide = CBiffWriter::ToUtf16(*value);
    // The limit is measured in UTF-16 units and comes from CBiffWriter::MaxTwoRecordUnits, which
    // takes the text itself.
    return wide.size() <= CBiffWriter::MaxTwoRecordUnits(wide);
}

std::string XlsConnectionText(const std::string& path, bool import)
{
    std::string dbq = path;
    // The path is put in braces when it holds ';', '{' or '}', or starts or ends with a space.
    // Only '}' is doubled, since the parser treats only "}}" specially; for example, "a}b" becomes
    // "{a}}b}".
    if (path.find_first_of(";{}") != std::string::npos ||
        (!path.empty() && (path.front() == ' ' || path.back() == ' '))) {
        dbq = "{";
        for (char c : path) {
            dbq += c;
            if (c == '}')
                dbq += '}';
        }
        dbq += "}";
    }
    std::string text =
        "ODBC;Provider=MSDASQL;Driver={Microsoft Excel Driver (*.xls)};ReadOnly=false;DBQ=" + dbq + ";";
    // IMEX=1 is added without a closing ';', which the parser accepts at the end of the text.
    if (import)
        text += "IMEX=1";
    return text;
}

} // namespace Platform
