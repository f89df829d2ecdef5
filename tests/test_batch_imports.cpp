// The text, Excel and XML imports as batches: the values they set, the tags
// they report, the file dialog's folder, a workbook that cannot be read, and
// an import file read once however large.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include "app/editing/filedialog.h"
#include "app/editing/metadataexchange.h"
#include "app/platform/xlsdbkit.h"
#include "imilib/imichildtask.h"
#include "res/resource.h"
#include "tests/support/batch_testutil.h"

using namespace batchtest;

namespace {

using BatchImportTest = BatchTest;

// The import file mixes CRLF and LF line ends, a blank line, quoted values with inner quotes, an
// IPTC row, an unknown tag and an unquoted row. Only the two EXIF rows land, in both files; the
// unknown tag is reported by name and the IPTC row is dropped without a word.
TEST_F(BatchImportTest, ATextImportSetsItsExifValuesAndReportsTheTagsItCannotSet)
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
    // Read before the import so that the later check compares against this file's own headline,
    // whatever the corpus holds.
    const std::string headline = Tag(a, "IPTC:Headline");
    chosenFile = import;
    Select({"a.jpg", "b.jpg"});
    Command(ID_IMPORT_CSV);

    // A single dialog: the import asks for its file once for the whole batch, not once for each
    // selected image.
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].owner, frame.get());
    EXPECT_EQ(dialogs[0].filters, (std::vector<std::pair<QString, QString>>{{"Text Files (*.txt)", "*.txt"},
                                                                            {"All Files (*.*)", "*.*"}}));
    EXPECT_EQ(dialogs[0].defaultExtension, QStringLiteral("txt"));
    // The refused tag comes after a blank line following the completion text, and is listed once
    // although both files met the same row.
    EXPECT_EQ(Log(), a + " ... OK.\n" + b + " ... OK.\nDone.\nImport completed.\n" +
                         "\nThe tag /Exif/Image/NoSuchTag is not available for editing\n");
    for (const std::string& file : {a, b}) {
        EXPECT_EQ(Tag(file, "IFD0:Artist"), "O'Brien \"the 2nd\" Jr") << file;
        EXPECT_EQ(Tag(file, "IFD0:Copyright"), "'); DROP TABLE Orvella;--") << file;
    }
    EXPECT_EQ(Tag(a, "IPTC:Headline"), headline);

    // Cancelled: nothing happens.
    const std::string log = Log();
    // The bytes are kept so the cancelled command is shown to leave both files alone, not just the
    // log.
    const std::string bytesA = ReadBytes(a), bytesB = ReadBytes(b);
    // An empty chosen path makes the dialog answer as cancelled.
    chosenFile.clear();
    Command(ID_IMPORT_CSV);
    EXPECT_EQ(Log(), log);
    EXPECT_EQ(ReadBytes(a), bytesA);
    EXPECT_EQ(ReadBytes(b), bytesB);

    // An import that processes no file reports no refused tags of an earlier one.
    FileListOf(*frame)->GetListCtrl()->selectionModel()->clearSelection();
    // Closing the earlier progress window lets Log show only the next batch's lines.
    frametest::CloseProgress(frame.get());
    chosenFile = import;
    Command(ID_IMPORT_CSV);
    // With no file selected the batch still ends with Done and the completion text, and the tag
    // refused by the previous import does not carry over.
    EXPECT_EQ(Log(), "Done.\nImport completed.\n");

    // A file that cannot be read ends the batch at the first image, saying why.
    chosenFile = dirs.Dir().Sub("gone.txt");
    frametest::CloseProgress(frame.get());
    Select({"a.jpg", "b.jpg"});
    Command(ID_IMPORT_CSV);
    // The failure shows twice: on the first image's row with the short file name, and in the final
    // Error line with the full path. The second image gets no row because the batch ends at the
    // first.
    EXPECT_EQ(Log(), a + " ... Fail. (the import file gone.txt cannot be read: " + std::strerror(ENOENT) +
                         ")\nDone.\nError(0x80040904): The file " + chosenFile + " cannot be opened. (" +
                         std::strerror(ENOENT) + ")\n");
}

// A row whose tag the write does not store (XMP is written only by the
// copies) is refused by name, and a file it would be the only change to is
// left as it is.
TEST_F(BatchImportTest, AnImportRowTheWriteDoesNotStoreIsReportedNotStored)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    // A single XMP row, which the write refuses, so the file would receive no change at all.
    const std::string import = dirs.Dir().MakeFile("import.txt", "\"/Xmp/Exif/Color Space\", \"2\"\n");
    StartFrame(true);
    chosenFile = import;
    Select({"a.jpg"});
    Command(ID_IMPORT_CSV);
    EXPECT_EQ(Log(), a + " ... Nothing to change, left as it is.\nDone.\n"
                         "No file needed a change: no file has been rewritten.\n"
                         "\nThe tag /Xmp/Exif/Color Space is not available for editing\n");
    // Compared byte for byte with the corpus original rather than with a copy taken after the
    // frame started.
    EXPECT_EQ(ReadBytes(a), ReadBytes((kCorpus / "Reagan.jpg").string()));
    EXPECT_FALSE(fs::exists(Trash() + "/files/a.jpg"));
}

// An import's file dialog opens in the folder last chosen for that kind of
// file, else in the folder of the image shown; never in the working folder.
TEST_F(BatchImportTest, AnImportsDialogOpensWhereItsKindOfFileWasChosenLastElseBesideTheImage)
{
    // Clears the remembered folders so the first dialog must fall back to the image's folder,
    // whatever earlier tests chose.
    ForgetFileDialogFolders();
    Copy("Reagan.jpg", "a.jpg");
    StartFrame();
    Select({"a.jpg"});
    ASSERT_TRUE(MainFrameTestAccess::CurrentImage(*frame));
    const QString imageFolder = QString::fromStdString(photos);
    const std::string imports = dirs.Dir().MakeFolder("imports");

    chosenFile.clear(); // cancelled: nothing is remembered
    Command(ID_IMPORT_XML);
    // A chosen file that does not parse still counts as chosen: the next XML dialog opens in its
    // folder even though that import fails.
    chosenFile = dirs.Dir().MakeFile("imports/a.xml", "<not xml");
    Command(ID_IMPORT_XML);
    chosenFile.clear();
    Command(ID_IMPORT_XML);
    Command(ID_IMPORT_CSV); // another kind
    // The four dialogs trace the rule: cancelled leaves the image folder, the malformed choice
    // still opens in the image folder, then imports is remembered for XML, and the text import has
    // its own memory and so starts beside the image.
    ASSERT_EQ(dialogs.size(), 4u);
    EXPECT_EQ(dialogs[0].folder, imageFolder);
    EXPECT_EQ(dialogs[1].folder, imageFolder);
    EXPECT_EQ(dialogs[2].folder, QString::fromStdString(imports));
    EXPECT_EQ(dialogs[3].folder, imageFolder);
    for (const OpenFileDialogRequest& request : dialogs)
        EXPECT_NE(request.folder, QDir::currentPath());
}

TEST_F(BatchImportTest, AnImportKeepsEveryOccurrenceOfARepeatedTag)
{
    // Starting from an image with no metadata means the only keywords and categories are the ones
    // exiftool writes next.
    const std::string a = Copy("exiv2-empty.jpg", "a.jpg");
    ASSERT_TRUE(Exiftool({"-IPTC:Keywords=alpha", "-IPTC:Keywords=beta", "-IPTC:Keywords=gamma",
                          "-IPTC:SupplementalCategories=one", "-IPTC:SupplementalCategories=two",
                          QString::fromStdString(a)}));
    const std::string keywords = Tag(a, "IPTC:Keywords");
    // exiftool reports the repeated tag as a list, so comparing the whole list after the import
    // catches a lost or reordered occurrence.
    ASSERT_EQ(keywords, "[\"alpha\",\"beta\",\"gamma\"]");
    const std::string categories = Tag(a, "IPTC:SupplementalCategories");
    StartFrame();
    chosenFile = dirs.Dir().MakeFile("import.txt", "\"/Exif/Image/Artist\", \"Someone\"\r\n");
    Select({"a.jpg"});
    Command(ID_IMPORT_CSV);

    EXPECT_EQ(Log(), a + " ... OK.\nDone.\nImport completed.\n");
    EXPECT_EQ(Tag(a, "IFD0:Artist"), "Someone");
    EXPECT_EQ(Tag(a, "IPTC:Keywords"), keywords);
    EXPECT_EQ(Tag(a, "IPTC:SupplementalCategories"), categories);
}

// A text import of a million tags that do not exist: the file is read once
// for the whole batch (a change of it meanwhile changes nothing), its real
// tags are set in every file, and the report names the first refused tags and
// counts the others.
TEST_F(BatchImportTest, AMillionUnknownTagsImportWithTheFileReadOnceAndABoundedReport)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("exiv2-canon-eos-20d.jpg", "b.jpg");
    constexpr int kUnknown = 1000000;
    std::string text = "\"/Exif/Image/Artist\", \"Ansel\"\r\n";
    char line[32];
    for (int i = 0; i < kUnknown; ++i) {
        // Each unknown tag is /Exif/Q/ followed by i in hex, so the expected report can rebuild
        // the first kMaxListed names with the same format.
        std::snprintf(line, sizeof line, "/Exif/Q/%x,\n", i);
        text += line;
    }
    text += "\"/Exif/Image/Copyright\", \"Vantorne\"\r\n";
    // The generated file must stay within kMaxCsvFileSize, so this covers a large file that is
    // accepted rather than the size limit.
    ASSERT_LE(text.size(), kMaxCsvFileSize);
    const std::string import = dirs.Dir().MakeFile("import.txt", text);
    text.clear();
    StartFrame();
    // At the first row the import file is overwritten with a lone Artist line. Since both files
    // still end with Ansel and Vantorne, the file was read before that row and not again for the
    // second image.
    AtFirstRow(frame.get(), [&] { testutil::WriteBytes(import, "\"/Exif/Image/Artist\", \"Changed\"\r\n"); });
    chosenFile = import;
    Select({"a.jpg", "b.jpg"});
    Command(ID_IMPORT_CSV);
    SetMessageTraceHook({});

    std::string expected = a + " ... OK.\n" + b + " ... OK.\nDone.\nImport completed.\n";
    for (std::size_t i = 0; i < ImportRefusals::kMaxListed; ++i) {
        std::snprintf(line, sizeof line, "%zx", i);
        expected += std::string("\nThe tag /Exif/Q/") + line + " is not available for editing";
    }
    // Only kMaxListed tags are named; the rest go into one count line, 1000000 minus kMaxListed,
    // so the report does not grow with the file.
    expected += "\n" + std::to_string(kUnknown - ImportRefusals::kMaxListed) +
                " more tags are not available for editing\n";
    EXPECT_EQ(Log(), expected);
    for (const std::string& file : {a, b}) {
        EXPECT_EQ(Tag(file, "IFD0:Artist"), "Ansel") << file;
        EXPECT_EQ(Tag(file, "IFD0:Copyright"), "Vantorne") << file;
    }
}

TEST_F(BatchImportTest, AnExcelImportTakesTheWorkbooksExifRowsVerbatim)
{
    const std::string a = Copy("exiv2-canon-eos-20d.jpg", "a.jpg");
    const std::string workbook = dirs.Dir().Sub("import.xls");
    {
        // Values with apostrophes, brackets and double quotes must come back unchanged. The
        // ExposureTime value is no time and is refused by name, while the IPTC row is dropped
        // without a report.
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
        // All five rows must be in the workbook before the import reads it.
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
    EXPECT_EQ(Log(), a + " ... OK.\nDone.\nImport completed.\n" +
                         "\nThe tag /Exif/Photo/ExposureTime is not available for editing\n");
    EXPECT_EQ(Tag(a, "IFD0:Artist"), "O'Brien");
    EXPECT_EQ(Tag(a, "IFD0:Copyright"), "x'); DELETE FROM [Orvella$]; --");
    EXPECT_EQ(Tag(a, "IFD0:ImageDescription"), "say \"cheese\"");
    EXPECT_EQ(Tag(a, "IPTC:Headline"), headline); // the IPTC row is dropped, not refused
    // Refused rows are reported in the log only; the import raises no message box.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BatchImportTest, AnExcelImportThatCannotReadItsWorkbookShowsWhyAndStartsNothing)
{
    const std::string a = Copy("exiv2-canon-eos-20d.jpg", "a.jpg");
    const std::string before = ReadBytes(a);
    // This workbook holds only a table named Other, so it opens, but the import finds no table of
    // its own in it.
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
    // A missing file cannot be opened, the workbook without the table has an invalid format, and
    // the same workbook with a crashing reader is reported as one that cannot be opened.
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
    // The hook raises SIGSEGV as the child starts; the test process must outlive it and still show
    // the box.
    const ImiChildStartHook crash = [] { ::raise(SIGSEGV); };
    for (const auto& c : cases) {
        boxes.clear();
        chosenFile = c.file;
        // The earlier hook is restored straight after the command, so the crash applies only to
        // the case that asks for it.
        const ImiChildStartHook outer = ImiSetChildStartHook(c.readerCrashes ? crash : nullptr);
        Command(ID_IMPORT_EXCEL);
        ImiSetChildStartHook(outer);
        // Each case gives exactly one box, since boxes is cleared at the top of the loop.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.toStdString(), c.text);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Orvella"));
        EXPECT_EQ(boxes[0].type, MB_OK);
        // Nothing was read: no batch started, the file is as it was.
        EXPECT_FALSE(frametest::ProgressWindow(frame.get()));
        EXPECT_EQ(ReadBytes(a), before);
    }
}

TEST_F(BatchImportTest, AnXmlImportTakesTheValuesOfAnotherImagesExport)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("exiv2-empty.jpg", "b.jpg");
    // b gets Make and Model from exiftool, and after importing a's export it must hold a's values
    // instead, so the export and import carry these tags across images.
    ASSERT_TRUE(Exiftool({"-Make=Canon", "-Model=EOS", QString::fromStdString(b)}));
    StartFrame();
    Select({"a.jpg"});
    Command(ID_EXPORT_XML);
    ASSERT_TRUE(fs::exists(a + ".xml"));

    chosenFile = a + ".xml";
    Select({"b.jpg"});
    // Closing the export's progress window lets the log show only the import.
    frametest::CloseProgress(frame.get());
    Command(ID_IMPORT_XML);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].filters, (std::vector<std::pair<QString, QString>>{{"XML Files (*.xml)", "*.xml"},
                                                                            {"All Files (*.*)", "*.*"}}));
    EXPECT_EQ(Log(), b + " ... OK.\nDone.\nImport completed.\n");
    EXPECT_EQ(Tag(b, "IFD0:Make"), Tag(a, "IFD0:Make"));
    EXPECT_EQ(Tag(b, "IFD0:Model"), Tag(a, "IFD0:Model"));

    // A file that does not parse ends the batch with its code.
    chosenFile = dirs.Dir().MakeFile("broken.xml", "<not xml");
    const std::string before = ReadBytes(b);
    frametest::CloseProgress(frame.get());
    Command(ID_IMPORT_XML);
    // The parse failure has its own code in the Error line; the row's reason carries the same
    // words with the short file name.
    EXPECT_EQ(Log(), b +
                         " ... Fail. (the import file broken.xml cannot be read: it is not a well-formed XML "
                         "file)\nDone.\nError(0x80040310): The import file " +
                         chosenFile + " cannot be read: it is not a well-formed XML file\n");
    // The failed import leaves b byte for byte as it was before the command.
    EXPECT_EQ(ReadBytes(b), before);
}

} // namespace
