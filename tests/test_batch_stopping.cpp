// Stopping a batch: a new batch or an import command ends the running one,
// an editor opened meanwhile leaves its edit alone, the progress dialog's
// Close stops it, a hung write helper neither freezes nor keeps the window,
// and a stop ends the read of an import file where it is.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include "app/editing/metadataexchange.h"
#include "app/platform/xlsdbkit.h"
#include "app/scopeexit.h"
#include "imilib/imiwait.h"
#include "imilib/imiwritehelper.h"
#include "res/resource.h"
#include "tests/support/batch_testutil.h"
#include "tests/support/editdialog_testutil.h"
#include "tests/support/xmllog_testutil.h"

using namespace batchtest;

namespace {

using BatchStopTest = BatchTest;

TEST_F(BatchStopTest, ANewBatchStopsTheRunningOneWhichReportsInTheSameLog)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("exiv2-canon-eos-20d.jpg", "b.jpg");
    StartFrame();
    Select({"a.jpg", "b.jpg"});
    AtFirstRow(frame.get(), [f = frame.get()] { MainFrameTestAccess::StartBatch(*f, BATCH_OP_EXPORT_TEXT); });
    MainFrameTestAccess::StartBatch(*frame, BATCH_OP_EXPORT_XML);
    ASSERT_TRUE(WaitUntil(
        [&] { return fs::exists(b + ".txt") && !MainFrameTestAccess::BatchWorker(*frame).IsRunning(); },
        300000));
    WaitForBatch();

    // The first batch did one row and stopped without a completion or error
    // line; the second walked what was still selected.
    EXPECT_EQ(Log(), a + " ... OK.\nDone.\n" + a + " ... OK." + frametest::kReaganTextLeftOut + "\n" + b +
                         " ... OK.\nDone.\n" + ExportCompleted("text", ".txt"));
    EXPECT_TRUE(fs::exists(a + ".xml"));
    EXPECT_FALSE(fs::exists(b + ".xml"));
}

TEST_F(BatchStopTest, AnEditorOpenedWhileAnEditBatchRunsLeavesThatBatchsEditAlone)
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
                    WaitUntil([&] { return !MainFrameTestAccess::BatchWorker(*frame).IsRunning(); }, 300000);
                    editor.reject();
                },
                &editorRan);
            CFileListModel* model = FileListOf(*frame)->GetModel();
            frame->ShowItem(model->GetItem(model->GetPosition(0)));
            EXPECT_FALSE(MainFrameTestAccess::EditPropertyValue(*frame, Id("/Exif/Image/Artist")));
        });
    });
    StartEdit();
    ASSERT_TRUE(
        WaitUntil([&] { return opened && !MainFrameTestAccess::BatchWorker(*frame).IsRunning(); }, 300000));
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

TEST_F(BatchStopTest, AnImportCommandEndsTheRunningBatchBeforeItTakesItsFile)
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
        ASSERT_TRUE(WaitUntil([&] { return atEnd.size() == 2; }, 300000));
        WaitForBatch();
        SetMessageTraceHook({});
        ASSERT_EQ(atEnd.size(), 2u);
        EXPECT_EQ(atEnd[0], std::make_pair(std::string("First"), b0));
        EXPECT_EQ(atEnd[1], std::make_pair(std::string("Second"), std::string("Second")));
    }
}

TEST_F(BatchStopTest, ClosingTheProgressDialogStopsTheBatch)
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
    MainFrameTestAccess::StartBatch(*frame, BATCH_OP_EXPORT_TEXT);
    ASSERT_TRUE(WaitUntil([&] { return !frametest::ProgressWindow(frame.get()); }, 300000));
    WaitForBatch();

    EXPECT_EQ(logAtClose.toStdString(), a + " ... OK." + frametest::kReaganTextLeftOut + "\nDone.\n");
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
TEST_F(BatchStopTest, AHungWriteHelperLeavesTheWindowAliveAndTheProgressDialogStopsIt)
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
        WaitUntil([&] { return clicked && !MainFrameTestAccess::BatchWorker(*frame).IsRunning(); }, 300000));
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
    EXPECT_EQ(
        Log(),
        "Updating ...\n" + a +
            " ... Fail. (stopped before the new file was complete; the file is left as it is)\nDone.\n");
    EXPECT_NE(::kill(helper, 0), 0);

    frametest::CloseProgress(frame.get());
    HangWriteHelper();
    const int limit = CImiImage::GetWriteTimeout();
    CImiImage::SetWriteTimeout(1000);
    StartEdit();
    WaitForBatch();
    CImiImage::SetWriteTimeout(limit);
    EXPECT_EQ(Log().rfind(
                  "Updating ...\n" + a +
                      " ... Fail. (the metadata library did not finish in time)\nDone.\nError(0x80040272): ",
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
    EXPECT_EQ(Log(), "Updating ...\n" + a + " ... OK.\nDone.\n" + kWritten);
    EXPECT_EQ(Tag(a, "IFD0:Artist"), "Never");
}

// Closing the window while a write waits for a hung helper: the close waits
// until the step is over, the write is given up, and then the window closes.
TEST_F(BatchStopTest, ClosingTheWindowWhileAWriteWaitsGivesItUpAndClosesAfterTheStep)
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
    ASSERT_TRUE(WaitUntil(
        [&] {
            return MainFrameTestAccess::IsClosing(*frame) &&
                   !MainFrameTestAccess::BatchWorker(*frame).IsRunning();
        },
        300000));
    timer.stop();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(closedAtOnce);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_NE(::kill(helper, 0), 0);
    EXPECT_EQ(ReadBytes(a), bytesA);
    EXPECT_TRUE(Leftovers().isEmpty());
}

// The import file is long, far within the limits; the user stops the batch
// while it is parsed. The parse ends there, and the batch with it: no photo
// is touched.
TEST_F(BatchStopTest, AStopEndsTheBatchWhileTheImportFileIsParsed)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("exiv2-canon-eos-20d.jpg", "b.jpg");
    const std::string bytesA = ReadBytes(a);
    const std::string bytesB = ReadBytes(b);
    // A namespace warning early in the file tells that the parse is under way.
    std::string xml = "<ExifExport><ExifInfo><Property Tag=\"/Exif/Image/Artist\"><type>ascii</type>"
                      "<count>6</count><Value>Never</Value></Property></ExifInfo><More>";
    for (int i = 0; i < 400000; ++i)
        xml += i == 1000 ? "<w xmlns='relative'/>" : "<p/>";
    xml += "</More></ExifExport>";
    chosenFile = dirs.Dir().MakeFile("long.xml", xml);
    StartFrame();
    Select({"a.jpg", "b.jpg"});

    // Once the parse is under way the progress dialog is closed from the
    // window's wait; the parse goes on only when that wait has been given up
    // and has come back to the hook, so that the stop has been passed on.
    std::atomic<bool> parsing = false;
    std::atomic<bool> gaveUp = false;
    std::atomic<bool> waitsAgain = false;
    std::atomic<bool> parseStopped = false;
    const ImiWindowWaitHook outer = ImiSetWindowWaitHook({});
    ImiSetWindowWaitHook([&] {
        if (gaveUp)
            waitsAgain = true;
        if (parsing && !gaveUp)
            MainFrameTestAccess::ProgressClosed(*frame);
        const bool giveUp = outer();
        if (giveUp)
            gaveUp = true;
        return giveUp;
    });
    const CScopeExit restore([&] { ImiSetWindowWaitHook(outer); });
    const CXmlMessageHook messages([&](const QString& message) {
        if (message.contains(QStringLiteral("stopped")))
            parseStopped = true;
        if (!message.contains(QStringLiteral("relative")))
            return;
        parsing = true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!waitsAgain && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    Command(ID_IMPORT_XML);

    EXPECT_TRUE(waitsAgain);
    EXPECT_TRUE(parseStopped);
    EXPECT_EQ(Log(), a + " ... Fail. (stopped before any change to the file was begun; the file is left as "
                         "it is)\nDone.\n");
    EXPECT_EQ(ReadBytes(a), bytesA);
    EXPECT_EQ(ReadBytes(b), bytesB);
    EXPECT_FALSE(MainFrameTestAccess::BatchWorker(*frame).IsRunning());
}

// A document slow to parse for its size (every element near the attribute
// limit): the progress dialog's Close ends the batch within a second of it.
TEST_F(BatchStopTest, AStopDuringASlowParseEndsTheBatchWithinASecond)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string bytesA = ReadBytes(a);
    std::string element = "<p";
    for (int i = 0; i < 250; ++i)
        element += " a" + std::to_string(i) + "='1'";
    element += "/>";
    std::string xml = "<ExifExport><ExifInfo><Property Tag=\"/Exif/Image/Artist\"><type>ascii</type>"
                      "<count>6</count><Value>Never</Value></Property></ExifInfo><More><w xmlns='relative'/>";
    while (xml.size() < 7u * 1024u * 1024u)
        xml += element;
    xml += "</More></ExifExport>";
    chosenFile = dirs.Dir().MakeFile("slow.xml", xml);
    StartFrame();
    Select({"a.jpg"});

    std::atomic<bool> parsing = false;
    bool closed = false;
    std::chrono::steady_clock::time_point closedAt;
    const ImiWindowWaitHook outer = ImiSetWindowWaitHook({});
    ImiSetWindowWaitHook([&] {
        if (parsing && !closed) {
            closed = true;
            closedAt = std::chrono::steady_clock::now();
            MainFrameTestAccess::ProgressClosed(*frame);
        }
        return outer();
    });
    const CScopeExit restore([&] { ImiSetWindowWaitHook(outer); });
    const CXmlMessageHook messages([&](const QString& message) {
        if (message.contains(QStringLiteral("relative")))
            parsing = true;
    });
    Command(ID_IMPORT_XML);
    const auto ended = std::chrono::steady_clock::now();

    ASSERT_TRUE(closed);
    EXPECT_LT(ended - closedAt, std::chrono::seconds(1))
        << std::chrono::duration_cast<std::chrono::milliseconds>(ended - closedAt).count() << " ms";
    EXPECT_EQ(Log(), a + " ... Fail. (stopped before any change to the file was begun; the file is left as "
                         "it is)\nDone.\n");
    EXPECT_EQ(ReadBytes(a), bytesA);
    EXPECT_FALSE(MainFrameTestAccess::BatchWorker(*frame).IsRunning());
}

} // namespace
