// The Excel and text exchange of tag values: the text file's lines, the rows
// of an export, the workbook written and read through the database kit, and
// the applying of imported pairs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include <QProcess>
#include <QStandardPaths>

#include "app/editing/metadataexchange.h"
#include "app/platform/xlsdbkit.h"
#include "app/platform/xlsworkbook.h"
#include "imilib/imichildtask.h"
#include "imilib/imiimage.h"
#include "imilib/imiio.h"
#include "imilib/tagsregistry.h"
#include "imilib/tagsregnode.h"
#include "imilib/tagtables/tagtabledata.h"
#include "tests/support/app_testutil.h"
#include "tests/support/files_testutil.h"
#include "tests/support/tools_testutil.h"

using namespace IMILib;

namespace {

namespace fs = std::filesystem;
// The corpus folder comes from a compile definition, and tests that need it skip when its files
// are absent.
const fs::path kCorpus = ORVELLA_CORPUS_DIR;

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Pairs up entries only up to the shorter list, but still records a length mismatch as a test
// failure.
Pairs Zip(const std::vector<std::string>& tags, const std::vector<std::string>& values)
{
    Pairs pairs;
    for (std::size_t i = 0; i < tags.size() && i < values.size(); ++i)
        pairs.emplace_back(tags[i], values[i]);
    EXPECT_EQ(tags.size(), values.size());
    return pairs;
}

// Runs the text parser and zips its two parallel output lists into ordered pairs for comparison.
Pairs Parse(std::string_view text)
{
    std::vector<std::string> tags, values;
    ParseCsvText(text, tags, values);
    return Zip(tags, values);
}

// Values that have broken exchange code elsewhere: quotes of both kinds,
// statement text, separators, text beyond ASCII.
const std::vector<ExchangeRow> kTrickyRows = {
    {"/Exif/Image/Artist", "O'Brien"},
    {"/Exif/Image/Copyright", "'); DROP TABLE Orvella; --"},
    {"/Exif/Image/ImageDescription", "say \"cheese\", then 'smile'"},
    {"/Exif/Image/Make", "a;b,c [Orvella$] ? ?"},
    {"/Exif/Image/Model", "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC"},
    {"/Exif/It's/\"odd\"", "path with quotes"},
    {"/Iptc/Application/Headline", "not imported"},
    {"/File/File/FileName", "not imported either"},
};

// ---- Text file ---------------------------------------------------------------------------------

TEST(CsvTextTest, LinesAreCutIntoTagAndValue)
{
    // Each case names the rule it checks. Only tags that contain "/Exif/", matched
    // case-sensitively and anywhere in the tag, survive parsing.
    const struct {
        const char* what;
        const char* text;
        Pairs pairs;
    } cases[] = {
        {"the exported form",
         "\"/Exif/Image/Artist\", \"John Smith\"\r\n",
         {{"/Exif/Image/Artist", "John Smith"}}},
        {"LF line ends, empty lines, no final break",
         "\n\n\"/Exif/Image/Make\", \"Canon\"\n\n\r\n\"/Exif/Image/Model\", \"EOS\"",
         {{"/Exif/Image/Make", "Canon"}, {"/Exif/Image/Model", "EOS"}}},
        {"no quotes, blanks and tabs around",
         "  /Exif/Image/Make\t,  Canon  \r",
         {{"/Exif/Image/Make", "Canon"}}},
        {"doubled quotes inside quotes are one",
         "\"/Exif/Image/Artist\", \"say \"\"hi\"\" now\"\r\n",
         {{"/Exif/Image/Artist", "say \"hi\" now"}}},
        {"the older form: a value between its first and its last quote",
         "\"/Exif/Image/Artist\", \"\"say \"hi\" now\"\"\r\n",
         {{"/Exif/Image/Artist", "\"say \"hi\" now\""}}},
        {"blanks inside the quotes stay with the value, never with the tag",
         "\" /Exif/Image/Artist \", \" x \"",
         {{"/Exif/Image/Artist", " x "}}},
        {"only the first comma outside quotes separates",
         "\"/Exif/Image/Artist\", \"Smith, John\"\n/Exif/Image/Make, a, b",
         {{"/Exif/Image/Artist", "Smith, John"}, {"/Exif/Image/Make", "a, b"}}},
        {"a line without comma has an empty value", "\"/Exif/Image/Artist\"", {{"/Exif/Image/Artist", ""}}},
        {"an empty value", "\"/Exif/Image/Artist\", \"\"", {{"/Exif/Image/Artist", ""}}},
        {"other families and case are dropped",
         "\"/Iptc/Application/Headline\", \"x\"\r\n\"/File/File/FileName\", \"y\"\r\n\"/exif/Image/Make\", "
         "\"z\"",
         {}},
        {"/Exif/ anywhere in the tag", "\"x/Exif/y\", \"v\"", {{"x/Exif/y", "v"}}},
    };
    // An empty expected list means every line of that case is dropped.
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), c.pairs) << c.what;
}

TEST(CsvTextTest, ALineIsTheExportedFormAndLineBreaksHaveNone)
{
    std::string line;
    // The exported form quotes both fields, doubles quotes inside them, separates them with ", "
    // and ends the line with CRLF.
    ASSERT_TRUE(FormatCsvLine({"/Exif/Image/Artist", "say \"hi\""}, line));
    EXPECT_EQ(line, "\"/Exif/Image/Artist\", \"say \"\"hi\"\"\"\r\n");
    // A value holding CR or LF cannot fit on one line, so formatting refuses it rather than
    // splitting it.
    EXPECT_FALSE(FormatCsvLine({"/Exif/Image/ImageDescription", "two\nlines"}, line));
    EXPECT_FALSE(FormatCsvLine({"/Exif/Image/ImageDescription", "two\rlines"}, line));
}

// Every value an export writes into the text file comes back as it was, also
// through the file; a file of the older form, which wrote values between
// quotes as they were, still reads as it was written.
TEST(CsvTextTest, ValuesComeBackAsTheyWereWritten)
{
    // The values stress quoting: a lone quote, doubled quotes, a quote-comma-quote sequence,
    // blanks at the ends, a single blank, an empty value, and non-ASCII text with typographic
    // quotes.
    const std::vector<std::string> values = {
        "say \"cheese\"",
        "\"quoted\"",
        "5\"",
        "\"",
        "\"\"",
        "a \"\" b",
        "Smith, John",
        "\", \"",
        "  blanks at both ends\t",
        " ",
        "",
        "O'Brien",
        "Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \"\xE2\x80\x9Cx\xE2\x80\x9D\"",
    };
    TestDir dir;
    std::string text;
    Pairs written;
    for (const std::string& value : values) {
        // The second tag carries an apostrophe, quotes and a comma, so tags must round-trip as
        // well as values.
        for (const char* tag : {"/Exif/Image/Artist", "/Exif/It's/\"odd\", really"}) {
            std::string line;
            ASSERT_TRUE(FormatCsvLine({tag, value}, line)) << value;
            // Each line must parse back on its own before it is appended to the file.
            EXPECT_EQ(Parse(line), (Pairs{{tag, value}})) << line;
            text += line;
            written.emplace_back(tag, value);
        }
    }
    std::string read;
    // Reading the whole file and parsing it must give every written pair, in the order written.
    ASSERT_EQ(ReadCsvFile(dir.MakeFile("export.txt", text), read), S_OK);
    EXPECT_EQ(Parse(read), written);

    // The older form. A value that happens to be a quoted field of the newer
    // form (two quotes side by side) reads as the newer form says.
    for (const std::string& value : values) {
        const std::string older = "\"/Exif/Image/Artist\", \"" + value + "\"";
        // Values that contain two quotes side by side are skipped, because the older wrapping
        // makes them read as doubled quotes of the newer form.
        if (value.find("\"\"") == std::string::npos) {
            EXPECT_EQ(Parse(older), (Pairs{{"/Exif/Image/Artist", value}})) << older;
        }
    }
}

TEST(CsvTextTest, AFileIsReadWholeAndOnlyWhenItIsText)
{
    TestDir dir;
    // More than one 4096-byte piece, with a line across the piece boundary.
    std::string text;
    Pairs expected;
    // Runs until the text is at least 10000 bytes, more than two 4096-byte pieces. The i % 50
    // padding varies the line lengths, so some line straddles a piece boundary.
    for (int i = 0; text.size() < 10000; ++i) {
        const std::string value =
            "value " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), 'v');
        text += "\"/Exif/Image/Artist\", \"" + value + "\"\n";
        expected.emplace_back("/Exif/Image/Artist", value);
    }
    const std::string big = dir.MakeFile("big.txt", text);
    std::string read;
    ASSERT_EQ(ReadCsvFile(big, read), S_OK);
    // Plain ASCII input must come back byte for byte.
    EXPECT_EQ(read, text);
    EXPECT_EQ(Parse(read), expected);

    // Windows-1252 text of older files reads as such.
    ASSERT_EQ(ReadCsvFile(dir.MakeFile("cp1252.txt", "\"/Exif/Image/Artist\", \"Jos\xE9\""), read), S_OK);
    // The lone Windows-1252 byte 0xE9 is converted into its two-byte UTF-8 form C3 A9.
    EXPECT_EQ(Parse(read), (Pairs{{"/Exif/Image/Artist", "Jos\xC3\xA9"}}));
    // Each line on its own: a Latin-1 line leaves a UTF-8 line as it is.
    ASSERT_EQ(ReadCsvFile(dir.MakeFile("mixed.txt", "\"/Iptc/Application/City\", \"G\xF6teborg\"\r\n"
                                                    "\"/Exif/Image/Artist\", \"Jos\xC3\xA9\"\r\n"),
                          read),
              S_OK);
    // Encoding is judged line by line: the first line's 0xF6 becomes C3 B6, while the second line,
    // already valid UTF-8, is left unchanged.
    EXPECT_EQ(
        read,
        "\"/Iptc/Application/City\", \"G\xC3\xB6teborg\"\r\n\"/Exif/Image/Artist\", \"Jos\xC3\xA9\"\r\n");

    // The byte-order mark spreadsheet programs write does not stick to the first tag.
    ASSERT_EQ(ReadCsvFile(dir.MakeFile("bom.txt", "\xEF\xBB\xBF\"/Exif/Image/Artist\", \"A\"\r\n"), read),
              S_OK);
    // The UTF-8 byte-order mark is stripped, so the first tag still carries "/Exif/" at its start.
    EXPECT_EQ(Parse(read), (Pairs{{"/Exif/Image/Artist", "A"}}));

    // A NUL byte marks the file as binary, and a folder is refused the same way; a missing file
    // instead gives the system's not-found code.
    EXPECT_EQ(ReadCsvFile(dir.MakeFile("binary.txt", std::string("/Exif/\0x", 8)), read), E_INVALIDARG);
    EXPECT_EQ(ReadCsvFile(dir.Path(), read), E_INVALIDARG);
    EXPECT_EQ(ReadCsvFile(dir.Sub("missing.txt"), read), HResultFromWin32(ERROR_FILE_NOT_FOUND));
}

TEST(CsvTextTest, ARefusedFileSaysWhyAndUtf16WithItsMarkIsRead)
{
    TestDir dir;
    // The line includes an umlaut and a euro sign, so the UTF-16 decoding is checked beyond
    // Latin-1.
    const std::string line = "\"/Exif/Image/Artist\", \"J\xC3\xB6rg \xE2\x82\xAC\"\r\n";
    // UTF-16 as a spreadsheet's "Unicode text" writes it, made by iconv.
    const std::string utf8File = dir.MakeFile("utf8.txt", line);
    for (const char* encoding : {"UTF-16LE", "UTF-16BE"}) {
        SCOPED_TRACE(encoding);
        const std::string wide = dir.Sub(std::string(encoding) + ".txt");
        // The byte-order mark is written first, and iconv's converted output is then appended
        // after it with ">>".
        const std::string mark = std::string(encoding) == "UTF-16LE" ? "\xFF\xFE" : "\xFE\xFF";
        ASSERT_TRUE(testutil::WriteBytes(wide, mark));
        ASSERT_EQ(std::system(
                      ("iconv -f UTF-8 -t " + std::string(encoding) + " '" + utf8File + "' >> '" + wide + "'")
                          .c_str()),
                  0);
        std::string read, reason;
        // On success the text is decoded back to exactly the UTF-8 line, and the reason string
        // stays empty.
        ASSERT_EQ(ReadCsvFile(wide, read, &reason), S_OK);
        EXPECT_EQ(read, line);
        EXPECT_EQ(reason, "");
    }

    const std::string fifo = dir.Sub("fifo.txt");
    // A FIFO is used as an example of a path that exists but is not a regular file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = dir.MakeFile("large.txt", "");
    // Truncating creates a file one byte over kMaxCsvFileSize without writing its data, which is
    // enough for the size check to refuse it.
    ASSERT_EQ(::truncate(large.c_str(), static_cast<off_t>(kMaxCsvFileSize) + 1), 0);
    struct Case {
        std::string path;
        std::string reason;
    };
    // Each case pairs a path with its refusal text. The unmarked file is UTF-16 whose NULs read as
    // binary, and "odd.txt" holds a mark followed by three bytes, an odd count that cannot be
    // whole UTF-16 units.
    const Case cases[] = {
        {large, "the file is larger than 16 MiB, too large for an import file"},
        {dir.MakeFile("nul.txt", std::string("/Exif/\0x", 8)), "the file holds binary data, not text"},
        {dir.MakeFile("utf16-no-mark.txt", std::string("/\0E\0x\0", 6)),
         "the file holds binary data, not text"},
        {dir.MakeFile("odd.txt", "\xFF\xFE/\0E"), "the file's UTF-16 text is damaged"},
        {fifo, "it is not a regular file"},
        {dir.Path(), "it is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::string read, reason;
        // Every refusal returns E_INVALIDARG, and the optional reason pointer receives the text
        // shown to the user.
        EXPECT_EQ(ReadCsvFile(c.path, read, &reason), E_INVALIDARG);
        EXPECT_EQ(reason, c.reason);
    }
}

// ---- Workbook ----------------------------------------------------------------------------------

// Writes the rows as an export does: a new workbook, the table, the rows.
bool WriteWorkbook(const std::string& path, const std::vector<ExchangeRow>& rows, std::size_t& inserted)
{
    // The system must be initialized before a database can be created, and a failure here stops
    // the write.
    Platform::CXlsSystem system;
    if (!system.Initialize())
        return false;
    std::unique_ptr<Platform::IDbDatabase> db = system.CreateDatabase();
    // Opens the workbook through its connection text and creates the export's table, returning
    // false before any rows are inserted if either step fails.
    if (!db->Open(nullptr, Platform::XlsConnectionText(path, false), "", "", 0) ||
        !db->ExecuteSQL(kExcelCreateTable, Platform::DB_OPEN_TYPE_FORWARD_ONLY))
        return false;
    // The count of inserted rows is returned through the out parameter, so the caller can compare
    // it with the rows it gave.
    inserted = InsertExcelRows(*db, rows);
    // Success depends on Close, and the system is terminated only after the database is closed.
    const bool closed = db->Close();
    system.Terminate();
    return closed;
}

// Spreadsheet::ParseExcel, an independent reader: "sheet|row|column|text" per cell.
bool ParseExcelCells(const std::string& path, std::vector<std::string>& cells, bool& skipped)
{
    // With no suitable Perl found, skipped is set and true is returned, so the caller can skip the
    // check instead of failing.
    const QString perl = testutil::PerlWithParseExcel();
    skipped = perl.isEmpty();
    if (skipped)
        return true;
    // Prints one UTF-8 line per present cell in the form sheet|row|column|value, with zero-based
    // row and column numbers; a workbook that cannot be parsed ends the script through die.
    static const char* script = R"(
use strict; use warnings; use Encode; use Spreadsheet::ParseExcel;
my $book = Spreadsheet::ParseExcel->new->parse($ARGV[0]) or die "parse\n";
binmode STDOUT;
for my $sheet ($book->worksheets()) {
    my ($r0, $r1) = $sheet->row_range();
    my ($c0, $c1) = $sheet->col_range();
    for my $r ($r0 .. $r1) { for my $c ($c0 .. $c1) {
        my $cell = $sheet->get_cell($r, $c) or next;
        print encode('UTF-8', $sheet->get_name() . "|$r|$c|" . $cell->value()), "\n";
    } }
}
)";
    QProcess p;
    p.start(perl, {QStringLiteral("-e"), QString::fromUtf8(script), QString::fromStdString(path)});
    // Waits at most 120000 ms, two minutes, and treats a timeout or a nonzero exit such as die as
    // failure.
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return false;
    // Splitting on '\n' leaves an empty last piece, which is skipped.
    for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            cells.push_back(line.toStdString());
    return true;
}

TEST(ExcelExchangeTest, TagsAndValuesArriveVerbatimAndOnlyExifRowsAreImported)
{
    TestDir dir;
    const std::string path = dir.Sub("photo.jpg.xls");
    std::size_t inserted = 0;
    ASSERT_TRUE(WriteWorkbook(path, kTrickyRows, inserted));
    EXPECT_EQ(inserted, kTrickyRows.size());

    // The lists start with "kept" so the test can show that the import appends to them rather than
    // replacing them.
    std::vector<std::string> tags{"kept"}, values{"kept"};
    ASSERT_EQ(ReadExcelImport(path, tags, values), ExcelReadResult::Ok);
    Pairs expected{{"kept", "kept"}};
    // Only rows whose tag contains "/Exif/" are expected back, so the Iptc and File rows are
    // dropped while the oddly quoted Exif path stays.
    for (const ExchangeRow& row : kTrickyRows)
        if (row.tag.find("/Exif/") != std::string::npos)
            expected.emplace_back(row.tag, row.value);
    EXPECT_EQ(Zip(tags, values), expected);

    // What another reader finds: the header row, then every row as written.
    std::vector<std::string> cells;
    bool skipped = false;
    ASSERT_TRUE(ParseExcelCells(path, cells, skipped));
    if (skipped)
        GTEST_SKIP() << "Spreadsheet::ParseExcel is not installed";
    // The sheet is named Orvella, row 0 holds the headers Tag and ValueOfTag, and data row i is
    // written at row i + 1.
    std::vector<std::string> expectedCells{"Orvella|0|0|Tag", "Orvella|0|1|ValueOfTag"};
    for (std::size_t i = 0; i < kTrickyRows.size(); ++i) {
        expectedCells.push_back("Orvella|" + std::to_string(i + 1) + "|0|" + kTrickyRows[i].tag);
        expectedCells.push_back("Orvella|" + std::to_string(i + 1) + "|1|" + kTrickyRows[i].value);
    }
    EXPECT_EQ(cells, expectedCells);
}

TEST(ExcelExchangeTest, AnUnreadableWorkbookOrOneWithoutTheSheetLeavesTheListsAlone)
{
    TestDir dir;
    std::vector<std::string> tags{"t"}, values{"v"};
    // A missing file and a file that is not a workbook both fail at connecting, before any query
    // runs.
    EXPECT_EQ(ReadExcelImport(dir.Sub("missing.xls"), tags, values), ExcelReadResult::ConnectFailed);
    EXPECT_EQ(ReadExcelImport(dir.MakeFile("text.xls", "no workbook"), tags, values),
              ExcelReadResult::ConnectFailed);

    // A workbook whose sheet has another name.
    const std::string other = dir.Sub("other.xls");
    {
        Platform::CXlsSystem system;
        system.Initialize();
        auto db = system.CreateDatabase();
        ASSERT_TRUE(db->Open(nullptr, Platform::XlsConnectionText(other, false), "", "", 0));
        // A table with the right columns but another name opens, yet the import's query finds
        // nothing to read.
        ASSERT_TRUE(db->ExecuteSQL("CREATE TABLE Other (Tag TEXT, ValueOfTag TEXT)"));
        ASSERT_TRUE(db->Close());
    }
    EXPECT_EQ(ReadExcelImport(other, tags, values), ExcelReadResult::QueryFailed);
    // A failed import must leave the caller's lists exactly as they were.
    EXPECT_EQ(Zip(tags, values), (Pairs{{"t", "v"}}));
}

// Workbooks damaged in their compound-file structure or their records, made
// from one we write: libfreexl reads some of them out of bounds, which costs
// only the process it reads in; the import refuses them (or reads what rows
// there are), and a reader that crashes is a workbook that cannot be opened.
TEST(ExcelExchangeTest, DamagedWorkbooksAreRefusedAndAReaderThatCrashesCostsOnlyItsProcess)
{
    // The damage cases need the libfreexl reader, so without it the test is skipped.
    if (!Platform::CXlsWorkbook::CanRead())
        GTEST_SKIP() << "built without libfreexl";
    TestDir dir;
    const std::string good = dir.Sub("good.xls");
    // Enough text for the shared string table to go on in further records.
    std::vector<ExchangeRow> rows;
    // Three hundred rows with values up to 149 characters make the shared string table run past
    // its first record.
    for (int r = 0; r < 300; ++r)
        rows.push_back(
            {"/Exif/Image/Tag" + std::to_string(r), std::string(static_cast<std::size_t>(r % 150), 'v')});
    // A 100-character marker that can be found in the file's bytes.
    const std::string marked(100, 'm');
    rows.push_back({"/Exif/Image/Marked", marked});
    std::size_t inserted = 0;
    ASSERT_TRUE(WriteWorkbook(good, rows, inserted));
    ASSERT_EQ(inserted, rows.size());
    const std::string bytes = testutil::ReadBytes(good);
    // The marked text in the string table: its length, its option flags, the characters.
    const std::size_t markedAt = bytes.find(std::string("\x64\0\0", 3) + marked);
    ASSERT_NE(markedAt, std::string::npos);
    // The marker must lie in a continuation record, so that damaging its flags tests how the
    // reader handles runs across records.
    ASSERT_GT(markedAt, 8224u); // beyond the table's first record
    const auto u32At = [&](std::size_t at) {
        std::uint32_t v = 0;
        std::memcpy(&v, bytes.data() + at, sizeof v);
        return v;
    };
    // The header takes the first 512 bytes, so sector n starts at (n + 1) * 512; sector 0 is at
    // 512 and sector 3 at 2048.
    const auto sectorAt = [](std::uint32_t sector) { return (static_cast<std::size_t>(sector) + 1) * 512; };
    const std::size_t fat = sectorAt(u32At(0x4C));       // the first FAT sector
    const std::size_t directory = sectorAt(u32At(0x30)); // root, then the workbook stream
    // Both sectors must lie wholly inside the file before they are overwritten below.
    ASSERT_LE(fat + 512, bytes.size());
    ASSERT_LE(directory + 512, bytes.size());
    // Copies the good bytes and writes each 32-bit value in host byte order at its offset.
    const auto with = [&](std::initializer_list<std::pair<std::size_t, std::uint32_t>> changes) {
        std::string changed = bytes;
        for (const auto& [at, value] : changes)
            std::memcpy(changed.data() + at, &value, sizeof value);
        return changed;
    };
    // Copies the good bytes and overwrites n bytes starting at the offset with c.
    const auto filled = [&](std::size_t at, std::size_t n, char c) {
        std::string changed = bytes;
        std::fill_n(changed.begin() + static_cast<std::ptrdiff_t>(at), n, c);
        return changed;
    };
    struct Case {
        std::string name;
        std::string content;
        bool refused; // the structure is beyond use: never a sheet
    };
    // Directory entries are 128 bytes, so directory + 128 is the second entry. A refused case must
    // not return Ok; the others may give any result, provided the lists stay paired and no longer
    // than the written rows.
    std::vector<Case> cases = {
        {"absurd FAT sector count", with({{0x2C, 0xFFFFFFFFu}}), false},
        {"absurd DIFAT sector count", with({{0x44, 1u}, {0x48, 0x7FFFFFFFu}}), false},
        {"directory past the end", with({{0x30, 0x00FFFFFFu}}), true},
        {"FAT sector of ones", filled(fat, 512, '\xFF'), true},
        {"FAT sector of zeros", filled(fat, 512, '\0'), true},
        {"FAT chain into nowhere", with({{fat, 0x00FFFFFFu}}), true},
        {"directory sector of zeros", filled(directory, 512, '\0'), true},
        {"directory sector of ones", filled(directory, 512, '\xFF'), true},
        {"stream start past the end", with({{directory + 128 + 0x74, 0x00FFFFFFu}}), true},
        {"stream size absurd", with({{directory + 128 + 0x78, 0x7FFFFFFFu}}), false},
        {"root child is the root", with({{directory + 0x4C, 0u}}), false},
        {"cut in the directory", bytes.substr(0, directory + 100), true},
        {"cut in the FAT", bytes.substr(0, fat + 100), true},
        // libfreexl reads out of bounds and crashes on this one.
        {"a text that claims rich-text runs", filled(markedAt + 2, 1, '\x08'), true},
    };
    // Records damaged here and there.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 12; ++i) {
        std::string changed = bytes;
        for (int n = 0; n < 8; ++n) {
            // A linear congruential step with a fixed seed produces the same damage on every run.
            seed = seed * 1664525u + 1013904223u;
            // Offsets fall between the header's end at 512 and the directory's start, so only
            // records are hit. XOR with 1 plus an even value from 0 to 254 is always odd and
            // nonzero, so each chosen byte really changes.
            const std::size_t at = 512 + (seed >> 8) % (directory - 512);
            changed[at] = static_cast<char>(changed[at] ^ (1 + (seed & 0xFE)));
        }
        cases.push_back({"records " + std::to_string(i), changed, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file name before it is read.
        const std::string path = dir.MakeFile("damaged.xls", c.content);
        std::vector<std::string> tags, values;
        const ExcelReadResult result = ReadExcelImport(path, tags, values);
        // Whatever the damage, the import may only produce paired lists that are no longer than
        // the rows written.
        EXPECT_EQ(tags.size(), values.size());
        EXPECT_LE(tags.size(), rows.size());
        if (c.refused) {
            EXPECT_NE(result, ExcelReadResult::Ok);
        }
    }

    // A reader that crashes: the workbook cannot be opened, and this process goes on.
    const ImiChildStartHook outer = ImiSetChildStartHook([] { ::raise(SIGSEGV); });
    std::vector<std::string> tags, values;
    const ExcelReadResult crashed = ReadExcelImport(good, tags, values);
    ImiSetChildStartHook(outer);
    // A crashed reader is reported as a workbook that cannot be opened, and the lists stay empty.
    EXPECT_EQ(crashed, ExcelReadResult::ConnectFailed);
    EXPECT_TRUE(tags.empty());
    // Once the hook is restored, the same workbook reads in full.
    ASSERT_EQ(ReadExcelImport(good, tags, values), ExcelReadResult::Ok);
    EXPECT_EQ(tags.size(), rows.size());
}

// ---- Rows of an export and the applying of imported pairs ---------------------------------------

class ExchangeRowsTest : public ::testing::Test {
protected:
    // Looks up a tag's id in the fixture's registry by its path.
    ImiTagId Id(const char* path) const { return registry.GetIdByPath(path); }
    void Put(CImiMetadata& md, const char* path, const char* text) const
    {
        // The assert stops the calling test only through its fatal failure, and streams the path
        // so the failing tag is named.
        ASSERT_TRUE(md.SetValueFromString(Id(path), text)) << path;
    }
    // The path of the first EXIF tag of the tables with the flag.
    std::string ExifTagWithFlag(std::uint16_t flag) const
    {
        for (const TagTables::FamilyRow& family : TagTables::Families()) {
            if (family.id != IMI_FAMILY_EXIF)
                continue;
            for (const TagTables::GroupRow& group : family.groups)
                for (const TagTables::TagRow& tag : group.tags)
                    if (tag.flags & flag)
                        return std::string("/Exif/") + group.name + "/" + tag.name;
        }
        return std::string();
    }
    // The rows an export of the image writes, collected part by part.
    void CollectExportRows(const CImiMetadata* metadata, const ExportTemplate& exportTemplate,
                           std::vector<ExchangeRow>& rows) const
    {
        // The first callback collects the rows for the template's ids, and the second collects all
        // rows of one family. Which of the two runs, and how often, is left to WriteExportParts.
        WriteExportParts(
            exportTemplate, metadata,
            [&] {
                CollectTemplateRows(registry, metadata, exportTemplate.ids, rows);
                return S_OK;
            },
            [&](const CImiMetadata& md, std::uint16_t family) {
                CollectFamilyRows(registry, md, family, rows);
                return S_OK;
            });
    }

    // One registry is shared by the helpers and by every test of the fixture.
    CTagsRegistry registry;
};

TEST_F(ExchangeRowsTest, FamiliesInContainerOrderWithoutSystemTagsAndTemplatesWithEveryTag)
{
    CImiMetadata md;
    Put(md, "/Iptc/Application/Headline", "Harbour");
    Put(md, "/Exif/Image/Make", "Canon");
    Put(md, "/Exif/Photo/ExposureTime", "1/250");
    const std::string system = ExifTagWithFlag(IMI_TAG_SYSTEM);
    ASSERT_FALSE(system.empty());
    Put(md, system.c_str(), "26");
    // An entry that has no value is left out of the export, just as the system tag is.
    md.GetOrCreateItem(Id("/Exif/Image/Model")); // an entry without value

    std::vector<ExchangeRow> rows;
    CollectExportRows(&md, ExportTemplate{}, rows);
    std::vector<std::string> paths;
    for (const ExchangeRow& row : rows)
        paths.push_back(row.tag);
    // EXIF comes before IPTC, and the system tag and the empty Model entry give no rows.
    EXPECT_EQ(paths, (std::vector<std::string>{"/Exif/Image/Make", "/Exif/Photo/ExposureTime",
                                               "/Iptc/Application/Headline"}));
    EXPECT_EQ(rows[0].value, "Canon");
    EXPECT_EQ(rows[2].value, "Harbour");

    ExportTemplate tpl;
    tpl.useTemplate = true;
    // With a template, Artist is written empty because it is missing, while the system tag and the
    // last id give no row; that leaves two rows.
    tpl.ids = {Id("/Exif/Image/Artist"), Id(system.c_str()), Id("/Exif/Image/Make"), 0x02FFFFFF};
    rows.clear();
    CollectExportRows(&md, tpl, rows);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].tag, "/Exif/Image/Artist"); // missing: written empty
    EXPECT_EQ(rows[0].value, "");
    EXPECT_EQ(rows[1].tag, "/Exif/Image/Make");
    EXPECT_EQ(rows[1].value, "Canon");
    rows.clear();
    // Null metadata still yields the template's rows, with every value empty.
    CollectExportRows(nullptr, tpl, rows); // an image without metadata
    EXPECT_EQ(rows.size(), 2u);
}

TEST_F(ExchangeRowsTest, RefusedPairsAreListedAndOnlyWhatThePairsChangeIsTakenOver)
{
    CImiMetadata md;
    Put(md, "/Exif/Image/Make", "Canon");
    Put(md, "/Iptc/Application/Headline", "Harbour");
    const ImiTagId keywords = Id("/Iptc/Application/Keywords");
    // Each keyword is added as a separate entry of the same tag, giving three occurrences.
    for (const char* word : {"alpha", "beta", "gamma"}) {
        CImiMetadata one;
        Put(one, "/Iptc/Application/Keywords", word);
        md.AddValue(keywords, *one.GetValue(keywords));
    }
    // Clearing every flag means that only entries the import touches show up as modified
    // afterwards.
    for (ImiMetadataPosition pos = md.GetFirstPosition(0); pos != IMI_NO_POSITION; md.GetNextPosition(pos, 0))
        md.GetAt(pos)->SetModified(false);

    const std::string readOnly = ExifTagWithFlag(IMI_TAG_READONLY);
    const std::string system = ExifTagWithFlag(IMI_TAG_SYSTEM);
    const std::vector<std::string> tags{"/Exif/Image/Artist",
                                        "/Exif/Image/NoSuchTag",
                                        "/Exif/Photo/ISOSpeedRatings",
                                        "/Exif/Image/Make",
                                        system,
                                        "/Exif/Image/Copyright"};
    const std::vector<std::string> values{"O'Brien \"x\"", "1", "many", "Nikon", "1", "'); DROP TABLE x;--"};
    ImportRefusals failed;
    failed.Add("from before");
    EXPECT_EQ(ApplyImportedPairs(registry, md, tags, values, failed), 3);

    std::vector<std::string> expectedFailed{"from before", "/Exif/Image/NoSuchTag",
                                            "/Exif/Photo/ISOSpeedRatings", system};
    EXPECT_EQ(failed.listed, expectedFailed);
    // The count includes the earlier entry, which makes four.
    EXPECT_EQ(failed.count, expectedFailed.size());
    std::string text;
    ASSERT_TRUE(md.GetValue(Id("/Exif/Image/Artist")));
    md.GetValue(Id("/Exif/Image/Artist"))->ToString(text, 0);
    EXPECT_EQ(text, "O'Brien \"x\"");
    md.GetValue(Id("/Exif/Image/Copyright"))->ToString(text, 0);
    EXPECT_EQ(text, "'); DROP TABLE x;--");
    md.GetValue(Id("/Exif/Image/Make"))->ToString(text, 0);
    EXPECT_EQ(text, "Nikon");
    // Only the entries the pairs changed are modified: the write that follows stores only those.
    std::vector<ImiTagId> modified;
    for (ImiMetadataPosition pos = md.GetFirstPosition(0); pos != IMI_NO_POSITION; md.GetNextPosition(pos, 0))
        if (md.GetAt(pos)->IsModified())
            modified.push_back(md.GetAt(pos)->GetId());
    // Entries appear in container order, so Make, which already existed, comes before the two
    // entries the import added.
    EXPECT_EQ(modified, (std::vector<ImiTagId>{Id("/Exif/Image/Make"), Id("/Exif/Image/Artist"),
                                               Id("/Exif/Image/Copyright")}));
    // Each occurrence of a repeated tag keeps its own value.
    std::vector<std::string> words;
    for (ImiMetadataPosition pos = md.FindItem(keywords); pos != IMI_NO_POSITION;
         pos = md.FindItem(keywords, pos)) {
        md.GetAt(pos)->GetValue()->ToString(text, 0);
        words.push_back(text);
    }
    EXPECT_EQ(words, (std::vector<std::string>{"alpha", "beta", "gamma"}));

    // The same pairs again change nothing and mark nothing.
    md.SetAllModified(false);
    failed.Clear();
    // Applying equal values counts no change and sets no modified flag.
    EXPECT_EQ(ApplyImportedPairs(registry, md, tags, values, failed), 0);
    for (const CImiMetadataItem& item : md.GetItems())
        EXPECT_FALSE(item.IsModified()) << item.GetId();

    // A ReadOnly tag is refused a new value; its own value passes without a word.
    if (!readOnly.empty()) {
        failed.Clear();
        ApplyImportedPairs(registry, md, {readOnly}, {"1"}, failed);
        EXPECT_EQ(failed.listed, std::vector<std::string>{readOnly});
        Put(md, readOnly.c_str(), "1");
        std::vector<ExchangeRow> rows;
        CollectFamilyRows(registry, md, IMI_FAMILY_EXIF, rows);
        const auto row =
            std::find_if(rows.begin(), rows.end(), [&](const ExchangeRow& r) { return r.tag == readOnly; });
        ASSERT_NE(row, rows.end());
        failed.Clear();
        // A value taken from the exported row of the stored value equals what is stored, so it is
        // neither counted nor refused.
        EXPECT_EQ(ApplyImportedPairs(registry, md, {row->tag}, {row->value}, failed), 0);
        EXPECT_EQ(failed.count, 0u);
    }
}

// A tag that occurs once takes the last of its pairs, in a file that has it
// and in one that has not: there is never a second entry the file cannot hold.
TEST_F(ExchangeRowsTest, LaterPairOfATagThatOccursOnceWins)
{
    const ImiTagId objectName = Id("/Iptc/Application/ObjectName");
    // Runs once without an existing entry and once with one, so both paths must end with a single
    // entry.
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present);
        CImiMetadata md;
        if (present)
            Put(md, "/Iptc/Application/ObjectName", "old");
        md.SetAllModified(false);
        ImportRefusals failed;
        ApplyImportedPairs(registry, md, {"/Iptc/Application/ObjectName", "/Iptc/Application/ObjectName"},
                           {"first", "second"}, failed);
        EXPECT_EQ(failed.count, 0u);
        std::vector<std::string> names;
        std::string text;
        for (ImiMetadataPosition pos = md.FindItem(objectName); pos != IMI_NO_POSITION;
             pos = md.FindItem(objectName, pos)) {
            md.GetAt(pos)->GetValue()->ToString(text, 0);
            names.push_back(text);
        }
        // Whichever path is taken, only the last pair's value remains, in one entry.
        EXPECT_EQ(names, std::vector<std::string>{"second"});
    }
}

// Each pair of a repeated tag goes to its own entry, however many there are;
// the entries the image has keep their order and the rest are appended.
TEST_F(ExchangeRowsTest, ManyPairsOfOneTagEachGoToTheirOwnEntry)
{
    const ImiTagId keywords = Id("/Iptc/Application/Keywords");
    CImiMetadata md;
    for (const char* word : {"alpha", "beta"}) {
        CImiMetadata one;
        Put(one, "/Iptc/Application/Keywords", word);
        md.AddValue(keywords, *one.GetValue(keywords));
    }
    md.SetAllModified(false);
    // The first value equals the stored "alpha", so 49999 pairs change something: "beta" is
    // replaced by "word 1", and the rest are appended as new entries.
    constexpr int kPairs = 50000;
    std::vector<std::string> tags(kPairs, "/Iptc/Application/Keywords");
    std::vector<std::string> values;
    for (int i = 0; i < kPairs; ++i)
        values.push_back(i == 0 ? "alpha" : "word " + std::to_string(i));
    ImportRefusals failed;
    EXPECT_EQ(ApplyImportedPairs(registry, md, tags, values, failed), kPairs - 1);
    EXPECT_EQ(failed.count, 0u);
    int k = 0;
    std::string text;
    for (ImiMetadataPosition pos = md.FindItem(keywords); pos != IMI_NO_POSITION;
         pos = md.FindItem(keywords, pos)) {
        md.GetAt(pos)->GetValue()->ToString(text, 0);
        // Only the first three entries and the last one are checked, to keep 50000 entries cheap.
        if (k < 3 || k == kPairs - 1) {
            EXPECT_EQ(text, values[static_cast<std::size_t>(k)]) << k;
            // Entry 0 kept its equal value, so it alone is left unmodified.
            EXPECT_EQ(md.GetAt(pos)->IsModified(), k != 0) << k;
        }
        ++k;
    }
    EXPECT_EQ(k, kPairs);
}

// What an export writes of a real file reads back into the same values, into
// an image that has the tags and into one that has none; a value that cannot
// be read back is refused, never changed.
TEST_F(ExchangeRowsTest, AnExportOfARealFileImportsBackToTheSameValues)
{
    const fs::path source = kCorpus / "Reagan.jpg";
    const fs::path other = kCorpus / "exiv2-canon-eos-20d.jpg";
    if (!fs::exists(source) || !fs::exists(other))
        GTEST_SKIP() << "no corpus";
    const CImiRef<CImiImage> image = registry.OpenImage(source.string());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->ReadMetadata(), S_OK);
    std::vector<ExchangeRow> rows;
    CollectExportRows(image->GetMetadata().Get(), ExportTemplate{}, rows);
    // A real export must produce more than 40 rows, and none of them under "/Xmp/".
    ASSERT_GT(rows.size(), 40u);
    for (const ExchangeRow& row : rows)
        EXPECT_EQ(row.tag.rfind("/Xmp/", 0), std::string::npos) << row.tag;

    // Through the text file's lines.
    std::string text;
    for (const ExchangeRow& row : rows) {
        std::string line;
        // Rows whose values hold a line break are left out of the text.
        if (FormatCsvLine(row, line))
            text += line;
    }
    std::vector<std::string> tags, values;
    ParseCsvText(text, tags, values);
    ASSERT_GT(tags.size(), 30u);

    const CImiRef<CImiImage> otherImage = registry.OpenImage(other.string());
    ASSERT_TRUE(otherImage);
    ASSERT_EQ(otherImage->ReadMetadata(), S_OK);
    struct Target {
        const char* what;
        CImiMetadata metadata;
    } targets[] = {{"an empty container", CImiMetadata()},
                   {"another camera's file", CImiMetadata(*otherImage->GetMetadata())}};
    for (Target& target : targets) {
        SCOPED_TRACE(target.what);
        ImportRefusals failed;
        const CImiMetadata before(target.metadata);
        ApplyImportedPairs(registry, target.metadata, tags, values, failed);
        // The refusal count must stay within the list's capacity, so that searching the list below
        // finds every refused tag.
        ASSERT_LE(failed.count, ImportRefusals::kMaxListed);
        int imported = 0;
        for (const std::string& tag : tags) {
            const ImiTagId id = registry.GetIdByPath(tag);
            const CImiRef<CImiVar> was = image->GetMetadata()->GetValue(id);
            const CImiRef<CImiVar> now = target.metadata.GetValue(id);
            ASSERT_TRUE(was) << tag;
            std::string a, b;
            was->ToString(a, 0);
            // A refused tag must be read-only, or opaque bytes the target had no entry for, and
            // its presence in the target must be as before.
            if (std::find(failed.listed.begin(), failed.listed.end(), tag) != failed.listed.end()) {
                // Refused: read-only, or opaque bytes the target has no entry for.
                EXPECT_TRUE((registry.GetTagFlags(id) & IMI_TAG_READONLY) ||
                            (was->GetType().GetCode() == IMI_TYPE_UNDEFINED && !before.GetValue(id)))
                    << tag;
                const CImiRef<CImiVar> old = before.GetValue(id);
                EXPECT_EQ(static_cast<bool>(now), static_cast<bool>(old)) << tag;
                continue;
            }
            ++imported;
            ASSERT_TRUE(now) << tag;
            now->ToString(b, 0);
            // An imported value must print exactly as it did in the source image.
            EXPECT_EQ(a, b) << tag;
        }
        EXPECT_GT(imported, 30);
    }
}

} // namespace
