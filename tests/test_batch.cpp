// Batches over the selected files of a running frame: every operation on
// copies of real camera files, checked with exiftool, the progress log, the
// Trash, and the failures that end a batch.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <thread>

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include "app/appmessages.h"
#include "app/batchoperation.h"
#include "app/editing/filedialog.h"
#include "app/editing/metadataexchange.h"
#include "app/filelistview.h"
#include "app/foldertreeitem.h"
#include "app/imagereplace.h"
#include "app/mainframe.h"
#include "app/messagebox.h"
#include "app/openfiledialog.h"
#include "app/platform/xlsdbkit.h"
#include "imilib/imichildtask.h"
#include "imilib/imifilework.h"
#include "imilib/imiwritehelper.h"
#include "imilib/tagsregistry.h"
#include "res/resource.h"
#include "tests/apptesthelpers.h"
#include "tests/editdialog_testutil.h"
#include "tests/frametest_util.h"
#include "tests/mainframe_testaccess.h"
#include "tests/testutil_files.h"
#include "tests/testutil_tools.h"

using namespace IMILib;
using testutil::ExiftoolTags;
using testutil::FolderEntries;
using testutil::ReadBytes;
using testutil::WriteBytes;

namespace {

namespace fs = std::filesystem;
const fs::path kCorpus = ORVELLA_CORPUS_DIR;

bool HaveTools()
{
    return testutil::HasTool("exiftool") && testutil::HasTool("exiv2");
}

bool Exiftool(const QStringList& args)
{
    int code = -1;
    bool ok = false;
    testutil::RunTool("exiftool", QStringList{"-q", "-q", "-overwrite_original"} + args, &ok, &code);
    return ok && code == 0;
}

std::string Tag(const std::string& file, const char* key)
{
    const auto tags = ExiftoolTags(file);
    const auto it = tags.find(key);
    return it == tags.end() ? std::string("<none>") : it->second;
}

// Groups exiftool finds in a file (IFD0, ExifIFD, IPTC, XMP-dc...).
std::set<std::string> Groups(const std::string& file)
{
    std::set<std::string> groups;
    for (const auto& [key, value] : ExiftoolTags(file))
        groups.insert(key.substr(0, key.find(':')));
    return groups;
}

class BatchTest : public frametest::FrameFolderTest {
protected:
    void SetUp() override
    {
        if (!HaveTools())
            GTEST_SKIP() << "exiftool or exiv2 is not installed";
        if (!fs::exists(kCorpus))
            GTEST_SKIP() << "no corpus";
        FrameFolderTest::SetUp();
    }
    void TearDown() override
    {
        FrameFolderTest::TearDown();
        SetReplaceImageHook({});
        SetMessageTraceHook({});
    }

    std::string Copy(const char* corpusName, std::string as = std::string())
    {
        if (as.empty())
            as = corpusName;
        const std::string target = photos + "/" + as;
        EXPECT_TRUE(fs::copy_file(kCorpus / corpusName, target)) << corpusName;
        // The user's own photo, whatever mode the corpus keeps its files in.
        ::chmod(target.c_str(), 0644);
        return target;
    }

    // The edit dialog's OK: its edit becomes the pending edit and the edit
    // batch starts over the selection.
    void StartEdit() { frame->StartEditBatch(edit); }
    void Batch(BatchOperation operation)
    {
        if (operation == BATCH_OP_EDIT)
            StartEdit();
        else
            frame->StartBatch(operation);
        WaitForBatch();
    }
    std::string Trash() const { return dirs.Data() + "/Trash"; }

    CImiMetadata edit; // what the edit dialog ends with
    // A step has made its new file beside the photo and is writing it: a
    // stop from now on meets the wait for the write helper (one that came
    // during the step's earlier file work would end the step before it).
    bool WaitsForTheHelper() const { return frametest::StepUnderWay(frame.get()) && !Leftovers().isEmpty(); }

    QStringList Leftovers() const
    {
        // Our temporary names are hidden ones.
        return QDir(QString::fromStdString(photos))
            .entryList({QStringLiteral(".IMI*"), QStringLiteral("IMI*")},
                       QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
};

const char* const kWritten = "EXIF data has been written successfully.\n";
// A file the batch found nothing to change in, and the end of a batch that changed no file.
const char* const kUnchanged = " ... Nothing to change, left as it is.";
const char* const kNothingChanged = "No file needed a change: no file has been rewritten.\n";

// Runs action on the frame's thread once the step that runs now has returned,
// as the user's input does: a step that waits for the write helper keeps the
// window's events going, but no input reaches the frame before it returns.
void AfterStep(CMainFrame* frame, std::function<void()> action)
{
    QMetaObject::invokeMethod(
        frame,
        [frame, action] {
            if (frametest::StepUnderWay(frame))
                AfterStep(frame, action);
            else
                action();
        },
        Qt::QueuedConnection);
}

// Runs action on the frame's thread once the batch's first row is done.
void AtFirstRow(CMainFrame* frame, std::function<void()> action)
{
    auto done = std::make_shared<bool>(false);
    SetMessageTraceHook([frame, action, done](const MessageTrace& t) {
        if (t.message != WM_USER_BATCH_ITEM || *done)
            return;
        *done = true;
        AfterStep(frame, action);
    });
}

// ---- Writing the pending edit ------------------------------------------------------------------

TEST_F(BatchTest, AnEditIsWrittenIntoEverySelectedFileAndTheOriginalsGoToTheTrash)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("FurnaceCreekInn2.jpg", "b.jpg"); // no EXIF thumbnail
    ::chmod(a.c_str(), 0640);
    StartFrame(true, true);
    const std::string artist = "O'Brien \"Q\" '); DROP TABLE x;--";
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), artist));
    Select({"a.jpg", "b.jpg"});

    Batch(BATCH_OP_EDIT);

    EXPECT_EQ(Log(), "Updating ...\n" + a + " ... OK." + b + " ... OK." + "Done.\n" + kWritten);
    for (const std::string& file : {a, b})
        EXPECT_EQ(Tag(file, "IFD0:Artist"), artist) << file;
    // Everything else of the file is still there.
    EXPECT_EQ(Tag(a, "IPTC:By-line"), Tag((kCorpus / "Reagan.jpg").string(), "IPTC:By-line"));
    EXPECT_EQ(Tag(b, "XMP-dc:Title"), Tag((kCorpus / "FurnaceCreekInn2.jpg").string(), "XMP-dc:Title"));
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // The file without a thumbnail got one fitted into 160 x 160; the other kept its own.
    bool ok = false;
    const QByteArray thumb =
        testutil::RunTool("exiftool", {"-b", "-ThumbnailImage", QString::fromStdString(b)}, &ok);
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(thumb));
    QImage whole(QString::fromStdString(b));
    ASSERT_FALSE(whole.isNull());
    const QSize expected =
        whole.width() > whole.height()
            ? QSize(160, static_cast<int>(160.0 / (double(whole.width()) / whole.height())))
            : QSize(static_cast<int>(160.0 * whole.width() / whole.height()), 160);
    EXPECT_EQ(picture.size(), expected);
    EXPECT_EQ(Tag(a, "IFD1:ThumbnailLength"), Tag((kCorpus / "Reagan.jpg").string(), "IFD1:ThumbnailLength"));

    // The originals, byte for byte, in the Trash with their paths.
    EXPECT_EQ(FolderEntries(QString::fromStdString(Trash() + "/files")), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(ReadBytes(Trash() + "/files/a.jpg"), ReadBytes((kCorpus / "Reagan.jpg").string()));
    EXPECT_EQ(ReadBytes(Trash() + "/files/b.jpg"), ReadBytes((kCorpus / "FurnaceCreekInn2.jpg").string()));
    EXPECT_NE(ReadBytes(Trash() + "/info/a.jpg.trashinfo").find("\nPath=" + a + "\n"), std::string::npos);
    EXPECT_TRUE(Leftovers().isEmpty());

    // The focused row stays selected, the others leave the selection; the
    // panes show the focused file as it is now.
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{"a.jpg"});
    ASSERT_TRUE(MainFrameTestAccess::CurrentImage(*frame));
    std::string shown;
    MainFrameTestAccess::CurrentImage(*frame)
        ->GetMetadata()
        ->GetValue(Id("/Exif/Image/Artist"))
        ->ToString(shown, 0);
    EXPECT_EQ(shown, artist);
    const auto* bar = frametest::ProgressControl<QProgressBar>(frame.get(), CProgressDialog::kProgressId);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->value(), 2);
    EXPECT_EQ(bar->maximum(), 2);
}

TEST_F(BatchTest, WithoutTheTrashOptionTheOriginalIsReplacedAndAFurtherBatchAppends)
{
    const std::string a = Copy("exiv2-empty.jpg", "a.jpg"); // no metadata at all
    StartFrame(false, false);
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Make"), "Orvella"));
    Select({"a.jpg"});
    Batch(BATCH_OP_EDIT);
    Batch(BATCH_OP_EDIT);

    EXPECT_EQ(Tag(a, "IFD0:Make"), "Orvella");
    EXPECT_EQ(Tag(a, "IFD1:ThumbnailLength"), "<none>");
    EXPECT_FALSE(fs::exists(Trash() + "/files/a.jpg"));
    // The second batch finds the file as the edit wants it and leaves it alone.
    EXPECT_EQ(Log(), "Updating ...\n" + a + " ... OK.Done.\n" + kWritten + "Updating ...\n" + a + kUnchanged +
                         "Done.\n" + kNothingChanged);
}

// The thumbnail the option asks for is a change of its own: OK without an edit
// gives a file without one its thumbnail, and leaves a file that has one, or
// any file while the option is off, byte for byte as it was.
TEST_F(BatchTest, OkWithoutAnEditGivesAThumbnailOnlyWhereTheOptionAsksForOne)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");           // an EXIF thumbnail of its own
    const std::string b = Copy("FurnaceCreekInn2.jpg", "b.jpg"); // none
    const std::string c = Copy("FurnaceCreekInn2.jpg", "c.jpg");
    const std::string before = ReadBytes(a);
    StartFrame(false, true);
    Select({"a.jpg", "b.jpg"});
    Batch(BATCH_OP_EDIT); // the pending edit changes nothing

    EXPECT_EQ(Log(), "Updating ...\n" + a + kUnchanged + b + " ... OK." + "Done.\n" + kWritten);
    EXPECT_EQ(ReadBytes(a), before);
    bool ok = false;
    QImage thumbnail;
    ASSERT_TRUE(thumbnail.loadFromData(
        testutil::RunTool("exiftool", {"-b", "-ThumbnailImage", QString::fromStdString(b)}, &ok)));
    EXPECT_EQ(std::max(thumbnail.width(), thumbnail.height()), 160);
    EXPECT_EQ(Tag(b, "XMP-dc:Title"), Tag((kCorpus / "FurnaceCreekInn2.jpg").string(), "XMP-dc:Title"));

    MainFrameTestAccess::Options(*frame).CreateExifThumbnail = 0;
    frametest::CloseProgress(frame.get());
    Select({"c.jpg"});
    Batch(BATCH_OP_EDIT);
    EXPECT_EQ(Log(), "Updating ...\n" + c + kUnchanged + "Done.\n" + kNothingChanged);
    EXPECT_EQ(ReadBytes(c), ReadBytes((kCorpus / "FurnaceCreekInn2.jpg").string()));
}

// ---- Clearing and copying ----------------------------------------------------------------------

TEST_F(BatchTest, ClearingAsksFirstAndThenEmptiesEveryBlock)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string before = ReadBytes(a);
    StartFrame();
    Select({"a.jpg"});

    boxAnswer = IDNO;
    Command(ID_CLEAR_EXIF);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Are you sure you want to clear EXIF data in selected files ?"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Confirm"));
    EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_FALSE(frametest::ProgressWindow(frame.get()));
    EXPECT_EQ(ReadBytes(a), before);

    boxAnswer = IDYES;
    Command(ID_CLEAR_EXIF);
    EXPECT_EQ(Log(), a + " ... OK.Done.\nEXIF data has been cleared successfully.\n");
    const std::set<std::string> groups = Groups(a);
    for (const std::string& g : groups)
        EXPECT_TRUE(g.rfind("IFD", 0) != 0 && g != "ExifIFD" && g != "IPTC" && g.rfind("XMP", 0) != 0 &&
                    g != "GPS")
            << g;
    EXPECT_FALSE(QImage(QString::fromStdString(a)).isNull()); // still a picture
}

TEST_F(BatchTest, CopiesReplaceTheTargetBlockWithTheConvertedSource)
{
    const std::string exif = Copy("exiv2-empty.jpg", "exif.jpg");
    ASSERT_TRUE(Exiftool({"-Make=Canon", "-Model=EOS", QString::fromStdString(exif)}));
    const std::string iptc = Copy("exiv2-bug440.jpg", "iptc.jpg");
    const std::string xmp = Copy("exiv2-empty.jpg", "xmp.jpg");
    ASSERT_TRUE(Exiftool({"-XMP-tiff:Make=XmpMaker", "-XMP-dc:Title=From XMP", QString::fromStdString(xmp)}));
    const std::string objectName = Tag(iptc, "IPTC:ObjectName");
    ASSERT_NE(objectName, "<none>");
    StartFrame();

    const struct {
        int command;
        const char* file;
        const char* key;
        std::string expected;
        const char* done;
    } cases[] = {
        {ID_COPY_EXIF_TO_XMP, "exif.jpg", "XMP-tiff:Make", "Canon",
         "EXIF data has been copied successfully."},
        {ID_COPY_IPTC_TO_XMP, "iptc.jpg", "XMP-dc:Title", objectName,
         "IPTC data has been copied successfully."},
        {ID_COPY_XMP_TO_EXIF, "xmp.jpg", "IFD0:Make", "XmpMaker", "XMP data has been copied successfully."},
        {ID_COPY_XMP_TO_IPTC, "xmp.jpg", "IPTC:ObjectName", "From XMP",
         "XMP data has been copied successfully."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        frametest::CloseProgress(frame.get()); // a fresh log
        Select({c.file});
        Command(c.command);
        const std::string path = photos + "/" + c.file;
        EXPECT_EQ(Log(), path + " ... OK.Done.\n" + c.done + "\n");
        EXPECT_EQ(Tag(path, c.key), c.expected);
    }
}

// ---- Exports -----------------------------------------------------------------------------------

// Spreadsheet::ParseExcel's cells of the first sheet: row -> (column 0, column 1).
bool ReadWorkbookRows(const std::string& path, std::vector<std::pair<std::string, std::string>>& rows,
                      bool& skipped)
{
    const QString perl = QStandardPaths::findExecutable(QStringLiteral("perl"));
    QProcess check;
    if (!perl.isEmpty())
        check.start(perl, {QStringLiteral("-MSpreadsheet::ParseExcel"), QStringLiteral("-e1")});
    skipped = perl.isEmpty() || !check.waitForFinished(30000) || check.exitCode() != 0;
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

const char* const kExportLines[] = {"the source images, but their extensions are different from those\n",
                                    "of the source images.\n", "\n"};

TEST_F(BatchTest, ExportsWriteBesideEveryImageAndLeaveTheImageAlone)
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

    std::string expectedLog = a + " ... OK.Done.\n" +
                              "Export completed.The resulting Text files have the same names as\n" +
                              kExportLines[0] + kExportLines[1] + kExportLines[2] +
                              "The resulting Text files location in the source images directory.\n";
    expectedLog += a + " ... OK.Done.\n" +
                   "Export completed.The resulting MS Excel files have the same names as\n" +
                   kExportLines[0] + kExportLines[1] + kExportLines[2] +
                   "The resulting MS Excel files location in the source images directory.\n";
    expectedLog += a + " ... OK.Done.\n" +
                   "Export completed.The resulting XML files have the same names as\n" + kExportLines[0] +
                   kExportLines[1] + kExportLines[2] +
                   "The resulting XML files location in the source images directory.\n";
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

TEST_F(BatchTest, ATemplateExportsItsTagsInItsOrderAndEmptyWhereTheImageLacksOne)
{
    const std::string a = Copy("exiv2-canon-eos-20d.jpg", "a.jpg");
    StartFrame();
    ASSERT_EQ(Tag(a, "IFD0:Artist"), "<none>");
    ExportTemplate& tpl = MainFrameTestAccess::Template(*frame);
    tpl.useTemplate = true;
    tpl.ids = {Id("/Exif/Photo/ISOSpeedRatings"), Id("/Exif/Image/Artist"), Id("/Exif/Image/Make")};
    Select({"a.jpg"});
    Command(ID_EXPORT_CSV);
    EXPECT_EQ(ReadBytes(a + ".txt"),
              "\"/Exif/Photo/ISOSpeedRatings\", \"" + Tag(a, "ExifIFD:ISO") +
                  "\"\r\n\"/Exif/Image/Artist\", \"\"\r\n\"/Exif/Image/Make\", \"Canon\"\r\n");
}

// ---- Imports -----------------------------------------------------------------------------------

TEST_F(BatchTest, ATextImportSetsItsExifValuesAndReportsTheTagsItCannotSet)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("exiv2-canon-eos-20d.jpg", "b.jpg");
    const std::string import =
        dirs.Dir().MakeFile("import.txt", "\"/Exif/Image/Artist\", \"O'Brien \"the 2nd\" Jr\"\r\n"
                                          "\n"
                                          "\"/Iptc/Application/Headline\", \"dropped\"\n"
                                          "\"/Exif/Image/NoSuchTag\", \"1\"\n"
                                          "/Exif/Image/Copyright,'); DROP TABLE Orvella;--\n");
    StartFrame();
    const std::string headline = Tag(a, "IPTC:Headline");
    chosenFile = import;
    Select({"a.jpg", "b.jpg"});
    Command(ID_IMPORT_CSV);

    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].owner, frame.get());
    EXPECT_EQ(dialogs[0].filters, (std::vector<std::pair<QString, QString>>{{"Text Files (*.txt)", "*.txt"},
                                                                            {"All Files (*.*)", "*.*"}}));
    EXPECT_EQ(dialogs[0].defaultExtension, QStringLiteral("txt"));
    EXPECT_EQ(Log(), a + " ... OK." + b + " ... OK.Done.\nImport completed.\n" +
                         "\nThe tag /Exif/Image/NoSuchTag is not available for editing");
    for (const std::string& file : {a, b}) {
        EXPECT_EQ(Tag(file, "IFD0:Artist"), "O'Brien \"the 2nd\" Jr") << file;
        EXPECT_EQ(Tag(file, "IFD0:Copyright"), "'); DROP TABLE Orvella;--") << file;
    }
    EXPECT_EQ(Tag(a, "IPTC:Headline"), headline);

    // Cancelled: nothing happens.
    const std::string log = Log();
    const std::string bytesA = ReadBytes(a), bytesB = ReadBytes(b);
    chosenFile.clear();
    Command(ID_IMPORT_CSV);
    EXPECT_EQ(Log(), log);
    EXPECT_EQ(ReadBytes(a), bytesA);
    EXPECT_EQ(ReadBytes(b), bytesB);

    // An import that processes no file reports no refused tags of an earlier one.
    FileListOf(*frame)->GetListCtrl()->selectionModel()->clearSelection();
    frametest::CloseProgress(frame.get());
    chosenFile = import;
    Command(ID_IMPORT_CSV);
    EXPECT_EQ(Log(), "Done.\nImport completed.\n");

    // A file that cannot be read ends the batch at the first image, saying why.
    chosenFile = dirs.Dir().Sub("gone.txt");
    frametest::CloseProgress(frame.get());
    Select({"a.jpg", "b.jpg"});
    Command(ID_IMPORT_CSV);
    EXPECT_EQ(Log(), a + "Done.\nError(0x80040904): The file " + chosenFile + " cannot be opened. (" +
                         std::strerror(ENOENT) + ")\n");
}

// A row whose tag the write does not store (XMP is written only by the
// copies) is refused by name, and a file it would be the only change to is
// left as it is.
TEST_F(BatchTest, AnImportRowTheWriteDoesNotStoreIsReportedNotStored)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string import = dirs.Dir().MakeFile("import.txt", "\"/Xmp/Exif/Color Space\", \"2\"\n");
    StartFrame(true);
    chosenFile = import;
    Select({"a.jpg"});
    Command(ID_IMPORT_CSV);
    EXPECT_EQ(Log(), a + " ... Nothing to change, left as it is.Done.\n"
                         "No file needed a change: no file has been rewritten.\n"
                         "\nThe tag /Xmp/Exif/Color Space is not available for editing");
    EXPECT_EQ(ReadBytes(a), ReadBytes((kCorpus / "Reagan.jpg").string()));
    EXPECT_FALSE(fs::exists(Trash() + "/files/a.jpg"));
}

// A copy whose result is the file as it is (an XMP block of MWG keywords
// only, which Exiv2 does not convert, into a file without IPTC) writes
// nothing and sends nothing to the Trash.
TEST_F(BatchTest, ACopyThatChangesNothingLeavesTheFileAndTheTrashAlone)
{
    const std::string a = Copy("exiv2-bug1040.jpg", "a.jpg");
    StartFrame(true);
    Select({"a.jpg"});
    Command(ID_COPY_XMP_TO_IPTC);
    EXPECT_EQ(Log(), a + " ... Nothing to change, left as it is.Done.\n"
                         "No file needed a change: no file has been rewritten.\n");
    EXPECT_EQ(ReadBytes(a), ReadBytes((kCorpus / "exiv2-bug1040.jpg").string()));
    EXPECT_TRUE(FolderEntries(QString::fromStdString(Trash() + "/files")).isEmpty());
}

// An import's file dialog opens in the folder last chosen for that kind of
// file, else in the folder of the image shown; never in the working folder.
TEST_F(BatchTest, AnImportsDialogOpensWhereItsKindOfFileWasChosenLastElseBesideTheImage)
{
    ForgetFileDialogFolders();
    Copy("Reagan.jpg", "a.jpg");
    StartFrame();
    Select({"a.jpg"});
    ASSERT_TRUE(MainFrameTestAccess::CurrentImage(*frame));
    const QString imageFolder = QString::fromStdString(photos);
    const std::string imports = dirs.Dir().MakeFolder("imports");

    chosenFile.clear(); // cancelled: nothing is remembered
    Command(ID_IMPORT_XML);
    chosenFile = dirs.Dir().MakeFile("imports/a.xml", "<not xml");
    Command(ID_IMPORT_XML);
    chosenFile.clear();
    Command(ID_IMPORT_XML);
    Command(ID_IMPORT_CSV); // another kind
    ASSERT_EQ(dialogs.size(), 4u);
    EXPECT_EQ(dialogs[0].folder, imageFolder);
    EXPECT_EQ(dialogs[1].folder, imageFolder);
    EXPECT_EQ(dialogs[2].folder, QString::fromStdString(imports));
    EXPECT_EQ(dialogs[3].folder, imageFolder);
    for (const OpenFileDialogRequest& request : dialogs)
        EXPECT_NE(request.folder, QDir::currentPath());
}

TEST_F(BatchTest, AnImportKeepsEveryOccurrenceOfARepeatedTag)
{
    const std::string a = Copy("exiv2-empty.jpg", "a.jpg");
    ASSERT_TRUE(Exiftool({"-IPTC:Keywords=alpha", "-IPTC:Keywords=beta", "-IPTC:Keywords=gamma",
                          "-IPTC:SupplementalCategories=one", "-IPTC:SupplementalCategories=two",
                          QString::fromStdString(a)}));
    const std::string keywords = Tag(a, "IPTC:Keywords");
    ASSERT_EQ(keywords, "[\"alpha\",\"beta\",\"gamma\"]");
    const std::string categories = Tag(a, "IPTC:SupplementalCategories");
    StartFrame();
    chosenFile = dirs.Dir().MakeFile("import.txt", "\"/Exif/Image/Artist\", \"Someone\"\r\n");
    Select({"a.jpg"});
    Command(ID_IMPORT_CSV);

    EXPECT_EQ(Log(), a + " ... OK.Done.\nImport completed.\n");
    EXPECT_EQ(Tag(a, "IFD0:Artist"), "Someone");
    EXPECT_EQ(Tag(a, "IPTC:Keywords"), keywords);
    EXPECT_EQ(Tag(a, "IPTC:SupplementalCategories"), categories);
}

// A text import of a million tags that do not exist: the file is read once
// for the whole batch (a change of it meanwhile changes nothing), its real
// tags are set in every file, and the report names the first refused tags and
// counts the others.
TEST_F(BatchTest, AMillionUnknownTagsImportWithTheFileReadOnceAndABoundedReport)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("exiv2-canon-eos-20d.jpg", "b.jpg");
    constexpr int kUnknown = 1000000;
    std::string text = "\"/Exif/Image/Artist\", \"Ansel\"\r\n";
    char line[32];
    for (int i = 0; i < kUnknown; ++i) {
        std::snprintf(line, sizeof line, "/Exif/Q/%x,\n", i);
        text += line;
    }
    text += "\"/Exif/Image/Copyright\", \"Vantorne\"\r\n";
    ASSERT_LE(text.size(), kMaxCsvFileSize);
    const std::string import = dirs.Dir().MakeFile("import.txt", text);
    text.clear();
    StartFrame();
    AtFirstRow(frame.get(), [&] { testutil::WriteBytes(import, "\"/Exif/Image/Artist\", \"Changed\"\r\n"); });
    chosenFile = import;
    Select({"a.jpg", "b.jpg"});
    Command(ID_IMPORT_CSV);
    SetMessageTraceHook({});

    std::string expected = a + " ... OK." + b + " ... OK.Done.\nImport completed.\n";
    for (std::size_t i = 0; i < ImportRefusals::kMaxListed; ++i) {
        std::snprintf(line, sizeof line, "%zx", i);
        expected += std::string("\nThe tag /Exif/Q/") + line + " is not available for editing";
    }
    expected += "\n" + std::to_string(kUnknown - ImportRefusals::kMaxListed) +
                " more tags are not available for editing";
    EXPECT_EQ(Log(), expected);
    for (const std::string& file : {a, b}) {
        EXPECT_EQ(Tag(file, "IFD0:Artist"), "Ansel") << file;
        EXPECT_EQ(Tag(file, "IFD0:Copyright"), "Vantorne") << file;
    }
}

TEST_F(BatchTest, AnExcelImportTakesTheWorkbooksExifRowsVerbatim)
{
    const std::string a = Copy("exiv2-canon-eos-20d.jpg", "a.jpg");
    const std::string workbook = dirs.Dir().Sub("import.xls");
    {
        const std::vector<ExchangeRow> rows = {
            {"/Exif/Image/Artist", "O'Brien"},
            {"/Exif/Image/Copyright", "x'); DELETE FROM [Orvella$]; --"},
            {"/Exif/Image/Description", "say \"cheese\""},
            {"/Iptc/Application/Headline", "not imported"},
            {"/Exif/Photo/ExposureTime", "not a time"},
        };
        Platform::CXlsSystem system;
        system.Initialize();
        auto db = system.CreateDatabase();
        ASSERT_TRUE(db->Open(nullptr, Platform::XlsConnectionText(workbook, false), "", "", 0));
        ASSERT_TRUE(db->ExecuteSQL(kExcelCreateTable));
        ASSERT_EQ(InsertExcelRows(*db, rows), rows.size());
        ASSERT_TRUE(db->Close());
    }
    const std::string headline = Tag(a, "IPTC:Headline");
    StartFrame();
    chosenFile = workbook;
    Select({"a.jpg"});
    Command(ID_IMPORT_EXCEL);

    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].filters,
              (std::vector<std::pair<QString, QString>>{{"Microsoft Office Excel (*.xls)", "*.xls"},
                                                        {"All Files (*.*)", "*.*"}}));
    EXPECT_EQ(dialogs[0].defaultExtension, QStringLiteral("xls"));
    EXPECT_EQ(Log(), a + " ... OK.Done.\nImport completed.\n" +
                         "\nThe tag /Exif/Photo/ExposureTime is not available for editing");
    EXPECT_EQ(Tag(a, "IFD0:Artist"), "O'Brien");
    EXPECT_EQ(Tag(a, "IFD0:Copyright"), "x'); DELETE FROM [Orvella$]; --");
    EXPECT_EQ(Tag(a, "IFD0:ImageDescription"), "say \"cheese\"");
    EXPECT_EQ(Tag(a, "IPTC:Headline"), headline); // the IPTC row is dropped, not refused
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BatchTest, AnExcelImportThatCannotReadItsWorkbookShowsWhyAndStartsNothing)
{
    const std::string a = Copy("exiv2-canon-eos-20d.jpg", "a.jpg");
    const std::string before = ReadBytes(a);
    const std::string noSheet = dirs.Dir().Sub("other.xls");
    {
        Platform::CXlsSystem system;
        system.Initialize();
        auto db = system.CreateDatabase();
        ASSERT_TRUE(db->Open(nullptr, Platform::XlsConnectionText(noSheet, false), "", "", 0));
        ASSERT_TRUE(db->ExecuteSQL("CREATE TABLE Other (Tag TEXT, ValueOfTag TEXT)"));
        ASSERT_TRUE(db->Close());
    }
    StartFrame();
    Select({"a.jpg"});
    const struct {
        std::string file;
        std::string text;
        bool readerCrashes;
    } cases[] = {
        {dirs.Dir().Sub("missing.xls"), "The file " + dirs.Dir().Sub("missing.xls") + " cannot be opened.",
         false},
        {noSheet, "Invalid format file " + noSheet, false},
        // A workbook the reader crashes on (made to crash here) costs the reader's process only.
        {noSheet, "The file " + noSheet + " cannot be opened.", true},
    };
    const ImiChildStartHook crash = [] { ::raise(SIGSEGV); };
    for (const auto& c : cases) {
        boxes.clear();
        chosenFile = c.file;
        const ImiChildStartHook outer = ImiSetChildStartHook(c.readerCrashes ? crash : nullptr);
        Command(ID_IMPORT_EXCEL);
        ImiSetChildStartHook(outer);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.toStdString(), c.text);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Orvella"));
        EXPECT_EQ(boxes[0].type, MB_OK);
        // Nothing was read: no batch started, the file is as it was.
        EXPECT_FALSE(frametest::ProgressWindow(frame.get()));
        EXPECT_EQ(ReadBytes(a), before);
    }
}

TEST_F(BatchTest, AnXmlImportTakesTheValuesOfAnotherImagesExport)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("exiv2-empty.jpg", "b.jpg");
    ASSERT_TRUE(Exiftool({"-Make=Canon", "-Model=EOS", QString::fromStdString(b)}));
    StartFrame();
    Select({"a.jpg"});
    Command(ID_EXPORT_XML);
    ASSERT_TRUE(fs::exists(a + ".xml"));

    chosenFile = a + ".xml";
    Select({"b.jpg"});
    frametest::CloseProgress(frame.get());
    Command(ID_IMPORT_XML);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].filters, (std::vector<std::pair<QString, QString>>{{"XML Files (*.xml)", "*.xml"},
                                                                            {"All Files (*.*)", "*.*"}}));
    EXPECT_EQ(Log(), b + " ... OK.Done.\nImport completed.\n");
    EXPECT_EQ(Tag(b, "IFD0:Make"), Tag(a, "IFD0:Make"));
    EXPECT_EQ(Tag(b, "IFD0:Model"), Tag(a, "IFD0:Model"));

    // A file that does not parse ends the batch with its code.
    chosenFile = dirs.Dir().MakeFile("broken.xml", "<not xml");
    const std::string before = ReadBytes(b);
    frametest::CloseProgress(frame.get());
    Command(ID_IMPORT_XML);
    EXPECT_EQ(Log().rfind(b + " ... Fail.Done.\nError(0x80040310): ", 0), 0u) << Log();
    EXPECT_EQ(ReadBytes(b), before);
}

// ---- Failures ----------------------------------------------------------------------------------
TEST_F(BatchTest, AHostileXmlImportIsRefusedAtOnceWithItsReason)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("Reagan.jpg", "b.jpg");
    StartFrame();
    // One element with 50,000 attributes: libxml2 alone would check them
    // for duplicates in quadratic time, for every photo.
    std::string hostile = "<ExifExport><ExifInfo><Property Tag=\"/Exif/Image/Artist\"";
    for (int i = 0; i < 50000; ++i)
        hostile += " a" + std::to_string(i) + "=\"1\"";
    hostile += "><type>ascii</type><count>1</count><Value>x</Value></Property></ExifInfo></ExifExport>";
    chosenFile = dirs.Dir().MakeFile("hostile.xml", hostile);
    const std::string before = ReadBytes(a);
    Select({"a.jpg", "b.jpg"});
    Command(ID_IMPORT_XML);
    EXPECT_EQ(Log(), a + " ... Fail.Done.\nError(0x80040310): The XML file cannot be read: it is not "
                         "well-formed, or too large or too complex to be a metadata file (an element of the "
                         "file has more than 256 attributes)\n");
    EXPECT_EQ(ReadBytes(a), before);
}

TEST_F(BatchTest, ExportFilesAreKeptAsPhotosAre)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    StartFrame();
    Select({"a.jpg"});
    // A text export the user made read-only stays as it is, with the reason.
    ASSERT_TRUE(WriteBytes(a + ".txt", "mine"));
    ASSERT_EQ(::chmod((a + ".txt").c_str(), 0444), 0);
    Command(ID_EXPORT_CSV);
    EXPECT_EQ(Log(), a + "Done.\nError(0x80040904): The file " + a + ".txt cannot be opened. (" +
                         std::strerror(EACCES) + ")\n");
    EXPECT_EQ(ReadBytes(a + ".txt"), "mine");

    // An XML export with a second name is not split from it.
    ASSERT_TRUE(WriteBytes(a + ".xml", "mine"));
    ASSERT_EQ(::link((a + ".xml").c_str(), (photos + "/other.xml").c_str()), 0);
    frametest::CloseProgress(frame.get());
    Command(ID_EXPORT_XML);
    EXPECT_EQ(Log(), a + "Done.\nError(0x80040907): The file " + a +
                         ".xml has more than one name (hard links), which a rewrite would separate; it has "
                         "been left as it is.\n");
    EXPECT_EQ(ReadBytes(a + ".xml"), "mine");
    EXPECT_EQ(ReadBytes(photos + "/other.xml"), "mine");

    // A workbook made read-only likewise.
    ASSERT_TRUE(WriteBytes(a + ".xls", "mine"));
    ASSERT_EQ(::chmod((a + ".xls").c_str(), 0444), 0);
    frametest::CloseProgress(frame.get());
    Command(ID_EXPORT_EXCEL);
    EXPECT_EQ(Log(), a + "Done.\nError(0x80040905): The program cannot access the file " + a +
                         ".xls. This file should be closed. (" + std::strerror(EACCES) + ")\n");
    EXPECT_EQ(ReadBytes(a + ".xls"), "mine");
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(BatchTest, AChangeWithItsModificationTimePutBackIsNotOverwritten)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    StartFrame();
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "mine"));
    // Another program changes a byte and puts the modification time back.
    SetReplaceImageHook([](const std::string& target, ReplaceStage stage) {
        if (stage != ReplaceStage::Start)
            return;
        struct stat st {};
        ::stat(target.c_str(), &st);
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        const std::size_t at = static_cast<std::size_t>(st.st_size) - 3;
        ::pwrite(fd, "x", 1, static_cast<off_t>(at));
        ::close(fd);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, target.c_str(), times, 0);
    });
    const std::string read = ReadBytes(a);
    Select({"a.jpg"});
    Batch(BATCH_OP_EDIT);
    EXPECT_EQ(Log(), "Updating ...\n" + a + " ... Fail.Done.\nError(0x80040906): The file " + a +
                         " has been changed by another program; it has been left as it is.\n");
    std::string theirs = read;
    theirs[theirs.size() - 3] = 'x';
    EXPECT_EQ(ReadBytes(a), theirs);
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(BatchTest, OnASlowDiskTheWindowAnswersWhileAStepWorksOnItsFiles)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("Reagan.jpg", "b.jpg");
    StartFrame();
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "mine"));
    // The watchdog: a timer of the window's event loop.
    std::atomic<int> ticks{0};
    QTimer watchdog;
    watchdog.setInterval(5);
    QObject::connect(&watchdog, &QTimer::timeout, [&] { ++ticks; });
    watchdog.start();
    // The slow disk: every piece of file work of a step waits until the
    // window's loop has run twice (given up after 3 s, which counts as a stall).
    std::atomic<int> slowed{0};
    std::atomic<int> stalls{0};
    const auto slowDisk = [&] {
        ++slowed;
        const int from = ticks;
        for (int i = 0; i < 300 && ticks < from + 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ticks < from + 2)
            ++stalls;
    };
    SetReplaceImageHook([&](const std::string&, ReplaceStage) { slowDisk(); });
    const ImiFileWorkProbe outer = ImiSetFileWorkProbe(slowDisk);
    Select({"a.jpg", "b.jpg"});
    Batch(BATCH_OP_EDIT);
    ImiSetFileWorkProbe(outer);
    EXPECT_EQ(Log(), "Updating ...\n" + a + " ... OK." + b + " ... OK.Done.\n" + kWritten);
    EXPECT_GT(slowed.load(), 6);
    EXPECT_EQ(stalls.load(), 0);
    EXPECT_EQ(Tag(a, "IFD0:Artist"), "mine");
}

TEST_F(BatchTest, ALockedWorkbookEndsTheBatchAndNamesTheWorkbook)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("exiv2-canon-eos-20d.jpg", "b.jpg");
    const std::string c = Copy("FurnaceCreekInn2.jpg", "c.jpg");
    dirs.Dir().MakeFolder("home/photos/b.jpg.xls"); // cannot be replaced by a workbook
    StartFrame();
    Select({"a.jpg", "b.jpg", "c.jpg"});
    Command(ID_EXPORT_EXCEL);
    EXPECT_EQ(Log(), a + " ... OK." + b + "Done.\nError(0x80040905): The program cannot access the file " +
                         b + ".xls. This file should be closed.\n");
    EXPECT_TRUE(fs::is_regular_file(a + ".xls"));
    EXPECT_FALSE(fs::exists(c + ".xls"));
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(BatchTest, AFileThatCannotBeWrittenIsReportedAndKeptWhole)
{
    const struct {
        const char* corpus;
        const char* name;
    } cases[] = {
        {"FujiFilm.raf", "a.raf"},
        // Exiv2 crashes writing this one: it is refused before.
        {"issue_ghsa_496f_x7cq_cq39_poc.jpg", "b.jpg"},
    };
    for (const auto& c : cases)
        Copy(c.corpus, c.name);
    StartFrame(true, false);
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "x"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = photos + "/" + c.name;
        frametest::CloseProgress(frame.get());
        Select({c.name});
        Batch(BATCH_OP_EDIT);
        // The library's reason follows the file's outcome and the code's text.
        const std::string log = Log();
        const std::string head = "Updating ...\n" + path + " ... Fail. (";
        ASSERT_EQ(log.rfind(head, 0), 0u) << log;
        const std::size_t end = log.find(")Done.\n", head.size());
        ASSERT_NE(end, std::string::npos) << log;
        const std::string reason = log.substr(head.size(), end - head.size());
        EXPECT_FALSE(reason.empty());
        EXPECT_EQ(log.substr(end), ")Done.\nError(0x80040261): Feature is not supported. (" + reason + ")\n");
        EXPECT_EQ(ReadBytes(path), ReadBytes((kCorpus / c.corpus).string()));
    }
    EXPECT_TRUE(Leftovers().isEmpty());
    EXPECT_TRUE(FolderEntries(QString::fromStdString(Trash() + "/files")).isEmpty());
}

TEST_F(BatchTest, AFileWeMayNotRewriteIsRefusedBeforeAnyWork)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("exiv2-canon-eos-20d.jpg", "b.jpg");
    ASSERT_EQ(::chmod(a.c_str(), 0444), 0); // read-only, for the superuser as well
    const std::string elsewhere = dirs.Dir().MakeFolder("home/elsewhere") + "/b.jpg";
    ASSERT_EQ(::link(b.c_str(), elsewhere.c_str()), 0);
    const struct {
        const char* name;
        std::string path;
        std::string error;
    } cases[] = {
        {"a.jpg", a, std::string("Error(0x80070005): ") + std::strerror(EACCES) + "\n"},
        {"b.jpg", b,
         "Error(0x80040907): The file " + b +
             " has more than one name (hard links), which a rewrite would separate; it has been left as it "
             "is.\n"},
    };
    StartFrame(true, true);
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "x"));
    // Nothing at all is made in the folder: no new file was begun.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, photos.c_str(), IN_CREATE | IN_MOVED_TO), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = ReadBytes(c.path);
        frametest::CloseProgress(frame.get());
        Select({c.name});
        Batch(BATCH_OP_EDIT);
        EXPECT_EQ(Log(), "Updating ...\n" + c.path + " ... Fail.Done.\n" + c.error);
        EXPECT_EQ(ReadBytes(c.path), before);
    }
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "something was made in the folder";
    ::close(watch);
    EXPECT_EQ(ReadBytes(elsewhere), ReadBytes(b));
    EXPECT_TRUE(Leftovers().isEmpty());
    EXPECT_TRUE(FolderEntries(QString::fromStdString(Trash() + "/files")).isEmpty());
}

TEST_F(BatchTest, ExtendedAttributesAndAnAclSurviveARewriteAndTheExportsKeepTheirs)
{
    if (const std::string problem = testutil::XattrSupportProblem(photos); !problem.empty())
        GTEST_SKIP() << problem;
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string acl = testutil::MakeTestAcl();
    ASSERT_EQ(::chmod(a.c_str(), 0640), 0);
    ASSERT_EQ(testutil::SetXattr(a, "user.xdg.tags", "ship,navy"), 0);
    ASSERT_EQ(testutil::SetXattr(a, "system.posix_acl_access", acl), 0);
    // Exports of an earlier day that the user tagged and made private.
    for (const char* extension : {".txt", ".xls"}) {
        ASSERT_TRUE(testutil::WriteBytes(a + extension, "an old export"));
        ASSERT_EQ(::chmod((a + extension).c_str(), 0600), 0);
        ASSERT_EQ(testutil::SetXattr(a + extension, "user.xdg.tags", "export"), 0);
    }
    StartFrame(true, false);
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "mine"));
    Select({"a.jpg"});
    Batch(BATCH_OP_EDIT);
    EXPECT_EQ(Log(), "Updating ...\n" + a + " ... OK.Done.\n" + kWritten);
    EXPECT_EQ(Tag(a, "IFD0:Artist"), "mine");
    EXPECT_EQ(testutil::GetXattr(a, "user.xdg.tags"), "ship,navy");
    EXPECT_EQ(testutil::GetXattr(a, "system.posix_acl_access"), acl);
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    Select({"a.jpg"});
    Command(ID_EXPORT_CSV);
    Select({"a.jpg"});
    Command(ID_EXPORT_EXCEL);
    for (const char* extension : {".txt", ".xls"}) {
        SCOPED_TRACE(extension);
        EXPECT_NE(ReadBytes(a + extension), "an old export");
        EXPECT_EQ(testutil::GetXattr(a + extension, "user.xdg.tags"), "export");
        ASSERT_EQ(::stat((a + extension).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(BatchTest, AFileChangedWhileTheBatchRunsIsNotReplaced)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    StartFrame(true, false);
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "mine"));
    // Another program saves the file just before ours would take its place.
    SetReplaceImageHook([](const std::string& target, ReplaceStage stage) {
        if (stage != ReplaceStage::Start)
            return;
        Exiftool({"-Artist=theirs", QString::fromStdString(target)});
    });
    Select({"a.jpg"});
    Batch(BATCH_OP_EDIT);

    EXPECT_EQ(Log(), "Updating ...\n" + a + " ... Fail.Done.\nError(0x80040906): The file " + a +
                         " has been changed by another program; it has been left as it is.\n");
    EXPECT_EQ(Tag(a, "IFD0:Artist"), "theirs");
    EXPECT_TRUE(Leftovers().isEmpty());
    EXPECT_TRUE(FolderEntries(QString::fromStdString(Trash() + "/files")).isEmpty());
    EXPECT_TRUE(FolderEntries(QString::fromStdString(Trash() + "/info")).isEmpty());
}

// The other program's file met in the swap could not be given its path back
// (a program moved the path's file away at that moment): it is kept under a
// visible name, and the log says where.
TEST_F(BatchTest, AnotherProgramsFileThatCannotGetItsPathBackIsKeptBesideIt)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    StartFrame(true, false);
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "mine"));
    SetReplaceImageHook([](const std::string& target, ReplaceStage stage) {
        if (stage == ReplaceStage::BeforeSwap) {
            testutil::WriteBytes(target + ".theirs", "their file");
            ::rename((target + ".theirs").c_str(), target.c_str());
        } else if (stage == ReplaceStage::AfterSwap) {
            ::rename(target.c_str(), (target + ".moved").c_str());
        }
    });
    Select({"a.jpg"});
    Batch(BATCH_OP_EDIT);

    const std::string kept = a + " (kept 1)";
    EXPECT_EQ(Log(), "Updating ...\n" + a + " ... Fail. (another program's version is kept as " + kept +
                         ")Done.\nError(0x80040906): The file " + a +
                         " was changed by another program while it was being replaced; the other program's "
                         "version is kept as " +
                         kept + ".\n");
    EXPECT_EQ(testutil::ReadBytes(kept), "their file");
    EXPECT_EQ(Tag(a + ".moved", "IFD0:Artist"), "mine");
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(BatchTest, AVanishedFileFailsWithItsReasonAndNoSelectionStillReports)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("exiv2-canon-eos-20d.jpg", "b.jpg");
    StartFrame();
    Select({"a.jpg", "b.jpg"});
    ASSERT_EQ(::unlink(a.c_str()), 0);
    Command(ID_EXPORT_CSV);
    const std::string completion =
        std::string("Export completed.The resulting Text files have the same names as\n") + kExportLines[0] +
        kExportLines[1] + kExportLines[2] +
        "The resulting Text files location in the source images directory.\n";
    // The other files are done; the end claims no completion for the one that failed.
    EXPECT_EQ(Log(), a + " ... Fail. (" + std::strerror(ENOENT) + ")" + b +
                         " ... OK.Done.\nFiles that failed: 1. The others are done.\n");
    const auto* bar = frametest::ProgressControl<QProgressBar>(frame.get(), CProgressDialog::kProgressId);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->value(), 2); // the vanished file counts too
    const auto* status = frametest::ProgressControl<QLabel>(frame.get(), CProgressDialog::kStatusId);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text().toStdString(), b);
    EXPECT_FALSE(fs::exists(a + ".txt"));

    FileListOf(*frame)->GetListCtrl()->selectionModel()->clearSelection();
    frametest::CloseProgress(frame.get());
    Command(ID_EXPORT_CSV);
    EXPECT_EQ(Log(), "Done.\n" + completion);
}

// ---- Stopping ----------------------------------------------------------------------------------

TEST_F(BatchTest, ANewBatchStopsTheRunningOneWhichReportsInTheSameLog)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("exiv2-canon-eos-20d.jpg", "b.jpg");
    StartFrame();
    Select({"a.jpg", "b.jpg"});
    AtFirstRow(frame.get(), [f = frame.get()] { f->StartBatch(BATCH_OP_EXPORT_TEXT); });
    frame->StartBatch(BATCH_OP_EXPORT_XML);
    ASSERT_TRUE(PumpUntil(
        [&] { return fs::exists(b + ".txt") && !MainFrameTestAccess::BatchWorker(*frame).IsRunning(); },
        60000));
    WaitForBatch();

    // The first batch did one row and stopped without a completion or error
    // line; the second walked what was still selected.
    EXPECT_EQ(Log(), a + " ... OK.Done.\n" + a + " ... OK." + b + " ... OK.Done.\n" +
                         "Export completed.The resulting Text files have the same names as\n" +
                         kExportLines[0] + kExportLines[1] + kExportLines[2] +
                         "The resulting Text files location in the source images directory.\n");
    EXPECT_TRUE(fs::exists(a + ".xml"));
    EXPECT_FALSE(fs::exists(b + ".xml"));
}

TEST_F(BatchTest, AnEditorOpenedWhileAnEditBatchRunsLeavesThatBatchsEditAlone)
{
    Copy("Reagan.jpg", "a.jpg");
    Copy("exiv2-canon-eos-20d.jpg", "b.jpg");
    Copy("exiv2-nikon-d70.jpg", "c.jpg");
    Copy("exiv2-empty.jpg", "d.jpg");
    StartFrame();
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "First"));
    Select({"a.jpg", "b.jpg", "c.jpg"});
    ASSERT_TRUE(MainFrameTestAccess::CurrentImage(*frame));

    // Once the first row is done, the user shows a file and opens its Artist
    // editor; the batch's other rows run while it is up, and it is cancelled
    // when they are through.
    bool opened = false;
    bool editorRan = false;
    int rowsBeforeEditor = -1;
    SetMessageTraceHook([&](const MessageTrace& t) {
        if (t.message != WM_USER_BATCH_ITEM || opened)
            return;
        opened = true;
        AfterStep(frame.get(), [&] {
            edittest::OnModal<QDialog>(
                [&](QDialog& editor) {
                    rowsBeforeEditor =
                        frametest::ProgressControl<QProgressBar>(frame.get(), CProgressDialog::kProgressId)
                            ->value();
                    PumpUntil([&] { return !MainFrameTestAccess::BatchWorker(*frame).IsRunning(); }, 60000);
                    editor.reject();
                },
                &editorRan);
            CFileListModel* model = FileListOf(*frame)->GetModel();
            frame->ShowItem(model->GetItem(model->GetPosition(0)));
            EXPECT_FALSE(frame->EditPropertyValue(Id("/Exif/Image/Artist")));
        });
    });
    StartEdit();
    ASSERT_TRUE(
        PumpUntil([&] { return opened && !MainFrameTestAccess::BatchWorker(*frame).IsRunning(); }, 60000));
    QCoreApplication::processEvents();
    SetMessageTraceHook({});
    ASSERT_TRUE(editorRan);
    EXPECT_LT(rowsBeforeEditor, 3);

    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        EXPECT_EQ(Tag(photos + "/" + name, "IFD0:Artist"), "First") << name;
    // The pending edit is still the batch's: the next edit batch writes it.
    Select({"d.jpg"});
    Batch(BATCH_OP_EDIT);
    EXPECT_EQ(Tag(photos + "/d.jpg", "IFD0:Artist"), "First");
}

TEST_F(BatchTest, AnImportCommandEndsTheRunningBatchBeforeItTakesItsFile)
{
    Copy("Reagan.jpg", "a.jpg");
    Copy("exiv2-canon-eos-20d.jpg", "b.jpg");
    const auto workbook = [&](const std::string& name, const std::string& artist) {
        const std::string path = dirs.Dir().Sub(name);
        Platform::CXlsSystem system;
        system.Initialize();
        auto db = system.CreateDatabase();
        EXPECT_TRUE(db->Open(nullptr, Platform::XlsConnectionText(path, false), "", "", 0));
        EXPECT_TRUE(db->ExecuteSQL(kExcelCreateTable));
        EXPECT_EQ(InsertExcelRows(*db, {{"/Exif/Image/Artist", artist}}), 1u);
        EXPECT_TRUE(db->Close());
        return path;
    };
    const struct {
        int command;
        std::string first, second;
    } cases[] = {
        {ID_IMPORT_CSV, dirs.Dir().MakeFile("first.txt", "/Exif/Image/Artist, First\n"),
         dirs.Dir().MakeFile("second.txt", "/Exif/Image/Artist, Second\n")},
        {ID_IMPORT_EXCEL, workbook("first.xls", "First"), workbook("second.xls", "Second")},
    };
    StartFrame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string b0 = Tag(photos + "/b.jpg", "IFD0:Artist");
        // The Artist of both files as each batch ends: the first batch ends
        // before the second import's file is taken, so it wrote only the first's value.
        std::vector<std::pair<std::string, std::string>> atEnd;
        bool asked = false;
        SetMessageTraceHook([&](const MessageTrace& t) {
            if (t.message == WM_USER_BATCH_DONE)
                atEnd.emplace_back(Tag(photos + "/a.jpg", "IFD0:Artist"),
                                   Tag(photos + "/b.jpg", "IFD0:Artist"));
            if (t.message != WM_USER_BATCH_ITEM || asked)
                return;
            asked = true;
            // The second import is chosen once the first batch's row is done.
            QMetaObject::invokeMethod(
                frame.get(),
                [&, command = c.command, second = c.second] {
                    chosenFile = second;
                    frame->OnCommand(command, 0);
                },
                Qt::QueuedConnection);
        });
        Select({"a.jpg", "b.jpg"});
        chosenFile = c.first;
        EXPECT_TRUE(frame->OnCommand(c.command, 0));
        ASSERT_TRUE(PumpUntil([&] { return atEnd.size() == 2; }, 60000));
        WaitForBatch();
        SetMessageTraceHook({});
        ASSERT_EQ(atEnd.size(), 2u);
        EXPECT_EQ(atEnd[0], std::make_pair(std::string("First"), b0));
        EXPECT_EQ(atEnd[1], std::make_pair(std::string("Second"), std::string("Second")));
    }
}

TEST_F(BatchTest, ClosingTheProgressDialogStopsTheBatch)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("exiv2-canon-eos-20d.jpg", "b.jpg");
    StartFrame();
    Select({"a.jpg", "b.jpg"});
    QString logAtClose;
    AtFirstRow(frame.get(), [&, f = frame.get()] {
        // Close stops the batch first; its end still reaches the log before
        // the window goes (later, once the click has returned).
        const QPointer<QPlainTextEdit> log =
            frametest::ProgressControl<QPlainTextEdit>(f, CProgressDialog::kLogId);
        frametest::CloseProgress(f);
        ASSERT_TRUE(log);
        logAtClose = log->toPlainText();
    });
    frame->StartBatch(BATCH_OP_EXPORT_TEXT);
    ASSERT_TRUE(PumpUntil([&] { return !frametest::ProgressWindow(frame.get()); }, 60000));
    WaitForBatch();

    EXPECT_EQ(logAtClose.toStdString(), a + " ... OK.Done.\n");
    EXPECT_TRUE(fs::exists(a + ".txt"));
    EXPECT_FALSE(fs::exists(b + ".txt"));
    EXPECT_FALSE(MainFrameTestAccess::BatchWorker(*frame).IsRunning());
}

// The write helper stops answering (as if stopped from outside); the next
// write waits for it. Answers its process id.
int HangWriteHelper()
{
    ImiStartWriteHelper();
    const int pid = ImiWriteHelperPid();
    EXPECT_GT(pid, 0);
    EXPECT_EQ(::kill(pid, SIGSTOP), 0);
    return pid;
}

// Counts the paint events of one window's widgets.
class CPaintCounter : public QObject {
public:
    explicit CPaintCounter(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    ~CPaintCounter() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget && widget->window() == m_window)
            ++count;
        return false;
    }

private:
    QWidget* m_window;
};

// A write whose helper hangs keeps the window alive: its timers fire, the
// progress dialog paints, and a click on the dialog's Close ends the wait at
// once; the helper is killed and the file stays as it was. Stopped through
// the dialog's owner (what Close does first), the row says why; left alone,
// the time limit fails the row saying that the write did not finish.
TEST_F(BatchTest, AHungWriteHelperLeavesTheWindowAliveAndTheProgressDialogStopsIt)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("exiv2-canon-eos-20d.jpg", "b.jpg");
    const std::string bytesA = ReadBytes(a);
    const std::string bytesB = ReadBytes(b);
    StartFrame();
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "Never"));
    Select({"a.jpg", "b.jpg"});

    int ticks = 0;
    bool clicked = false;
    std::unique_ptr<CPaintCounter> paints;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QDialog* window = frametest::ProgressWindow(frame.get());
        if (!WaitsForTheHelper() || !window || clicked)
            return;
        if (++ticks == 1)
            paints = std::make_unique<CPaintCounter>(window);
        window->update();
        if (ticks == 5) {
            clicked = true;
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("idc_2")), Qt::LeftButton);
        }
    });
    timer.start(20);
    int helper = HangWriteHelper();
    StartEdit();
    ASSERT_TRUE(
        PumpUntil([&] { return clicked && !MainFrameTestAccess::BatchWorker(*frame).IsRunning(); }, 60000));
    timer.stop();
    ASSERT_TRUE(paints);
    EXPECT_GT(paints->count, 0);
    paints.reset();
    EXPECT_FALSE(frametest::ProgressWindow(frame.get()));
    EXPECT_NE(::kill(helper, 0), 0); // killed and reaped
    EXPECT_EQ(ReadBytes(a), bytesA);
    EXPECT_EQ(ReadBytes(b), bytesB); // the batch stopped after the first row
    EXPECT_TRUE(Leftovers().isEmpty());

    ticks = 0;
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        if (WaitsForTheHelper() && ++ticks == 3)
            MainFrameTestAccess::ProgressClosed(*frame);
    });
    stopper.start(20);
    helper = HangWriteHelper();
    StartEdit();
    WaitForBatch();
    stopper.stop();
    EXPECT_EQ(Log(),
              "Updating ...\n" + a +
                  " ... Fail. (stopped before the new file was complete; the file is left as it is)Done.\n");
    EXPECT_NE(::kill(helper, 0), 0);

    frametest::CloseProgress(frame.get());
    HangWriteHelper();
    const int limit = CImiImage::GetWriteTimeout();
    CImiImage::SetWriteTimeout(1000);
    StartEdit();
    WaitForBatch();
    CImiImage::SetWriteTimeout(limit);
    EXPECT_EQ(
        Log().rfind("Updating ...\n" + a +
                        " ... Fail. (the metadata library did not finish in time)Done.\nError(0x80040272): ",
                    0),
        0u)
        << Log();
    EXPECT_EQ(ReadBytes(a), bytesA);
    EXPECT_EQ(ReadBytes(b), bytesB);
    EXPECT_TRUE(Leftovers().isEmpty());

    // A new helper serves the next write.
    frametest::CloseProgress(frame.get());
    Select({"a.jpg"});
    StartEdit();
    WaitForBatch();
    EXPECT_EQ(Log(), "Updating ...\n" + a + " ... OK.Done.\n" + kWritten);
    EXPECT_EQ(Tag(a, "IFD0:Artist"), "Never");
}

// Closing the window while a write waits for a hung helper: the close waits
// until the step is over, the write is given up, and then the window closes.
TEST_F(BatchTest, ClosingTheWindowWhileAWriteWaitsGivesItUpAndClosesAfterTheStep)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("exiv2-canon-eos-20d.jpg", "b.jpg");
    const std::string bytesA = ReadBytes(a);
    StartFrame();
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "Never"));
    Select({"a.jpg", "b.jpg"});
    bool asked = false;
    bool closedAtOnce = true;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!WaitsForTheHelper() || asked)
            return;
        asked = true;
        closedAtOnce = frame->close();
    });
    timer.start(20);
    const int helper = HangWriteHelper();
    StartEdit();
    ASSERT_TRUE(PumpUntil(
        [&] {
            return MainFrameTestAccess::IsClosing(*frame) &&
                   !MainFrameTestAccess::BatchWorker(*frame).IsRunning();
        },
        60000));
    timer.stop();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(closedAtOnce);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_NE(::kill(helper, 0), 0);
    EXPECT_EQ(ReadBytes(a), bytesA);
    EXPECT_TRUE(Leftovers().isEmpty());
}

} // namespace
