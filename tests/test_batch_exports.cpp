// The text, Excel and XML exports as batches: files beside every image, the
// image left alone, a template's tags in its order; the workbook read back by
// another reader.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <utility>
#include <vector>

#include <QDir>

#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>

#include "app/scopeexit.h"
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

using Pairs = std::vector<std::pair<std::string, std::string>>;

// The tags and values of an XML export, in its order.
Pairs XmlExportPairs(const std::string& path)
{
    Pairs pairs;
    const QByteArray bytes = QByteArray::fromStdString(ReadBytes(path));
    QXmlStreamReader xml(bytes);
    std::string tag;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QStringLiteral("Property"))
            tag = xml.attributes().value(QStringLiteral("Tag")).toString().toStdString();
        else if (xml.name() == QStringLiteral("Value"))
            pairs.emplace_back(tag, xml.readElementText().toStdString());
    }
    EXPECT_FALSE(xml.hasError()) << path;
    return pairs;
}

// The tags and values of a text export: a line of two quoted fields each,
// an inner quote doubled.
Pairs TextExportPairs(const std::string& text)
{
    Pairs pairs;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end - at);
        at = end == std::string::npos ? text.size() : end + 2;
        std::vector<std::string> fields(1);
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"')
                fields.back() += line[++i];
            else if (c == '"')
                quoted = !quoted;
            else if (quoted)
                fields.back() += c;
            else if (c == ',')
                fields.emplace_back();
        }
        EXPECT_EQ(fields.size(), 2u) << line;
        if (fields.size() == 2)
            pairs.emplace_back(fields[0], fields[1]);
    }
    return pairs;
}

// Every expected pair is in actual, in the same order; a value the XML
// export cannot hold (a control character) may stand between them. A missing
// one is told by the first.
void ExpectPairsIn(const Pairs& actual, const Pairs& expected)
{
    std::size_t at = 0;
    for (const auto& pair : expected) {
        const auto found = std::find(actual.begin() + static_cast<std::ptrdiff_t>(at), actual.end(), pair);
        if (found == actual.end()) {
            ADD_FAILURE() << "missing " << pair.first << " = " << pair.second;
            return;
        }
        at = static_cast<std::size_t>(found - actual.begin()) + 1;
    }
}

// An export's file holds every value the XML export holds, but those its form
// cannot hold: a text file no line break in a value, a workbook no value
// longer than a cell. Those are named on the file's line in the log, with why.
TEST_F(BatchExportTest, ExportsHoldEveryValueOfTheXmlExportOrNameTheTagsLeftOut)
{
    const std::string lineBreaks =
        "tags left out, as a line of the text file cannot hold a value with a line break: ";
    const std::string tooLong =
        "tags left out, as their values are longer than a workbook cell holds (16,444 "
        "characters, or 8,221 with characters beyond Latin-1): ";
    const struct {
        const char* corpus;
        std::vector<std::string> textLeftOut;
        std::vector<std::string> workbookLeftOut;
    } cases[] = {
        {"Reagan.jpg", {"/Exif/Image/Description", "/Iptc/Application/Caption"}, {}},
        {"DNG.dng", {}, {"/Exif/Image/DNGPrivateData"}},
    };
    for (const auto& c : cases)
        Copy(c.corpus);
    StartFrame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corpus);
        const std::string photo = Path(c.corpus);
        const auto rowOf = [&](int command) {
            frametest::CloseProgress(frame.get());
            Select({c.corpus});
            Command(command);
            const std::string log = Log();
            return log.substr(0, log.find('\n'));
        };
        const auto expectedRow = [&](const std::vector<std::string>& leftOut, const std::string& why) {
            std::string tags;
            for (const std::string& tag : leftOut)
                tags += (tags.empty() ? "" : ", ") + tag;
            return photo + " ... OK." + (leftOut.empty() ? "" : " (" + why + tags + ")");
        };
        EXPECT_EQ(rowOf(ID_EXPORT_XML), photo + " ... OK.");
        EXPECT_EQ(rowOf(ID_EXPORT_CSV), expectedRow(c.textLeftOut, lineBreaks));
        EXPECT_EQ(rowOf(ID_EXPORT_EXCEL), expectedRow(c.workbookLeftOut, tooLong));

        const Pairs xml = XmlExportPairs(photo + ".xml");
        ASSERT_GT(xml.size(), 20u);
        const Pairs text = TextExportPairs(ReadBytes(photo + ".txt"));
        Pairs workbook;
        bool skipped = false;
        ASSERT_TRUE(ReadWorkbookRows(photo + ".xls", workbook, skipped));
        if (!skipped) {
            ASSERT_FALSE(workbook.empty());
            workbook.erase(workbook.begin()); // the column names
        }
        // Each export: the XML export's pairs, in the same order, but the
        // tags named on its line, which it does not hold at all.
        const auto check = [&](const Pairs& exported, const std::vector<std::string>& leftOut) {
            Pairs kept;
            for (const auto& pair : xml)
                if (std::find(leftOut.begin(), leftOut.end(), pair.first) == leftOut.end())
                    kept.push_back(pair);
            EXPECT_EQ(kept.size() + leftOut.size(), xml.size());
            ExpectPairsIn(exported, kept);
            for (const auto& pair : exported)
                EXPECT_EQ(std::find(leftOut.begin(), leftOut.end(), pair.first), leftOut.end()) << pair.first;
        };
        check(text, c.textLeftOut);
        if (!skipped)
            check(workbook, c.workbookLeftOut);
    }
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

    // The values with line breaks are named on the text file's line.
    std::string expectedLog =
        a +
        " ... OK. (tags left out, as a line of the text file cannot hold a value with a "
        "line break: /Exif/Image/Description, /Iptc/Application/Caption)\nDone.\n" +
        ExportCompleted("text", ".txt");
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

// On a FUSE file system a removed file that is still open stays under a
// hidden name of its own (".fuse_hidden..."): the Excel export's work folders
// must still go, every one, and leave no such name behind.
TEST_F(BatchExportTest, AnExcelExportOnAFuseMountLeavesNoHiddenName)
{
    const QString bindfs = QStandardPaths::findExecutable(QStringLiteral("bindfs"));
    if (::geteuid() != 0 || ::access("/dev/fuse", R_OK | W_OK) != 0 || bindfs.isEmpty())
        GTEST_SKIP() << "needs the superuser, /dev/fuse and bindfs, to mount a FUSE file system";
    const std::string source = dirs.Dir().MakeFolder("source");
    ASSERT_EQ(QProcess::execute(bindfs, {QString::fromStdString(source), QString::fromStdString(photos)}), 0);
    const CScopeExit unmount([&] {
        frame.reset(); // nothing of ours open on the mount
        QProcess::execute(QStringLiteral("umount"), {QString::fromStdString(photos)});
    });
    const std::vector<std::string> names = {"a.jpg", "b.jpg", "c.jpg"};
    for (const std::string& name : names)
        Copy("Reagan.jpg", name);
    StartFrame();
    Select({"a.jpg", "b.jpg", "c.jpg"});
    Command(ID_EXPORT_EXCEL);

    std::string rows;
    for (const std::string& name : names)
        rows += Path(name) + " ... OK.\n";
    EXPECT_EQ(Log().substr(0, rows.size() + 6), rows + "Done.\n");
    for (const std::string& name : names)
        EXPECT_GT(ReadBytes(Path(name) + ".xls").size(), 0u) << name;
    const auto hidden = [](const std::string& folder) {
        return QDir(QString::fromStdString(folder))
            .entryList({QStringLiteral(".*")},
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    EXPECT_TRUE(hidden(photos).isEmpty()) << hidden(photos).join(' ').toStdString();
    EXPECT_TRUE(hidden(source).isEmpty()) << hidden(source).join(' ').toStdString();
}

} // namespace
