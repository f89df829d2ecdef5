// The Trash (freedesktop.org layout under $XDG_DATA_HOME/Trash) and the
// replacement of a rewritten file, with its failure cases.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>
#include <string_view>

#include "app/batchoperation.h"
#include "app/imagereplace.h"
#include "app/messagebox.h"
#include "app/platform/errortext.h"
#include "app/platform/shellmenu.h"
#include "app/platform/trash.h"
#include "app/tempfiles.h"
#include "imilib/imifilereplace.h"
#include "tests/support/app_testutil.h"
#include "tests/support/files_testutil.h"

using namespace IMILib;
using testutil::FolderEntries;
using testutil::ReadBytes;

namespace {

// Fixture for the Trash tests. Each test gets its own user folders, so Trash() resolves under a
// private XDG_DATA_HOME and starts empty. `folder` is the "photos" folder that items are trashed
// from.
class TrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp stops the test before its body runs, so no test writes outside
        // the isolated folder.
        ASSERT_TRUE(dirs.Dir().IsValid());
        folder = dirs.Dir().MakeFolder("photos");
    }

    // The Trash root keeps each item under files/ and its record under info/, named after the item
    // plus ".trashinfo".
    std::string Trash() const { return dirs.Data() + "/Trash"; }
    QStringList TrashFiles() const { return FolderEntries(QString::fromStdString(Trash() + "/files")); }
    QStringList TrashInfos() const { return FolderEntries(QString::fromStdString(Trash() + "/info")); }
    std::string Info(const std::string& name) const
    {
        // Reads the record that belongs to the trashed item called `name`. The name is the one
        // under files/, not the original path.
        return ReadBytes(Trash() + "/info/" + name + ".trashinfo");
    }

    // lstat reports a symbolic link's own inode rather than its target's. A missing path gives 0,
    // so comparing it with a real inode fails instead of aborting the test.
    static ino_t Inode(const std::string& path)
    {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }
    // Uses lstat, so a dangling link still counts as existing.
    static bool Exists(const std::string& path)
    {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0;
    }

    IsolatedUserDirs dirs; // XDG_DATA_HOME is a folder of this test's own
    std::string folder;
};

// "[Trash Info]", the encoded path and a deletion date in local time.
void ExpectTrashInfo(const std::string& info, const std::string& encodedPath)
{
    // The record must start with the header line and then the Path line. The Path value must equal
    // encodedPath exactly.
    const std::string head = "[Trash Info]\nPath=";
    ASSERT_EQ(info.compare(0, head.size(), head), 0) << info;
    // The Path value ends at the first newline after the header. A record without that newline
    // fails here, before substr could be handed npos.
    const std::size_t pathEnd = info.find('\n', head.size());
    ASSERT_NE(pathEnd, std::string::npos) << info;
    EXPECT_EQ(info.substr(head.size(), pathEnd - head.size()), encodedPath);
    const std::string dateKey = "DeletionDate=";
    // DeletionDate must come directly after the Path line. No other key may sit between them.
    ASSERT_EQ(info.compare(pathEnd + 1, dateKey.size(), dateKey), 0) << info;
    // The rest is exactly "YYYY-MM-DDThh:mm:ss" and the line's end.
    const std::string date = info.substr(pathEnd + 1 + dateKey.size());
    // Template for the date: each 'd' accepts any digit, and every other character must match
    // itself, including the closing newline. The template is 20 characters, so a time-zone suffix
    // or a further line changes the size and fails the check below.
    constexpr std::string_view form = "dddd-dd-ddTdd:dd:dd\n";
    ASSERT_EQ(date.size(), form.size()) << info;
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] == 'd')
            ASSERT_TRUE(date[i] >= '0' && date[i] <= '9') << info;
        else
            ASSERT_EQ(date[i], form[i]) << info;
    }
    // Drops the newline and parses the remaining 19 characters as a local time.
    const std::string stamp = date.substr(0, form.size() - 1);
    std::tm when{};
    ASSERT_NE(::strptime(stamp.c_str(), "%Y-%m-%dT%H:%M:%S", &when), nullptr);
    // With tm_isdst at -1, mktime decides daylight saving for that local time itself, so a stamp
    // written in summer is not an hour off.
    when.tm_isdst = -1;
    // The stamp must lie within two minutes of now, in either direction. A stamp taken from a
    // clock that is whole hours away from local time fails.
    EXPECT_LE(std::abs(std::difftime(std::time(nullptr), std::mktime(&when))), 120.0) << stamp;
}

// The cases spell out the encoding rule. Letters, digits, '-', '_', '.', '~' and '/' pass
// unchanged. A space becomes %20 and '%' itself becomes %25, so decoding is unambiguous. Every
// byte outside that set, including each byte of a multi-byte name and delimiters such as # ? & = +
// ; ' ", becomes an uppercase %XX.
TEST(TrashInfoPathTest, EncodesEverythingButUnreservedCharactersAndSlashes)
{
    const struct {
        const char* path;
        const char* encoded;
    } cases[] = {
        {"/home/u/a.jpg", "/home/u/a.jpg"},
        {"/home/u/my photo.jpg", "/home/u/my%20photo.jpg"},
        {"/p/100%.jpg", "/p/100%25.jpg"},
        {"/p/caf\xC3\xA9.jpg", "/p/caf%C3%A9.jpg"},
        {"/p/a#b?c&d=e+f;g'h\"i", "/p/a%23b%3Fc%26d%3De%2Bf%3Bg%27h%22i"},
        {"/p/A-Z_a~z.0", "/p/A-Z_a~z.0"},
    };
    // Streaming c.path names the failing case in the test output.
    for (const auto& c : cases)
        EXPECT_EQ(Platform::EncodeTrashInfoPath(c.path), c.encoded) << c.path;
}

// The name has a space, a percent sign and non-ASCII bytes. The item keeps its raw name under
// files/, and only the record's Path is encoded.
TEST_F(TrashTest, AFileMovesIntoTheTrashWithItsOriginalPath)
{
    const std::string name = "my photo 100%\xC3\xA9.jpg";
    const std::string path = dirs.Dir().MakeFile("photos/" + name, "original bytes");
    // The inode is taken before trashing, so an equal inode afterwards proves a rename rather than
    // a copy followed by a delete.
    const ino_t inode = Inode(path);

    Platform::TrashEntry entry;
    // The optional entry reports where the item and its record landed.
    ASSERT_EQ(Platform::MoveToTrash(path, &entry), S_OK);

    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(entry.filePath, Trash() + "/files/" + name);
    EXPECT_EQ(entry.infoPath, Trash() + "/info/" + name + ".trashinfo");
    EXPECT_FALSE(entry.copied);
    EXPECT_EQ(Inode(entry.filePath), inode); // moved, not copied
    EXPECT_EQ(ReadBytes(entry.filePath), "original bytes");
    ExpectTrashInfo(Info(name), Platform::EncodeTrashInfoPath(path));
    // A literal substring check, so the expectation does not rest only on the encoder under test.
    EXPECT_NE(Info(name).find("my%20photo%20100%25%C3%A9.jpg"), std::string::npos);
}

// Both files come from the same path. The first keeps "a.jpg" untouched, and the second gets a
// counter before the extension, "a.2.jpg". Its record is named after that new name.
TEST_F(TrashTest, TheSameNameTwiceGetsASecondNameAndOverwritesNothing)
{
    const std::string first = dirs.Dir().MakeFile("photos/a.jpg", "first");
    ASSERT_EQ(Platform::MoveToTrash(first), S_OK);
    const std::string second = dirs.Dir().MakeFile("photos/a.jpg", "second");
    Platform::TrashEntry entry;
    ASSERT_EQ(Platform::MoveToTrash(second, &entry), S_OK);

    // Exactly two items and two records: no temporary names are left in either folder.
    EXPECT_EQ(TrashFiles(), (QStringList{"a.2.jpg", "a.jpg"}));
    EXPECT_EQ(TrashInfos(), (QStringList{"a.2.jpg.trashinfo", "a.jpg.trashinfo"}));
    EXPECT_EQ(ReadBytes(Trash() + "/files/a.jpg"), "first");
    EXPECT_EQ(ReadBytes(entry.filePath), "second");
    ExpectTrashInfo(Info("a.2.jpg"), Platform::EncodeTrashInfoPath(second));
}

// A folder is moved whole, and its contents stay beneath it under files/.
TEST_F(TrashTest, AFolderMovesWhole)
{
    dirs.Dir().MakeFolder("photos/old");
    dirs.Dir().MakeFile("photos/old/x.jpg", "x");
    ASSERT_EQ(Platform::MoveToTrash(folder + "/old"), S_OK);
    EXPECT_FALSE(Exists(folder + "/old"));
    EXPECT_EQ(ReadBytes(Trash() + "/files/old/x.jpg"), "x");
}

// A missing source gives the Win32-style not-found code. Neither MoveToTrash nor LinkIntoTrash may
// leave a record behind after a failed attempt.
TEST_F(TrashTest, AMissingFileIsAFailureAndLeavesNoInfo)
{
    EXPECT_EQ(Platform::MoveToTrash(folder + "/none.jpg"), HResultFromWin32(ERROR_FILE_NOT_FOUND));
    Platform::TrashEntry entry;
    EXPECT_TRUE(Failed(Platform::LinkIntoTrash(folder + "/none.jpg", entry)));
    EXPECT_TRUE(TrashInfos().isEmpty());
}

// A record reserves its item's name even when the item never arrived. An orphan record is
// reclaimed only when it is old (two days here) and not flock-held. A young or held one is
// skipped, and the new item takes the next free name, ".2".
TEST_F(TrashTest, AnOldTrashInfoWithoutItsItemGivesItsNameBack)
{
    // The first trashing creates the Trash folders, so the planted records can be written into
    // info/.
    ASSERT_EQ(Platform::MoveToTrash(dirs.Dir().MakeFile("photos/first.jpg")), S_OK); // the trash exists
    // .trashinfo files whose items never came: an old one, left by a run
    // that was killed; a young one, of a trashing that may be under way; and
    // an old one that another program holds.
    const std::string info = Trash() + "/info/";
    // All three planted records hold this text, so afterwards an unchanged record shows it was
    // left alone.
    const std::string stale = "[Trash Info]\nPath=/gone.jpg\nDeletionDate=2020-01-01T00:00:00\n";
    for (const char* name : {"old", "young", "held"})
        ASSERT_TRUE(testutil::WriteBytes(info + name + ".jpg.trashinfo", stale));
    // Access and modification times, both set to two days ago. "young" keeps its current time.
    const timespec twoDaysAgo[2] = {{std::time(nullptr) - 2 * 86400, 0}, {std::time(nullptr) - 2 * 86400, 0}};
    for (const char* name : {"old", "held"})
        ASSERT_EQ(::utimensat(AT_FDCWD, (info + name + ".jpg.trashinfo").c_str(), twoDaysAgo, 0), 0);
    // An exclusive flock on the "held" record stands for another program writing it. MoveToTrash
    // must respect the lock rather than reuse the name.
    const int holder = ::open((info + "held.jpg.trashinfo").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);

    // All three are trashed while the lock is still held; it is released only afterwards.
    for (const char* name : {"old", "young", "held"})
        ASSERT_EQ(Platform::MoveToTrash(dirs.Dir().MakeFile(std::string("photos/") + name + ".jpg")), S_OK);
    ::close(holder);
    // "old.jpg" was reclaimed and its record rewritten for the new item. "young" and "held" pushed
    // their items to ".2" names.
    EXPECT_EQ(TrashFiles(), (QStringList{"first.jpg", "held.2.jpg", "old.jpg", "young.2.jpg"}));
    ExpectTrashInfo(Info("old.jpg"), Platform::EncodeTrashInfoPath(folder + "/old.jpg"));
    EXPECT_EQ(Info("young.jpg"), stale);
    EXPECT_EQ(Info("held.jpg"), stale);
}

// LinkIntoTrash puts a second name for the file under files/ while the file stays at its path. The
// device and inode arguments guard that it is still the expected file.
TEST_F(TrashTest, ASecondNameKeepsTheFileInPlaceAndCanBeTakenBack)
{
    const std::string path = dirs.Dir().MakeFile("photos/b.jpg", "bytes");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);

    // Another file's identity: nothing goes to the trash.
    Platform::TrashEntry entry;
    // An inode one off stands for a different file now at the path. The call is refused with a
    // sharing violation, and nothing reaches files/ or info/.
    EXPECT_EQ(Platform::LinkIntoTrash(path, entry, st.st_dev, st.st_ino + 1),
              HResultFromWin32(ERROR_SHARING_VIOLATION));
    EXPECT_TRUE(TrashFiles().isEmpty());
    EXPECT_TRUE(TrashInfos().isEmpty());

    // With the matching identity, the trash name is a hard link: the same inode, while the content
    // at the path is unchanged.
    ASSERT_EQ(Platform::LinkIntoTrash(path, entry, st.st_dev, st.st_ino), S_OK);
    EXPECT_EQ(ReadBytes(path), "bytes");
    EXPECT_EQ(Inode(entry.filePath), st.st_ino);
    ExpectTrashInfo(Info("b.jpg"), Platform::EncodeTrashInfoPath(path));

    // RemoveTrashEntry deletes both the link and the record, undoing the entry. The file keeps
    // living at its own path.
    ASSERT_EQ(Platform::RemoveTrashEntry(entry), S_OK);
    EXPECT_TRUE(TrashFiles().isEmpty());
    EXPECT_TRUE(TrashInfos().isEmpty());
    EXPECT_EQ(ReadBytes(path), "bytes");
}

// The hook records each message box instead of showing it and answers IDOK, so the test can count
// and read the error reports.
TEST_F(TrashTest, TheContextMenusTrashCommandMovesTheItemOrSaysWhyNot)
{
    std::vector<MessageBoxRequest> boxes;
    const MessageBoxHook old = SetMessageBoxHook([&](const MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    const std::string path = dirs.Dir().MakeFile("photos/c.jpg", "c");
    // A null reporter parent means the boxes have no owner window. The first invocation succeeds
    // silently.
    EXPECT_EQ(CShellContextMenu(path, ErrorBoxReporter(nullptr)).InvokeCommand(CShellContextMenu::VERB_TRASH),
              S_OK);
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(ReadBytes(Trash() + "/files/c.jpg"), "c");
    EXPECT_TRUE(boxes.empty());

    // The path is already gone, so the same command fails. It reports exactly one error box, whose
    // text starts with the path and the fixed phrase, followed by the reason.
    EXPECT_TRUE(Failed(
        CShellContextMenu(path, ErrorBoxReporter(nullptr)).InvokeCommand(CShellContextMenu::VERB_TRASH)));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QString::fromStdString(path + " cannot be moved to the Trash: ")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(boxes[0].type, MB_ICONERROR);
    SetMessageBoxHook(old);
}

// ---- Replacing a rewritten file ----------------------------------------------------------------

class ReplaceTest : public TrashTest {
protected:
    // Builds the state "as read": img.jpg with mode 0640 and its identity captured in `original`.
    // newFile is the rewritten copy beside it under an IMI-prefixed name.
    void SetUp() override
    {
        TrashTest::SetUp();
        target = dirs.Dir().MakeFile("photos/img.jpg", "old image");
        ::chmod(target.c_str(), 0640);
        original = ImiGetFileIdentity(target);
        ASSERT_TRUE(original.valid);
        newFile = dirs.Dir().MakeFile("photos/IMIabc123", "new image");
    }
    // Clears the hook so a lambda that captured a finished test's locals cannot run later.
    void TearDown() override { SetReplaceImageHook({}); }

    std::string target, newFile;
    ImiFileIdentity original;
};

// Both flag values run in one test. Each round rebuilds the target and the new file, because the
// previous round consumed newFile and replaced the target.
TEST_F(ReplaceTest, TheNewFileTakesThePathAndTheOriginalGoesToTheTrashOnlyWhenAsked)
{
    for (const bool toTrash : {false, true}) {
        SCOPED_TRACE(toTrash);
        testutil::WriteBytes(target, "old image");
        original = ImiGetFileIdentity(target);
        newFile = dirs.Dir().MakeFile("photos/IMIabc123", "new image");
        ASSERT_EQ(ReplaceImageFile(newFile, target, original, toTrash), S_OK);
        EXPECT_EQ(ReadBytes(target), "new image");
        // Nothing else is left in the folder: no temporary name, no old name.
        EXPECT_EQ(FolderEntries(QString::fromStdString(folder)), QStringList{"img.jpg"});
        if (toTrash) {
            EXPECT_EQ(TrashFiles(), QStringList{"img.jpg"});
            EXPECT_EQ(ReadBytes(Trash() + "/files/img.jpg"), "old image");
            ExpectTrashInfo(Info("img.jpg"), Platform::EncodeTrashInfoPath(target));
        } else {
            EXPECT_TRUE(TrashFiles().isEmpty());
            EXPECT_TRUE(TrashInfos().isEmpty());
        }
    }
}

// Each change makes the target differ from the identity read earlier. The replacement must return
// APP_E_FILE_CHANGED and leave the target, the new file and the Trash as they were.
TEST_F(ReplaceTest, AFileChangedSinceItWasReadIsLeftAsItIs)
{
    const struct {
        const char* what;
        std::function<void(const std::string&)> change;
        const char* after; // the target's content afterwards; null: missing
    } cases[] = {
        {"replaced by another file",
         [](const std::string& t) {
             // Renaming over the path keeps the name but puts a different inode there.
             testutil::WriteBytes(t + ".other", "other file");
             ::rename((t + ".other").c_str(), t.c_str());
         },
         "other file"},
        {"rewritten in place, same size",
         [](const std::string& t) {
             testutil::WriteBytes(t, "OLD IMAGE");
             // Same size, different bytes. The access time is left alone and the modification time
             // is set to a fixed past second, so the check cannot rely on the time having moved
             // forward.
             const timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
             ::utimensat(AT_FDCWD, t.c_str(), times, 0);
         },
         "OLD IMAGE"},
        {"grown", [](const std::string& t) { testutil::WriteBytes(t, "old image and more"); },
         "old image and more"},
        {"removed", [](const std::string& t) { ::unlink(t.c_str()); }, nullptr},
    };
    // Before the check, and between the check (and the Trash) and the swap.
    for (const ReplaceStage when : {ReplaceStage::Start, ReplaceStage::BeforeSwap})
        for (const auto& c : cases) {
            for (const bool toTrash : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (toTrash ? ", to the trash" : "") +
                             (when == ReplaceStage::Start ? ", before the check" : ", before the swap"));
                testutil::WriteBytes(target, "old image");
                original = ImiGetFileIdentity(target);
                // The hook captures `when` and `c` by reference and applies the change only at the
                // chosen stage.
                SetReplaceImageHook([&](const std::string& t, ReplaceStage stage) {
                    if (stage == when)
                        c.change(t);
                });
                EXPECT_EQ(ReplaceImageFile(newFile, target, original, toTrash), APP_E_FILE_CHANGED);
                if (c.after)
                    EXPECT_EQ(ReadBytes(target), c.after);
                else
                    EXPECT_FALSE(Exists(target));
                // The new file is untouched, so the caller can retry with it.
                EXPECT_EQ(ReadBytes(newFile), "new image");
                EXPECT_TRUE(TrashFiles().isEmpty());
                EXPECT_TRUE(TrashInfos().isEmpty());
            }
        }
    SetReplaceImageHook({});
    // A default identity, which is not valid, matches no file, so the replacement refuses.
    EXPECT_EQ(ReplaceImageFile(newFile, target, ImiFileIdentity(), false), APP_E_FILE_CHANGED);
}

// At BeforeSwap the hook notes whether the original's trash link exists and then deletes the new
// file. The swap's rename then fails with not-found, that error is returned, and the link and
// record are removed.
TEST_F(ReplaceTest, AFailingRenameTakesTheTrashEntryBack)
{
    // The new file vanishes after the original's second name went into the
    // Trash, before it can take the path.
    bool trashed = false;
    SetReplaceImageHook([&](const std::string&, ReplaceStage stage) {
        if (stage != ReplaceStage::BeforeSwap)
            return;
        trashed = TrashFiles() == QStringList{"img.jpg"};
        ::unlink(newFile.c_str());
    });
    EXPECT_EQ(ReplaceImageFile(newFile, target, original, true), HResultFromWin32(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(ReadBytes(target), "old image");
    // The same file; the Trash's link, made and taken back, moved its change time.
    EXPECT_TRUE(ImiGetFileIdentity(target).SameFile(original));
    // The link existed at swap time, so the empty Trash afterwards means it was taken back, not
    // that it was never made.
    EXPECT_TRUE(trashed);
    EXPECT_TRUE(TrashFiles().isEmpty());
    EXPECT_TRUE(TrashInfos().isEmpty());
}

// Another program puts its file at the path between the check and the swap:
// the swap leaves that file under our temporary name, without our lock. No
// cleaner of temporaries takes it there; it gets its path back, or, when
// that fails, a visible name of its own beside the new file.
TEST_F(ReplaceTest, AnotherProgramsFileMetInTheSwapIsNeverLeftToTheCleaner)
{
    // The " (kept 1)" name is already occupied, so a kept file must skip to " (kept 2)" without
    // touching it.
    const std::string kept1 = target + " (kept 1)";
    ASSERT_TRUE(testutil::WriteBytes(kept1, "kept before"));
    // In the first round the foreign file is swapped back to the path and ours returns to its
    // temporary name. In the second round, a rename by "another program" takes the path away, so
    // the swap back cannot happen.
    for (const bool swapBackFails : {false, true}) {
        SCOPED_TRACE(swapBackFails ? "the swap back fails" : "swapped back");
        testutil::WriteBytes(target, "old image");
        original = ImiGetFileIdentity(target);
        // The ".IMI" prefix marks a temporary for RemoveLeftoverTemporaries, as the cleanup of
        // ".IMIleft01" at the end shows.
        const std::string ours = dirs.Dir().MakeFile("photos/.IMIswap01", "new image");
        // -1 means the hook never reached AfterSwap. The expected 0 means a cleaner run mid-swap
        // removed nothing, not even the foreign file sitting under our temporary name.
        int cleaned = -1;
        SetReplaceImageHook([&](const std::string& t, ReplaceStage stage) {
            if (stage == ReplaceStage::BeforeSwap) {
                testutil::WriteBytes(t + ".other", "other file");
                ::rename((t + ".other").c_str(), t.c_str());
            } else if (stage == ReplaceStage::AfterSwap) {
                cleaned = RemoveLeftoverTemporaries(folder);
                // A program that moves the path's file away at this moment.
                if (swapBackFails)
                    ::rename(t.c_str(), (t + ".moved").c_str());
            }
        });
        // The "unset" sentinel proves the out-parameter is written in both rounds, and is empty
        // when nothing had to be kept.
        std::string kept = "unset";
        EXPECT_EQ(ReplaceImageFile(ours, target, original, false, &kept), APP_E_FILE_CHANGED);
        SetReplaceImageHook({});
        EXPECT_EQ(cleaned, 0);
        if (swapBackFails) {
            // Our temporary name is gone: the foreign file was moved from it to the kept name.
            EXPECT_FALSE(Exists(ours));
            EXPECT_EQ(kept, target + " (kept 2)");
            EXPECT_EQ(ReadBytes(kept), "other file");
            // After the swap our new file sat at the path, so the other program's rename carried
            // it to ".moved".
            EXPECT_EQ(ReadBytes(target + ".moved"), "new image");
            EXPECT_EQ(ReadBytes(kept1), "kept before");
        } else {
            EXPECT_EQ(kept, "");
            EXPECT_EQ(ReadBytes(target), "other file");
            EXPECT_EQ(ReadBytes(ours), "new image");
            ::unlink(ours.c_str());
        }
    }
    // Afterwards the folder's temporaries are cleaned as ever.
    const std::string left = dirs.Dir().MakeFile("photos/.IMIleft01", "left");
    // Exactly the one leftover is removed: the cleaner works normally again.
    EXPECT_EQ(RemoveLeftoverTemporaries(folder), 1);
    EXPECT_FALSE(Exists(left));
}

// A cleaner that does not let go of the folder (another instance stopped in
// the middle of its sweep): the file is not replaced, nothing is lost.
TEST_F(ReplaceTest, AFolderACleanerKeepsIsNotSwappedIn)
{
    // Holds a non-blocking exclusive flock on the folder, as a cleaner would. The replacement
    // fails with the EWOULDBLOCK code instead of waiting, and changes nothing.
    const int cleaner = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(cleaner, 0);
    ASSERT_EQ(::flock(cleaner, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(ReplaceImageFile(newFile, target, original, true), HResultFromErrno(EWOULDBLOCK));
    ::close(cleaner);
    EXPECT_EQ(ReadBytes(target), "old image");
    EXPECT_EQ(ReadBytes(newFile), "new image");
    EXPECT_TRUE(TrashFiles().isEmpty());
    EXPECT_TRUE(TrashInfos().isEmpty());
    // Once the lock is released, the same call succeeds: the failed attempt left nothing that
    // blocks a retry.
    EXPECT_EQ(ReplaceImageFile(newFile, target, original, true), S_OK);
}

// Skipped on file systems without extended attributes. User attributes, a binary one, and the
// access ACL must all move to the new file, and the trashed original keeps its own.
TEST_F(ReplaceTest, ExtendedAttributesAclOwnerAndModeGoWithTheNewFile)
{
    if (const std::string problem = testutil::XattrSupportProblem(folder); !problem.empty())
        GTEST_SKIP() << problem;
    const std::string acl = testutil::MakeTestAcl();
    // The explicit length of 7 keeps the embedded zero byte, which the const char* constructor
    // would cut off.
    const std::string rating("\x05\x00rated", 7);
    ASSERT_EQ(testutil::SetXattr(target, "user.xdg.tags", "holiday,best"), 0);
    ASSERT_EQ(testutil::SetXattr(target, "user.rating", rating), 0);
    ASSERT_EQ(testutil::SetXattr(target, "system.posix_acl_access", acl), 0);
    // Only the superuser may give the file to another owner; the new file
    // then goes to that owner too.
    if (::geteuid() == 0) {
        // Only done as root. Otherwise the owner stays the test runner, and the checks below
        // compare equal ids.
        ASSERT_EQ(::chown(target.c_str(), 12345, 12346), 0);
    }
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);
    // The identity is read again after the attribute and owner changes, since these changed the
    // file.
    original = ImiGetFileIdentity(target);

    ASSERT_EQ(ReplaceImageFile(newFile, target, original, true), S_OK);
    EXPECT_EQ(ReadBytes(target), "new image");
    EXPECT_EQ(testutil::GetXattr(target, "user.xdg.tags"), "holiday,best");
    EXPECT_EQ(testutil::GetXattr(target, "user.rating"), rating);
    EXPECT_EQ(testutil::GetXattr(target, "system.posix_acl_access"), acl);
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    // 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type bits.
    EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    // The original in the Trash is the old file, attributes and all.
    EXPECT_EQ(testutil::GetXattr(Trash() + "/files/img.jpg", "user.xdg.tags"), "holiday,best");
}

// A default ACL on the folder makes new files inherit an access ACL. Because the original had
// none, the replacement must drop the inherited one, and the mode must stay 0640.
TEST_F(ReplaceTest, AnAclTheNewFileInheritedFromItsFolderGoesWhenTheOriginalHadNone)
{
    if (const std::string problem = testutil::XattrSupportProblem(folder); !problem.empty())
        GTEST_SKIP() << problem;
    ASSERT_EQ(testutil::SetXattr(folder, "system.posix_acl_default", testutil::MakeTestAcl()), 0);
    const std::string inheriting = dirs.Dir().MakeFile("photos/IMIdef456", "new image");
    ASSERT_NE(testutil::GetXattr(inheriting, "system.posix_acl_access"), "<none>");
    ASSERT_EQ(ReplaceImageFile(inheriting, target, original, false), S_OK);
    EXPECT_EQ(testutil::GetXattr(target, "system.posix_acl_access"), "<none>");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A target with a second hard link is refused with APP_E_FILE_HAS_LINKS by both CheckReplaceTarget
// and ReplaceImageFile, in both modes, with nothing changed. Replacing it by rename would split
// the two names apart.
TEST_F(ReplaceTest, AFileWithASecondNameIsLeftAsItIs)
{
    const std::string other = folder + "/other-name.jpg";
    ASSERT_EQ(::link(target.c_str(), other.c_str()), 0);
    // The identity is read again because adding a link changed the file's metadata.
    original = ImiGetFileIdentity(target);
    EXPECT_EQ(CheckReplaceTarget(target), APP_E_FILE_HAS_LINKS);
    for (const bool toTrash : {false, true}) {
        SCOPED_TRACE(toTrash);
        EXPECT_EQ(ReplaceImageFile(newFile, target, original, toTrash), APP_E_FILE_HAS_LINKS);
        EXPECT_EQ(ReadBytes(target), "old image");
        // Both names still share one inode.
        EXPECT_EQ(Inode(other), Inode(target));
        EXPECT_EQ(ReadBytes(newFile), "new image");
        EXPECT_TRUE(TrashFiles().isEmpty());
        EXPECT_TRUE(TrashInfos().isEmpty());
    }
    // Once the second name is gone, the file is rewritten as any other.
    ASSERT_EQ(::unlink(other.c_str()), 0);
    // Read again after the unlink, for the same reason.
    original = ImiGetFileIdentity(target);
    EXPECT_EQ(CheckReplaceTarget(target), S_OK);
    EXPECT_EQ(ReplaceImageFile(newFile, target, original, false), S_OK);
}

// As whoever runs the tests, and as an ordinary user (when that is the
// superuser, through a child that gave up its rights). The reason tells the
// file the user made read-only from one that is not theirs to change, and
// both from a folder that takes no new file.
TEST_F(ReplaceTest, AFileWeMayNotWriteIsRefusedAsAccessDenied)
{
    // The errno-based HRESULT for EACCES, whose error text is the C library's own message.
    const HRESULT denied = HResultFromErrno(EACCES);
    EXPECT_EQ(GetErrorText(static_cast<std::uint32_t>(denied)), std::strerror(EACCES));
    // A folder everybody may write in, as a shared photo folder may be.
    ASSERT_EQ(::chmod(dirs.Dir().Path().c_str(), 0755), 0);
    // Everyone may create and rename in the folder, so every refusal below must come from the file
    // itself or from "closed".
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    const std::string mine = dirs.Dir().MakeFile("photos/mine.jpg");
    const std::string readOnly = dirs.Dir().MakeFile("photos/read-only.jpg");
    const std::string others = dirs.Dir().MakeFile("photos/others.jpg");
    ASSERT_EQ(::chmod(mine.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(others.c_str(), 0644), 0);
    // A file anybody may write in a folder nobody may write in.
    const std::string closed = dirs.Dir().MakeFolder("closed");
    const std::string inside = dirs.Dir().MakeFile("closed/inside.jpg");
    ASSERT_EQ(::chmod(inside.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(closed.c_str(), 0555), 0);

    const auto reasonOf = [](const std::string& path) {
        std::string reason = "<none>";
        const HRESULT result = CheckReplaceTarget(path, &reason);
        return Failed(result) ? reason : std::string("ok");
    };
    EXPECT_EQ(CheckReplaceTarget(mine), S_OK);
    // Refused even as superuser, who could write the file anyway. The verdict follows the mode
    // bits.
    EXPECT_EQ(CheckReplaceTarget(readOnly), denied); // for the superuser as well
    EXPECT_EQ(reasonOf(readOnly), "the file is read-only");

    const bool root = ::geteuid() == 0;
    if (root) {
        // The ordinary user's own files; others.jpg stays the superuser's.
        ASSERT_EQ(::chown(mine.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chown(readOnly.c_str(), 65534, 65534), 0);
    }
    // Each check sets its own bit: 1 mine, 2 readOnly, 4 others, 8 inside/closed. All four give
    // 15, and the missing bit names the failing check; for example, 13 means the readOnly check
    // failed.
    const int checks = testutil::RunUnprivileged([&] {
        int passed = 0;
        passed |= CheckReplaceTarget(mine) == S_OK ? 1 : 0;
        passed |=
            CheckReplaceTarget(readOnly) == denied && reasonOf(readOnly) == "the file is read-only" ? 2 : 0;
        // Another owner's file can only be made by the superuser.
        passed |= !root || (CheckReplaceTarget(others) == denied &&
                            reasonOf(others) == "the file's permissions do not let you change it")
                      ? 4
                      : 0;
        passed |= CheckReplaceTarget(inside) == denied &&
                          reasonOf(inside) == "the folder does not let you write in it" &&
                          CheckFolderWritable(closed) == denied
                      ? 8
                      : 0;
        return passed;
    });
    EXPECT_EQ(checks, 15);
    // The folder is made writable again after the checks.
    ASSERT_EQ(::chmod(closed.c_str(), 0755), 0);
}

// ImiResolveReplaceTarget yields the file the link names. Replacing at that path leaves the link a
// link, and the link now reads the new content.
TEST_F(ReplaceTest, ALinkStaysALinkAndTheFileItNamesIsReplaced)
{
    const std::string link = folder + "/link.jpg";
    ASSERT_EQ(::symlink("img.jpg", link.c_str()), 0);
    const std::string resolved = ImiResolveReplaceTarget(link);
    EXPECT_EQ(ImiGetFileIdentity(resolved), original);
    // GetReplaceFolder returns the folder with a trailing slash. A bare name gives "./".
    EXPECT_EQ(GetReplaceFolder(resolved) + "img.jpg", resolved);
    ASSERT_EQ(ReplaceImageFile(newFile, resolved, original, false), S_OK);
    struct stat st {};
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadBytes(link), "new image");
    EXPECT_EQ(GetReplaceFolder("name.jpg"), "./");
}

} // namespace
