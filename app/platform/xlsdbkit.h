// The database kit over .xls workbooks: a connection is one workbook file,
// a table one of its worksheets with its column names in the first row.
//
// Connection text: "key=value" pairs separated by ';', optionally after a
// leading "ODBC;"; a value may be put in braces {...} (a '}' inside doubled)
// to hold ';'. Keys, in any letter case:
//   DBQ       the workbook's path (required)
//   ReadOnly  true/false, 1/0, yes/no; read-only when missing
//   Driver    if given, "Microsoft Excel Driver (*.xls)"
//   IMEX      0, 1 or 2 (every cell is read as text anyway)
// other keys (Provider, ...) are ignored; DSN is refused.
//
// Statements are those of CXlsStatementParser. A writable connection on a
// path where no file exists creates the workbook with its first CREATE TABLE
// (written at once, header row included); rows added by INSERT are kept in
// memory and written when the connection closes. Each write replaces the
// file through a temporary file. A workbook that existed when the connection
// opened is only read: a CREATE TABLE for a sheet it has fails as "already
// exists", any other change of it is refused, so that a foreign workbook is
// never rewritten and never loses what this writer cannot carry over.
//
// Limits (BIFF8's, libfreexl's and ours): 65,535 rows below the header, 256
// columns, sheet names of 1 to 31 characters, texts of at most 16,444
// characters (8,221 UTF-16 units when they have characters beyond Latin-1:
// libfreexl reads no longer strings), 64 MiB of text in a workbook being
// written, 64 MiB of memory for a sheet being read (libfreexl reads in a
// process of its own). A text ends at its first zero character.
// An empty text is kept as an empty cell (readers refuse zero-length strings
// in a workbook), so it reads back as a field without a value.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/dbkit.h"
#include "app/platform/xlssheet.h"
#include "app/platform/xlsstatement.h"

namespace Platform {

// The kit's error numbers (IDbError::GetErrorCode).
enum XlsErrorCode : long {
    XLS_ERROR_CONNECT = 1,   // 08001 the workbook cannot be reached
    XLS_ERROR_STATE,         // HY010 call out of sequence (not open, already open, no row)
    XLS_ERROR_SYNTAX,        // 42000 a statement outside the accepted shapes
    XLS_ERROR_NOT_SUPPORTED, // HYC00 a feature the kit does not offer
    XLS_ERROR_TABLE_EXISTS,  // 42S01
    XLS_ERROR_NO_TABLE,      // 42S02
    XLS_ERROR_NO_COLUMN,     // 42S22
    XLS_ERROR_VALUE_COUNT,   // 21S01 values and columns do not match
    XLS_ERROR_UNBOUND,       // 07002 a parameter without a value
    XLS_ERROR_INDEX,         // 07009 no such field or parameter
    XLS_ERROR_TOO_LONG,      // 22001 a text over the cell limit
    XLS_ERROR_LIMIT,         // HY000 a sheet or workbook is full
    XLS_ERROR_READ_ONLY,     // HY000 a change on a read-only connection or workbook
    XLS_ERROR_READ,          // HY000 the workbook cannot be read
    XLS_ERROR_WRITE,         // HY000 the workbook cannot be written
    XLS_ERROR_DRIVER,        // IM002 another driver or a data source name was asked for
};

class CXlsError : public IDbError {
public:
    CXlsError(long code, std::string message);
    long GetErrorCode() const override { return m_code; }
    std::string GetSqlState() const override;
    std::string GetMessage() const override { return m_message; }
    std::string GetSource() const override { return "Orvella .xls driver"; }

private:
    long m_code;
    std::string m_message;
};

class CXlsErrors : public IDbErrors {
public:
    long GetCount() const override { return static_cast<long>(m_errors.size()); }
    IDbError* GetError(long index) override;
    void Clear() override { m_errors.clear(); }

    // Records an error; answers false so that callers can return it.
    bool Add(long code, std::string message);

private:
    std::vector<CXlsError> m_errors;
};

// The state of one open connection, shared by its record sets and commands
// so that they never outlive it unsafely.
class CXlsConnection;

// A query's result: the chosen columns and the rows, copied.
struct XlsResult {
    std::vector<std::string> columns;
    std::vector<XlsRow> rows;
};

class CXlsSystem : public IDbSystem {
public:
    bool Initialize() override;
    void Terminate() override;
    bool IsInitialized() const override { return m_initialized; }
    std::unique_ptr<IDbDatabase> CreateDatabase() override;
    IDbErrors* GetErrors() override { return &m_errors; }

private:
    bool m_initialized = false;
    CXlsErrors m_errors;
};

class CXlsDatabase : public IDbDatabase {
public:
    CXlsDatabase() = default;
    ~CXlsDatabase() override;
    CXlsDatabase(const CXlsDatabase&) = delete;
    CXlsDatabase& operator=(const CXlsDatabase&) = delete;

    bool Open(void* window, std::string_view connection, std::string_view user, std::string_view password,
              long flags = 0) override;
    bool Close() override;
    bool IsOpen() const override;
    bool ExecuteSQL(std::string_view sql, long type = DB_OPEN_TYPE_FORWARD_ONLY,
                    long options = DB_OPTION_DEFAULT, std::uint32_t* rowsAffected = nullptr) override;
    std::unique_ptr<IDbRecordset> CreateRecordset() override;
    std::unique_ptr<IDbCommand> CreateCommand() override;
    IDbErrors* GetErrors() override { return &m_errors; }

    // The workbook's path, once open.
    std::string GetPath() const;
    bool IsReadOnly() const;

private:
    std::shared_ptr<CXlsConnection> m_connection;
    CXlsErrors m_errors;
};

class CXlsRecordset : public IDbRecordset {
public:
    explicit CXlsRecordset(std::shared_ptr<CXlsConnection> connection);

    bool Open(std::string_view sql, long type = DB_OPEN_TYPE_FORWARD_ONLY,
              long options = DB_OPTION_DEFAULT) override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    bool IsEOF() const override { return !m_open || m_row >= m_result.rows.size(); }
    bool MoveNext() override;
    std::uint32_t GetRowCount() const override { return static_cast<std::uint32_t>(m_result.rows.size()); }
    int GetColumnCount() const override { return static_cast<int>(m_result.columns.size()); }
    bool GetColumnName(int index, std::string& name) const override;
    int GetColumnIndex(std::string_view name) const override;
    bool GetField(int index, std::string& data) override;
    IDbErrors* GetErrors() override { return &m_errors; }

private:
    friend class CXlsCommand;
    // Runs a parsed query (which has no parameter markers).
    bool Run(const XlsStatement& statement, long type, CXlsErrors& errors);

    std::shared_ptr<CXlsConnection> m_connection;
    XlsResult m_result;
    std::size_t m_row = 0;
    bool m_open = false;
    CXlsErrors m_errors;
};

class CXlsCommand : public IDbCommand {
public:
    explicit CXlsCommand(std::shared_ptr<CXlsConnection> connection);

    bool Create(std::string_view sql, long type = DB_OPEN_TYPE_FORWARD_ONLY,
                long options = DB_OPTION_DEFAULT) override;
    void Close() override;
    bool IsOpen() const override { return m_prepared; }
    int GetParameterCount() const override { return static_cast<int>(m_parameters.size()); }
    bool SetParam(int index, std::string_view value) override;
    bool SetParamNull(int index) override;
    bool Execute(IDbRecordset* recordset = nullptr) override;
    std::uint32_t GetRowCount() const override { return m_rowsAffected; }
    IDbErrors* GetErrors() override { return &m_errors; }

private:
    bool CheckParameter(int index);

    std::shared_ptr<CXlsConnection> m_connection;
    XlsStatement m_statement;
    long m_type = DB_OPEN_TYPE_FORWARD_ONLY;
    bool m_prepared = false;
    std::vector<std::optional<std::string>> m_parameters;
    std::vector<bool> m_bound;
    std::uint32_t m_rowsAffected = 0;
    CXlsErrors m_errors;
};

// The program's connection texts for a workbook: the export form
// (ReadOnly=false) or the import form (with IMEX=1). The path is put in
// braces when it holds a character that would end the value.
std::string XlsConnectionText(const std::string& path, bool import);

// Whether a text fits one cell of a workbook the kit writes (the limit above);
// an INSERT with a longer one is refused.
bool XlsTextFitsCell(std::string_view text);

} // namespace Platform
