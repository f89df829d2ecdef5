// Replacements under real faults: a process killed in the middle, a slow
// flush while another program changes the file, a file system that cannot
// exchange two names, a slow link while another program writes into the
// original. The faults come from strace, which runs this test program again
// as its child; without strace (or ptrace) they are skipped.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "app/tempfiles.h"
#include "imilib/imifilereplace.h"
#include "tests/support/app_testutil.h"
#include "tests/support/batch_testutil.h"
#include "tests/support/files_testutil.h"

using namespace IMILib;
using testutil::ReadBytes;
using testutil::WriteBytes;

namespace {

constexpr const char* kModeVariable = "ORVELLA_REPLACE_CHILD";
constexpr const char* kDirVariable = "ORVELLA_REPLACE_DIR";

// Another program's rewrite of the file: the same size, new bytes, and the
// modification time put back as `touch -r` would.
void RewriteKeepingTime(const std::string& path, const std::string& bytes)
{
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

std::vector<std::string> TempNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const QString& name :
         QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        if (name.startsWith(QLatin1String(kTempPrefix)))
            names.push_back(name.toStdString());
    return names;
}

// The hidden names a replacement gives an original while it checks it.
std::vector<std::string> HeldNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const std::string& name : TempNames(folder))
        if (name.starts_with(".IMIold"))
            names.push_back(name);
    return names;
}

bool StraceWorks()
{
    return std::system("strace -qq -o /dev/null true >/dev/null 2>&1") == 0;
}

// Runs the child mode under strace with the given options, in the background;
// childTest is the test that serves the mode.
pid_t StartUnderStrace(const std::string& mode, const std::string& dir, const std::string& straceOptions,
                       const std::string& childTest = "ReplaceFaultChild.Run")
{
    const std::string exe = QCoreApplication::applicationFilePath().toStdString();
    // The leak checker of a sanitizer build cannot run under a tracer.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string noLeakCheck =
        "ASAN_OPTIONS='" + std::string(asan ? std::string(asan) + ":" : std::string()) + "detect_leaks=0' ";
    const std::string command = noLeakCheck + kModeVariable + "=" + mode + " " + kDirVariable + "='" + dir +
                                "' strace -f -qq -o /dev/null " + straceOptions + " '" + exe +
                                "' --gtest_filter=" + childTest + " --gtest_brief=1 >'" + dir +
                                "/child.log' 2>&1";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

int WaitForExit(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class ReplaceFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!StraceWorks())
            GTEST_SKIP() << "strace cannot trace here";
        target = dir.Sub("a.jpg.xml");
        ASSERT_TRUE(WriteBytes(target, "old contents"));
    }
    std::string Result() const { return ReadBytes(dir.Sub("result")); }

    TestDir dir;
    std::string target;
};

} // namespace

// The child: one replacement as the mode says, its answer written to "result".
TEST(ReplaceFaultChild, Run)
{
    const char* mode = std::getenv(kModeVariable);
    const char* dirText = std::getenv(kDirVariable);
    if (!mode || !dirText)
        GTEST_SKIP() << "the child of the replacement fault tests";
    const std::string dir = dirText;
    const std::string target = dir + "/a.jpg.xml";
    std::string result;
    if (std::string(mode) == "contents") {
        result = std::to_string(ImiReplaceFileContents(target, "new contents"));
    } else {
        // A replacement of the file that was read, by a new file beside it.
        const ImiFileIdentity read = ImiGetFileIdentity(target);
        const std::string newFile = dir + "/.IMInew001";
        ASSERT_TRUE(WriteBytes(newFile, "new contents"));
        ImiReplaceSteps steps;
        steps.expected = read;
        if (std::string(mode) == "race")
            steps.beforeSwap = [&] {
                // Another program renames its own file over the one read.
                WriteBytes(dir + "/theirs", "their contents");
                return ::rename((dir + "/theirs").c_str(), target.c_str()) == 0 ? S_OK : E_FAIL;
            };
        result = std::to_string(static_cast<unsigned>(ImiReplaceFile(newFile, target, &steps)));
    }
    ASSERT_TRUE(WriteBytes(dir + "/result", result));
}

namespace {

class ReplaceFaultBatchChild : public batchtest::BatchTest {
protected:
    void SetUp() override
    {
        if (!std::getenv(kModeVariable) || !std::getenv(kDirVariable))
            GTEST_SKIP() << "the child of the replacement fault tests";
        BatchTest::SetUp();
    }
};

} // namespace

// The child that runs a batch: an edit of the photo "a.jpg" in the folder the
// parent watches, the progress log written to "result".
TEST_F(ReplaceFaultBatchChild, Run)
{
    const std::string dir = std::getenv(kDirVariable);
    photos = dir;
    StartFrame();
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "mine"));
    Select({"a.jpg"});
    Batch(BATCH_OP_EDIT);
    ASSERT_TRUE(WriteBytes(dir + "/result", Log()));
}

TEST(FileIdentityTest, AChangeWithItsModificationTimePutBackIsSeen)
{
    TestDir dir;
    const std::string target = dir.MakeFile("a.jpg", "old contents");
    const std::string newFile = dir.MakeFile(".IMInew001", "new contents");
    const ImiFileIdentity read = ImiGetFileIdentity(target);
    RewriteKeepingTime(target, "OLD CONTENTS");
    ImiReplaceSteps steps;
    steps.expected = read;
    EXPECT_EQ(ImiReplaceFile(newFile, target, &steps), IMI_E_TARGET_CHANGED);
    EXPECT_EQ(ReadBytes(target), "OLD CONTENTS");
    EXPECT_EQ(ReadBytes(newFile), "new contents");
}

TEST_F(ReplaceFaultTest, WithoutAnExchangeAFileChangedMeanwhileIsNeverRenamedOver)
{
    // The file system answers EINVAL to an exchanging rename, as FUSE, NFS
    // and SMB do.
    const pid_t child =
        StartUnderStrace("race", dir.Path(), "-e trace=renameat2 -e inject=renameat2:error=EINVAL");
    ASSERT_EQ(WaitForExit(child), 0) << ReadBytes(dir.Sub("child.log"));
    EXPECT_EQ(Result(), std::to_string(static_cast<unsigned>(IMI_E_TARGET_CHANGED)));
    EXPECT_EQ(ReadBytes(target), "their contents");
    EXPECT_EQ(ReadBytes(dir.Sub(".IMInew001")), "new contents");
    EXPECT_EQ(TempNames(dir.Path()), std::vector<std::string>{".IMInew001"});
}

TEST_F(ReplaceFaultTest, WithoutAnExchangeTheNewFileTakesTheReadFilesPlace)
{
    const pid_t child =
        StartUnderStrace("plain", dir.Path(), "-e trace=renameat2 -e inject=renameat2:error=EINVAL");
    ASSERT_EQ(WaitForExit(child), 0) << ReadBytes(dir.Sub("child.log"));
    EXPECT_EQ(Result(), "0");
    EXPECT_EQ(ReadBytes(target), "new contents");
    EXPECT_TRUE(TempNames(dir.Path()).empty());
}

TEST_F(ReplaceFaultTest, AKilledReplacementLeavesALockedTemporaryThatTheNextListingRemoves)
{
    // Killed right when the new file is flushed: the old file stays whole,
    // and what is left has our name and goes at the next listing.
    const pid_t child = StartUnderStrace("contents", dir.Path(),
                                         "-e trace=fdatasync,fsync -e inject=fdatasync,fsync:signal=SIGKILL");
    WaitForExit(child);
    EXPECT_EQ(ReadBytes(target), "old contents");
    ASSERT_EQ(TempNames(dir.Path()).size(), 1u);
    EXPECT_EQ(RemoveLeftoverTemporaries(dir.Path()), 1);
    EXPECT_TRUE(TempNames(dir.Path()).empty());
    EXPECT_EQ(ReadBytes(target), "old contents");
}

TEST_F(ReplaceFaultTest, ADelayedFlushWhileAnotherProgramChangesTheFileKeepsItsChange)
{
    const pid_t child = StartUnderStrace("contents", dir.Path(),
                                         "-e trace=fdatasync -e inject=fdatasync:delay_enter=1500000");
    // The new file is written and being flushed: the other program's turn.
    bool flushing = false;
    for (int i = 0; i < 3000 && !flushing; ++i) {
        for (const std::string& name : TempNames(dir.Path()))
            flushing = flushing || ReadBytes(dir.Sub(name)) == "new contents";
        if (!flushing)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(flushing);
    RewriteKeepingTime(target, "OLD CONTENTS");
    ASSERT_EQ(WaitForExit(child), 0) << ReadBytes(dir.Sub("child.log"));
    EXPECT_EQ(Result(), std::to_string(EBUSY));
    EXPECT_EQ(ReadBytes(target), "OLD CONTENTS");
    EXPECT_TRUE(TempNames(dir.Path()).empty());
}

TEST_F(ReplaceFaultTest, AKillBetweenTheTwoStepsWithoutAnExchangeIsPutRightByTheNextListing)
{
    // Killed when the new file is to be linked under the path: the original
    // waits under its hidden name, the path is empty.
    const pid_t child = StartUnderStrace(
        "contents", dir.Path(),
        "-P '" + target +
            "' -e trace=renameat2,link -e inject=renameat2:error=EINVAL -e inject=link:signal=SIGKILL");
    WaitForExit(child);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target)));
    ASSERT_EQ(HeldNames(dir.Path()).size(), 1u);
    EXPECT_EQ(ReadBytes(dir.Sub(HeldNames(dir.Path()).front())), "old contents");

    // The next listing puts it back and removes the new file that was left.
    RemoveLeftoverTemporaries(dir.Path());
    EXPECT_EQ(ReadBytes(target), "old contents");
    EXPECT_TRUE(HeldNames(dir.Path()).empty());
    EXPECT_TRUE(TempNames(dir.Path()).empty());
}

// What a replacement killed at each of its steps without an exchange leaves,
// made by hand for a process that is gone, and what a cleaner makes of it.
TEST(HeldFileTest, ACleanerPutsBackWhatAKilledReplacementLeftAndNeverLosesAFile)
{
    // A process that has ended.
    const pid_t gone = ::fork();
    if (gone == 0)
        ::_exit(0);
    ASSERT_GT(gone, 0);
    WaitForExit(gone);
    char numbers[32];
    std::snprintf(numbers, sizeof numbers, "%x.0.", static_cast<unsigned>(gone));
    const std::string goneHold = std::string(".IMIold") + numbers + "a.jpg";
    std::snprintf(numbers, sizeof numbers, "%x.0.", static_cast<unsigned>(::getpid()));
    const std::string liveHold = std::string(".IMIold") + numbers + "a.jpg";

    struct Case {
        const char* what;
        std::string hold;      // the hidden name
        const char* atPath;    // what the path holds before, null for nothing
        bool heldIsNew;        // the hidden name is a second name of the new file
        bool pathIsNew;        // the path is the new file, still under its temporary name too
        const char* afterPath; // what the path holds after
        const char* kept;      // what "a.jpg (kept 1)" holds after, null for nothing
        bool holdStays;
    };
    const Case cases[] = {
        {"killed before the new file took the path", goneHold, nullptr, false, false, "original", nullptr,
         false},
        {"killed once the new file had the path", goneHold, "new", false, true, "new", nullptr, false},
        {"another program's file took the path", goneHold, "theirs", false, false, "theirs", "original",
         false},
        {"killed while asking whether the file system links", goneHold, "original", true, false, "original",
         nullptr, false},
        {"its process still runs", liveHold, nullptr, false, false, nullptr, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        const std::string path = dir.Sub("a.jpg");
        const std::string fresh = dir.MakeFile(".IMInew001", "new");
        if (c.heldIsNew) {
            ASSERT_EQ(::link(fresh.c_str(), dir.Sub(c.hold).c_str()), 0);
        } else {
            dir.MakeFile(c.hold, "original");
        }
        if (c.pathIsNew)
            ASSERT_EQ(::link(fresh.c_str(), path.c_str()), 0);
        else if (c.atPath)
            dir.MakeFile("a.jpg", c.atPath);

        RemoveLeftoverTemporaries(dir.Path());
        if (c.afterPath)
            EXPECT_EQ(ReadBytes(path), c.afterPath);
        else
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(path)));
        if (c.kept)
            EXPECT_EQ(ReadBytes(dir.Sub("a.jpg (kept 1)")), c.kept);
        else
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(dir.Sub("a.jpg (kept 1)"))));
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(dir.Sub(c.hold))), c.holdStays);
        EXPECT_TRUE(TempNames(dir.Path()).size() == (c.holdStays ? 1u : 0u));
    }
}

TEST(ReplaceProtectionTest, AReadOnlyOrLinkedFileIsRefusedAndKeptAsItIs)
{
    TestDir dir;
    const std::string readOnly = dir.MakeFile("read-only.xml", "old");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string linked = dir.MakeFile("linked.xml", "old");
    ASSERT_EQ(::link(linked.c_str(), dir.Sub("second name.xml").c_str()), 0);
    const std::string plain = dir.MakeFile("plain.xml", "old");
    ASSERT_EQ(::chmod(plain.c_str(), 0640), 0);
    struct Case {
        std::string path;
        int error;
        std::string after;
    };
    const Case cases[] = {
        {readOnly, EACCES, "old"},
        {linked, EMLINK, "old"},
        {plain, 0, "new"},
        {dir.Sub("new.xml"), 0, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ImiReplaceFileContents(c.path, "new"), c.error);
        EXPECT_EQ(ReadBytes(c.path), c.after);
    }
    EXPECT_EQ(ReadBytes(dir.Sub("second name.xml")), "old");
    struct stat st {};
    ASSERT_EQ(::stat(plain.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_EQ(::stat(dir.Sub("new.xml").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, ImiDefaultFileMode());
    EXPECT_TRUE(TempNames(dir.Path()).empty());
}

// Where the file system cannot exchange two names, the original waits under
// its hidden name while the new file is linked under the path, which takes a
// network round trip: a program that writes into the original then keeps
// its write under a name of its own, and the batch says so.
TEST(HeldOriginalTest, AWriteIntoTheOriginalDuringASlowLinkIsKeptAndReported)
{
    if (!StraceWorks())
        GTEST_SKIP() << "strace cannot trace here";
    if (!batchtest::HaveTools() || !batchtest::fs::exists(batchtest::kCorpus))
        GTEST_SKIP() << "exiftool, exiv2 or the corpus is missing";
    TestDir dir;
    const std::string photo = dir.Sub("a.jpg");
    ASSERT_TRUE(batchtest::fs::copy_file(batchtest::kCorpus / "Reagan.jpg", photo));
    ASSERT_EQ(::chmod(photo.c_str(), 0644), 0);
    const std::string original = ReadBytes(photo);
    // No exchanging rename, and the new file's link under the photo's path slow.
    const pid_t child = StartUnderStrace("batch", dir.Path(),
                                         "-P '" + photo +
                                             "' -e trace=renameat2,link -e inject=renameat2:error=EINVAL "
                                             "-e inject=link:delay_enter=2000000",
                                         "ReplaceFaultBatchChild.Run");
    std::vector<std::string> held;
    for (int i = 0; i < 6000 && held.empty(); ++i) {
        held = HeldNames(dir.Path());
        if (held.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(held.size(), 1u) << ReadBytes(dir.Sub("child.log"));
    // Another program adds to the original while the link waits.
    const int fd = ::open(dir.Sub(held.front()).c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "their note", 10), 10);
    ::close(fd);
    ASSERT_EQ(WaitForExit(child), 0) << ReadBytes(dir.Sub("child.log"));

    const std::string kept = photo + " (kept 1)";
    EXPECT_EQ(
        ReadBytes(dir.Sub("result")),
        "Updating ...\n" + photo + " ... Fail. (another program's version is kept as " + kept +
            ")\nDone.\nError(0x80040906): The file " + photo +
            " was changed by another program while it was being replaced; the other program's version is "
            "kept as " +
            kept + ".\n");
    // The original with the other program's write, byte for byte.
    const std::string keptBytes = ReadBytes(kept);
    EXPECT_TRUE(keptBytes == original + "their note") << keptBytes.size() << " bytes kept";
    EXPECT_EQ(batchtest::Tag(photo, "IFD0:Artist"), "mine");
    EXPECT_TRUE(HeldNames(dir.Path()).empty());
    EXPECT_TRUE(TempNames(dir.Path()).empty());
}
