// The database kit: a small set of interfaces through which the program
// reaches tabular files as if they were databases. A system (environment)
// makes database connections; a connection executes statements, and makes
// record sets (forward-only, read-only results of a query) and commands
// (statements with '?' parameter markers whose values are bound before
// execution). Every object keeps the errors of its last failed call.
//
// Operations answer true on success. Texts are UTF-8. Nothing throws.
//
// Usage, in the program's order:
//   CXlsSystem system; system.Initialize();
//   auto db = system.CreateDatabase();
//   db->Open(nullptr, connection, "", "", 0);
//   db->ExecuteSQL("CREATE TABLE ...");            // or, for reading:
//   auto rs = db->CreateRecordset(); rs->Open("SELECT * FROM [Orvella$]");
//   while (!rs->IsEOF()) { rs->GetField(0, tag); ...; rs->MoveNext(); }
//   rs->Close(); db->Close(); system.Terminate();
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace Platform {

// Cursor types of a statement or record set.
constexpr long DB_OPEN_TYPE_DYNASET = 1;      // updatable: not offered
constexpr long DB_OPEN_TYPE_SNAPSHOT = 2;     // read-only copy
constexpr long DB_OPEN_TYPE_FORWARD_ONLY = 3; // read-only, forward only
constexpr long DB_OPEN_TYPE_UPDATE_ONLY = 4;  // statements without results

constexpr long DB_OPTION_DEFAULT = 0;

class IDbRecordset;
class IDbCommand;
class IDbDatabase;

class IDbError {
public:
    virtual ~IDbError() = default;
    // The kit's own error number.
    virtual long GetErrorCode() const = 0;
    // The five-character class of the error as ODBC names them ("42000" for
    // a syntax error, "42S02" for a missing table and so on).
    virtual std::string GetSqlState() const = 0;
    // A sentence for people, naming the cause.
    virtual std::string GetMessage() const = 0;
    // The component that reported it.
    virtual std::string GetSource() const = 0;
};

class IDbErrors {
public:
    virtual ~IDbErrors() = default;
    virtual long GetCount() const = 0;
    // Null when index is out of range.
    virtual IDbError* GetError(long index) = 0;
    virtual void Clear() = 0;
};

class IDbSystem {
public:
    virtual ~IDbSystem() = default;
    virtual bool Initialize() = 0;
    // Connections made before stay usable until they are closed.
    virtual void Terminate() = 0;
    virtual bool IsInitialized() const = 0;
    // A new, unopened connection; null unless the system is initialized.
    virtual std::unique_ptr<IDbDatabase> CreateDatabase() = 0;
    virtual IDbErrors* GetErrors() = 0;
};

class IDbDatabase {
public:
    virtual ~IDbDatabase() = default;
    // Opens a connection described by a connection text of "key=value;"
    // pairs. window, user, password and flags exist for the sake of drivers
    // that use them.
    virtual bool Open(void* window, std::string_view connection, std::string_view user,
                      std::string_view password, long flags = 0) = 0;
    // Finishes pending work (a workbook is written now) and closes; false
    // when that work failed. Record sets and commands made from the
    // connection fail from then on.
    virtual bool Close() = 0;
    virtual bool IsOpen() const = 0;
    // Executes a statement that returns no rows. rowsAffected, when given,
    // receives the number of rows it added.
    virtual bool ExecuteSQL(std::string_view sql, long type = DB_OPEN_TYPE_FORWARD_ONLY,
                            long options = DB_OPTION_DEFAULT, std::uint32_t* rowsAffected = nullptr) = 0;
    virtual std::unique_ptr<IDbRecordset> CreateRecordset() = 0;
    virtual std::unique_ptr<IDbCommand> CreateCommand() = 0;
    virtual IDbErrors* GetErrors() = 0;
};

class IDbRecordset {
public:
    virtual ~IDbRecordset() = default;
    // Runs a query; the record set then stands on its first row (or past the
    // end when there is none).
    virtual bool Open(std::string_view sql, long type = DB_OPEN_TYPE_FORWARD_ONLY,
                      long options = DB_OPTION_DEFAULT) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // True when past the last row, and when not open.
    virtual bool IsEOF() const = 0;
    virtual bool MoveNext() = 0;
    virtual std::uint32_t GetRowCount() const = 0;
    virtual int GetColumnCount() const = 0;
    virtual bool GetColumnName(int index, std::string& name) const = 0;
    // -1 when no column has that name (letter case does not matter).
    virtual int GetColumnIndex(std::string_view name) const = 0;
    // Field index (0-based) of the current row as text. False, with data
    // emptied, when the field has no value; also when there is no current
    // row or no such column, which records an error as well.
    virtual bool GetField(int index, std::string& data) = 0;
    virtual IDbErrors* GetErrors() = 0;
};

class IDbCommand {
public:
    virtual ~IDbCommand() = default;
    // Prepares a statement; its '?' markers are parameters 0, 1, ... in order.
    virtual bool Create(std::string_view sql, long type = DB_OPEN_TYPE_FORWARD_ONLY,
                        long options = DB_OPTION_DEFAULT) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual int GetParameterCount() const = 0;
    // Binds parameter index (0-based) to a text, or to no value. A bound value
    // is only ever data: it is never read as part of the statement.
    virtual bool SetParam(int index, std::string_view value) = 0;
    virtual bool SetParamNull(int index) = 0;
    // Executes the prepared statement with the bound values; every parameter
    // must be bound. A query needs a record set of the same kit to receive
    // its rows.
    virtual bool Execute(IDbRecordset* recordset = nullptr) = 0;
    // Rows added by the last Execute.
    virtual std::uint32_t GetRowCount() const = 0;
    virtual IDbErrors* GetErrors() = 0;
};

} // namespace Platform
