// Links at a path the program replaces are followed only where the kernel's
// rule for sticky folders would follow them: in a folder everyone may write
// in, another user's link could lead to any file we may write. The links of
// another user are made by a child that takes his user id, so these tests
// need the superuser; the kernel's own protection (fs.protected_symlinks)
// may be on or off.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "imilib/imifilereplace.h"
#include "res/resource.h"
#include "tests/support/app_testutil.h"
#include "tests/support/batch_testutil.h"

using namespace IMILib;
using testutil::FolderEntries;
using testutil::ReadBytes;

namespace {

// nobody
constexpr uid_t kOtherUser = 65534;

const char* const kNotFollowed =
    "the file is a link made by another user in a shared folder, which the program does not follow";

// Makes the symbolic link path leading to "to" as the user uid: a child takes
// his ids and makes it in the folder, which must let him write in it.
void LinkAs(uid_t uid, const std::string& to, const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::string name = path.substr(slash + 1);
    const int folder = ::open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0) << path;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(uid, uid, uid) != 0 ||
            ::setresuid(uid, uid, uid) != 0)
            ::_exit(2);
        ::_exit(::symlinkat(to.c_str(), folder, name.c_str()) == 0 ? 0 : 1);
    }
    ::close(folder);
    ASSERT_GT(child, 0);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "no link " << path << " as " << uid;
    struct stat st {};
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    ASSERT_EQ(st.st_uid, uid);
}

bool IsLink(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A folder only the superuser may look into, with a file he may write.
std::string SecretFile(const TestDir& dir, const std::string& name, const std::string& contents)
{
    const std::string secret = dir.MakeFolder("secret");
    ::chmod(secret.c_str(), 0700);
    const std::string file = secret + "/" + name;
    EXPECT_TRUE(testutil::WriteBytes(file, contents));
    return file;
}

// The kernel's own rule for links in sticky folders (fs.protected_symlinks)
// turned off for a test's run, so that only the program's rule stands
// between the path and another user's link; the setting is put back when
// the test ends, however it ends.
class KernelLinkRuleOff {
public:
    KernelLinkRuleOff()
    {
        m_was = testutil::ReadBytes(kSetting);
        m_changed = !m_was.empty() && testutil::WriteBytes(kSetting, "0\n");
    }
    ~KernelLinkRuleOff()
    {
        if (m_changed)
            (void)testutil::WriteBytes(kSetting, m_was);
    }
    KernelLinkRuleOff(const KernelLinkRuleOff&) = delete;
    KernelLinkRuleOff& operator=(const KernelLinkRuleOff&) = delete;
    bool IsOff() const { return m_changed && testutil::ReadBytes(kSetting) == "0\n"; }

private:
    static constexpr const char* kSetting = "/proc/sys/fs/protected_symlinks";
    std::string m_was;
    bool m_changed = false;
};

class ReplaceLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs the superuser, to make another user's links with his user id";
    }
};

} // namespace

TEST_F(ReplaceLinkTest, ALinkIsFollowedOnlyWhereTheKernelsRuleForStickyFoldersWould)
{
    struct Case {
        const char* what;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        int error;
    };
    const Case cases[] = {
        {"another user's link in a sticky folder everyone may write in", 01777, 0, kOtherUser, EACCES},
        {"the user's own link there", 01777, 0, 0, 0},
        {"the folder owner's link there", 01777, kOtherUser, kOtherUser, 0},
        {"another user's link in a folder that is not sticky", 0777, 0, kOtherUser, 0},
        {"another user's link in a sticky folder not everyone may write in", 01775, 0, kOtherUser, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDir dir;
        const std::string victim = SecretFile(dir, "victim.xml", "secret");
        const std::string shared = dir.MakeFolder("shared");
        ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
        const std::string link = shared + "/a.jpg.xml";
        LinkAs(c.linkOwner, victim, link);
        ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
        ASSERT_EQ(::chown(shared.c_str(), c.folderOwner, c.folderOwner), 0);

        int refused = -1;
        bool othersLink = false;
        EXPECT_EQ(ImiResolveReplaceTarget(link, &refused, &othersLink), c.error ? link : victim);
        EXPECT_EQ(refused, c.error);
        EXPECT_EQ(othersLink, c.error != 0);
        EXPECT_EQ(ImiReplaceFileContents(link, "new"), c.error);
        EXPECT_EQ(ReadBytes(victim), c.error ? "secret" : "new");
        EXPECT_TRUE(IsLink(link));
        EXPECT_EQ(FolderEntries(QString::fromStdString(shared)), QStringList{"a.jpg.xml"});
        EXPECT_EQ(FolderEntries(QString::fromStdString(dir.Sub("secret"))), QStringList{"victim.xml"});
    }
}

// The rule holds for every link on the way, not only the path's own: a link
// of the user's that leads through another user's link in a shared folder,
// or through a folder that is such a link, is refused as well.
TEST_F(ReplaceLinkTest, EveryLinkOnTheWayIsHeldToTheRule)
{
    TestDir dir;
    const std::string victim = SecretFile(dir, "victim.xml", "secret");
    const std::string shared = dir.MakeFolder("shared");
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    LinkAs(kOtherUser, victim, shared + "/theirs.xml");
    LinkAs(kOtherUser, dir.Sub("secret"), shared + "/folder");
    const std::string home = dir.MakeFolder("home");
    const struct {
        const char* what;
        std::string to;
    } cases[] = {
        {"a chain through another user's link", shared + "/theirs.xml"},
        {"a folder on the way that is another user's link", shared + "/folder/victim.xml"},
        {"the same, reached by a relative link", "../shared/folder/../folder/victim.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string mine = home + "/mine.xml";
        ::unlink(mine.c_str());
        ASSERT_EQ(::symlink(c.to.c_str(), mine.c_str()), 0);
        bool othersLink = false;
        EXPECT_EQ(ImiResolveReplaceTarget(mine, nullptr, &othersLink), mine);
        EXPECT_TRUE(othersLink);
        EXPECT_EQ(ImiReplaceFileContents(mine, "new"), EACCES);
        EXPECT_EQ(ReadBytes(victim), "secret");
        EXPECT_TRUE(IsLink(mine));
    }
    // Through the user's own links the file is written, the links stay.
    ASSERT_EQ(::symlink("../home/../secret/victim.xml", (home + "/own.xml").c_str()), 0);
    ASSERT_EQ(::symlink("own.xml", (home + "/chain.xml").c_str()), 0);
    EXPECT_EQ(ImiResolveReplaceTarget(home + "/chain.xml"), victim);
    EXPECT_EQ(ImiReplaceFileContents(home + "/chain.xml", "new"), 0);
    EXPECT_EQ(ReadBytes(victim), "new");
    EXPECT_TRUE(IsLink(home + "/chain.xml"));
    EXPECT_TRUE(IsLink(home + "/own.xml"));
}

// A path that passes through a folder link of another user's in a shared
// folder, its last name no link at all, is held to the rule as well, and
// once more at the moment of the swap: the kernel, its own rule off, would
// follow it anywhere. The user's own folder link there is followed.
TEST_F(ReplaceLinkTest, AFolderLinkOnThePathIsHeldToTheRuleUpToTheSwap)
{
    const KernelLinkRuleOff ruleOff;
    ASSERT_TRUE(ruleOff.IsOff()) << "fs.protected_symlinks cannot be set";
    TestDir dir;
    const std::string victim = SecretFile(dir, "victim.xml", "secret");
    const std::string shared = dir.MakeFolder("shared");
    ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
    LinkAs(kOtherUser, dir.Sub("secret"), shared + "/theirs");
    const std::string through = shared + "/theirs/victim.xml";

    int refused = 0;
    bool othersLink = false;
    EXPECT_EQ(ImiResolveReplaceTarget(through, &refused, &othersLink), through);
    EXPECT_EQ(refused, EACCES);
    EXPECT_TRUE(othersLink);
    EXPECT_EQ(ImiReplaceFileContents(through, "new"), EACCES);
    EXPECT_EQ(ImiReplaceFileContents(shared + "/theirs/new.xml", "new"), EACCES);
    // A new file made in the folder itself, to take the path through the link.
    const std::string made = dir.Sub("secret/made.xml");
    ASSERT_TRUE(testutil::WriteBytes(made, "new"));
    EXPECT_EQ(ImiReplaceFile(made, through), HResultFromErrno(EACCES));
    EXPECT_EQ(ReadBytes(victim), "secret");
    EXPECT_EQ(ReadBytes(made), "new");
    ::unlink(made.c_str());
    EXPECT_EQ(FolderEntries(QString::fromStdString(dir.Sub("secret"))), QStringList{"victim.xml"});
    EXPECT_TRUE(IsLink(shared + "/theirs"));

    // The user's own folder link in the shared folder is followed.
    ASSERT_EQ(::symlink(dir.Sub("secret").c_str(), (shared + "/mine").c_str()), 0);
    EXPECT_EQ(ImiResolveReplaceTarget(shared + "/mine/victim.xml"), victim);
    EXPECT_EQ(ImiReplaceFileContents(shared + "/mine/victim.xml", "new"), 0);
    EXPECT_EQ(ReadBytes(victim), "new");
    EXPECT_TRUE(IsLink(shared + "/mine"));
}

namespace {

using namespace batchtest;

class StickyFolderBatchTest : public BatchTest {
protected:
    void SetUp() override
    {
        BatchTest::SetUp();
        if (IsSkipped())
            return;
        // The photos folder is shared the way /tmp is.
        ASSERT_EQ(::chmod(photos.c_str(), 01777), 0);
    }
};

} // namespace

// A photo or an export file that is another user's link in the shared
// folder is refused with the reason on its row; the file it leads to, in a
// folder only the user may write in, stays as it was, and the link stays.
TEST_F(StickyFolderBatchTest, AnotherUsersLinkIsRefusedForAPhotoAndForEveryExport)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser, to make another user's links with his user id";
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string secret = dirs.Dir().MakeFolder("secret");
    ASSERT_EQ(::chmod(secret.c_str(), 0700), 0);
    const std::string victimPhoto = secret + "/photo.jpg";
    ASSERT_TRUE(fs::copy_file(kCorpus / "exiv2-canon-eos-20d.jpg", victimPhoto));
    ASSERT_EQ(::chmod(victimPhoto.c_str(), 0644), 0);
    const std::string b = Path("b.jpg");
    LinkAs(kOtherUser, victimPhoto, b);
    const std::string photoBefore = ReadBytes(victimPhoto);
    for (const char* extension : {".xml", ".txt", ".xls"}) {
        const std::string victim = secret + "/victim" + extension;
        ASSERT_TRUE(WriteBytes(victim, "secret"));
        LinkAs(kOtherUser, victim, a + extension);
    }

    const std::string denied = std::string("Error(0x80070005): ") + std::strerror(EACCES);
    const struct {
        const char* what;
        const char* row;
        int command; // 0: the edit
        const char* extension;
    } cases[] = {
        {"an edit of a photo", "b.jpg", 0, nullptr},
        {"an XML export", "a.jpg", ID_EXPORT_XML, ".xml"},
        {"a text export", "a.jpg", ID_EXPORT_CSV, ".txt"},
        {"a workbook export", "a.jpg", ID_EXPORT_EXCEL, ".xls"},
    };
    StartFrame();
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "never"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frametest::CloseProgress(frame.get());
        Select({c.row});
        if (c.command == 0) {
            Batch(BATCH_OP_EDIT);
            EXPECT_EQ(Log(), "Updating ...\n" + b + " ... Fail. (" + kNotFollowed + ")\nDone.\n" + denied +
                                 " (" + kNotFollowed + ")\n");
            EXPECT_EQ(ReadBytes(victimPhoto), photoBefore);
            EXPECT_TRUE(IsLink(b));
        } else {
            Command(c.command);
            const std::string exported = a + c.extension;
            EXPECT_EQ(Log(), a + " ... Fail. (the export file a.jpg" + c.extension + " cannot be written: " +
                                 kNotFollowed + ")\nDone.\nError(0x80040904): The file " + exported +
                                 " cannot be opened. (" + kNotFollowed + ")\n");
            EXPECT_EQ(ReadBytes(secret + "/victim" + c.extension), "secret");
            EXPECT_TRUE(IsLink(exported));
        }
        EXPECT_TRUE(Leftovers().isEmpty());
    }
    EXPECT_EQ(Tag(victimPhoto, "IFD0:Artist"),
              Tag((kCorpus / "exiv2-canon-eos-20d.jpg").string(), "IFD0:Artist"));
}

// The user's own link in the shared folder is followed as before: the photo
// it leads to is rewritten, and the link stays a link.
TEST_F(StickyFolderBatchTest, TheUsersOwnLinkIsFollowedAndKept)
{
    const std::string elsewhere = dirs.Dir().MakeFolder("elsewhere");
    const std::string real = elsewhere + "/real.jpg";
    ASSERT_TRUE(fs::copy_file(kCorpus / "Reagan.jpg", real));
    ASSERT_EQ(::chmod(real.c_str(), 0644), 0);
    const std::string link = Path("c.jpg");
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    StartFrame();
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "mine"));
    Select({"c.jpg"});
    Batch(BATCH_OP_EDIT);
    EXPECT_EQ(Log(), "Updating ...\n" + link + " ... OK.\nDone.\n" + kWritten);
    EXPECT_EQ(Tag(real, "IFD0:Artist"), "mine");
    EXPECT_TRUE(IsLink(link));
    EXPECT_TRUE(Leftovers().isEmpty());
    EXPECT_EQ(FolderEntries(QString::fromStdString(elsewhere)), QStringList{"real.jpg"});
}

namespace {

const char* const kFolderNotFollowed = "the way to the file leads through a link made by another user in a "
                                       "shared folder, which the program does not follow";

} // namespace

// Another user lists his folder for the user through his link in the shared
// folder, and turns the link to the user's own folder after the listing: the
// batch meets the user's photos of the same names, which it must not touch,
// and every row says why. The kernel's own rule is off, as on many systems.
TEST_F(StickyFolderBatchTest, AFolderLinkTurnedAfterTheListingLeadsTheBatchNowhere)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs the superuser, to make another user's links with his user id";
    const KernelLinkRuleOff ruleOff;
    ASSERT_TRUE(ruleOff.IsOff()) << "fs.protected_symlinks cannot be set";
    const std::string shared = photos;
    const std::string theirs = dirs.Dir().MakeFolder("theirs");
    const std::string mine = dirs.Dir().MakeFolder("home/mine");
    std::map<std::string, std::string> before;
    for (const char* name : {"a.jpg", "b.jpg"}) {
        for (const std::string& folder : {theirs, mine}) {
            const std::string file = folder + "/" + name;
            ASSERT_TRUE(fs::copy_file(kCorpus / "Reagan.jpg", file));
            ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
            before[file] = ReadBytes(file);
        }
    }
    ASSERT_EQ(::chown(theirs.c_str(), kOtherUser, kOtherUser), 0);
    const std::string album = shared + "/album";
    LinkAs(kOtherUser, theirs, album);
    photos = album; // the folder the user opens
    StartFrame();
    // The turn, after the listing.
    ASSERT_EQ(::unlink(album.c_str()), 0);
    LinkAs(kOtherUser, mine, album);

    const struct {
        const char* what;
        BatchOperation operation;
    } cases[] = {
        {"clear", BATCH_OP_CLEAR},
        {"copy XMP to EXIF", BATCH_OP_COPY_XMP_TO_EXIF},
        {"text export", BATCH_OP_EXPORT_TEXT},
        {"workbook export", BATCH_OP_EXPORT_EXCEL},
        {"XML export", BATCH_OP_EXPORT_XML},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frametest::CloseProgress(frame.get());
        Select({"a.jpg", "b.jpg"});
        Batch(c.operation);
        // The first row refused ends the batch, as any refusal of a file's
        // path does; the row and the report say why.
        const std::string a = album + "/a.jpg";
        if (c.operation == BATCH_OP_CLEAR || c.operation == BATCH_OP_COPY_XMP_TO_EXIF) {
            EXPECT_EQ(Log(), a + " ... Fail. (" + kFolderNotFollowed + ")\nDone.\nError(0x80070005): " +
                                 std::strerror(EACCES) + " (" + kFolderNotFollowed + ")\n");
        } else {
            const char* extension = c.operation == BATCH_OP_EXPORT_TEXT    ? ".txt"
                                    : c.operation == BATCH_OP_EXPORT_EXCEL ? ".xls"
                                                                           : ".xml";
            EXPECT_EQ(Log(), a + " ... Fail. (the export file a.jpg" + extension + " cannot be written: " +
                                 kFolderNotFollowed + ")\nDone.\nError(0x80040904): The file " + a +
                                 extension + " cannot be opened. (" + kFolderNotFollowed + ")\n");
        }
        for (const auto& [file, bytes] : before)
            EXPECT_EQ(ReadBytes(file), bytes) << file;
        EXPECT_EQ(FolderEntries(QString::fromStdString(mine)), (QStringList{"a.jpg", "b.jpg"}));
        EXPECT_EQ(FolderEntries(QString::fromStdString(theirs)), (QStringList{"a.jpg", "b.jpg"}));
    }
}

// The user's own folder links are followed as before: a Pictures folder that
// is a link in his home, and his own link in the shared folder.
TEST_F(StickyFolderBatchTest, TheUsersOwnFolderLinksAreFollowed)
{
    const KernelLinkRuleOff ruleOff;
    const std::string shared = photos;
    const struct {
        const char* what;
        std::string link;
    } cases[] = {
        {"a Pictures folder that is a link", dirs.Dir().Sub("home/Pictures")},
        {"the user's own link in the shared folder", shared + "/mine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string real =
            dirs.Dir().MakeFolder(std::string("data/") + fs::path(c.link).filename().string());
        const std::string file = real + "/a.jpg";
        ASSERT_TRUE(fs::copy_file(kCorpus / "Reagan.jpg", file));
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        ASSERT_EQ(::symlink(real.c_str(), c.link.c_str()), 0);
        photos = c.link;
        StartFrame();
        edit = CImiMetadata();
        ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), "mine"));
        Select({"a.jpg"});
        Batch(BATCH_OP_EDIT);
        EXPECT_EQ(Log(), "Updating ...\n" + c.link + "/a.jpg ... OK.\nDone.\n" + kWritten);
        EXPECT_EQ(Tag(file, "IFD0:Artist"), "mine");
        EXPECT_TRUE(IsLink(c.link));
        EXPECT_EQ(FolderEntries(QString::fromStdString(real)), QStringList{"a.jpg"});
        Select({"a.jpg"});
        Command(ID_EXPORT_CSV);
        EXPECT_TRUE(fs::exists(real + "/a.jpg.txt"));
    }
}
