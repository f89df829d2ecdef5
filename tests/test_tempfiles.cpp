// Temporary files and work folders beside the photos: their hidden names,
// their locks, and what a killed run left behind, removed when the folder is
// listed again; nothing else is ever removed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include <QImage>

#include "app/filelistview.h"
#include "app/foldertreeitem.h"
#include "app/mainframe.h"
#include "app/platform/regstore.h"
#include "app/tempfiles.h"
#include "imilib/imifilereplace.h"
#include "imilib/imiio.h"
#include "tests/support/app_testutil.h"
#include "tests/support/files_testutil.h"
#include "tests/support/mainframeaccess_testutil.h"

using namespace IMILib;
using testutil::FolderEntries;

namespace {

bool Exists(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

std::string NameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// A run of the program killed in the middle of its work: a child process
// makes, the way the program does, a temporary file half written, one
// complete, and a work folder with a workbook in it, and is killed
// (SIGKILL). Answers their paths.
std::vector<std::string> LeftoversOfAKilledRun(const std::string& folder)
{
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(channel[0]);
        CImiStreamFileIo half, whole;
        CTempWorkFolder work;
        std::string made;
        if (Succeeded(half.OpenTemporary(folder, kTempPrefix)) && Succeeded(half.WriteBytes("half", 4)) &&
            Succeeded(whole.OpenTemporary(folder, kTempPrefix)) && Succeeded(whole.WriteBytes("whole", 5)) &&
            Succeeded(whole.Commit()) && work.Create(folder) == 0) {
            const int workbook = ::open((work.GetPath() + "/" + kWorkFolderWorkbook).c_str(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (workbook >= 0 && ::write(workbook, "part", 4) == 4)
                made = half.GetPath() + "\n" + whole.GetPath() + "\n" + work.GetPath() + "\n";
        }
        if (!made.empty() && ::write(channel[1], made.data(), made.size()) < 0)
            ::_exit(1);
        ::close(channel[1]);
        for (;;)
            ::pause(); // until killed
    }
    ::close(channel[1]);
    std::string text;
    char buffer[1024];
    ssize_t n = 0;
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    std::vector<std::string> paths;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        paths.push_back(line);
    return paths;
}

// Files of users that look like ours but are not of our exact pattern, and a
// link that is.
std::vector<std::string> MakeUsersLookalikes(const TestDir& dir, const std::string& rel)
{
    std::vector<std::string> paths;
    for (const char* name : {".IMIabc12", ".IMIabc1234", "IMIabc123", ".imiabc123", ".IMIab-123", ".IMI"})
        paths.push_back(dir.MakeFile(rel + "/" + name, "the user's"));
    const std::string link = dir.Sub(rel + "/.IMIlink01");
    EXPECT_EQ(::symlink("photo.jpg", link.c_str()), 0);
    paths.push_back(link);
    return paths;
}

TEST(TempNameTest, OnlyTheExactPatternIsOurs)
{
    const struct {
        const char* name;
        bool ours;
    } cases[] = {
        {".IMIabc123", true}, {".IMIAZaz09", true},  {".IMIabc12", false},   {".IMIabc1234", false},
        {"IMIabc123", false}, {".imiabc123", false}, {".IMIab-123", false},  {".IMIabc12.", false},
        {".IMI", false},      {"", false},           {"x.IMIabc123", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsTempName(c.name), c.ours) << c.name;
}

class TempFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dirs.Dir().IsValid());
        folder = dirs.Dir().MakeFolder("home/photos");
    }
    IsolatedUserDirs dirs;
    std::string folder;
};

TEST_F(TempFilesTest, TheProgramsOwnNamesAreHiddenAndLockedWhileTheyLive)
{
    CImiStreamFileIo file;
    ASSERT_EQ(file.OpenTemporary(folder, kTempPrefix), S_OK);
    CTempWorkFolder work;
    ASSERT_EQ(work.Create(folder), 0);
    EXPECT_TRUE(IsTempName(NameOf(file.GetPath())));
    EXPECT_TRUE(IsTempName(NameOf(work.GetPath())));
    // Nothing of a running program's is taken, the file not even after it was
    // completed and closed.
    ASSERT_EQ(file.Commit(), S_OK);
    EXPECT_EQ(RemoveLeftoverTemporaries(folder), 0);
    EXPECT_TRUE(Exists(file.GetPath()));
    EXPECT_TRUE(Exists(work.GetPath()));

    ASSERT_TRUE(testutil::WriteBytes(work.GetPath() + "/export.xls", "workbook"));
    const std::string workPath = work.GetPath();
    work.Remove();
    EXPECT_FALSE(Exists(workPath));
    EXPECT_EQ(file.Discard(), S_OK);
    EXPECT_TRUE(FolderEntries(QString::fromStdString(folder)).isEmpty());
}

TEST_F(TempFilesTest, WhatAKilledRunLeftGoesAndNothingElse)
{
    const std::vector<std::string> leftovers = LeftoversOfAKilledRun(folder);
    ASSERT_EQ(leftovers.size(), 3u);
    for (const std::string& path : leftovers)
        ASSERT_TRUE(Exists(path)) << path;
    // A running program's files, and the user's own.
    CImiStreamFileIo live;
    ASSERT_EQ(live.OpenTemporary(folder, kTempPrefix), S_OK);
    CTempWorkFolder liveWork;
    ASSERT_EQ(liveWork.Create(folder), 0);
    const std::string photo = dirs.Dir().MakeFile("home/photos/photo.jpg", "a photo");
    const std::vector<std::string> users = MakeUsersLookalikes(dirs.Dir(), "home/photos");

    EXPECT_EQ(RemoveLeftoverTemporaries(folder), 3);
    for (const std::string& path : leftovers)
        EXPECT_FALSE(Exists(path)) << path;
    EXPECT_TRUE(Exists(live.GetPath()));
    EXPECT_TRUE(Exists(liveWork.GetPath()));
    EXPECT_EQ(testutil::ReadBytes(photo), "a photo");
    for (const std::string& path : users)
        EXPECT_TRUE(Exists(path)) << path;
    EXPECT_EQ(RemoveLeftoverTemporaries(folder), 0);
}

TEST_F(TempFilesTest, AWorkFolderHoldingOtherNamesStaysWhole)
{
    for (const bool folderInIt : {true, false}) {
        SCOPED_TRACE(folderInIt ? "a folder in it" : "a file of the user's in it");
        const std::vector<std::string> leftovers = LeftoversOfAKilledRun(folder);
        ASSERT_EQ(leftovers.size(), 3u);
        const std::string other = leftovers[2] + "/kept";
        if (folderInIt) {
            ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
        } else {
            ASSERT_TRUE(testutil::WriteBytes(other, "the user's"));
        }
        EXPECT_EQ(RemoveLeftoverTemporaries(folder), 2);
        EXPECT_TRUE(Exists(other));
        EXPECT_TRUE(Exists(leftovers[2] + "/" + kWorkFolderWorkbook));
        EXPECT_TRUE(Exists(leftovers[2] + "/" + kWorkFolderMarker));
        EXPECT_EQ(RemoveLeftoverTemporaries(folder), 0);
    }
}

TEST_F(TempFilesTest, AWorkbookHalfWrittenInAWorkFolderGoesWithIt)
{
    const std::vector<std::string> leftovers = LeftoversOfAKilledRun(folder);
    ASSERT_EQ(leftovers.size(), 3u);
    // Killed while the workbook's new content was being written beside it.
    const std::string half = leftovers[2] + "/." + kWorkFolderWorkbook + ".1f2e.3a4b5c.tmp";
    ASSERT_TRUE(testutil::WriteBytes(half, "half"));
    EXPECT_EQ(RemoveLeftoverTemporaries(folder), 3);
    EXPECT_TRUE(FolderEntries(QString::fromStdString(folder)).isEmpty());

    const struct {
        const char* name;
        bool written;
    } cases[] = {
        {".export.xls.1f2e.3a4b5c.tmp", true}, {".export.xls.0.0.tmp", true},
        {".export.xls.1f2e.tmp", false},       {".export.xls.1F2E.3a.tmp", false},
        {"export.xls.1f2e.3a.tmp", false},     {".export.xls.1f2e.3a.tmp~", false},
        {".other.xls.1f2e.3a.tmp", false},     {".export.xls..3a.tmp", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImiIsReplaceTempName(c.name, kWorkFolderWorkbook), c.written) << c.name;
}

// Entries that only look like ours: a folder of the user's named by chance
// like a work folder (a backup of photos), and, where the tests may give
// files away, entries of another user. An empty folder of the user's with
// our pattern goes: that is what a work folder whose marker went first
// leaves, and removing it loses nothing.
TEST_F(TempFilesTest, OnlyTheUsersOwnEntriesWithTheirMarkerAreTaken)
{
    const std::string backup = dirs.Dir().MakeFolder("home/photos/.IMIBACKUP");
    const std::string photo = dirs.Dir().MakeFile("home/photos/.IMIBACKUP/photo.jpg", "a photo");
    const std::string empty = dirs.Dir().MakeFolder("home/photos/.IMIempty0");
    // A folder holding a file named like our marker, but no folder of ours.
    const std::string named = dirs.Dir().MakeFolder("home/photos/.IMInamed0");
    ASSERT_EQ(::mkdir((named + "/" + kWorkFolderMarker).c_str(), 0700), 0);
    std::vector<std::string> others;
    if (::geteuid() == 0) {
        // Another user's killed run, and another user's file.
        const std::vector<std::string> theirs = LeftoversOfAKilledRun(folder);
        ASSERT_EQ(theirs.size(), 3u);
        others = theirs;
        others.push_back(dirs.Dir().MakeFile("home/photos/.IMIother0", "another user's"));
        others.push_back(dirs.Dir().MakeFolder("home/photos/.IMIempty1")); // empty, but not the user's
        for (const std::string& path : others)
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0) << path;
        for (const char* name : {kWorkFolderMarker, kWorkFolderWorkbook})
            ASSERT_EQ(::chown((theirs[2] + "/" + name).c_str(), 65534, 65534), 0);
    }
    const std::vector<std::string> leftovers = LeftoversOfAKilledRun(folder);
    ASSERT_EQ(leftovers.size(), 3u);

    EXPECT_EQ(RemoveLeftoverTemporaries(folder), 4);
    for (const std::string& path : leftovers)
        EXPECT_FALSE(Exists(path)) << path;
    EXPECT_EQ(testutil::ReadBytes(photo), "a photo");
    EXPECT_FALSE(Exists(empty));
    EXPECT_TRUE(Exists(named + "/" + kWorkFolderMarker));
    for (const std::string& path : others)
        EXPECT_TRUE(Exists(path)) << path;
    if (!others.empty()) {
        EXPECT_TRUE(Exists(others[2] + "/" + kWorkFolderWorkbook));
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "entries of another user can only be made by the superuser; that part was left out";
}

// The program starts again in the folder it showed when it was killed.
TEST_F(TempFilesTest, TheNextStartRemovesWhatAKilledBatchLeft)
{
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(folder + "/photo.jpg")));
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(folder + "/.hidden.jpg")));
    const std::vector<std::string> leftovers = LeftoversOfAKilledRun(folder);
    ASSERT_EQ(leftovers.size(), 3u);
    CImiStreamFileIo live; // another instance's, still at work
    ASSERT_EQ(live.OpenTemporary(folder, kTempPrefix), S_OK);
    const std::vector<std::string> users = MakeUsersLookalikes(dirs.Dir(), "home/photos");
    {
        Platform::CRegKey key;
        ASSERT_EQ(key.Create(Platform::HKEY_CURRENT_USER, CMainFrame::kSettingsKey), Platform::ERROR_SUCCESS);
        key.SetDWORDValue("ver", CMainFrame::kSettingsVersion);
        key.SetStringValue("cwd", folder);
        ASSERT_EQ(key.Close(), Platform::ERROR_SUCCESS);
        Platform::CRegStore::ResetDefault();
    }

    auto frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->CreateFrameWindow());
    ASSERT_TRUE(WaitUntil([&] {
        return MainFrameTestAccess::IsSettled(*frame) &&
               FileListOf(*frame)->GetModel()->GetPendingCount() == 0;
    }));
    // The tree shows the folder chosen.
    EXPECT_EQ(FindNamed<CFoldersTreeDockView>(&*frame, "CFoldersTreeDockViewContent")->GetSelectedItem(),
              FrameTreeItem(&*frame, folder));
    for (const std::string& path : leftovers)
        EXPECT_FALSE(Exists(path)) << path;
    EXPECT_TRUE(Exists(live.GetPath()));
    for (const std::string& path : users)
        EXPECT_TRUE(Exists(path)) << path;
    // The list shows the photo only: hidden names are never listed.
    CFileListModel* model = FileListOf(*frame)->GetModel();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), QStringLiteral("photo.jpg"));
    frame.reset();
}

} // namespace
