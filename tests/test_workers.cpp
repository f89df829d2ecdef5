// The folder reader and the batch worker: their messages, the stop-and-wait
// and what a worker does when its run fails.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QThread>

#include "app/backgroundfolderreader.h"
#include "app/backgroundwork.h"
#include "app/folderreadahead.h"
#include "app/itemidlist.h"
#include "app/platform/processors.h"
#include "imilib/imiimage.h"
#include "tests/support/app_testutil.h"

using namespace IMILib;

namespace {

// Records the folder reader's messages as they reach the user-interface thread.
class CReadRecorder : public QObject, public IFolderReadTarget {
public:
    std::vector<std::string> events; // "start", "end", "failed" or the file's name
    HRESULT failure = S_OK;          // what the failure message said
    bool offThread = false;          // a message ran on another thread
    // Called with each file's name right after it is recorded, on the same thread as the message.
    // This lets a test stop the reader in the middle of a read.
    std::function<void(const std::string&)> onFile;
    std::vector<std::string> parsedPaths; // the path of each file's parse, "" for none

    void OnFolderReadStart() override { Record("start"); }
    // Checks each file's message. The folder must be set and the child's parsing name must
    // resolve. When a parse comes along, it must name the same path as the item, and the item must
    // carry attributes.
    void OnFolderReadFile(const ShellFolderPtr& folder, LPCITEMIDLIST child, FolderReadItem& item) override
    {
        const ParsedFilePtr& parsed = item.parsed;
        std::string path;
        EXPECT_TRUE(folder != nullptr);
        EXPECT_TRUE(GetItemDisplayName(folder.get(), child, SHGDN_FORPARSING, path));
        // find_last_of returns npos when there is no slash, and npos + 1 wraps to zero, so the
        // whole path is taken as the name.
        const std::string name = path.substr(path.find_last_of('/') + 1);
        parsedPaths.push_back(parsed ? parsed->GetPath() : std::string());
        if (parsed) {
            EXPECT_EQ(parsed->GetPath(), path);
            EXPECT_EQ(item.path, path);
            EXPECT_TRUE(item.haveAttributes);
        }
        Record(name);
        if (onFile)
            onFile(name);
    }
    void OnFolderReadEnd() override { Record("end"); }
    void OnFolderReadFailed(HRESULT result) override
    {
        failure = result;
        Record("failed");
    }

    // A finished read ends with "end"; a read whose folder could not be opened sends only
    // "failed".
    bool Ended() const { return !events.empty() && events.back() == "end"; }
    // Sorted, so comparisons do not depend on the order in which files arrived.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> files;
        for (const std::string& e : events) {
            if (e != "start" && e != "end" && e != "failed")
                files.push_back(e);
        }
        std::sort(files.begin(), files.end());
        return files;
    }

private:
    void Record(const std::string& e)
    {
        // Once any message has arrived off the user-interface thread, the flag stays set.
        offThread |= QThread::currentThread() != qApp->thread();
        events.push_back(e);
    }
};

// Builds a tree item for path and fails the test when that is not possible. The item is returned
// either way.
FolderTreeItem MakeFolderItem(const std::string& path)
{
    FolderTreeItem item;
    EXPECT_TRUE(MakeFolderTreeItem(path, item)) << path;
    return item;
}

// The worker's thread is gone: a joined thread may take a moment to leave
// the system's task list, one that was never joined stays in it.
bool NoThreadLeftBeyond(int threadsBefore)
{
    return WaitUntil([&] { return CountWorkerThreads() <= threadsBefore; }, 2000);
}

TEST(FolderReaderTest, ExtensionsAreTheSeventeenImageEndings)
{
    const std::vector<std::string> expected = {".tif", ".tiff", ".jpg", ".jpeg", ".nef", ".crw",
                                               ".cr2", ".mrw",  ".png", ".pef",  ".arw", ".sr2",
                                               ".dng", ".jp2",  ".raf", ".orf",  ".psd"};
    const auto extensions = CBackgroundFolderReader::GetExtensions();
    ASSERT_EQ(extensions.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(extensions[i], expected[i]);

    // Matching is by the ending alone and ignores case. A bare ".tif" and a hidden "/p/.tif"
    // count, and so does a non-ASCII stem. A trailing space, a longer ending such as ".jpg.txt", a
    // missing dot or a shorter ending such as ".jp" do not.
    const struct {
        const char* name;
        bool image;
    } cases[] = {
        {"/p/IMG_0001.JPG", true},   {"/p/scan.TiFF", true},
        {"/p/a.jpeg", true},         {"/p/a.Cr2", true},
        {"/p/photo.jpg.txt", false}, {".tif", true},
        {"/p/.tif", true},           {"tif", false},
        {"/p/notes.txt", false},     {"", false},
        {"/p/jpg", false},           {"/p/x.jp", false},
        {"/p/фото.PSD", true},       {"/p/a.jp2", true},
        {"/p/a.tif ", false},        {"/p/a.ORF", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CBackgroundFolderReader::HasImageExtension(c.name), c.image) << c.name;
}

TEST(FolderReaderTest, HandsOverTheImageFilesBetweenStartAndEnd)
{
    TestDir dir;
    const std::string folder = dir.MakeFolder("photos");
    // Only a.JPG, b.tiff and e.png are expected: .hidden.jpg is left out along with the names that
    // are not images.
    for (const char* name : {"a.JPG", "b.tiff", "c.jpg.txt", "e.png", "notes.txt", ".hidden.jpg"})
        dir.MakeFile(std::string("photos/") + name);
    dir.MakeFolder("photos/sub.jpg"); // folders are never listed
    dir.MakeFile("photos/sub.jpg/inner.jpg");

    CReadRecorder target;
    CBackgroundFolderReader reader;
    const FolderTreeItem item = MakeFolderItem(folder);
    ASSERT_TRUE(reader.Start(&target, item));
    // The end message can arrive before the thread has left, so the wait asks for both.
    ASSERT_TRUE(WaitUntil([&] { return target.Ended() && !reader.IsRunning(); }));

    // Every message, file messages included, must have been delivered on the user-interface
    // thread.
    EXPECT_FALSE(target.offThread);
    ASSERT_GE(target.events.size(), 2u);
    EXPECT_EQ(target.events.front(), "start");
    EXPECT_EQ(target.Files(), (std::vector<std::string>{"a.JPG", "b.tiff", "e.png"}));
    // A finished run still leaves something for StopAndWait to let go of, so the first call
    // answers true.
    EXPECT_TRUE(reader.StopAndWait());
    EXPECT_FALSE(reader.StopAndWait()); // nothing left to let go of

    // The object is used again for the next read.
    target.events.clear();
    ASSERT_TRUE(reader.Start(&target, item));
    ASSERT_TRUE(WaitUntil([&] { return target.Ended(); }));
    EXPECT_EQ(target.Files().size(), 3u);
    reader.StopAndWait();
}

TEST(FolderReaderTest, KeepsItsOwnCopyOfTheFolder)
{
    TestDir dir;
    const std::string folder = dir.MakeFolder("photos");
    dir.MakeFile("photos/a.jpg");
    CReadRecorder target;
    CBackgroundFolderReader reader;
    {
        // The tree item goes (a collapse rebuilds its level) right after the start.
        auto item = std::make_unique<FolderTreeItem>(MakeFolderItem(folder));
        // The item is freed before the reader has necessarily reached the folder, so Start must
        // keep what it needs from it.
        ASSERT_TRUE(reader.Start(&target, *item));
        item.reset();
    }
    ASSERT_TRUE(WaitUntil([&] { return target.Ended(); }));
    EXPECT_EQ(target.Files(), std::vector<std::string>{"a.jpg"});
    reader.StopAndWait();
}

TEST(FolderReaderTest, StopEndsAfterTheCurrentFileWithTheEndMessage)
{
    TestDir dir;
    const std::string folder = dir.MakeFolder("many");
    for (int i = 0; i < 200; ++i)
        dir.MakeFile("many/img" + std::to_string(i) + ".jpg");

    CReadRecorder target;
    CBackgroundFolderReader reader;
    // The stop comes while the first file is being handled: that file is
    // finished, then the end message follows and the thread ends.
    target.onFile = [&](const std::string&) { reader.RequestStop(); };
    // Counted before the start, so NoThreadLeftBeyond can tell when the reader's thread has left.
    const int threadsBefore = CountWorkerThreads();
    ASSERT_TRUE(reader.Start(&target, MakeFolderItem(folder)));
    ASSERT_TRUE(WaitUntil([&] { return target.Ended(); }));
    EXPECT_TRUE(reader.StopAndWait());
    EXPECT_FALSE(reader.IsRunning());
    // The exact sequence is start, one file of any name, then end, so none of the other 199 files
    // was handed over.
    EXPECT_EQ(target.events, (std::vector<std::string>{"start", target.events[1], "end"}));
    EXPECT_TRUE(NoThreadLeftBeyond(threadsBefore));
}

TEST(FolderReaderTest, StopAndWaitDuringAReadAnswersThePendingFile)
{
    TestDir dir;
    const std::string folder = dir.MakeFolder("many");
    for (int i = 0; i < 300; ++i)
        dir.MakeFile("many/img" + std::to_string(i) + ".jpg");
    CReadRecorder target;
    CBackgroundFolderReader reader;
    const int threadsBefore = CountWorkerThreads();
    ASSERT_TRUE(reader.Start(&target, MakeFolderItem(folder)));
    // At least the start message and one file have arrived, so the read is under way.
    ASSERT_TRUE(WaitUntil([&] { return target.events.size() >= 2; }));
    // The reader's thread, by its name. Its parsing threads start under its
    // name and take their own a moment later; the reader waits for this
    // thread meanwhile, so it cannot end while the names settle.
    QDeadlineTimer settled(std::chrono::seconds(30));
    // Polls every 5 ms, for up to 30 seconds, until exactly one thread beyond the starting count
    // is seen.
    while (CountWorkerThreads() != threadsBefore + 1 && !settled.hasExpired())
        QThread::msleep(5);
    EXPECT_EQ(CountWorkerThreads(), threadsBefore + 1);

    // Stopping in the middle of a read must still answer the pending file and deliver the end
    // message, and only one end message.
    EXPECT_TRUE(reader.StopAndWait());
    EXPECT_FALSE(reader.IsRunning());
    ASSERT_TRUE(target.Ended()); // the end message came inside the wait
    EXPECT_EQ(std::count(target.events.begin(), target.events.end(), "end"), 1);
    EXPECT_TRUE(NoThreadLeftBeyond(threadsBefore));
}

TEST(FolderReaderTest, AFolderThatCannotBeReadSendsOnlyWhy)
{
    TestDir dir;
    const std::string folder = dir.MakeFolder("gone");
    const FolderTreeItem item = MakeFolderItem(folder);
    // The folder is removed after its tree item has been made, so the reader meets a missing
    // directory.
    ASSERT_EQ(::rmdir(folder.c_str()), 0);

    CReadRecorder target;
    CBackgroundFolderReader reader;
    ASSERT_TRUE(reader.Start(&target, item));
    ASSERT_TRUE(WaitUntil([&] { return !reader.IsRunning(); }));
    // A few event passes let any message posted late arrive before the check.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(target.events, std::vector<std::string>{"failed"});
    // The missing directory shows up as ENOENT turned into an HRESULT.
    EXPECT_EQ(target.failure, HResultFromErrno(ENOENT));
    EXPECT_TRUE(reader.StopAndWait());
}

TEST(FolderReaderTest, RefusesATargetThatTakesNoMessages)
{
    TestDir dir;
    QObject plain;
    CBackgroundFolderReader reader;
    // A QObject that is not an IFolderReadTarget is refused, and so is a null target; neither
    // starts a thread.
    EXPECT_FALSE(reader.Start(&plain, MakeFolderItem(dir.MakeFolder("x"))));
    EXPECT_FALSE(reader.Start(nullptr, FolderTreeItem()));
    EXPECT_FALSE(reader.IsRunning());
}

// A reader whose hand-over fails on the second file.
class CFailingReader : public CBackgroundFolderReader {
public:
    // Stops the run here, while the override and m_count still exist.
    ~CFailingReader() override { Stop(); }

protected:
    void HandOverFile(QObject* window, IFolderReadTarget* target, const ShellFolderPtr& folder,
                      LPCITEMIDLIST child, FolderReadItem& item,
                      const std::function<void()>& meanwhile) override
    {
        // The first hand-over goes through the base class and the second throws. The test then
        // expects a single file and still an end message.
        if (++m_count == 2)
            throw std::runtime_error("broken item");
        CBackgroundFolderReader::HandOverFile(window, target, folder, child, item, meanwhile);
    }

private:
    int m_count = 0;
};

TEST(FolderReaderTest, ARunThatFailsStillSendsItsEnd)
{
    TestDir dir;
    const std::string folder = dir.MakeFolder("photos");
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        dir.MakeFile(std::string("photos/") + name);
    CReadRecorder target;
    CFailingReader reader;
    ASSERT_TRUE(reader.Start(&target, MakeFolderItem(folder)));
    ASSERT_TRUE(WaitUntil([&] { return target.Ended() && !reader.IsRunning(); }));
    // Only the first file reached the target: the throw ended the run, yet the end message was
    // still sent.
    EXPECT_EQ(target.Files().size(), 1u);
    EXPECT_TRUE(reader.StopAndWait());
}

// ---- The folder reader's read-ahead -----------------------------------------------------------------

// A folder of small JPEGs written by Qt.
std::vector<std::string> MakePhotos(const TestDir& dir, const std::string& folder, int count)
{
    std::vector<std::string> paths;
    dir.MakeFolder(folder);
    // An 8 by 8 filled image, saved once for each path. Qt picks the JPEG format from the .jpg
    // ending.
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    for (int i = 0; i < count; ++i) {
        char name[32];
        // Zero-padded numbers, from img000.jpg to img019.jpg for twenty files, keep the names in
        // creation order.
        std::snprintf(name, sizeof name, "/img%03d.jpg", i);
        paths.push_back(dir.Sub(folder) + name);
        EXPECT_TRUE(picture.save(QString::fromStdString(paths.back())));
    }
    return paths;
}

TEST(FolderReadAheadTest, HandsTheParsesBackInQueueOrderAndHoldsFewFiles)
{
    TestDir dir;
    const std::vector<std::string> paths = MakePhotos(dir, "photos", 20);
    // Parse threads are counted by their name, relative to those that already exist.
    const int before = CountThreadsNamed("orvella-parse");
    // Without threads of its own the read-ahead parses each file as it is
    // taken; beside one thread the taker parses whatever it would wait for.
    for (const std::size_t threads : {std::size_t{2}, std::size_t{1}, std::size_t{0}}) {
        SCOPED_TRACE(threads);
        CFolderReadAhead readAhead(threads);
        EXPECT_EQ(readAhead.GetThreads(), threads);
        // Each thread names itself as it starts.
        EXPECT_TRUE(WaitUntil(
            [&] { return CountThreadsNamed("orvella-parse") == before + static_cast<int>(threads); }, 10000));
        // The queue's capacity is kFilesPerThread for each thread, and one thread's worth when
        // there are none. For example, two threads allow 2 * kFilesPerThread files.
        const std::size_t room = std::max<std::size_t>(threads, 1) * CFolderReadAhead::kFilesPerThread;
        std::size_t pushed = 0, popped = 0;
        while (popped < paths.size()) {
            // Pushes until HasRoom says no. While files remain, one more push must then be
            // refused.
            while (pushed < paths.size() && readAhead.HasRoom())
                ASSERT_TRUE(readAhead.Push(paths[pushed++]));
            EXPECT_LE(readAhead.GetCount(), room);
            if (pushed < paths.size()) {
                EXPECT_FALSE(readAhead.Push("/nowhere/else.jpg")); // no room
            }
            std::unique_ptr<CImiParsedFile> parsed;
            std::size_t thread = 99;
            ASSERT_TRUE(readAhead.Pop(parsed, thread));
            ASSERT_TRUE(parsed);
            EXPECT_LE(thread, threads); // GetThreads(): parsed by the taker
            // Parses come back in push order, checked against paths[popped].
            EXPECT_EQ(parsed->GetPath(), paths[popped++]);
            EXPECT_EQ(parsed->GetOpenResult(), S_OK);
            // Each parse is given back through Discard, together with the thread index that Pop
            // reported.
            readAhead.Discard(std::move(parsed), thread);
        }
        std::unique_ptr<CImiParsedFile> none;
        std::size_t thread = 0;
        EXPECT_FALSE(readAhead.Pop(none, thread)); // nothing queued
    }
}

TEST(FolderReadAheadTest, ACancelEndsTheWaitAtOnceAndTheEndFreesEverything)
{
    TestDir dir;
    const std::vector<std::string> paths = MakePhotos(dir, "photos", 12);
    const int before = CountThreadsNamed("orvella-parse");
    {
        CFolderReadAhead readAhead(3);
        for (const std::string& path : paths)
            readAhead.Push(path);
        std::unique_ptr<CImiParsedFile> parsed;
        std::size_t thread = 0;
        // Cancel runs on another thread and is joined before the checks, so the cancel has
        // happened before Pop is called.
        std::thread stopper([&] { readAhead.Cancel(); });
        stopper.join();
        EXPECT_TRUE(readAhead.IsCancelled());
        // After a cancel, Pop fails even though files are queued, and Push and HasRoom refuse new
        // files.
        EXPECT_FALSE(readAhead.Pop(parsed, thread));
        EXPECT_FALSE(readAhead.Push(paths[0]));
        EXPECT_FALSE(readAhead.HasRoom());
    } // parses still running are waited for; whatever was parsed is freed
    // Once the read-ahead is destroyed, none of its parse threads remain.
    EXPECT_EQ(CountThreadsNamed("orvella-parse"), before);
}

TEST(FolderReadAheadTest, ThreadsFollowTheProcessorsTheProcessMayUse)
{
    // One processor: the reader parses; two: a thread each; up to five: one
    // is left to the others; beyond: two are, at most kMaxThreads.
    const struct {
        std::size_t processors;
        std::size_t threads;
    } cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 4}, {7, 5}, {8, 6}, {10, 8}, {64, 8}};
    for (const auto& c : cases)
        EXPECT_EQ(CFolderReadAhead::GetThreadCount(c.processors), c.threads) << c.processors;

    // Without an argument, the count comes from the processors the process may use.
    const std::size_t machine = CFolderReadAhead::GetThreadCount();
    EXPECT_EQ(machine, CFolderReadAhead::GetThreadCount(Platform::GetUsableProcessors()));
    EXPECT_FALSE(CFolderReadAhead::IsOff());
    // The setting is global. -1 turns the read-ahead off, kParseOnReader keeps it on with no
    // threads, large values are capped at kMaxThreads and 0 goes back to the machine's count.
    CFolderReadAhead::SetThreadCount(-1);
    EXPECT_EQ(CFolderReadAhead::GetThreadCount(), 0u);
    EXPECT_TRUE(CFolderReadAhead::IsOff());
    CFolderReadAhead::SetThreadCount(CFolderReadAhead::kParseOnReader);
    EXPECT_EQ(CFolderReadAhead::GetThreadCount(), 0u);
    EXPECT_FALSE(CFolderReadAhead::IsOff());
    CFolderReadAhead::SetThreadCount(100);
    EXPECT_EQ(CFolderReadAhead::GetThreadCount(), CFolderReadAhead::kMaxThreads);
    // Resets to the default so later tests see the machine's count.
    CFolderReadAhead::SetThreadCount(0);
    EXPECT_EQ(CFolderReadAhead::GetThreadCount(), machine);
}

// The calling thread's affinity mask for a while (threads it starts inherit it).
class CAffinity {
public:
    explicit CAffinity(std::size_t processors)
    {
        ::sched_getaffinity(0, sizeof m_saved, &m_saved);
        cpu_set_t set;
        CPU_ZERO(&set);
        std::size_t taken = 0;
        // Takes the lowest-numbered processors of the saved mask until enough have been chosen.
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < processors; ++cpu) {
            if (CPU_ISSET(cpu, &m_saved)) {
                CPU_SET(cpu, &set);
                ++taken;
            }
        }
        // IsSet is true only when the saved mask held enough processors and the new mask was
        // applied. Otherwise setaffinity is not called or fails, and the mask stays as it was.
        m_set = taken == processors && ::sched_setaffinity(0, sizeof set, &set) == 0;
    }
    ~CAffinity() { ::sched_setaffinity(0, sizeof m_saved, &m_saved); }
    CAffinity(const CAffinity&) = delete;
    CAffinity& operator=(const CAffinity&) = delete;
    bool IsSet() const { return m_set; }

private:
    cpu_set_t m_saved;
    bool m_set = false;
};

TEST(FolderReadAheadTest, TheProcessorsAreThoseOfTheAffinityMask)
{
    const std::size_t all = Platform::GetUsableProcessors();
    EXPECT_GE(all, 1u);
    // hardware_concurrency may answer 0 when it cannot tell, hence the max with 1.
    EXPECT_LE(all, std::max(1u, std::thread::hardware_concurrency()));
    for (const std::size_t processors : {std::size_t{1}, std::size_t{2}}) {
        const CAffinity affinity(processors);
        if (!affinity.IsSet())
            continue; // a machine with fewer processors
        EXPECT_EQ(Platform::GetUsableProcessors(), processors);
    }
    // Once each CAffinity is gone, the count follows the restored mask back.
    EXPECT_EQ(Platform::GetUsableProcessors(), all);
}

TEST(FolderReadAheadTest, ACgroupQuotaCountsInWholeProcessors)
{
    // The text is a quota and a period, and the count is the quota over the period rounded up. For
    // example, 150000 over 100000 gives 2 and 1 over 100000 gives 1. "max", an empty text, a zero
    // or negative field, a field with trailing junk, or one field or three all give 0.
    const struct {
        const char* cpuMax;
        std::size_t processors;
    } cases[] = {
        {"max 100000\n", 0},
        {"100000 100000\n", 1},
        {"150000 100000\n", 2},
        {"50000 100000", 1},
        {"800000 100000\n", 8},
        {"1 100000", 1},
        {"", 0},
        {"max", 0},
        {"0 100000", 0},
        {"100000 0", 0},
        {"-5 100000", 0},
        {"12x 100000", 0},
        {"100000", 0},
        {"100000 100000 7", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::GetQuotaProcessors(c.cpuMax), c.processors) << c.cpuMax;
}

TEST(FolderReaderTest, EachFileComesWithItsParseInTheFoldersOrder)
{
    TestDir dir;
    MakePhotos(dir, "photos", 40);
    dir.MakeFile("photos/notes.txt");
    const FolderTreeItem item = MakeFolderItem(dir.Sub("photos"));
    // Off (the frame parses), on the reader's thread, on the processors' threads.
    const int settings[] = {-1, CFolderReadAhead::kParseOnReader, 0};
    // One event list per setting, compared once all three have run.
    std::vector<std::string> orders[std::size(settings)];
    for (std::size_t i = 0; i < std::size(settings); ++i) {
        SCOPED_TRACE(settings[i]);
        CFolderReadAhead::SetThreadCount(settings[i]);
        CReadRecorder target;
        CBackgroundFolderReader reader;
        ASSERT_TRUE(reader.Start(&target, item));
        ASSERT_TRUE(WaitUntil([&] { return target.Ended() && !reader.IsRunning(); }));
        reader.StopAndWait();
        EXPECT_FALSE(target.offThread);
        // Forty files, one for each photo; notes.txt is not an image, so it never arrives.
        ASSERT_EQ(target.parsedPaths.size(), 40u);
        for (const std::string& path : target.parsedPaths)
            EXPECT_EQ(path.empty(), settings[i] == -1) << path;
        orders[i] = target.events;
    }
    CFolderReadAhead::SetThreadCount(0);
    // The same files in the same order (the shell's enumeration order) every way.
    EXPECT_EQ(orders[1], orders[0]);
    EXPECT_EQ(orders[2], orders[0]);
}

TEST(FolderReaderTest, OnOneProcessorTheReaderParsesWithoutThreads)
{
    TestDir dir;
    MakePhotos(dir, "photos", 20);
    const int before = CountThreadsNamed("orvella-parse");
    // The mask is narrowed before the reader starts, so the reader sees a single usable processor.
    const CAffinity affinity(1);
    ASSERT_TRUE(affinity.IsSet());
    CReadRecorder target;
    int parseThreads = 0;
    // At each file, keeps the largest number of parse threads seen beyond those present before.
    target.onFile = [&](const std::string&) {
        parseThreads = std::max(parseThreads, CountThreadsNamed("orvella-parse") - before);
    };
    CBackgroundFolderReader reader;
    ASSERT_TRUE(reader.Start(&target, MakeFolderItem(dir.Sub("photos"))));
    ASSERT_TRUE(WaitUntil([&] { return target.Ended() && !reader.IsRunning(); }));
    reader.StopAndWait();
    EXPECT_EQ(parseThreads, 0);
    ASSERT_EQ(target.parsedPaths.size(), 20u);
    for (const std::string& path : target.parsedPaths)
        EXPECT_FALSE(path.empty()); // parsed ahead all the same
}

TEST(FolderReaderTest, AStopEndsTheReadAheadWithTheRead)
{
    TestDir dir;
    MakePhotos(dir, "photos", 150);
    CReadRecorder target;
    CBackgroundFolderReader reader;
    const int before = CountThreadsNamed("orvella-parse");
    int files = 0;
    // The third file's message asks for a stop. The read ends after that file, and the
    // read-ahead's threads are gone once StopAndWait returns.
    target.onFile = [&](const std::string&) {
        if (++files == 3)
            reader.RequestStop();
    };
    ASSERT_TRUE(reader.Start(&target, MakeFolderItem(dir.Sub("photos"))));
    ASSERT_TRUE(WaitUntil([&] { return target.Ended(); }));
    EXPECT_TRUE(reader.StopAndWait());
    EXPECT_EQ(target.Files().size(), 3u);
    EXPECT_EQ(CountThreadsNamed("orvella-parse"), before);
}

// ---- Batch worker ----------------------------------------------------------------------------------

class CBatchRecorder : public QObject, public IBatchTarget {
public:
    // One entry per message: start with the count and the operation number, one entry for each
    // row, and done with the result in hex.
    std::vector<std::string> events;
    std::function<HRESULT(int row)> onItem;

    void OnBatchStart(int count, BatchOperation op) override
    {
        events.push_back("start " + std::to_string(count) + " op" + std::to_string(op));
    }
    HRESULT OnBatchItem(int row, BatchOperation) override
    {
        events.push_back("item " + std::to_string(row));
        // Without onItem, each row answers 0, which is S_OK.
        return onItem ? onItem(row) : 0;
    }
    void OnBatchDone(HRESULT result, BatchOperation op) override
    {
        char text[32];
        // With %#x, 0 prints as plain 0 and any other result with a 0x prefix, which the expected
        // strings rely on.
        std::snprintf(text, sizeof text, "done %#x op%d", static_cast<unsigned>(result), op);
        events.push_back(text);
    }
    // rfind at position 0 tests whether the last entry starts with "done".
    bool Done() const { return !events.empty() && events.back().rfind("done", 0) == 0; }
};

// A list of ten rows in which several rows may be selected.
struct TestList {
    // Ten rows of two columns; rows are selected whole, and several may be selected at once.
    QStandardItemModel model{10, 2};
    QTableView view;
    TestList()
    {
        view.setModel(&model);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setSelectionMode(QAbstractItemView::MultiSelection);
    }
    void Select(std::initializer_list<int> rows)
    {
        // Replaces the whole selection, so a call in the middle of a batch swaps the rows still to
        // come.
        view.clearSelection();
        for (int r : rows)
            view.selectionModel()->select(model.index(r, 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
};

// Runs one batch to its end on a fresh worker and returns the messages. The worker is stopped
// before it goes out of scope.
std::vector<std::string> RunBatch(TestList& list, CBatchRecorder& target, BatchOperation op = BATCH_OP_EDIT)
{
    CBackgroundWork worker;
    EXPECT_TRUE(worker.Start(&target, &list.view, op));
    EXPECT_EQ(worker.GetOperation(), op);
    EXPECT_TRUE(WaitUntil([&] { return target.Done() && !worker.IsRunning(); }));
    worker.StopAndWait();
    return target.events;
}

TEST(BatchWorkerTest, WalksTheSelectedRowsInListOrder)
{
    TestList list;
    list.Select({4, 1, 7});
    CBatchRecorder target;
    // Rows selected as 4, 1, 7 are walked as 1, 4, 7. The messages show BATCH_OP_CLEAR as op2, and
    // the default BATCH_OP_EDIT shows as op1.
    EXPECT_EQ(RunBatch(list, target, BATCH_OP_CLEAR),
              (std::vector<std::string>{"start 3 op2", "item 1", "item 4", "item 7", "done 0 op2"}));
}

TEST(BatchWorkerTest, NoSelectedRowsStartsAndEndsWithZero)
{
    TestList list;
    CBatchRecorder target;
    EXPECT_EQ(RunBatch(list, target), (std::vector<std::string>{"start 0 op1", "done 0 op1"}));
}

TEST(BatchWorkerTest, ANegativeAnswerEndsTheBatchWithIt)
{
    TestList list;
    list.Select({0, 2, 3});
    CBatchRecorder target;
    // Row 2 answers E_FAIL, so row 3 is never handed over and the done result is 0x80004005.
    target.onItem = [](int row) { return row == 2 ? E_FAIL : S_OK; };
    EXPECT_EQ(RunBatch(list, target),
              (std::vector<std::string>{"start 3 op1", "item 0", "item 2", "done 0x80004005 op1"}));
}

TEST(BatchWorkerTest, AStopBeforeTheThirdRowEndsStopped)
{
    TestList list;
    list.Select({1, 2, 3, 4});
    CBatchRecorder target;
    CBackgroundWork worker;
    // The stop is asked for while row 2 is being answered. Row 2 still completes, row 3 is never
    // handed over, and the done result is no longer 0.
    target.onItem = [&](int row) {
        if (row == 2)
            worker.RequestStop();
        return S_OK;
    };
    ASSERT_TRUE(worker.Start(&target, &list.view, BATCH_OP_EDIT));
    ASSERT_TRUE(WaitUntil([&] { return target.Done(); }));
    EXPECT_TRUE(worker.StopAndWait());
    EXPECT_EQ(target.events,
              (std::vector<std::string>{"start 4 op1", "item 1", "item 2", "done 0x80040902 op1"}));
}

TEST(BatchWorkerTest, TheSelectionIsReadAfreshBeforeEveryRow)
{
    TestList list;
    list.Select({1, 2, 3});
    CBatchRecorder target;
    // At row 1 the selection becomes rows 1 and 6. The start count stays 3 from the first read,
    // but the walk goes on at row 6, and rows 2 and 3 are skipped.
    target.onItem = [&](int row) {
        if (row == 1)
            list.Select({1, 6});
        return S_OK;
    };
    EXPECT_EQ(RunBatch(list, target),
              (std::vector<std::string>{"start 3 op1", "item 1", "item 6", "done 0 op1"}));
}

TEST(BatchWorkerTest, StopAndWaitDuringABatchAnswersItsRows)
{
    TestList list;
    // All ten rows are selected, so a stop can arrive while rows are still being handed over.
    list.Select({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    CBatchRecorder target;
    CBackgroundWork worker;
    const int threadsBefore = CountWorkerThreads();
    ASSERT_TRUE(worker.Start(&target, &list.view, BATCH_OP_EXPORT_XML));
    ASSERT_TRUE(WaitUntil([&] { return target.events.size() >= 2; }));
    // StopAndWait must keep answering the worker's row messages, so the batch reaches its done
    // message inside the wait.
    EXPECT_TRUE(worker.StopAndWait());
    ASSERT_TRUE(target.Done());
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_TRUE(NoThreadLeftBeyond(threadsBefore));
}

} // namespace
