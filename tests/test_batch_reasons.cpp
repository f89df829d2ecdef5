// Every row that fails says why on its own line of the log, in words: a file
// made read-only against a folder that takes no new file, an export file that
// cannot be made, an import file that declares entities, a write whose
// process was stopped from outside against one that crashed on the file, a
// stop that came while the file was read. The report's last line leads with
// the reason, and an export says what it made.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include "app/scopeexit.h"
#include "imilib/imifilework.h"
#include "imilib/imiwait.h"
#include "imilib/imiwritehelper.h"
#include "res/resource.h"
#include "tests/support/batch_testutil.h"

using namespace batchtest;

namespace {

using BatchReasonTest = BatchTest;

// The log's lines: each ends with a line break, none runs into the next.
std::vector<std::string> Lines(const std::string& log)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end = log.find('\n'); end != std::string::npos; end = log.find('\n', from)) {
        lines.push_back(log.substr(from, end - from));
        from = end + 1;
    }
    EXPECT_EQ(from, log.size()) << "the last line has no line break: " << log;
    return lines;
}

TEST_F(BatchReasonTest, ARowWeMayNotWriteSaysWhetherTheFileOrItsFolderKeepsUsOut)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string denied = std::string("Error(0x80070005): ") + std::strerror(EACCES);
    const std::string readOnly = "the file is read-only";
    const std::string closed = "the folder does not let you write in it";
    const struct {
        const char* what;
        int command;        // 0: the edit
        bool closeFolder;   // else the photo is made read-only
        std::string reason; // on the photo's line
        std::string error;  // the report's line
    } cases[] = {
        {"an edit of a read-only photo", 0, false, readOnly, denied + " (" + readOnly + ")"},
        {"an edit in a closed folder", 0, true, closed, denied + " (" + closed + ")"},
        {"a clear in a closed folder", ID_CLEAR_EXIF, true, closed, denied + " (" + closed + ")"},
        {"a text export in a closed folder", ID_EXPORT_CSV, true,
         "the export file a.jpg.txt cannot be written: " + closed,
         "Error(0x80040904): The file " + a + ".txt cannot be opened. (" + closed + ")"},
        {"an XML export in a closed folder", ID_EXPORT_XML, true,
         "the export file a.jpg.xml cannot be written: " + closed,
         "Error(0x80040904): The file " + a + ".xml cannot be opened. (" + closed + ")"},
        {"a workbook export in a closed folder", ID_EXPORT_EXCEL, true,
         "the export file a.jpg.xls cannot be written: " + closed,
         "Error(0x80040904): The file " + a + ".xls cannot be opened. (" + closed + ")"},
    };
    StartFrame();
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "never"));
    const std::string before = ReadBytes(a);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frametest::CloseProgress(frame.get());
        Select({"a.jpg"});
        ASSERT_EQ(::chmod(c.closeFolder ? photos.c_str() : a.c_str(), c.closeFolder ? 0555 : 0444), 0);
        {
            // The superuser may write anything: here he may not.
            const testutil::NoPermissionOverride asUser;
            ASSERT_TRUE(asUser.Ok());
            if (c.command == 0)
                Batch(BATCH_OP_EDIT);
            else
                Command(c.command);
        }
        ASSERT_EQ(::chmod(photos.c_str(), 0755), 0);
        ASSERT_EQ(::chmod(a.c_str(), 0644), 0);
        const std::string head = c.command == 0 ? "Updating ...\n" : "";
        EXPECT_EQ(Log(), head + a + " ... Fail. (" + c.reason + ")\nDone.\n" + c.error + "\n");
        Lines(Log());
        EXPECT_EQ(ReadBytes(a), before);
        EXPECT_EQ(FolderEntries(QString::fromStdString(photos)), QStringList{"a.jpg"});
    }

    // The reason is longer than the log is wide: it wraps, nothing hides to the right.
    const auto* log = frametest::ProgressControl<QPlainTextEdit>(frame.get(), CProgressDialog::kLogId);
    ASSERT_TRUE(log);
    QCoreApplication::processEvents();
    EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(log->horizontalScrollBar()->maximum(), 0);
    const QTextBlock failed = log->document()->firstBlock();
    ASSERT_TRUE(failed.layout());
    EXPECT_GT(failed.layout()->lineCount(), 1) << failed.text().toStdString();
}

// The report's last line leads with what kept the row from its work, and
// says it once: a refused write is no missing feature, and an import file
// refused for one cause is not blamed on the others its code's text lists.
TEST_F(BatchReasonTest, AFailedRowsReportLeadsWithItsReasonAndSaysItOnce)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string nef = Copy("Nikon.nef", "scan.nef");
    const std::string entities = dirs.Dir().MakeFile(
        "entities.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE ExifExport [<!ENTITY who \"Ansel\">]>\n"
                        "<ExifExport><ExifInfo><Property Tag=\"/Exif/Image/Artist\"><type>ascii</type>"
                        "<count>6</count><Value>&who;</Value></Property></ExifInfo></ExifExport>\n");
    const std::string locked = dirs.Dir().MakeFile("locked.xml", "<ExifExport/>");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const std::string declares = "the file declares entities, which the program refuses for safety";
    const std::string denied = std::strerror(EACCES);
    const std::string scanner = "the scanner's data in the Nikon maker note would be left behind when the "
                                "maker note moves (Exif.Nikon3.ScanIFD)";
    const struct {
        const char* what;
        const char* name;       // the photo
        std::string importFile; // empty: an edit
        std::string log;
    } cases[] = {
        {"a NEF whose scanner data a write would leave behind",
         "scan.nef",
         {},
         "Updating ...\n" + nef + " ... Fail. (" + scanner +
             ")\nDone.\nError(0x80040261): The scanner's data in the Nikon maker note would be left behind "
             "when the maker note moves (Exif.Nikon3.ScanIFD); the file is left as it is.\n"},
        {"an XML import file that declares entities", "a.jpg", entities,
         a + " ... Fail. (the import file entities.xml cannot be read: " + declares +
             ")\nDone.\nError(0x80040310): The import file " + entities + " cannot be read: " + declares +
             "\n"},
        {"an XML import file we may not read", "a.jpg", locked,
         a + " ... Fail. (the import file locked.xml cannot be read: " + denied +
             ")\nDone.\nError(0x80070005): The import file " + locked + " cannot be read: " + denied + "\n"},
    };
    StartFrame();
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "never"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frametest::CloseProgress(frame.get());
        Select({c.name});
        const std::string photo = photos + "/" + c.name;
        const std::string before = ReadBytes(photo);
        {
            // The superuser may read anything: here he may not.
            const testutil::NoPermissionOverride asUser;
            ASSERT_TRUE(asUser.Ok());
            chosenFile = c.importFile;
            if (c.importFile.empty())
                Batch(BATCH_OP_EDIT);
            else
                Command(ID_IMPORT_XML);
        }
        EXPECT_EQ(Log(), c.log);
        Lines(Log());
        EXPECT_EQ(ReadBytes(photo), before);
    }
    EXPECT_TRUE(Leftovers().isEmpty());
}

// An export's completion text says in whole sentences, one on each line,
// what was made and where: the image's name followed by the export's extension.
TEST_F(BatchReasonTest, AnExportSaysInWholeSentencesWhatItMade)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const struct {
        int command;
        const char* kind;      // as the completion text names the files
        const char* extension; // of the export file
    } cases[] = {
        {ID_EXPORT_XML, "XML", ".xml"},
        {ID_EXPORT_EXCEL, "MS Excel", ".xls"},
        {ID_EXPORT_CSV, "text", ".txt"},
    };
    StartFrame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        frametest::CloseProgress(frame.get());
        Select({"a.jpg"});
        Command(c.command);
        const std::string kind = c.kind;
        const std::string extension = c.extension;
        // Reagan.jpg's description and caption hold line breaks, which a line of
        // the text file cannot.
        const std::string leftOut = c.command == ID_EXPORT_CSV ? frametest::kReaganTextLeftOut : "";
        EXPECT_EQ(Log(), a + " ... OK." + leftOut + "\nDone.\nExport completed.\nEach " + kind +
                             " file has its image's name followed by \"" + extension +
                             "\".\nFor example, photo.jpg is exported to photo.jpg" + extension +
                             ".\n\nEach " + kind + " file is in the folder of its image.\n");
        EXPECT_TRUE(fs::is_regular_file(a + extension));
    }
}

// The user stops the batch while the row's photo is still being read: the
// row says that nothing was begun on the file, not that a new file was cut short.
TEST_F(BatchReasonTest, AStopWhileTheFileIsReadSaysNothingWasBegun)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string before = ReadBytes(a);
    StartFrame();
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "never"));
    Select({"a.jpg"});

    // The read waits until the window's wait has been given up; the window's
    // wait closes the progress dialog once the read is under way.
    std::atomic<bool> reading = false;
    std::atomic<bool> gaveUp = false;
    const ImiWindowWaitHook outer = ImiSetWindowWaitHook({});
    ImiSetWindowWaitHook([&] {
        if (reading && !gaveUp)
            MainFrameTestAccess::ProgressClosed(*frame);
        const bool giveUp = outer();
        if (giveUp && reading)
            gaveUp = true;
        return giveUp;
    });
    const ImiFileWorkProbe probe = ImiSetFileWorkProbe([&] {
        if (reading.exchange(true))
            return;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!gaveUp && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    const CScopeExit restore([&] {
        ImiSetFileWorkProbe(probe);
        ImiSetWindowWaitHook(outer);
    });
    Batch(BATCH_OP_EDIT);

    EXPECT_TRUE(gaveUp);
    EXPECT_EQ(Log(),
              "Updating ...\n" + a +
                  " ... Fail. (stopped before any change to the file was begun; the file is left as it "
                  "is)\nDone.\n");
    EXPECT_EQ(ReadBytes(a), before);
    EXPECT_TRUE(Leftovers().isEmpty());
}

// The write helper waits (stopped), and is then ended by a signal as another
// program or the user would end it, or crashes on the file itself.
TEST_F(BatchReasonTest, AWriteStoppedFromOutsideIsNotBlamedOnTheFile)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string before = ReadBytes(a);
    const std::string stopped =
        "the program's writing process was stopped from outside before the new file was complete";
    const struct {
        int signal; // 0: the helper crashes on the file
        std::string reason;
    } cases[] = {
        {SIGKILL, stopped + " (SIGKILL)"},
        {SIGTERM, stopped + " (SIGTERM)"},
        {0, "the metadata library crashed on this file (SIGSEGV)"},
    };
    StartFrame();
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "never"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        frametest::CloseProgress(frame.get());
        Select({"a.jpg"});
        int helper = 0;
        QTimer killer;
        if (c.signal != 0) {
            ImiStartWriteHelper();
            helper = ImiWriteHelperPid();
            ASSERT_GT(helper, 0);
            ASSERT_EQ(::kill(helper, SIGSTOP), 0);
            QObject::connect(&killer, &QTimer::timeout, [&] {
                if (!WaitsForTheHelper() || helper == 0)
                    return;
                ::kill(helper, c.signal);
                ::kill(helper, SIGCONT);
                helper = 0;
            });
            killer.start(20);
        } else {
            ImiSetWriteHelperFault(ImiHelperFault::Crash);
        }
        StartEdit();
        WaitForBatch();
        killer.stop();
        ImiSetWriteHelperFault(ImiHelperFault::None);
        EXPECT_EQ(helper, 0);
        EXPECT_EQ(Log(), "Updating ...\n" + a + " ... Fail. (" + c.reason +
                             ")\nDone.\nError(0x80040272): The metadata cannot be written into the file; the "
                             "file is left as it is (" +
                             c.reason + ")\n");
        EXPECT_EQ(ReadBytes(a), before);
        EXPECT_TRUE(Leftovers().isEmpty());
    }

    // The next write is served by a new helper.
    frametest::CloseProgress(frame.get());
    Select({"a.jpg"});
    StartEdit();
    WaitForBatch();
    EXPECT_EQ(Log(), "Updating ...\n" + a + " ... OK.\nDone.\n" + kWritten);
    EXPECT_EQ(Tag(a, "IFD0:Artist"), "never");
}

} // namespace
