// The failures that end a batch or one of its rows: hostile import files,
// exports and photos we may not rewrite, changes by another program, slow
// disks, vanished files; each reported with its reason, the files kept whole.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "imilib/imifilework.h"
#include "res/resource.h"
#include "tests/support/batch_testutil.h"

using namespace batchtest;

namespace {

using BatchFailureTest = BatchTest;

// The batch of two photos ends at the first: the log holds a row for a alone, then the error that
// names the import file, so b is never opened.
TEST_F(BatchFailureTest, AHostileXmlImportIsRefusedAtOnceWithItsReason)
{
    // A second photo is selected so that the log can show that the batch stops after the first
    // failing row instead of trying each photo.
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("Reagan.jpg", "b.jpg");
    StartFrame();
    // One element with 50,000 attributes: libxml2 alone would check them
    // for duplicates in quadratic time, for every photo.
    std::string hostile = "<ExifExport><ExifInfo><Property Tag=\"/Exif/Image/Artist\"";
    // Each attribute has its own name, a0 to a49999, so the file is refused for the count of
    // attributes, which is far over the limit of 256 that the log names.
    for (int i = 0; i < 50000; ++i)
        hostile += " a" + std::to_string(i) + "=\"1\"";
    hostile += "><type>ascii</type><count>1</count><Value>x</Value></Property></ExifInfo></ExifExport>";
    // The import command reads the file named here, and the final error line quotes this full
    // path.
    chosenFile = dirs.Dir().MakeFile("hostile.xml", hostile);
    const std::string before = ReadBytes(a);
    Select({"a.jpg", "b.jpg"});
    Command(ID_IMPORT_XML);
    // The row's reason names the import file by its base name, while the closing error line, with
    // code 0x80040310, gives its full path.
    EXPECT_EQ(Log(), a +
                         " ... Fail. (the import file hostile.xml cannot be read: an element of the file has "
                         "more than 256 attributes)\nDone.\nError(0x80040310): The import file " +
                         chosenFile +
                         " cannot be read: an element of the file has more than 256 attributes\n");
    // The refused import leaves the first photo byte for byte as it was.
    EXPECT_EQ(ReadBytes(a), before);
}

// A start tag with 300,000 attributes hidden in an attribute value of
// another, in UTF-16 (libxml2 alone took 36 s over it): refused in little
// more time than a file that is refused at its first characters, the photos
// unchanged. The bound leaves room for a loaded machine; the parse alone is
// held to a second in XmlTest.NoDocumentWalksAroundTheAttributeLimit.
TEST_F(BatchFailureTest, AnImportFileThatHidesAHugeTagIsRefusedAtOnce)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("Reagan.jpg", "b.jpg");
    StartFrame();
    // The hidden tag is built as <e a0='1' a1='1' ... a299999='1'. Its single quotes let it sit
    // inside the double-quoted value of v without ending that value.
    std::string hidden = "<e";
    for (int i = 0; i < 300000; ++i)
        hidden += " a" + std::to_string(i) + "='1'";
    // Each ASCII byte of the hidden text is widened to one char16_t. The real Property start tag
    // has only Tag and v, and the 300,000 attributes lie inside v's value, yet the expected log is
    // the same refusal over 256 attributes.
    const std::u16string text =
        u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><ExifExport><ExifInfo><Property "
        u"Tag=\"/Exif/Image/Artist\" "
        u"v=\"" +
        std::u16string(hidden.begin(), hidden.end()) +
        u">\"><type>ascii</type><count>1</count><Value>x</Value></Property></ExifInfo></ExifExport>";
    // FF FE is the little-endian UTF-16 byte order mark, which agrees with the declared encoding.
    std::string bytes = "\xFF\xFE";
    for (const char16_t c : text) {
        // Each unit is written low byte first, then high byte; for example '<' (0x003C) becomes 3C
        // 00.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    const std::string beforeA = ReadBytes(a);
    const std::string beforeB = ReadBytes(b);
    // The time a batch takes to open the first photo and give up at once.
    const auto timedImport = [&](const std::string& file) {
        chosenFile = file;
        Select({"a.jpg", "b.jpg"});
        const auto start = std::chrono::steady_clock::now();
        Command(ID_IMPORT_XML);
        return std::chrono::steady_clock::now() - start;
    };
    // A one-character file is refused at once, and its time is the baseline. Its log is kept so
    // that the check below looks only at what the second run added, because nothing closes the
    // progress window between the two runs.
    const auto quick = timedImport(dirs.Dir().MakeFile("broken.xml", "<"));
    const std::string quickLog = Log();
    const std::string hostile = dirs.Dir().MakeFile("hostile.xml", bytes);
    const auto took = timedImport(hostile);
    EXPECT_EQ(Log().substr(quickLog.size()),
              a +
                  " ... Fail. (the import file hostile.xml cannot be read: an element of the file has "
                  "more than 256 attributes)\nDone.\nError(0x80040310): The import file " +
                  hostile + " cannot be read: an element of the file has more than 256 attributes\n");
    // The hostile file may take at most 3 s more than the baseline. On failure, both times are
    // printed in milliseconds.
    EXPECT_LT(took - quick, std::chrono::seconds(3))
        << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms against "
        << std::chrono::duration_cast<std::chrono::milliseconds>(quick).count() << " ms";
    EXPECT_EQ(ReadBytes(a), beforeA);
    EXPECT_EQ(ReadBytes(b), beforeB);
}

// Export files that the user has protected get the same treatment as protected photos: they are
// refused with a reason and left unchanged.
TEST_F(BatchFailureTest, ExportFilesAreKeptAsPhotosAre)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    StartFrame();
    Select({"a.jpg"});
    // A text export the user made read-only stays as it is, with the reason.
    ASSERT_TRUE(WriteBytes(a + ".txt", "mine"));
    // Mode 0444 makes the old export read-only. The export must report that and must not replace
    // the file.
    ASSERT_EQ(::chmod((a + ".txt").c_str(), 0444), 0);
    Command(ID_EXPORT_CSV);
    // The row gives the short reason. The final line carries code 0x80040904 and the full path.
    EXPECT_EQ(Log(), a +
                         " ... Fail. (the export file a.jpg.txt cannot be written: the file is read-only)\n"
                         "Done.\nError(0x80040904): The file " +
                         a + ".txt cannot be opened. (the file is read-only)\n");
    EXPECT_EQ(ReadBytes(a + ".txt"), "mine");

    // An XML export with a second name is not split from it.
    ASSERT_TRUE(WriteBytes(a + ".xml", "mine"));
    // other.xml becomes a second name for the same file, so replacing a.jpg.xml with a new file
    // would separate the two names.
    ASSERT_EQ(::link((a + ".xml").c_str(), (photos + "/other.xml").c_str()), 0);
    // Closing the progress window lets the next command's log start afresh, which the whole-log
    // comparison below relies on.
    frametest::CloseProgress(frame.get());
    Command(ID_EXPORT_XML);
    EXPECT_EQ(Log(),
              a +
                  " ... Fail. (the export file a.jpg.xml cannot be written: the file has more than one "
                  "name (hard links), which a rewrite would separate)\nDone.\nError(0x80040907): The "
                  "file " +
                  a +
                  ".xml has more than one name (hard links), which a rewrite would separate; it has "
                  "been left as it is.\n");
    // Both names still read "mine", so the shared file was neither rewritten nor split.
    EXPECT_EQ(ReadBytes(a + ".xml"), "mine");
    EXPECT_EQ(ReadBytes(photos + "/other.xml"), "mine");

    // A workbook made read-only likewise.
    ASSERT_TRUE(WriteBytes(a + ".xls", "mine"));
    ASSERT_EQ(::chmod((a + ".xls").c_str(), 0444), 0);
    frametest::CloseProgress(frame.get());
    Command(ID_EXPORT_EXCEL);
    EXPECT_EQ(Log(), a +
                         " ... Fail. (the export file a.jpg.xls cannot be written: the file is read-only)\n"
                         "Done.\nError(0x80040905): The program cannot access the file " +
                         a + ".xls. This file should be closed. (the file is read-only)\n");
    EXPECT_EQ(ReadBytes(a + ".xls"), "mine");
    // No work file of any of the three exports is left behind.
    EXPECT_TRUE(Leftovers().isEmpty());
}

// Another program changes the content but restores the size and both times, so the batch must
// notice the change by some means other than size and modification time.
TEST_F(BatchFailureTest, AChangeWithItsModificationTimePutBackIsNotOverwritten)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    StartFrame();
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "mine"));
    // Another program changes a byte and puts the modification time back.
    SetReplaceImageHook([](const std::string& target, ReplaceStage stage) {
        if (stage != ReplaceStage::Start)
            return;
        // The times are read before the write so that they can be put back exactly afterwards.
        struct stat st {};
        ::stat(target.c_str(), &st);
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        // The byte at size minus 3 is overwritten; in a 1,000-byte file that is offset 997.
        const std::size_t at = static_cast<std::size_t>(st.st_size) - 3;
        ::pwrite(fd, "x", 1, static_cast<off_t>(at));
        ::close(fd);
        // utimensat restores the saved access and modification times, so the file looks untouched
        // by its times.
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, target.c_str(), times, 0);
    });
    const std::string read = ReadBytes(a);
    Select({"a.jpg"});
    Batch(BATCH_OP_EDIT);
    EXPECT_EQ(Log(), "Updating ...\n" + a +
                         " ... Fail. (another program changed the file meanwhile; it is left as it is)\n"
                         "Done.\nError(0x80040906): The file " +
                         a + " has been changed by another program; it has been left as it is.\n");
    // The expected content is the earlier copy with the same byte changed to 'x', which shows that
    // the other program's change survived and ours was not written.
    std::string theirs = read;
    theirs[theirs.size() - 3] = 'x';
    EXPECT_EQ(ReadBytes(a), theirs);
    EXPECT_TRUE(Leftovers().isEmpty());
}

// File work that waits on a slow disk must not block the window's event loop.
TEST_F(BatchFailureTest, OnASlowDiskTheWindowAnswersWhileAStepWorksOnItsFiles)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("Reagan.jpg", "b.jpg");
    StartFrame();
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "mine"));
    // The watchdog: a timer of the window's event loop.
    std::atomic<int> ticks{0};
    // The 5 ms timer ticks only while the window's event loop runs, so the tick count shows
    // whether the loop keeps running.
    QTimer watchdog;
    watchdog.setInterval(5);
    QObject::connect(&watchdog, &QTimer::timeout, [&] { ++ticks; });
    watchdog.start();
    // The slow disk: every piece of file work of a step waits until the
    // window's loop has run twice (given up after 3 s, which counts as a stall).
    std::atomic<int> slowed{0};
    std::atomic<int> stalls{0};
    // Each call waits until the timer has ticked twice. It polls every 10 ms, at most 300 times,
    // which is 3 s, and counts a stall if the ticks never come.
    const auto slowDisk = [&] {
        ++slowed;
        const int from = ticks;
        for (int i = 0; i < 300 && ticks < from + 2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (ticks < from + 2)
            ++stalls;
    };
    // The hook runs slowDisk at every stage of each replacement, in addition to the file-work
    // probe below.
    SetReplaceImageHook([&](const std::string&, ReplaceStage) { slowDisk(); });
    // ImiSetFileWorkProbe returns the probe that was in place before. It is put back after the
    // batch so that later tests do not wait.
    const ImiFileWorkProbe outer = ImiSetFileWorkProbe(slowDisk);
    Select({"a.jpg", "b.jpg"});
    Batch(BATCH_OP_EDIT);
    ImiSetFileWorkProbe(outer);
    EXPECT_EQ(Log(), "Updating ...\n" + a + " ... OK.\n" + b + " ... OK.\nDone.\n" + kWritten);
    // More than six slowed pieces of work show that the probe was actually reached while the two
    // photos were updated.
    EXPECT_GT(slowed.load(), 6);
    // No stall means the event loop went on ticking while each step waited, so the waits did not
    // run on the loop's thread.
    EXPECT_EQ(stalls.load(), 0);
    EXPECT_EQ(Tag(a, "IFD0:Artist"), "mine");
}

TEST_F(BatchFailureTest, ALockedWorkbookEndsTheBatchAndNamesTheWorkbook)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("exiv2-canon-eos-20d.jpg", "b.jpg");
    const std::string c = Copy("FurnaceCreekInn2.jpg", "c.jpg");
    // A folder stands where b's workbook would go, and a folder cannot be replaced by a file.
    dirs.Dir().MakeFolder("home/photos/b.jpg.xls"); // cannot be replaced by a workbook
    StartFrame();
    Select({"a.jpg", "b.jpg", "c.jpg"});
    Command(ID_EXPORT_EXCEL);
    // The batch ends at b. c gets no row and no workbook, while a's workbook, written earlier,
    // stays.
    EXPECT_EQ(Log(), a + " ... OK.\n" + b +
                         " ... Fail. (the export file b.jpg.xls cannot be written: it is a folder)\n"
                         "Done.\nError(0x80040905): The program cannot access the file " +
                         b + ".xls. This file should be closed. (it is a folder)\n");
    EXPECT_TRUE(fs::is_regular_file(a + ".xls"));
    EXPECT_FALSE(fs::exists(c + ".xls"));
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(BatchFailureTest, AFileThatCannotBeWrittenIsReportedAndKeptWhole)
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
        // The library's reason follows the file's outcome and leads the report's line.
        const std::string log = Log();
        // Each run's log must begin with the update header and the row's failure opening.
        const std::string head = "Updating ...\n" + path + " ... Fail. (";
        ASSERT_EQ(log.rfind(head, 0), 0u) << log;
        // The reason runs from the end of the header to the first ")\nDone.\n" after it.
        const std::size_t end = log.find(")\nDone.\n", head.size());
        ASSERT_NE(end, std::string::npos) << log;
        const std::string reason = log.substr(head.size(), end - head.size());
        EXPECT_FALSE(reason.empty());
        std::string sentence = reason;
        // The final error repeats the reason as a sentence with its first letter capitalized; for
        // example "x y" becomes "X y; the file is left as it is.".
        sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
        EXPECT_EQ(log.substr(end),
                  ")\nDone.\nError(0x80040261): " + sentence + "; the file is left as it is.\n");
        // The photo still matches its corpus original byte for byte.
        EXPECT_EQ(ReadBytes(path), ReadBytes((kCorpus / c.corpus).string()));
    }
    EXPECT_TRUE(Leftovers().isEmpty());
    // The failed rewrite left nothing in the trash either.
    EXPECT_TRUE(FolderEntries(QString::fromStdString(Trash() + "/files")).isEmpty());
}

TEST_F(BatchFailureTest, AFileWeMayNotRewriteIsRefusedBeforeAnyWork)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("exiv2-canon-eos-20d.jpg", "b.jpg");
    ASSERT_EQ(::chmod(a.c_str(), 0444), 0); // read-only, for the superuser as well
    const std::string elsewhere = dirs.Dir().MakeFolder("home/elsewhere") + "/b.jpg";
    // b gets a second name in another folder, which a rewrite would separate from b.
    ASSERT_EQ(::link(b.c_str(), elsewhere.c_str()), 0);
    const struct {
        const char* name;
        std::string path;
        std::string reason;
        std::string error;
    } cases[] = {
        {"a.jpg", a, "the file is read-only",
         std::string("Error(0x80070005): ") + std::strerror(EACCES) + " (the file is read-only)\n"},
        {"b.jpg", b, "the file has more than one name (hard links), which a rewrite would separate",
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
        EXPECT_EQ(Log(), "Updating ...\n" + c.path + " ... Fail. (" + c.reason + ")\nDone.\n" + c.error);
        EXPECT_EQ(ReadBytes(c.path), before);
    }
    char events[4096];
    // With no events queued, a non-blocking read returns -1, so a non-negative result means some
    // file appeared in the folder.
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "something was made in the folder";
    ::close(watch);
    // The other name still holds b's bytes, so the two names were not separated.
    EXPECT_EQ(ReadBytes(elsewhere), ReadBytes(b));
    EXPECT_TRUE(Leftovers().isEmpty());
    EXPECT_TRUE(FolderEntries(QString::fromStdString(Trash() + "/files")).isEmpty());
}

TEST_F(BatchFailureTest, ExtendedAttributesAndAnAclSurviveARewriteAndTheExportsKeepTheirs)
{
    // The test is skipped when the photos folder cannot hold extended attributes; the helper's
    // text gives the reason.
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
    EXPECT_EQ(Log(), "Updating ...\n" + a + " ... OK.\nDone.\n" + kWritten);
    EXPECT_EQ(Tag(a, "IFD0:Artist"), "mine");
    EXPECT_EQ(testutil::GetXattr(a, "user.xdg.tags"), "ship,navy");
    EXPECT_EQ(testutil::GetXattr(a, "system.posix_acl_access"), acl);
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    // Only the permission bits are compared, and the rewritten photo keeps 0640.
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    Select({"a.jpg"});
    Command(ID_EXPORT_CSV);
    Select({"a.jpg"});
    Command(ID_EXPORT_EXCEL);
    for (const char* extension : {".txt", ".xls"}) {
        SCOPED_TRACE(extension);
        // The content changed, which shows that the export was really rewritten, yet its tag and
        // mode stayed.
        EXPECT_NE(ReadBytes(a + extension), "an old export");
        EXPECT_EQ(testutil::GetXattr(a + extension, "user.xdg.tags"), "export");
        ASSERT_EQ(::stat((a + extension).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(BatchFailureTest, AFileChangedWhileTheBatchRunsIsNotReplaced)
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

    EXPECT_EQ(Log(), "Updating ...\n" + a +
                         " ... Fail. (another program changed the file meanwhile; it is left as it is)\n"
                         "Done.\nError(0x80040906): The file " +
                         a + " has been changed by another program; it has been left as it is.\n");
    // The other program's value stays, so our version never took the path.
    EXPECT_EQ(Tag(a, "IFD0:Artist"), "theirs");
    EXPECT_TRUE(Leftovers().isEmpty());
    // Neither the trash's files nor its info entries hold anything from the refused replacement.
    EXPECT_TRUE(FolderEntries(QString::fromStdString(Trash() + "/files")).isEmpty());
    EXPECT_TRUE(FolderEntries(QString::fromStdString(Trash() + "/info")).isEmpty());
}

// The other program's file met in the swap could not be given its path back
// (a program moved the path's file away at that moment): it is kept under a
// visible name, and the log says where.
TEST_F(BatchFailureTest, AnotherProgramsFileThatCannotGetItsPathBackIsKeptBesideIt)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    StartFrame(true, false);
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "mine"));
    // Before the swap, their file is renamed onto the path. After the swap, whatever is at the
    // path, which is our rewritten photo, is moved away, so their file cannot be put back there.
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

    // Their file is kept beside the photo under the name " (kept 1)" appended to the path.
    const std::string kept = a + " (kept 1)";
    EXPECT_EQ(Log(), "Updating ...\n" + a + " ... Fail. (another program's version is kept as " + kept +
                         ")\nDone.\nError(0x80040906): The file " + a +
                         " was changed by another program while it was being replaced; the other program's "
                         "version is kept as " +
                         kept + ".\n");
    EXPECT_EQ(testutil::ReadBytes(kept), "their file");
    // Our rewritten photo, with Artist mine, is the file that was moved to .moved.
    EXPECT_EQ(Tag(a + ".moved", "IFD0:Artist"), "mine");
    EXPECT_TRUE(Leftovers().isEmpty());
}

TEST_F(BatchFailureTest, AVanishedFileFailsWithItsReasonAndNoSelectionStillReports)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("exiv2-canon-eos-20d.jpg", "b.jpg");
    StartFrame();
    Select({"a.jpg", "b.jpg"});
    // The file is deleted after it is selected, so the export meets a missing file at its first
    // row.
    ASSERT_EQ(::unlink(a.c_str()), 0);
    Command(ID_EXPORT_CSV);
    const std::string completion = ExportCompleted("text", ".txt");
    // The other files are done; the end claims no completion for the one that failed.
    EXPECT_EQ(Log(), a + " ... Fail. (" + std::strerror(ENOENT) + ")\n" + b +
                         " ... OK.\nDone.\nFiles that failed: 1. The others are done.\n");
    const auto* bar = frametest::ProgressControl<QProgressBar>(frame.get(), CProgressDialog::kProgressId);
    ASSERT_TRUE(bar);
    // The progress bar counts both files, so the failed one also advances it.
    EXPECT_EQ(bar->value(), 2); // the vanished file counts too
    const auto* status = frametest::ProgressControl<QLabel>(frame.get(), CProgressDialog::kStatusId);
    ASSERT_TRUE(status);
    // The status label shows the last file worked on, which is b.
    EXPECT_EQ(status->text().toStdString(), b);
    EXPECT_FALSE(fs::exists(a + ".txt"));

    // With the selection cleared, the export has no files, yet it still logs "Done." and the
    // completion message.
    FileListOf(*frame)->GetListCtrl()->selectionModel()->clearSelection();
    frametest::CloseProgress(frame.get());
    Command(ID_EXPORT_CSV);
    EXPECT_EQ(Log(), "Done.\n" + completion);
}

} // namespace
