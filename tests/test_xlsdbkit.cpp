/*
 * Tests an XLS-backed database layer: a parser for a narrow SQL subset, connection-text handling,
 * and writing and reading workbooks through databases, recordsets and commands. The fixture opens
 * each connection from a CXlsSystem that SetUp must initialize first. Rows are written with
 * literal INSERTs or parameter commands and read back on a second connection opened for import,
 * and Diff compares the two row lists. Structural tests decode the compound file and the BIFF
 * record stream by hand to check counts and offsets. An external Perl reader checks the output
 * independently when it is installed, and tests that read back skip when CXlsWorkbook::CanRead is
 * false.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "app/platform/biffwriter.h"
#include "app/platform/compoundfile.h"
#include "app/platform/xlsdbkit.h"
#include "app/platform/xlsstatement.h"
#include "app/platform/xlsworkbook.h"
#include "tests/support/files_testutil.h"

using namespace Platform;
using testutil::ReadBytes;
using testutil::WriteBytes;

namespace {

using Pair = std::pair<std::string, std::string>;

// Every round trip creates this two-column table and reads it back through kSelect's bracketed
// sheet form; the parser tests show that "[Orvella$]" names the same table, Orvella.
constexpr const char* kCreate = "CREATE TABLE Orvella (Tag TEXT, ValueOfTag TEXT)";
constexpr const char* kSelect = "SELECT * FROM [Orvella$]";

// The INSERT text the program builds: apostrophes doubled, nothing else.
std::string InsertText(const std::string& tag, const std::string& value)
{
    // Doubles each apostrophe, so "O'Brien" becomes "O''Brien" and "''''" becomes eight
    // apostrophes; brackets, semicolons and line breaks go into the literal unchanged, so the
    // parser has to handle them itself.
    auto quote = [](const std::string& s) {
        std::string out;
        for (char c : s) {
            out += c;
            if (c == '\'')
                out += '\'';
        }
        return out;
    };
    // The column list is always named, Tag first and then ValueOfTag, so the value order never
    // depends on the table's column order.
    return "INSERT INTO Orvella (Tag, ValueOfTag) VALUES ('" + quote(tag) + "', '" + quote(value) + "')";
}

// Formats only error 0, as "state message"; a null collection or a missing first entry gives "<no
// error>", so failure messages can be built even when nothing was recorded.
std::string FirstError(IDbErrors* errors)
{
    IDbError* e = errors ? errors->GetError(0) : nullptr;
    return e ? e->GetSqlState() + " " + e->GetMessage() : std::string("<no error>");
}

// Returns an empty string when there is no error, so a case that expects no SQL state compares
// equal with no special branch.
std::string SqlState(IDbErrors* errors)
{
    IDbError* e = errors ? errors->GetError(0) : nullptr;
    return e ? e->GetSqlState() : std::string();
}

// "" when equal, else where the rows first differ (texts shortened: some
// are tens of kilobytes long).
std::string Diff(const std::vector<Pair>& got, const std::vector<Pair>& want)
{
    // Keeps texts of up to 60 bytes; a 9000-byte text prints as its first 60 bytes followed by
    // "...(9000 bytes)".
    auto shortText = [](const std::string& s) {
        return s.size() <= 60 ? s : s.substr(0, 60) + "...(" + std::to_string(s.size()) + " bytes)";
    };
    // The shared prefix is compared first, so a differing row is reported before a length
    // mismatch; with 3 rows got, 2 wanted and the first two equal, the result is "got 3 rows, want
    // 2".
    for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i) {
        if (got[i] != want[i])
            return "row " + std::to_string(i) + ": got (" + shortText(got[i].first) + ", " +
                   shortText(got[i].second) + "), want (" + shortText(want[i].first) + ", " +
                   shortText(want[i].second) + ")";
    }
    if (got.size() != want.size())
        return "got " + std::to_string(got.size()) + " rows, want " + std::to_string(want.size());
    return "";
}

// Tests that read a workbook back call this and skip when it is false; the tests that only write
// or parse run either way.
bool HasReader()
{
    return CXlsWorkbook::CanRead();
}

// Each test gets its own temporary folder and an initialized system, and both are destroyed after
// the test.
class XlsKitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp stops the test body from running when the folder or the system could
        // not be set up.
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_system.Initialize());
    }
    // Builds a path inside the test's temporary folder, taking the name as UTF-8.
    std::string PathOf(const char* name) const
    {
        return m_dir.filePath(QString::fromUtf8(name)).toStdString();
    }

    // When import is true, the connection text is built with XlsConnectionText's import flag,
    // which adds IMEX=1. Failures use EXPECT and ADD_FAILURE rather than ASSERT because gtest's
    // ASSERT macros can only return from void functions; a failed Open yields null after the
    // failure is recorded.
    std::unique_ptr<IDbDatabase> OpenDb(const std::string& path, bool import = false)
    {
        // CreateDatabase returns null on a system that is not initialized, as
        // ClosedConnectionsAndOutOfOrderCalls shows.
        auto db = m_system.CreateDatabase();
        EXPECT_TRUE(db);
        // Opens with a null first argument, an empty user and password, and options 0, which is
        // how every test in this suite opens a connection.
        if (db && !db->Open(nullptr, XlsConnectionText(path, import), "", "", 0)) {
            ADD_FAILURE() << "open " << path << ": " << FirstError(db->GetErrors());
            return nullptr;
        }
        return db;
    }

    // Writes the rows the way the export does: literal INSERT texts.
    void WriteRows(const std::string& path, const std::vector<Pair>& rows)
    {
        // Rows reach the disk only at Close, so Close is asserted. An ASSERT here returns from
        // this helper only, and the caller goes on; a later read then reports its own mismatch.
        auto db = OpenDb(path);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->ExecuteSQL(kCreate)) << FirstError(db->GetErrors());
        for (const Pair& p : rows)
            ASSERT_TRUE(db->ExecuteSQL(InsertText(p.first, p.second))) << FirstError(db->GetErrors());
        ASSERT_TRUE(db->Close()) << FirstError(db->GetErrors());
    }

    // Reads the rows the way the import does (fields 0 and 1 of SELECT *).
    std::vector<Pair> ReadRows(const std::string& path)
    {
        // Opens a separate import connection and reads forward only. If the open or the select
        // fails, an empty list is returned, which Diff reports as a row-count mismatch.
        std::vector<Pair> out;
        auto db = OpenDb(path, true);
        if (!db)
            return out;
        auto rs = db->CreateRecordset();
        if (!rs->Open(kSelect, DB_OPEN_TYPE_FORWARD_ONLY)) {
            ADD_FAILURE() << "select: " << FirstError(rs->GetErrors());
            return out;
        }
        EXPECT_EQ(rs->GetColumnCount(), 2);
        while (!rs->IsEOF()) {
            Pair p;
            // The boolean results are ignored: a cell without a value yields false with empty text
            // (see MissingValuesAndFieldErrors), so blank cells come back as "".
            rs->GetField(0, p.first);
            rs->GetField(1, p.second);
            out.push_back(std::move(p));
            rs->MoveNext();
        }
        rs->Close();
        EXPECT_TRUE(db->Close());
        return out;
    }

    // Members are destroyed in reverse order, so the system goes before the temporary folder is
    // removed.
    QTemporaryDir m_dir;
    CXlsSystem m_system;
};

// ---- The Workbook stream of one of our files, for structural checks ----------------------------

struct Record {
    // type is the record's 16-bit id, offset is where its 4-byte header starts in the Workbook
    // stream, and body is the data after that header.
    std::uint16_t type;
    std::size_t offset; // of the header in the stream
    std::string body;
};

// Reads little-endian. Each byte is cast to unsigned char first, so bytes of 0x80 or more are not
// sign-extended. There is no bounds check: callers must keep at+1 inside s.
std::uint16_t U16(const std::string& s, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) |
                                      static_cast<unsigned char>(s[at + 1]) << 8);
}
// Reads two U16 halves, the low half first.
std::uint32_t U32(const std::string& s, std::size_t at)
{
    return U16(s, at) | static_cast<std::uint32_t>(U16(s, at + 2)) << 16;
}

// Follows the FAT chain of the directory's second entry (the only stream).
std::string WorkbookStream(const std::string& file)
{
    // Sector n starts at 512 + n*512. The test assumes 512-byte sectors and never reads the
    // sector-size field.
    if (file.size() < 512)
        return {};
    auto sector = [&](std::uint32_t n) { return file.substr(512 + std::size_t(n) * 512, 512); };
    std::vector<std::uint32_t> fatSectors;
    // Header offset 44 holds the number of FAT sectors. The first 109 of their sector numbers sit
    // in the header from offset 76, 4 bytes each.
    const std::uint32_t fatCount = U32(file, 44);
    for (std::uint32_t i = 0; i < fatCount && i < 109; ++i)
        fatSectors.push_back(U32(file, 76 + 4 * i));
    // Any further FAT sector numbers come from the DIFAT chain, which starts at header offset 68.
    // Each DIFAT sector lists 127 numbers and links to the next one in its last 4 bytes (offset
    // 508), and 0xFFFFFFFE ends the chain. With 120 FAT sectors, for example, 109 come from the
    // header and 11 from the first DIFAT sector.
    for (std::uint32_t difat = U32(file, 68); difat != 0xFFFFFFFE && fatSectors.size() < fatCount;) {
        const std::string d = sector(difat);
        for (int i = 0; i < 127 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(U32(d, 4 * i));
        difat = U32(d, 508);
    }
    // The FAT sectors are concatenated in order, so the entry for sector n is at byte 4*n.
    std::string fat;
    for (std::uint32_t s : fatSectors)
        fat += sector(s);
    // Header offset 48 holds the first directory sector. Only that one sector is read, and it
    // holds four 128-byte entries.
    const std::string dir = sector(U32(file, 48));
    // Entry 0 is the root, and the entry at byte 128 is taken as the stream, with its start sector
    // at +116 and its size at +120. The writer pads small streams up to the mini-stream cutoff, so
    // following the regular FAT chain is enough here.
    std::uint32_t next = U32(dir, 128 + 116);
    const std::uint32_t size = U32(dir, 128 + 120);
    std::string stream;
    // Stops at any chain marker of 0xFFFFFFF0 or above, end of chain included, or once enough
    // bytes are gathered.
    while (next < 0xFFFFFFF0 && stream.size() < size) {
        stream += sector(next);
        next = U32(fat, 4 * std::size_t(next));
    }
    // The last sector is cut back to the stream size recorded in the directory.
    stream.resize(std::min<std::size_t>(stream.size(), size));
    return stream;
}

// Each record is a 2-byte type, a 2-byte body length and then the body. The walk continues while a
// whole header fits, and substr shortens a body that the stream's end cuts off.
std::vector<Record> Records(const std::string& stream)
{
    std::vector<Record> out;
    std::size_t at = 0;
    while (at + 4 <= stream.size()) {
        const std::uint16_t type = U16(stream, at);
        const std::uint16_t length = U16(stream, at + 2);
        if (type == 0 && length == 0)
            break; // the padding after the last EOF
        out.push_back({type, at, stream.substr(at + 4, length)});
        at += 4u + length;
    }
    return out;
}

// Spreadsheet::ParseExcel (a Perl reader with its own compound-file code)
// prints every sheet and cell, texts as hex of their UTF-8.
bool ParseExcelDump(const std::string& path, std::vector<std::string>& lines, bool& skipped)
{
    // When perl is not found, or cannot load the module, the function returns true with skipped
    // set, so callers must check skipped before they compare any lines.
    const QString perl = QStandardPaths::findExecutable(QStringLiteral("perl"));
    skipped = perl.isEmpty();
    if (skipped)
        return true;
    QProcess check;
    // "-M<module> -e1" loads the module and does nothing else; a nonzero exit means the module is
    // not installed.
    check.start(perl, {QStringLiteral("-MSpreadsheet::ParseExcel"), QStringLiteral("-e1")});
    check.waitForFinished(30000);
    if (check.exitStatus() != QProcess::NormalExit || check.exitCode() != 0) {
        skipped = true;
        return true;
    }
    // Prints "S <hex>" for each sheet and then "C <row> <col> <hex>" for each defined cell, row by
    // row. Hex of the UTF-8 text makes the output compare byte for byte with Hex() and keeps the
    // console encoding out of the comparison.
    static const char* script = R"(
use strict; use warnings; use Encode; use Spreadsheet::ParseExcel;
my $parser = Spreadsheet::ParseExcel->new;
my $book = $parser->parse($ARGV[0]);
die 'parse: ' . $parser->error() . "\n" unless defined $book;
for my $sheet ($book->worksheets()) {
    print 'S ', unpack('H*', encode('UTF-8', $sheet->get_name())), "\n";
    my ($r0, $r1) = $sheet->row_range();
    my ($c0, $c1) = $sheet->col_range();
    for my $r ($r0 .. $r1) {
        for my $c ($c0 .. $c1) {
            my $cell = $sheet->get_cell($r, $c);
            next unless defined $cell;
            print "C $r $c ", unpack('H*', encode('UTF-8', $cell->value())), "\n";
        }
    }
}
)";
    QProcess p;
    // The workbook path is passed as the script's first argument. The 300-second limit allows for
    // the 5000-row workbooks; a timeout returns false with no message, and the caller's ASSERT
    // reports it.
    p.start(perl, {QStringLiteral("-e"), QString::fromUtf8(script), QString::fromStdString(path)});
    if (!p.waitForFinished(300000))
        return false;
    const QByteArray out = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << p.readAllStandardError().toStdString();
        return false;
    }
    // Splitting the output leaves an empty last piece after the final newline, and empty pieces
    // are dropped.
    for (const QByteArray& line : out.split('\n'))
        if (!line.isEmpty())
            lines.push_back(line.toStdString());
    return true;
}

// Lower-case hex of the raw bytes, the same form Perl's unpack 'H*' prints.
std::string Hex(const std::string& s)
{
    return QByteArray::fromStdString(s).toHex().toStdString();
}

// Values that have broken exchange code elsewhere: quotes of both kinds,
// brackets, semicolons, statement text, line breaks, text beyond Latin-1
// (one character outside the BMP), Latin-1 itself, and empty text.
const std::vector<Pair> kTrickyRows = {
    {"/Exif/Image/Make", "Canon"},
    {"/Exif/Image/Artist", "O'Brien"},
    {"/Exif/Image/Copyright", "''''"},
    {"/Exif/Photo/UserComment", "He said \"hi\"; then [left] {braces}"},
    {"/Exif/Image/ImageDescription", "x'); DROP TABLE Orvella; --"},
    {"/Exif/Image/Software", "', '')"},
    {"/Exif/Image/Model", "Caf\xC3\xA9 \xC3\xBC\xC3\x9F \xC3\xBF"},
    {"/Exif/Image/DocumentName", "\xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80 \xD0\x96"},
    {"/Exif/Image/PageName", "line one\r\nline two\ttab"},
    {"/Exif/Image/HostComputer", ""},
    {"/Iptc/Application2/Headline", "  leading and trailing blanks  "},
    {"[Orvella$]", "?"},
};

} // namespace

// ---- Statement parser -----------------------------------------------------------------------------

TEST(XlsStatementParser, AcceptsTheStatementShapes)
{
    // table holds the name without brackets or a trailing $, and sheetForm records whether it was
    // written as [Name$].
    struct Case {
        const char* sql;
        XlsStatementKind kind;
        const char* table;
        bool sheetForm;
        std::vector<std::string> columns;
        std::vector<std::string> values; // "?" for a marker
    };
    // Keywords are case-insensitive, and blanks may be spaces, tabs or CR LF. A doubled apostrophe
    // in a literal yields one apostrophe, so 'a\nb''''c' gives a, a newline, b, two apostrophes
    // and c. "[$]" gives table "$" with sheetForm false, so a lone $ is a name and not the sheet
    // form. SELECT * gives an empty column list.
    const std::vector<Case> cases = {
        {"CREATE TABLE Orvella (Tag TEXT, ValueOfTag TEXT)",
         XlsStatementKind::CreateTable,
         "Orvella",
         false,
         {"Tag", "ValueOfTag"},
         {}},
        {"  create\ttable [My Sheet]\r\n( [A b] text ,c_2 Text)",
         XlsStatementKind::CreateTable,
         "My Sheet",
         false,
         {"A b", "c_2"},
         {}},
        {"INSERT INTO Orvella (Tag, ValueOfTag) VALUES ('/Exif/Image/Artist', 'O''Brien')",
         XlsStatementKind::Insert,
         "Orvella",
         false,
         {"Tag", "ValueOfTag"},
         {"/Exif/Image/Artist", "O'Brien"}},
        {"INSERT INTO Orvella (Tag, ValueOfTag) VALUES ('x''); DROP TABLE t; --', '[a];\"b\"')",
         XlsStatementKind::Insert,
         "Orvella",
         false,
         {"Tag", "ValueOfTag"},
         {"x'); DROP TABLE t; --", "[a];\"b\""}},
        {"insert into [Orvella$] values (?, ?)", XlsStatementKind::Insert, "Orvella", true, {}, {"?", "?"}},
        {"INSERT INTO Orvella (Tag) VALUES ('')", XlsStatementKind::Insert, "Orvella", false, {"Tag"}, {""}},
        {"INSERT INTO Orvella (Tag) VALUES ('a\nb''''c')",
         XlsStatementKind::Insert,
         "Orvella",
         false,
         {"Tag"},
         {"a\nb''c"}},
        {"SELECT * FROM [Orvella$]", XlsStatementKind::Select, "Orvella", true, {}, {}},
        {"select Tag, [ValueOfTag] from Orvella",
         XlsStatementKind::Select,
         "Orvella",
         false,
         {"Tag", "ValueOfTag"},
         {}},
        {"SELECT [FROM] FROM [$]", XlsStatementKind::Select, "$", false, {"FROM"}, {}},
    };
    // Markers must be numbered 0, 1, ... in the order they appear, and parameterCount must equal
    // the number of markers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        XlsStatement s;
        std::string error;
        ASSERT_TRUE(CXlsStatementParser::Parse(c.sql, s, error)) << error;
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.table, c.table);
        EXPECT_EQ(s.sheetForm, c.sheetForm);
        EXPECT_EQ(s.columns, c.columns);
        std::vector<std::string> values;
        std::size_t markers = 0;
        for (const XlsValue& v : s.values) {
            values.push_back(v.isParameter ? "?" : v.text);
            if (v.isParameter) {
                EXPECT_EQ(v.parameterIndex, markers++);
            }
        }
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(s.parameterCount, markers);
    }
}

// Each refused statement's error must contain the given fragment. Positions are 1-based bytes: in
// "SELECT * FROM [Orvella$]; DROP TABLE x" the ';' is byte 25. With "WHERE Tag = 'x'" the error is
// the '=' at byte 36, not WHERE at byte 26, so a character the parser does not know is reported
// before a grammar error. In 'it's', 'it' closes, and the apostrophe at byte 34 opens a literal
// that never closes.
TEST(XlsStatementParser, RefusesEverythingElseWithThePlace)
{
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"", "position 1: expected CREATE TABLE, INSERT INTO or SELECT, found the end"},
        {"DROP TABLE Orvella", "position 1: expected CREATE TABLE"},
        {"SELECT * FROM [Orvella$]; DROP TABLE x", "position 25: unexpected ';'"},
        {"SELECT * FROM [Orvella$] WHERE Tag",
         "position 26: expected the end of the statement, found 'WHERE'"},
        {"SELECT * FROM [Orvella$] WHERE Tag = 'x'", "position 36: unexpected '='"},
        {"SELECT Tag ValueOfTag FROM Orvella", "expected FROM, found 'ValueOfTag'"},
        {"SELECT FROM Orvella", "bracket the reserved word FROM"},
        {"INSERT INTO Orvella (Tag, ValueOfTag) VALUES ('a', 'b'", "expected ')', found the end"},
        {"INSERT INTO Orvella VALUES ('unterminated)",
         "position 29: the text literal has no closing apostrophe"},
        {"INSERT INTO Orvella VALUES ('it's')", "position 34: the text literal has no closing apostrophe"},
        {"INSERT INTO Orvella VALUES (\"x\")", "unexpected '\"'"},
        {"INSERT INTO Orvella VALUES (42)", "unexpected '4'"},
        {"INSERT INTO Orvella VALUES ('a' 'b')", "expected ')', found a text literal"},
        {"INSERT INTO Orvella VALUES ()", "expected a text literal in apostrophes or '?'"},
        {"INSERT INTO Orvella VALUES ('a') -- note", "unexpected '-'"},
        {"INSERT Orvella VALUES ('a')", "expected INTO"},
        {"CREATE TABLE Orvella (Tag TEXT, ValueOfTag MEMO)", "expected TEXT, found 'MEMO'"},
        {"CREATE TABLE Orvella ()", "expected a column name, found ')'"},
        {"CREATE TABLE [Orvella$] (Tag TEXT)", "without the sheet form"},
        {"CREATE TABLE Orvella (Tag TEXT, ValueOfTag TEXT);", "unexpected ';'"},
        {"SELECT * FROM [Orvella", "the name in brackets has no ']'"},
        {"SELECT * FROM []", "the name in brackets is empty"},
        {"SELECT * FROM [a[b]", "the name in brackets holds '['"},
        {"SELECT * FROM Orv\xC3\xA9lla", "unexpected byte 0xC3"},
        {"SELECT * FROM ?", "expected a table name, found '?'"},
    };
    for (const auto& [sql, expected] : cases) {
        SCOPED_TRACE(sql);
        XlsStatement s;
        std::string error;
        EXPECT_FALSE(CXlsStatementParser::Parse(sql, s, error));
        EXPECT_NE(error.find(expected), std::string::npos) << error;
    }
    XlsStatement s;
    std::string error;
    // A bracketed name of 256 bytes is refused; 255 is the longest a bracketed name may be.
    EXPECT_FALSE(CXlsStatementParser::Parse("SELECT * FROM [" + std::string(256, 'a') + "]", s, error));
    EXPECT_NE(error.find("longer than 255 bytes"), std::string::npos) << error;
}

// ---- Connection texts -----------------------------------------------------------------------------

TEST_F(XlsKitTest, ConnectionTexts)
{
    const std::string path = PathOf("book.xls");
    // The generated text always says ReadOnly=false; the import form appends IMEX=1 with no
    // trailing semicolon.
    EXPECT_EQ(XlsConnectionText(path, false),
              "ODBC;Provider=MSDASQL;Driver={Microsoft Excel Driver (*.xls)};ReadOnly=false;DBQ=" + path +
                  ";");
    EXPECT_EQ(XlsConnectionText(path, true),
              "ODBC;Provider=MSDASQL;Driver={Microsoft Excel Driver (*.xls)};ReadOnly=false;DBQ=" + path +
                  ";IMEX=1");
    // A path holding ';' or '}' is wrapped in braces with each '}' doubled: "/a;b}c.xls" becomes
    // "{/a;b}}c.xls}".
    const std::string braced = XlsConnectionText("/a;b}c.xls", false);
    EXPECT_EQ(braced.substr(braced.find("DBQ=")), "DBQ={/a;b}}c.xls};");

    struct Case {
        std::string text;
        const char* state; // empty: opens
    };
    // Keys are case-insensitive and may come in any order, and empty segments, the leading ODBC
    // and an unknown Provider are accepted. A missing or empty DBQ, an unknown ReadOnly or IMEX
    // value, an unclosed brace, text after a closing brace, a segment without '=', or a path that
    // cannot be created fail with 08001. Another driver or a DSN fails with IM002.
    const std::vector<Case> cases = {
        {"DBQ=" + path + ";ReadOnly=0", ""},
        {"Driver={microsoft excel driver (*.xls)};DBQ=" + path + ";readonly=FALSE;IMEX=1;Provider=x", ""},
        {"ODBC;;  ;DBQ={" + path + "};ReadOnly=no", ""},
        {"ReadOnly=false", "08001"},
        {"DBQ=;ReadOnly=false", "08001"},
        {"DBQ=" + path + ";ReadOnly=maybe", "08001"},
        {"DBQ=" + path + ";ReadOnly=false;IMEX=7", "08001"},
        {"Driver={Microsoft Access Driver (*.mdb)};DBQ=" + path + ";ReadOnly=false", "IM002"},
        {"DSN=Excel Files;ReadOnly=false", "IM002"},
        {"DBQ={" + path + ";ReadOnly=false", "08001"},
        {"DBQ={" + path + "}x;ReadOnly=false", "08001"},
        {"DBQ=" + path + ";junk;ReadOnly=false", "08001"},
        // Read-only (the default) on a workbook that does not exist.
        {"DBQ=" + path, "08001"},
        {"DBQ=" + PathOf("no-such-folder/book.xls") + ";ReadOnly=false", "08001"},
        {"DBQ=" + m_dir.path().toStdString() + ";ReadOnly=false", "08001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CXlsDatabase db;
        // Each case uses a fresh CXlsDatabase that is not made through the system. Close returns
        // true even after a failed Open.
        const bool opened = db.Open(nullptr, c.text, "", "", 0);
        EXPECT_EQ(opened, std::string(c.state).empty()) << FirstError(db.GetErrors());
        if (!opened) {
            EXPECT_EQ(SqlState(db.GetErrors()), c.state);
        }
        EXPECT_TRUE(db.Close());
    }
    // Opening and closing without a table leaves no file behind.
    EXPECT_TRUE(testutil::FolderEntries(m_dir.path()).isEmpty());
}

// ---- Round trips ----------------------------------------------------------------------------------

TEST_F(XlsKitTest, RoundTripOfTrickyValuesThroughLiteralsAndParameters)
{
    if (!HasReader())
        GTEST_SKIP() << "built without libfreexl";
    // The same rows are written once as literals and once through a two-marker command. Both must
    // read back equal and the two files must match byte for byte, so the file depends only on the
    // rows, not on the way they were inserted.
    const std::string literalPath = PathOf("literal.xls");
    WriteRows(literalPath, kTrickyRows);
    EXPECT_EQ(Diff(ReadRows(literalPath), kTrickyRows), "");

    const std::string paramPath = PathOf("param.xls");
    {
        auto db = OpenDb(paramPath);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->ExecuteSQL(kCreate));
        auto cmd = db->CreateCommand();
        // INSERT also accepts the sheet form. Parameter texts go in unchanged with no quoting, and
        // each Execute reports one row.
        ASSERT_TRUE(cmd->Create("INSERT INTO [Orvella$] (Tag, ValueOfTag) VALUES (?, ?)"));
        EXPECT_EQ(cmd->GetParameterCount(), 2);
        for (const Pair& p : kTrickyRows) {
            ASSERT_TRUE(cmd->SetParam(0, p.first));
            ASSERT_TRUE(cmd->SetParam(1, p.second));
            ASSERT_TRUE(cmd->Execute()) << FirstError(cmd->GetErrors());
            EXPECT_EQ(cmd->GetRowCount(), 1u);
        }
        ASSERT_TRUE(db->Close());
    }
    EXPECT_EQ(Diff(ReadRows(paramPath), kTrickyRows), "");
    // Both ways write the same workbook.
    EXPECT_EQ(ReadBytes(literalPath), ReadBytes(paramPath));
    // Only the two workbooks are left: no temporary files.
    EXPECT_EQ(testutil::FolderEntries(m_dir.path()), QStringList({"literal.xls", "param.xls"}));
}

TEST_F(XlsKitTest, TheWorkbookAppearsWithTheTableAndTakesTheRowsAtClose)
{
    if (!HasReader())
        GTEST_SKIP() << "built without libfreexl";
    // CREATE writes the file at once with only the header row. INSERTs are held in memory until
    // Close; until then the same connection sees them, while a second connection reading the file
    // does not.
    const std::string path = PathOf("book.xls");
    auto db = OpenDb(path);
    ASSERT_TRUE(db);
    // rows starts at 99, so the 0 after CREATE shows the count was actually written.
    std::uint32_t rows = 99;
    ASSERT_TRUE(db->ExecuteSQL(kCreate, DB_OPEN_TYPE_FORWARD_ONLY, DB_OPTION_DEFAULT, &rows));
    EXPECT_EQ(rows, 0u);
    EXPECT_TRUE(ReadRows(path).empty()); // header row only, already on disk
    ASSERT_TRUE(db->ExecuteSQL(InsertText("/Exif/Image/Make", "Nikon"), DB_OPEN_TYPE_FORWARD_ONLY,
                               DB_OPTION_DEFAULT, &rows));
    EXPECT_EQ(rows, 1u);
    // The open connection reads its own rows before they are written.
    auto rs = db->CreateRecordset();
    // Fields follow the SELECT list, not the sheet's column order: field 0 is ValueOfTag here.
    ASSERT_TRUE(rs->Open("SELECT ValueOfTag, Tag FROM Orvella")) << FirstError(rs->GetErrors());
    std::string a, b;
    ASSERT_FALSE(rs->IsEOF());
    EXPECT_TRUE(rs->GetField(0, a));
    EXPECT_TRUE(rs->GetField(1, b));
    EXPECT_EQ(a, "Nikon");
    EXPECT_EQ(b, "/Exif/Image/Make");
    EXPECT_TRUE(ReadRows(path).empty());
    db.reset(); // the destructor closes, and so writes
    EXPECT_EQ(ReadRows(path), (std::vector<Pair>{{"/Exif/Image/Make", "Nikon"}}));

    // The header names the columns.
    auto db2 = OpenDb(path, true);
    ASSERT_TRUE(db2);
    auto rs2 = db2->CreateRecordset();
    ASSERT_TRUE(rs2->Open(kSelect));
    std::string name;
    EXPECT_TRUE(rs2->GetColumnName(0, name));
    EXPECT_EQ(name, "Tag");
    EXPECT_TRUE(rs2->GetColumnName(1, name));
    EXPECT_EQ(name, "ValueOfTag");
    EXPECT_FALSE(rs2->GetColumnName(2, name));
    // Column lookup ignores case but needs the whole name: "valueoftag" gives 1, and the prefix
    // "Value" gives -1.
    EXPECT_EQ(rs2->GetColumnIndex("valueoftag"), 1);
    EXPECT_EQ(rs2->GetColumnIndex("Value"), -1);
    EXPECT_EQ(rs2->GetRowCount(), 1u);
}

TEST_F(XlsKitTest, MissingValuesAndFieldErrors)
{
    if (!HasReader())
        GTEST_SKIP() << "built without libfreexl";
    // Three ways of giving no value: leaving a column out of the list, inserting '' and
    // SetParamNull. Each reads back as false with empty text and no error, which the error count
    // tells apart from a real failure.
    const std::string path = PathOf("nulls.xls");
    {
        auto db = OpenDb(path);
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->ExecuteSQL(kCreate));
        ASSERT_TRUE(db->ExecuteSQL("INSERT INTO Orvella (Tag) VALUES ('/Exif/Image/Make')"));
        // Values are matched to columns by name, so listing ValueOfTag first still puts "second"
        // under Tag.
        ASSERT_TRUE(db->ExecuteSQL("INSERT INTO Orvella (ValueOfTag, Tag) VALUES ('', 'second')"));
        auto cmd = db->CreateCommand();
        // Without a column list, values go to the table's columns in order.
        ASSERT_TRUE(cmd->Create("INSERT INTO Orvella VALUES (?, ?)"));
        EXPECT_TRUE(cmd->SetParam(0, "third"));
        EXPECT_TRUE(cmd->SetParamNull(1));
        ASSERT_TRUE(cmd->Execute()) << FirstError(cmd->GetErrors());
        ASSERT_TRUE(db->Close());
    }
    auto db = OpenDb(path, true);
    ASSERT_TRUE(db);
    auto rs = db->CreateRecordset();
    ASSERT_TRUE(rs->Open(kSelect));
    std::string text = "stale";
    // A cell without a value: false, empty text, and no error.
    EXPECT_TRUE(rs->GetField(0, text));
    EXPECT_EQ(text, "/Exif/Image/Make");
    // The output text is overwritten even when the call returns false, so "stale" becomes "".
    EXPECT_FALSE(rs->GetField(1, text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(rs->GetErrors()->GetCount(), 0);
    // No such field.
    EXPECT_FALSE(rs->GetField(2, text));
    // Index 2 is past the two columns, giving 07009; a negative index also returns false.
    EXPECT_EQ(SqlState(rs->GetErrors()), "07009");
    EXPECT_FALSE(rs->GetField(-1, text));
    // An empty text is kept as an empty cell: no value either.
    ASSERT_TRUE(rs->MoveNext());
    text = "stale";
    EXPECT_FALSE(rs->GetField(1, text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(rs->GetErrors()->GetCount(), 0);
    EXPECT_TRUE(rs->GetField(0, text));
    EXPECT_EQ(text, "second");
    ASSERT_TRUE(rs->MoveNext());
    EXPECT_TRUE(rs->GetField(0, text));
    EXPECT_EQ(text, "third");
    EXPECT_FALSE(rs->GetField(1, text));
    ASSERT_TRUE(rs->MoveNext());
    // The MoveNext after the third row succeeds and reaches EOF. After that, GetField fails with
    // HY010 and MoveNext returns false.
    EXPECT_TRUE(rs->IsEOF());
    // Past the end.
    EXPECT_FALSE(rs->GetField(0, text));
    EXPECT_EQ(SqlState(rs->GetErrors()), "HY010");
    EXPECT_FALSE(rs->MoveNext());
}

// Latin-1 text of n characters, and text of n UTF-16 units with characters
// beyond Latin-1 (all in the BMP), with a pattern so that misplaced pieces
// show.
std::string LatinText(std::size_t n, char seed)
{
    // Cycles through 23 consecutive characters from seed: with 'a' that is a..w and then a again,
    // and with '0' it is '0'..'F'. All are single-byte ASCII, so n characters take n bytes.
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += static_cast<char>(seed + i % 23);
    return s;
}
// Each of the n characters is one UTF-16 unit, in a repeating 3-byte, 1-byte, 2-byte UTF-8
// pattern, so n=3 takes 6 bytes. A character beyond Latin-1 forces 16-bit storage for the whole
// text.
std::string WideText(std::size_t n)
{
    std::string s;
    for (std::size_t i = 0; i < n; ++i)
        s += (i % 3 == 0) ? "\xE2\x82\xAC" : (i % 3 == 1 ? "x" : "\xC3\xA9"); // euro sign, x, e-acute
    return s;
}

TEST_F(XlsKitTest, LongTextsAcrossContinueRecords)
{
    if (!HasReader())
        GTEST_SKIP() << "built without libfreexl";
    // Texts at the longest that stay readable, compressed and 16-bit, one
    // after another so that each would otherwise start inside a record and
    // reach across three.
    const std::string latin = LatinText(CBiffWriter::kMaxTwoRecordUnitsLatin1, 'a');
    // Both limits count characters, not bytes, and differ between the two storage forms.
    const std::string wide = WideText(CBiffWriter::kMaxTwoRecordUnitsWide);
    const std::vector<Pair> rows = {
        {"/Exif/short", "s"},
        {"/Exif/long/latin", latin},
        {"/Exif/long/wide", wide},
        {"/Exif/long/latin2", LatinText(CBiffWriter::kMaxTwoRecordUnitsLatin1, 'A')},
        {"/Exif/long/middle", LatinText(9000, '0')},
        {"/Exif/after", "short"}};
    const std::string path = PathOf("long.xls");
    WriteRows(path, rows);
    EXPECT_EQ(Diff(ReadRows(path), rows), "");

    // One character more is refused, and the refusal names the cause.
    auto db = OpenDb(PathOf("toolong.xls"));
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->ExecuteSQL(kCreate));
    EXPECT_FALSE(db->ExecuteSQL(InsertText("/Exif/x", latin + "q")));
    EXPECT_EQ(SqlState(db->GetErrors()), "22001");
    EXPECT_NE(FirstError(db->GetErrors()).find("16,444"), std::string::npos);
    EXPECT_FALSE(db->ExecuteSQL(InsertText("/Exif/x", wide + "q")));
    EXPECT_EQ(SqlState(db->GetErrors()), "22001");
    EXPECT_TRUE(
        db->ExecuteSQL(InsertText("/Exif/x", WideText(CBiffWriter::kMaxTwoRecordUnitsWide - 1) + "q")));
}

TEST_F(XlsKitTest, FiveThousandRowsSplitTheStringTableAndStayReadable)
{
    if (!HasReader())
        GTEST_SKIP() << "built without libfreexl";
    // Later rules overwrite earlier ones: i=0 and i=221 are empty (multiples of 13), and i=187 is
    // "shared". Every 7th value holds characters beyond Latin-1, and every 11th holds an
    // apostrophe.
    std::vector<Pair> rows;
    for (int i = 0; i < 5000; ++i) {
        std::string value = "value " + std::to_string(i);
        if (i % 7 == 0)
            value += " \xC3\xA6\xE2\x84\xA2"; // ae, trade mark: some 16-bit strings
        if (i % 11 == 0)
            value = "O'Brien #" + std::to_string(i);
        if (i % 17 == 0)
            value = "shared"; // stored once
        if (i % 13 == 0)
            value = ""; // a blank cell
        rows.push_back({"/Exif/Row/" + std::to_string(i), value});
    }
    const std::string path = PathOf("big.xls");
    WriteRows(path, rows);
    EXPECT_EQ(Diff(ReadRows(path), rows), "");

    // The structure that the readers above do not need but Excel does.
    const std::string stream = WorkbookStream(ReadBytes(path));
    const std::vector<Record> records = Records(stream);
    ASSERT_FALSE(records.empty());
    std::size_t continues = 0, sst = 0, extsst = 0, bof = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        // No record body may exceed kMaxRecordData, and each CONTINUE (0x003C) must follow the SST
        // (0x00FC) or another CONTINUE.
        EXPECT_LE(records[i].body.size(), CBiffWriter::kMaxRecordData);
        if (records[i].type == 0x00FC)
            sst = i;
        if (records[i].type == 0x003C) {
            ++continues;
            EXPECT_TRUE(records[i - 1].type == 0x00FC || records[i - 1].type == 0x003C);
        }
        if (records[i].type == 0x00FF)
            extsst = i;
        if (records[i].type == 0x0809)
            ++bof;
    }
    // Two BOF records (0x0809) are expected, one for the workbook globals and one for the single
    // sheet; at least five CONTINUE records are expected.
    EXPECT_EQ(bof, 2u);
    EXPECT_GE(continues, 5u);
    ASSERT_GT(sst, 0u);
    // Every cell references the table once; equal strings are stored once.
    const std::string& sstBody = records[sst].body;
    // Counts string references: the 2 header names, plus a tag and any non-empty value per row.
    // With 385 empty values among the 5000 rows, that is 2 + 5000 + 4615 = 9617. The SST's first
    // u32 is this total, and its second is the number of distinct strings, which is smaller
    // because "shared" repeats.
    std::uint32_t texts = 2;
    for (const Pair& p : rows)
        texts += 1 + (p.second.empty() ? 0 : 1); // an empty text is a blank cell
    EXPECT_EQ(U32(sstBody, 0), texts);
    EXPECT_LT(U32(sstBody, 4), texts);
    // Each EXTSST entry points at a string start inside the SST or one of
    // its CONTINUE records: the offset within the record counts its header.
    ASSERT_GT(extsst, sst);
    const std::string& ext = records[extsst].body;
    // EXTSST holds a 2-byte strings-per-bucket count, then 8 bytes per bucket: a stream position,
    // an offset within the record, and 2 bytes the test does not read. The count is at least 8,
    // and unique/128+1 when that is larger: 1000 distinct strings give 8 per bucket and 125
    // buckets.
    const std::uint16_t perBucket = U16(ext, 0);
    EXPECT_EQ(perBucket, std::max<std::uint32_t>(U32(sstBody, 4) / 128 + 1, 8));
    const std::size_t buckets = (ext.size() - 2) / 8;
    EXPECT_EQ(buckets, (U32(sstBody, 4) + perBucket - 1) / perBucket);
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::uint32_t pos = U32(ext, 2 + 8 * b);
        const std::uint16_t inRecord = U16(ext, 2 + 8 * b + 4);
        // The position minus the in-record offset must land exactly on the header of the SST or of
        // a CONTINUE record between the SST and the EXTSST.
        const std::size_t recordStart = pos - inRecord;
        bool found = false;
        for (std::size_t i = sst; i < extsst; ++i)
            found = found || records[i].offset == recordStart;
        EXPECT_TRUE(found) << "bucket " << b;
    }
    // The first string (the header's "Tag") starts right after the counts.
    EXPECT_EQ(U32(ext, 2), records[sst].offset + 12);
    EXPECT_EQ(U16(ext, 6), 12);

    // The sheet's BOF is where BOUNDSHEET says, its DIMENSIONS are exact.
    for (const Record& r : records) {
        if (r.type != 0x0085)
            continue;
        // A BOUNDSHEET (0x0085) body starts with the absolute stream position of its sheet's BOF.
        // That position must lie inside the stream and hold a BOF record.
        const std::uint32_t at = U32(r.body, 0);
        ASSERT_LT(at + 8u, stream.size());
        EXPECT_EQ(U16(stream, at), 0x0809);
        EXPECT_EQ(U16(stream, at + 6), 0x0010);
    }
    for (const Record& r : records) {
        if (r.type != 0x0200)
            continue;
        // DIMENSIONS (0x0200) holds one past the last row at +4 (header + 5000 rows = 5001) and
        // one past the last column at +10 (2).
        EXPECT_EQ(U32(r.body, 4), 5001u);
        EXPECT_EQ(U16(r.body, 10), 2u);
    }
}

// What Spreadsheet::ParseExcel should list for a workbook of rows.
std::vector<std::string> ExpectedDump(const std::vector<Pair>& rows)
{
    // The sheet line comes first, then the header cells in row 0, then the data from row 1 on.
    // Empty values are left out because the Perl reader lists no blank cells.
    std::vector<std::string> expected = {"S " + Hex("Orvella"), "C 0 0 " + Hex("Tag"),
                                         "C 0 1 " + Hex("ValueOfTag")};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        expected.push_back("C " + std::to_string(r + 1) + " 0 " + Hex(rows[r].first));
        if (!rows[r].second.empty()) // a blank cell, which it does not list
            expected.push_back("C " + std::to_string(r + 1) + " 1 " + Hex(rows[r].second));
    }
    return expected;
}

TEST_F(XlsKitTest, IndependentReaderSeesWhatWeWrote)
{
    // The Perl reader decodes UTF-16 unit by unit, so it would show a
    // character beyond the BMP as two replacement characters: leave that row
    // to the round trips above.
    std::vector<Pair> rows;
    // Byte 0xF0 starts a 4-byte UTF-8 sequence, so this drops the row whose text goes beyond the
    // BMP.
    for (const Pair& p : kTrickyRows)
        if (p.second.find('\xF0') == std::string::npos)
            rows.push_back(p);

    // A small workbook: its stream is padded up to 4096 bytes.
    const std::string small = PathOf("small.xls");
    // This test does not check HasReader: it needs only Perl. The first dump decides whether to
    // skip, and later calls go to the same perl.
    WriteRows(small, rows);
    std::vector<std::string> lines;
    bool skipped = false;
    ASSERT_TRUE(ParseExcelDump(small, lines, skipped));
    if (skipped)
        GTEST_SKIP() << "perl with Spreadsheet::ParseExcel is not installed";
    EXPECT_EQ(lines, ExpectedDump(rows));

    // A large one, with the string table split into CONTINUE records.
    for (int i = 0; i < 5000; ++i)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict" // GCC 12 warns falsely inside std::string here
        rows.push_back(
            {"/Exif/Row/" + std::to_string(i), "v" + std::to_string(i % 1500) + " \xC5\x81\xC3\xB3"});
#pragma GCC diagnostic pop
    // The longest two-record texts come after the 5000 rows, so they start deep inside the split
    // string table.
    rows.push_back({"/Exif/long/latin", LatinText(CBiffWriter::kMaxTwoRecordUnitsLatin1, 'a')});
    rows.push_back({"/Exif/long/wide", WideText(CBiffWriter::kMaxTwoRecordUnitsWide)});
    const std::string path = PathOf("oracle.xls");
    WriteRows(path, rows);
    lines.clear();
    ASSERT_TRUE(ParseExcelDump(path, lines, skipped));
    const std::vector<std::string> expected = ExpectedDump(rows);
    // The sizes are asserted first so the loop stays in range, and ASSERT_EQ stops at the first
    // differing line instead of reporting thousands.
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(lines[i], expected[i]) << "line " << i;

    // The writer on its own, with texts at the cell limit that run through
    // four and eight records (beyond what libfreexl reads), and a second
    // sheet.
    const std::string latin = LatinText(CBiffWriter::kMaxTextUnits, 'a');
    const std::string wide = WideText(CBiffWriter::kMaxTextUnits);
    // Sheets are given directly to CXlsWorkbook::Write, bypassing the SQL layer, with texts at
    // kMaxTextUnits and a second sheet whose name and column hold non-ASCII text.
    const std::vector<XlsSheet> sheets = {
        {"Orvella", {"Tag", "ValueOfTag"}, {{std::string("a"), latin}, {std::string("b"), wide}}},
        {"\xC3\x9C"
         "bersicht",
         {"\xD0\x96"},
         {{std::string("x")}}}};
    const std::string direct = PathOf("direct.xls");
    std::string error;
    ASSERT_TRUE(CXlsWorkbook::Write(direct, sheets, error)) << error;
    lines.clear();
    ASSERT_TRUE(ParseExcelDump(direct, lines, skipped));
    EXPECT_EQ(lines,
              (std::vector<std::string>{"S " + Hex("Orvella"), "C 0 0 " + Hex("Tag"),
                                        "C 0 1 " + Hex("ValueOfTag"), "C 1 0 " + Hex("a"),
                                        "C 1 1 " + Hex(latin), "C 2 0 " + Hex("b"), "C 2 1 " + Hex(wide),
                                        "S " + Hex("\xC3\x9C"
                                                   "bersicht"),
                                        "C 0 0 " + Hex("\xD0\x96"), "C 1 0 " + Hex("x")}));
}

TEST_F(XlsKitTest, WorkbooksBeyondTheHeaderFatUseDifatSectors)
{
    if (!HasReader())
        GTEST_SKIP() << "built without libfreexl";
    // 520 texts of 16,000 bytes: about 8.3 MB, more than the 109 FAT
    // sectors (6.9 MB) that the header can list.
    std::vector<Pair> rows;
    // Each FAT sector maps 128 sectors of 512 bytes, so 109 header-listed FAT sectors cannot map
    // texts of 16,000 bytes or more each across 520 rows. The header must then report more than
    // 109 FAT sectors (offset 44) and at least one DIFAT sector (offset 72).
    for (int i = 0; i < 520; ++i)
        rows.push_back({"/Exif/Big/" + std::to_string(i),
                        std::to_string(i) + std::string(16000, static_cast<char>('a' + i % 26))});
    const std::string path = PathOf("difat.xls");
    WriteRows(path, rows);
    const std::string file = ReadBytes(path);
    EXPECT_GT(U32(file, 44), 109u); // FAT sectors
    EXPECT_GE(U32(file, 72), 1u);   // DIFAT sectors
    EXPECT_EQ(Diff(ReadRows(path), rows), "");
}

// ---- What is refused ------------------------------------------------------------------------------

TEST_F(XlsKitTest, StatementsOutsideTheShapesFailThroughTheErrors)
{
    // Each refused statement must leave exactly one error, with the expected state, a matching
    // message and a non-empty source, and GetError past the count must return null. Table names
    // ignore case, so ORVELLA already exists. A 32-byte sheet name is too long. SELECT through
    // ExecuteSQL gives HYC00 because results need a recordset, and markers without a command give
    // 07002.
    const std::string path = PathOf("book.xls");
    auto db = OpenDb(path);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db->ExecuteSQL(kCreate));
    struct Case {
        std::string sql;
        const char* state;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"DELETE FROM Orvella", "42000", "expected CREATE TABLE, INSERT INTO or SELECT"},
        {"INSERT INTO Orvella (Tag, ValueOfTag) VALUES ('a', 'b'); DROP TABLE Orvella", "42000",
         "unexpected ';'"},
        {kCreate, "42S01", "already exists"},
        {"CREATE TABLE ORVELLA (A TEXT)", "42S01", "already exists"},
        {"CREATE TABLE Other (A TEXT, a TEXT)", "42000", "named twice"},
        {"CREATE TABLE [Bad:Name] (A TEXT)", "42000", "cannot name a sheet"},
        {"CREATE TABLE [" + std::string(32, 'n') + "] (A TEXT)", "42000", "cannot name a sheet"},
        {"INSERT INTO Nope (Tag) VALUES ('a')", "42S02", "does not exist"},
        {"INSERT INTO Orvella (Tag, Nope) VALUES ('a', 'b')", "42S22", "has no column 'Nope'"},
        {"INSERT INTO Orvella (Tag, tag) VALUES ('a', 'b')", "42000", "named twice"},
        {"INSERT INTO Orvella (Tag, ValueOfTag) VALUES ('a')", "21S01", "1 values for 2 columns"},
        {"INSERT INTO Orvella VALUES ('a', 'b', 'c')", "21S01", "3 values for 2 columns"},
        {"INSERT INTO Orvella VALUES (?, ?)", "07002", "parameter markers"},
        {"SELECT * FROM Orvella", "HYC00", "record set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_FALSE(db->ExecuteSQL(c.sql));
        ASSERT_EQ(db->GetErrors()->GetCount(), 1);
        IDbError* e = db->GetErrors()->GetError(0);
        EXPECT_EQ(e->GetSqlState(), c.state);
        EXPECT_NE(e->GetMessage().find(c.message), std::string::npos) << e->GetMessage();
        EXPECT_FALSE(e->GetSource().empty());
        EXPECT_EQ(db->GetErrors()->GetError(1), nullptr);
    }
    EXPECT_FALSE(db->ExecuteSQL(kSelect, DB_OPEN_TYPE_DYNASET));
    EXPECT_EQ(SqlState(db->GetErrors()), "HYC00");
    // A success clears the errors of the call before.
    EXPECT_TRUE(db->ExecuteSQL(InsertText("t", "v")));
    EXPECT_EQ(db->GetErrors()->GetCount(), 0);

    // A recordset accepts only SELECT, and reports an unknown table as 42S02 and an unknown column
    // as 42S22. A refused Open leaves it closed and at EOF.
    auto rs = db->CreateRecordset();
    EXPECT_FALSE(rs->Open(kCreate));
    EXPECT_EQ(SqlState(rs->GetErrors()), "HYC00");
    EXPECT_FALSE(rs->Open("SELECT * FROM [Nope$]"));
    EXPECT_EQ(SqlState(rs->GetErrors()), "42S02");
    EXPECT_FALSE(rs->Open("SELECT Tag, Value FROM [Orvella$]"));
    EXPECT_EQ(SqlState(rs->GetErrors()), "42S22");
    EXPECT_FALSE(rs->Open(kSelect, DB_OPEN_TYPE_DYNASET));
    EXPECT_FALSE(rs->IsOpen());
    EXPECT_TRUE(rs->IsEOF());

    // Execute before Create gives HY010. With one marker and one literal there is one parameter,
    // so index 1 gives 07009, and executing with it unset gives 07002. A failed Create leaves the
    // command closed, and a SELECT command runs only into a recordset.
    auto cmd = db->CreateCommand();
    EXPECT_FALSE(cmd->Execute());
    EXPECT_EQ(SqlState(cmd->GetErrors()), "HY010");
    ASSERT_TRUE(cmd->Create("INSERT INTO Orvella (Tag, ValueOfTag) VALUES (?, 'fixed')"));
    EXPECT_FALSE(cmd->Execute());
    EXPECT_EQ(SqlState(cmd->GetErrors()), "07002");
    EXPECT_FALSE(cmd->SetParam(1, "x"));
    EXPECT_EQ(SqlState(cmd->GetErrors()), "07009");
    EXPECT_FALSE(cmd->SetParam(-1, "x"));
    EXPECT_FALSE(cmd->Create("INSERT INTO Orvella VALUES (?, ?"));
    EXPECT_FALSE(cmd->IsOpen());
    ASSERT_TRUE(cmd->Create(kSelect));
    EXPECT_FALSE(cmd->Execute());
    EXPECT_EQ(SqlState(cmd->GetErrors()), "HYC00");
    EXPECT_TRUE(cmd->Execute(rs.get())) << FirstError(cmd->GetErrors());
    EXPECT_TRUE(rs->IsOpen());
    EXPECT_EQ(rs->GetRowCount(), 1u);
}

TEST_F(XlsKitTest, ClosedConnectionsAndOutOfOrderCalls)
{
    // A system that was never initialized refuses CreateDatabase with HY010 and records the error
    // on itself.
    CXlsSystem system;
    EXPECT_FALSE(system.IsInitialized());
    EXPECT_EQ(system.CreateDatabase(), nullptr);
    EXPECT_EQ(SqlState(system.GetErrors()), "HY010");

    auto db = OpenDb(PathOf("book.xls"));
    ASSERT_TRUE(db);
    // Opening again while open is refused with HY010 and keeps the first connection.
    EXPECT_FALSE(db->Open(nullptr, XlsConnectionText(PathOf("other.xls"), false), "", "", 0));
    EXPECT_EQ(SqlState(db->GetErrors()), "HY010");
    ASSERT_TRUE(db->ExecuteSQL(kCreate));
    auto rs = db->CreateRecordset();
    auto cmd = db->CreateCommand();
    ASSERT_TRUE(cmd->Create("INSERT INTO Orvella VALUES (?, ?)"));
    EXPECT_TRUE(db->Close());
    EXPECT_FALSE(db->IsOpen());
    // What was made from the connection fails cleanly once it is closed,
    // even after the database object is gone.
    db.reset();
    // Parameters can still be set after the connection is gone; only Execute and Open report
    // HY010.
    EXPECT_TRUE(cmd->SetParam(0, "a"));
    EXPECT_TRUE(cmd->SetParam(1, "b"));
    EXPECT_FALSE(cmd->Execute());
    EXPECT_EQ(SqlState(cmd->GetErrors()), "HY010");
    EXPECT_FALSE(rs->Open(kSelect));
    EXPECT_EQ(SqlState(rs->GetErrors()), "HY010");

    // A default-constructed database acts closed: ExecuteSQL and recordsets fail, and Close still
    // succeeds.
    CXlsDatabase closed;
    EXPECT_FALSE(closed.ExecuteSQL(kCreate));
    EXPECT_EQ(SqlState(closed.GetErrors()), "HY010");
    EXPECT_FALSE(closed.CreateRecordset()->Open(kSelect));
    EXPECT_TRUE(closed.Close());

    // Terminating the system leaves its connections usable.
    auto db2 = OpenDb(PathOf("second.xls"));
    ASSERT_TRUE(db2);
    // Terminate leaves connections already opened working.
    m_system.Terminate();
    EXPECT_TRUE(db2->ExecuteSQL(kCreate));
    EXPECT_TRUE(db2->Close());
}

TEST_F(XlsKitTest, ExistingWorkbooksAreOnlyRead)
{
    if (!HasReader())
        GTEST_SKIP() << "built without libfreexl";
    // A workbook that exists when the connection opens is only read. Creating an existing name
    // gives 42S01, a new table fails with "existed before", and INSERT fails with "only read". The
    // bytes stay the same after Close.
    const std::string path = PathOf("old.xls");
    WriteRows(path, {{"/Exif/Image/Make", "Pentax"}});
    const std::string before = ReadBytes(path);

    auto db = OpenDb(path);
    ASSERT_TRUE(db);
    EXPECT_FALSE(db->ExecuteSQL(kCreate));
    EXPECT_EQ(SqlState(db->GetErrors()), "42S01");
    EXPECT_FALSE(db->ExecuteSQL("CREATE TABLE Other (A TEXT)"));
    EXPECT_NE(FirstError(db->GetErrors()).find("existed before"), std::string::npos);
    EXPECT_FALSE(db->ExecuteSQL(InsertText("a", "b")));
    EXPECT_NE(FirstError(db->GetErrors()).find("only read"), std::string::npos);
    EXPECT_TRUE(db->Close());
    EXPECT_EQ(ReadBytes(path), before);

    // A read-only connection changes nothing either.
    CXlsDatabase ro;
    // A connection opened with ReadOnly=true refuses table creation with "read-only".
    ASSERT_TRUE(ro.Open(nullptr, "DBQ=" + path + ";ReadOnly=true", "", "", 0));
    EXPECT_TRUE(ro.IsReadOnly());
    EXPECT_FALSE(ro.ExecuteSQL("CREATE TABLE Other (A TEXT)"));
    EXPECT_NE(FirstError(ro.GetErrors()).find("read-only"), std::string::npos);
    EXPECT_TRUE(ro.Close());
    EXPECT_EQ(ReadBytes(path), before);
}

TEST_F(XlsKitTest, AFailedWriteLeavesNoFile)
{
    // The folder is removed after Open succeeds, so CREATE, which writes the file at once, fails
    // with XLS_ERROR_WRITE. The table is then dropped, so INSERT gives 42S02 and Close has nothing
    // to write.
    const QString folder = m_dir.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const std::string path = (folder + QStringLiteral("/book.xls")).toStdString();
    auto db = OpenDb(path);
    ASSERT_TRUE(db);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    EXPECT_FALSE(db->ExecuteSQL(kCreate));
    EXPECT_EQ(db->GetErrors()->GetError(0)->GetErrorCode(), XLS_ERROR_WRITE);
    // The table was not kept: nothing is pending at close.
    EXPECT_FALSE(db->ExecuteSQL(InsertText("a", "b")));
    EXPECT_EQ(SqlState(db->GetErrors()), "42S02");
    EXPECT_TRUE(db->Close());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
}

TEST_F(XlsKitTest, ATableIsFullAfter65535Rows)
{
    const std::string path = PathOf("full.xls");
    auto db = OpenDb(path);
    ASSERT_TRUE(db);
    // A command holding only a literal can be executed again and again, adding one row each time.
    // After 65535 data rows plus the header, the next row is refused with XLS_ERROR_LIMIT, and the
    // rows already taken are still written at Close.
    ASSERT_TRUE(db->ExecuteSQL("CREATE TABLE Orvella (Tag TEXT)"));
    auto cmd = db->CreateCommand();
    ASSERT_TRUE(cmd->Create("INSERT INTO Orvella VALUES ('x')"));
    for (int i = 0; i < 65535; ++i)
        ASSERT_TRUE(cmd->Execute()) << i;
    EXPECT_FALSE(cmd->Execute());
    EXPECT_EQ(cmd->GetErrors()->GetError(0)->GetErrorCode(), XLS_ERROR_LIMIT);
    EXPECT_TRUE(db->Close());
    if (HasReader()) {
        auto rdb = OpenDb(path, true);
        ASSERT_TRUE(rdb);
        auto rs = rdb->CreateRecordset();
        ASSERT_TRUE(rs->Open("SELECT Tag FROM [Orvella$]"));
        EXPECT_EQ(rs->GetRowCount(), 65535u);
    }
}

TEST_F(XlsKitTest, MalformedWorkbooksFailCleanly)
{
    if (!HasReader())
        GTEST_SKIP() << "built without libfreexl";
    const std::string good = PathOf("good.xls");
    WriteRows(good, {{"/Exif/Image/Make", "Sony"}, {"/Exif/Image/Model", "A7"}});
    const std::string bytes = ReadBytes(good);
    // A file larger than the 4096-byte padding lets the cut cases reach past the header into
    // sectors and stream data.
    ASSERT_GT(bytes.size(), 4096u);

    std::string flipped = bytes;
    // Flipping the first byte breaks the file signature.
    flipped[0] = static_cast<char>(flipped[0] ^ 0xFF);
    std::string badSector = bytes;
    badSector[30] = 7; // a sector shift no reader accepts
    struct Case {
        const char* name;
        std::string content;
    };
    const std::vector<Case> cases = {
        {"empty.xls", ""},
        {"header-cut.xls", bytes.substr(0, 256)},
        {"header-only.xls", bytes.substr(0, 512)},
        {"half.xls", bytes.substr(0, bytes.size() / 2)},
        {"signature.xls", flipped},
        {"sectorsize.xls", badSector},
        {"text.xls", "Tag,ValueOfTag\r\n/Exif/Image/Make,Sony\r\n"},
        {"zeros.xls", std::string(8192, '\0')},
    };
    // Each broken file must fail at Open or at SELECT with XLS_ERROR_READ, and a failed Open must
    // name the path in its message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = PathOf(c.name);
        ASSERT_TRUE(WriteBytes(path, c.content));
        CXlsDatabase db;
        bool failed = !db.Open(nullptr, XlsConnectionText(path, true), "", "", 0);
        if (!failed) {
            auto rs = db.CreateRecordset();
            failed = !rs->Open(kSelect);
            if (failed) {
                EXPECT_EQ(rs->GetErrors()->GetError(0)->GetErrorCode(), XLS_ERROR_READ);
            }
        } else {
            EXPECT_EQ(db.GetErrors()->GetError(0)->GetErrorCode(), XLS_ERROR_READ)
                << FirstError(db.GetErrors());
            EXPECT_NE(FirstError(db.GetErrors()).find(path), std::string::npos);
        }
        EXPECT_TRUE(failed);
        db.Close();
        // The content must be unchanged, so a failed import never wrote to the file.
        EXPECT_EQ(ReadBytes(path), c.content); // never written
    }

    // Truncated anywhere: no crash, and whatever opens reads at most the rows there were.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 509) {
        const std::string path = PathOf("cut.xls");
        ASSERT_TRUE(WriteBytes(path, bytes.substr(0, cut)));
        CXlsDatabase db;
        if (db.Open(nullptr, XlsConnectionText(path, true), "", "", 0)) {
            auto rs = db.CreateRecordset();
            if (rs->Open(kSelect)) {
                EXPECT_LE(rs->GetRowCount(), 2u);
            }
        }
    }
}

// ---- The writers on their own ---------------------------------------------------------------------

TEST(XlsWriters, RefuseWhatTheFormatCannotHold)
{
    // Refused: no sheets, a sheet without columns, more than 65535 rows, and the row XlsRow(257)
    // under one column. An accepted small stream is padded to kMiniStreamCutoff bytes.
    std::string out, error;
    EXPECT_FALSE(CBiffWriter::BuildWorkbookStream({}, out, error));
    XlsSheet sheet;
    sheet.name = "Orvella";
    EXPECT_FALSE(CBiffWriter::BuildWorkbookStream({sheet}, out, error)); // no columns
    sheet.columns = {"Tag"};
    EXPECT_TRUE(CBiffWriter::BuildWorkbookStream({sheet}, out, error)) << error;
    EXPECT_EQ(out.size(), CCompoundFileWriter::kMiniStreamCutoff); // padded
    sheet.rows.assign(65535, XlsRow{std::string("x")});
    EXPECT_TRUE(CBiffWriter::BuildWorkbookStream({sheet}, out, error)) << error;
    sheet.rows.emplace_back(XlsRow{std::string("x")});
    EXPECT_FALSE(CBiffWriter::BuildWorkbookStream({sheet}, out, error));
    sheet.rows = {XlsRow(257)};
    EXPECT_FALSE(CBiffWriter::BuildWorkbookStream({sheet}, out, error));

    for (const char* name : {"", "a:b", "a/b", "a\\b", "a?b", "a*b", "a[b", "a]b", "'quoted'",
                             "1234567890123456789012345678901x"})
        EXPECT_FALSE(CBiffWriter::IsValidSheetName(name)) << name;
    for (const char* name : {"Orvella", "Sheet 1", "It's", "\xC3\x86sir", "123456789012345678901234567890x"})
        EXPECT_TRUE(CBiffWriter::IsValidSheetName(name)) << name;

    // Build refuses a stream below 4096 bytes, an empty name or a name holding '/'. A 4096-byte
    // stream gives 11 sectors of 512 bytes, and WorkbookStream reads it back unchanged.
    EXPECT_FALSE(CCompoundFileWriter::Build(u"Workbook", std::string(4095, 'x'), out, error));
    EXPECT_FALSE(CCompoundFileWriter::Build(u"", std::string(4096, 'x'), out, error));
    EXPECT_FALSE(CCompoundFileWriter::Build(u"a/b", std::string(4096, 'x'), out, error));
    EXPECT_TRUE(CCompoundFileWriter::Build(u"Workbook", std::string(4096, 'x'), out, error)) << error;
    // Header, 8 stream sectors, the directory and the FAT.
    EXPECT_EQ(out.size(), 512u * 11);
    EXPECT_EQ(WorkbookStream(out), std::string(4096, 'x'));
}

TEST_F(XlsKitTest, ANewWorkbookFollowsTheUmaskAndAReplacedOneKeepsItsMode)
{
    const std::string path = PathOf("mode.xls");
    // With umask 027, the new file must come out as 0640. The umask is restored right after the
    // write, even if WriteRows failed, because its ASSERTs return only from the helper.
    const mode_t old = ::umask(027);
    WriteRows(path, {{"a", "b"}});
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // After a chmod to 0604, a rewrite through Write must keep 0604, so a replaced file keeps its
    // existing mode and does not take one from the umask.
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    std::string error;
    XlsSheet sheet{"Orvella", {"Tag"}, {}};
    ASSERT_TRUE(CXlsWorkbook::Write(path, {sheet}, error)) << error;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0604u);
}
