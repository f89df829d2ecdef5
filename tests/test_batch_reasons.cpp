// Every row that fails says why on its own line of the log, in words: a file
// made read-only against a folder that takes no new file, an export file that
// cannot be made, an import file that declares entities, a write whose
// process was stopped from outside against one that crashed on the file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstring>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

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

TEST_F(BatchReasonTest, AnXmlImportThatDeclaresEntitiesIsRefusedForThatAndNotAsMalformed)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    StartFrame();
    chosenFile = dirs.Dir().MakeFile(
        "entities.xml", "<?xml version=\"1.0\"?>\n<!DOCTYPE ExifExport [<!ENTITY who \"Ansel\">]>\n"
                        "<ExifExport><ExifInfo><Property Tag=\"/Exif/Image/Artist\"><type>ascii</type>"
                        "<count>6</count><Value>&who;</Value></Property></ExifInfo></ExifExport>\n");
    const std::string before = ReadBytes(a);
    Select({"a.jpg"});
    Command(ID_IMPORT_XML);
    const std::string why = "the file declares entities, which the program refuses for safety";
    EXPECT_EQ(Log(),
              a + " ... Fail. (the import file entities.xml cannot be read: " + why +
                  ")\nDone.\nError(0x80040310): The XML file cannot be read: it is not well-formed, or "
                  "too large or too complex to be a metadata file (" +
                  why + ")\n");
    EXPECT_EQ(ReadBytes(a), before);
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
