// The text, Excel and XML exports as batches: files beside every image, the
// image left alone, a template's tags in its order; the workbook read back by
// another reader.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <QProcess>
#include <QStandardPaths>

#include "res/resource.h"
#include "tests/support/batch_testutil.h"
#include "tests/support/settings_testutil.h"

using namespace batchtest;

namespace {

using BatchExportTest = BatchTest;

// Spreadsheet::ParseExcel's cells of the first sheet: row -> (column 0, column 1).
bool ReadWorkbookRows(const std::string& path, std::vector<std::pair<std::string, std::string>>& rows,
                      bool& skipped)
{
    const QString perl = testutil::PerlWithParseExcel();
    skipped = perl.isEmpty();
    if (skipped)
        return true;
    static const char* script = R"(
use strict; use warnings; use Encode; use Spreadsheet::ParseExcel;
my $book = Spreadsheet::ParseExcel->new->parse($ARGV[0]) or die "parse\n";
my $sheet = ($book->worksheets())[0];
print encode('UTF-8', $sheet->get_name()), "\n";
my ($r0, $r1) = $sheet->row_range();
for my $r ($r0 .. $r1) {
    my @v = map { my $c = $sheet->get_cell($r, $_); defined $c ? $c->value() : '' } (0, 1);
    print unpack('H*', encode('UTF-8', $v[0])), ' ', unpack('H*', encode('UTF-8', $v[1])), "\n";
}
)";
    QProcess p;
    p.start(perl, {QStringLiteral("-e"), QString::fromUtf8(script), QString::fromStdString(path)});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return false;
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    if (lines.isEmpty() || lines[0] != "Orvella")
        return false;
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> cells = lines[i].split(' ');
        if (cells.size() == 2)
            rows.emplace_back(QByteArray::fromHex(cells[0]).toStdString(),
                              QByteArray::fromHex(cells[1]).toStdString());
    }
    return true;
}

TEST_F(BatchExportTest, ExportsWriteBesideEveryImageAndLeaveTheImageAlone)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string before = ReadBytes(a);
    testutil::WriteBytes(a + ".xls", "an old workbook"); // replaced
    StartFrame();
    const std::string make = Tag(a, "IFD0:Make");

    Select({"a.jpg"});
    Command(ID_EXPORT_CSV);
    Select({"a.jpg"});
    Command(ID_EXPORT_EXCEL);
    Select({"a.jpg"});
    Command(ID_EXPORT_XML);

    std::string expectedLog = a + " ... OK.\nDone.\n" + ExportCompleted("text", ".txt");
    expectedLog += a + " ... OK.\nDone.\n" + ExportCompleted("MS Excel", ".xls");
    expectedLog += a + " ... OK.\nDone.\n" + ExportCompleted("XML", ".xml");
    EXPECT_EQ(Log(), expectedLog);
    EXPECT_EQ(ReadBytes(a), before);
    EXPECT_TRUE(Leftovers().isEmpty());

    // Text: one quoted pair per line, File rows first, then EXIF, then IPTC.
    const std::string text = ReadBytes(a + ".txt");
    EXPECT_EQ(text.rfind("\"/File/", 0), 0u) << text.substr(0, 80);
    EXPECT_NE(text.find("\"/Exif/Image/Make\", \"" + make + "\"\r\n"), std::string::npos);
    const std::size_t firstExif = text.find("\"/Exif/"), firstIptc = text.find("\"/Iptc/");
    EXPECT_LT(text.rfind("\"/File/"), firstExif);
    EXPECT_LT(text.rfind("\"/Exif/"), firstIptc);
    EXPECT_EQ(text.find("/Xmp/"), std::string::npos);

    // A value with line breaks has no line of its own in the text file.
    EXPECT_EQ(text.find("/Exif/Image/Description"), std::string::npos);

    // Workbook: the same rows, as another reader sees them, and the ones
    // with line breaks as well.
    std::vector<std::pair<std::string, std::string>> rows;
    bool skipped = false;
    ASSERT_TRUE(ReadWorkbookRows(a + ".xls", rows, skipped));
    if (!skipped) {
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Tag", "ValueOfTag"}));
        std::string fromWorkbook;
        bool description = false;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            if (rows[i].second.find_first_of("\r\n") != std::string::npos) {
                description =
                    description || (rows[i].first == "/Exif/Image/Description" &&
                                    rows[i].second.rfind("040621-N-6536T-062\nUSS Ronald Reagan", 0) == 0);
                continue;
            }
            fromWorkbook += "\"" + rows[i].first + "\", \"" + rows[i].second + "\"\r\n";
        }
        EXPECT_EQ(fromWorkbook, text);
        EXPECT_TRUE(description);
    }

    // XML: a document xmllint accepts.
    bool noXmllint = false;
    EXPECT_TRUE(testutil::XmllintAccepts(a + ".xml", noXmllint));
    EXPECT_NE(ReadBytes(a + ".xml").find("/Exif/Image/Make"), std::string::npos);
}

TEST_F(BatchExportTest, ATemplateExportsItsTagsInItsOrderAndEmptyWhereTheImageLacksOne)
{
    const std::string a = Copy("exiv2-canon-eos-20d.jpg", "a.jpg");
    ASSERT_EQ(Tag(a, "IFD0:Artist"), "<none>");
    // The template an earlier run saved (the ids from the built-in tables: no frame lives yet).
    std::vector<std::uint32_t> ids;
    {
        const std::unique_ptr<IMILib::CTagsRegistryServer> registry = testutil::BuildTableRegistry();
        for (const char* path : {"/Exif/Photo/ISOSpeedRatings", "/Exif/Image/Artist", "/Exif/Image/Make"})
            ids.push_back(registry->GetIdByPath(path));
    }
    settingstest::Store([&](Platform::CRegKey& key) {
        settingstest::SetRecords(key, "Set3", ids);
        const std::uint8_t inUse = 1;
        key.SetBinaryValue("Set5", &inUse, 1);
    });
    StartFrame();
    Select({"a.jpg"});
    Command(ID_EXPORT_CSV);
    EXPECT_EQ(ReadBytes(a + ".txt"),
              "\"/Exif/Photo/ISOSpeedRatings\", \"" + Tag(a, "ExifIFD:ISO") +
                  "\"\r\n\"/Exif/Image/Artist\", \"\"\r\n\"/Exif/Image/Make\", \"Canon\"\r\n");
}

} // namespace
