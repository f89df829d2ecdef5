/*
 * Checks the item-id lists and the shell namespace built over the file system. The raw list calls
 * (allocate, count, size, copy one id, join two lists) and the CItemIDList wrapper are compared
 * byte for byte, using helpers that build a list from kind and name pairs and read it back. The
 * ShellTest fixture points HOME and XDG_CONFIG_HOME into a temporary folder, so the desktop's
 * roots come from paths the test controls. The shell tests then parse paths into lists, bind
 * folders, enumerate them, read attributes, compare ids, look up icons and drive the item context
 * menu through a hook that picks one entry. Every raw list a test allocates is either freed or
 * attached to a wrapper.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include "app/itemidlist.h"
#include "app/mainframe.h"
#include "app/platform/shellfolder.h"
#include "app/platform/shellimagelist.h"
#include "app/platform/shellmenu.h"
#include "tests/support/app_testutil.h"
#include "tests/support/mainframeaccess_testutil.h"

using namespace IMILib;

namespace {

// One id as the tests see it: the kind and name pair that MakeItemIDList takes and ReadItemID
// gives back.
struct IdSpec {
    ShellItemKind kind;
    std::string name;
};

// A raw list of the given ids, built by joining one-id lists.
LPITEMIDLIST BuildList(const std::vector<IdSpec>& ids)
{
    // A 2-byte list holds only the terminator and no ids, so it is the neutral start for joining.
    // Each pass frees both inputs once the join returns, so ConcatItemIDLists must return a new
    // allocation, and only one list stays alive between passes. An empty vector returns just the
    // terminator.
    LPITEMIDLIST list = AllocItemIDList(2);
    for (const IdSpec& id : ids) {
        LPITEMIDLIST one = MakeItemIDList(id.kind, id.name);
        LPITEMIDLIST joined = ConcatItemIDLists(list, one);
        FreeItemIDList(one);
        FreeItemIDList(list);
        list = joined;
    }
    return list;
}

// Copies the whole list, terminator included, so that tests compare contents rather than pointers.
std::vector<std::uint8_t> Bytes(LPCITEMIDLIST list)
{
    const auto* p = ItemIdBytes(list);
    return std::vector<std::uint8_t>(p, p + GetItemIDListSize(list));
}

// Walks the list until the rest of it has no ids, which means only the terminator is left, or
// until an id cannot be read. Each name is copied into a std::string because the string_view
// points into the list's own bytes.
std::vector<IdSpec> Ids(LPCITEMIDLIST list)
{
    std::vector<IdSpec> ids;
    for (LPCITEMIDLIST id = list; id && CountItemIDs(id) > 0; id = GetNextItemID(id)) {
        ShellItemKind kind;
        std::string_view name;
        if (!ReadItemID(id, kind, name))
            break;
        ids.push_back({kind, std::string(name)});
    }
    return ids;
}

// A failed lookup is recorded as a non-fatal failure, and the test still gets back whatever the
// call left in the name.
std::string DisplayName(const CShellFolder& folder, LPCITEMIDLIST child, unsigned flags)
{
    std::string name;
    EXPECT_TRUE(GetItemDisplayName(&folder, child, flags, name));
    return name;
}

// Desktop roots are made from HOME and the XDG desktop folder: the tests give
// them a home of their own.
class ShellTest : public ::testing::Test {
protected:
    // The folders are made before the desktop folder is requested, because the desktop builds its
    // roots from HOME and the desktop folder inside it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.IsValid());
        home = dir.MakeFolder("home");
        dir.MakeFolder("home/.config");
        desktop = dir.MakeFolder("home/Desktop");
        ASSERT_EQ(SHGetDesktopFolder(desktopFolder), S_OK);
    }

    TestDir dir;
    // Members are built in the order they are declared, so dir already exists when Sub is called
    // here. They are destroyed in reverse order, so the environment is restored before the
    // temporary folder goes away.
    ScopedEnv homeEnv{"HOME", dir.Sub("home")};
    ScopedEnv configEnv{"XDG_CONFIG_HOME", dir.Sub("home/.config")};
    std::string home, desktop;
    ShellFolderPtr desktopFolder;
};

// ---- Raw lists ------------------------------------------------------------------------------

TEST(ItemIdListTest, CountAndSize)
{
    EXPECT_EQ(CountItemIDs(nullptr), 0u);
    EXPECT_EQ(GetItemIDListSize(nullptr), 0u);

    // A list of size 2 is the terminator alone: it has no ids and no next id.
    LPITEMIDLIST empty = AllocItemIDList(2);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(CountItemIDs(empty), 0u);
    EXPECT_EQ(GetItemIDListSize(empty), 2u);
    EXPECT_EQ(GetNextItemID(empty), nullptr);
    FreeItemIDList(empty);
    // FreeItemIDList clears the caller's pointer, so freeing the same variable again receives null
    // and does nothing.
    EXPECT_EQ(empty, nullptr);
    FreeItemIDList(empty); // a null list is left alone

    // Each id: 2 bytes of count, the kind byte and the name; then 2 bytes of terminator.
    LPITEMIDLIST three =
        BuildList({{SHELL_ITEM_ROOT, "/"}, {SHELL_ITEM_FOLDER, "ab"}, {SHELL_ITEM_FILE, "c.jpg"}});
    EXPECT_EQ(CountItemIDs(three), 3u);
    // Worked example: "/" takes 3+1 = 4 bytes, "ab" 3+2 = 5 and "c.jpg" 3+5 = 8. With the 2-byte
    // terminator the list is 19 bytes.
    EXPECT_EQ(GetItemIDListSize(three), (3u + 1) + (3u + 2) + (3u + 5) + 2);
    FreeItemIDList(three);
}

TEST(ItemIdListTest, CopyNthItemID)
{
    LPITEMIDLIST three =
        BuildList({{SHELL_ITEM_ROOT, "/"}, {SHELL_ITEM_FOLDER, "ab"}, {SHELL_ITEM_FILE, "c.jpg"}});
    // The index counts from zero, so 2 picks the third id. The copy is a one-id list with its own
    // terminator: 3+5+2 = 10 bytes.
    LPITEMIDLIST last = CopyNthItemID(three, 2);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(CountItemIDs(last), 1u);
    ASSERT_EQ(Ids(last).size(), 1u);
    EXPECT_EQ(Ids(last)[0].name, "c.jpg");
    EXPECT_EQ(GetItemIDListSize(last), 3u + 5 + 2);
    FreeItemIDList(last);

    // An index equal to the count, a negative index, a null list and a list with no ids all give
    // null, not an empty list.
    EXPECT_EQ(CopyNthItemID(three, 3), nullptr);
    EXPECT_EQ(CopyNthItemID(three, -1), nullptr);
    EXPECT_EQ(CopyNthItemID(nullptr, 0), nullptr);
    LPITEMIDLIST empty = AllocItemIDList(2);
    EXPECT_EQ(CopyNthItemID(empty, 0), nullptr);
    FreeItemIDList(empty);
    FreeItemIDList(three);
}

TEST(ItemIdListTest, Concat)
{
    LPITEMIDLIST a = BuildList({{SHELL_ITEM_HOME, "/home/u"}, {SHELL_ITEM_FOLDER, "x"}});
    LPITEMIDLIST b = BuildList({{SHELL_ITEM_FOLDER, "y"}, {SHELL_ITEM_FOLDER, "z"}, {SHELL_ITEM_FILE, "f"}});

    // A null first list yields an exact copy of the second.
    LPITEMIDLIST copy = ConcatItemIDLists(nullptr, b);
    EXPECT_EQ(Bytes(copy), Bytes(b));
    FreeItemIDList(copy);

    LPITEMIDLIST ab = ConcatItemIDLists(a, b);
    EXPECT_EQ(CountItemIDs(ab), CountItemIDs(a) + CountItemIDs(b));
    // The first list's terminator is dropped when the lists are joined. Worked example: a is
    // (3+7)+(3+1)+2 = 16 bytes and b is 4+4+4+2 = 14 bytes, so ab is 16+14-2 = 28 bytes.
    EXPECT_EQ(GetItemIDListSize(ab), GetItemIDListSize(a) + GetItemIDListSize(b) - 2);
    const std::vector<IdSpec> ids = Ids(ab);
    ASSERT_EQ(ids.size(), 5u);
    EXPECT_EQ(ids[0].name, "/home/u");
    EXPECT_EQ(ids[4].name, "f");
    FreeItemIDList(ab);

    // The second list is never null in the program; a null one still gives a copy.
    LPITEMIDLIST first = ConcatItemIDLists(a, nullptr);
    EXPECT_EQ(Bytes(first), Bytes(a));
    FreeItemIDList(first);
    FreeItemIDList(a);
    FreeItemIDList(b);
}

TEST(ItemIdListTest, WrapperCopiesAndSplits)
{
    LPITEMIDLIST raw = BuildList({{SHELL_ITEM_ROOT, "/"}, {SHELL_ITEM_FOLDER, "a"}, {SHELL_ITEM_FILE, "b"}});
    // The wrapper keeps a copy of its own, because it still reads three ids after the raw list is
    // freed.
    CItemIDList list(raw);
    FreeItemIDList(raw);
    EXPECT_FALSE(list.IsEmpty());
    EXPECT_EQ(list.GetCount(), 3u);

    // Split into its ids and join them again: the same bytes.
    CItemIDList joined;
    // Attach takes over the raw pointer. Starting from a list that is only a terminator lets each
    // pass join onto it.
    joined.Attach(AllocItemIDList(2));
    LPITEMIDLIST scratch = nullptr;
    for (unsigned i = 0; i < list.GetCount(); ++i) {
        const CItemIDList one = list.GetItemID(i);
        EXPECT_EQ(one.GetCount(), 1u);
        // The wrappers are passed where raw lists are expected. Each joined result replaces the
        // previous one in joined.
        scratch = ConcatItemIDLists(joined, one);
        joined.Attach(scratch);
    }
    EXPECT_EQ(Bytes(joined), Bytes(list));
    // An index past the last id gives an empty wrapper.
    EXPECT_TRUE(list.GetItemID(3).IsEmpty());

    // The copy constructor allocates a separate buffer that holds the same bytes.
    CItemIDList copy(list);
    EXPECT_NE(copy.Get(), list.Get());
    EXPECT_EQ(Bytes(copy), Bytes(list));

    // Assigning a list its own pointer keeps it intact.
    copy = copy.Get();
    EXPECT_EQ(Bytes(copy), Bytes(list));
    copy = copy;
    EXPECT_EQ(Bytes(copy), Bytes(list));

    // Assigning a null pointer leaves the wrapper empty. Set then copies from another wrapper and
    // reports success.
    copy = static_cast<LPCITEMIDLIST>(nullptr);
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_TRUE(copy.Set(list));
    EXPECT_EQ(copy.GetCount(), 3u);
    copy.Free();
    EXPECT_TRUE(copy.IsEmpty());

    // The desktop's empty list is a list, not an empty object.
    LPITEMIDLIST desktop = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(CSIDL_DESKTOP, desktop), S_OK);
    // SHGetSpecialFolderLocation gives the desktop a list with only a terminator. Wrapping it
    // yields a non-empty object with zero ids, unlike a wrapper built from null.
    CItemIDList d(desktop);
    FreeItemIDList(desktop);
    EXPECT_FALSE(d.IsEmpty());
    EXPECT_EQ(d.GetCount(), 0u);
    EXPECT_TRUE(CItemIDList(static_cast<LPCITEMIDLIST>(nullptr)).IsEmpty());
}

TEST(ItemIdListTest, NaturalNameOrder)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"img2.jpg", "img10.jpg", -1},
        {"IMG10.jpg", "img2.jpg", 1},
        {"a", "B", -1},
        {"photo", "photo 1", -1},
        {"x9", "x0009", 1},                             // 9 == 9, then the bytes: '0' before '9'
        {"file01", "file1", -1},                        // equal numbers, ordered by bytes
        {"A", "a", -1},                                 // equal without case, ordered by bytes
        {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9", -1}, // Été / été
        {"123456789012345678901234567890", "123456789012345678901234567891", -1},
        {"same", "same", 0},
        {"", "a", -1},
    };
    // Each pair is compared in both directions, so the result must flip sign when the arguments
    // swap. The cases show the order used: digit runs compare as numbers (2 before 10) and letters
    // compare without case (IMG10 after img2, a before B). A name that is a prefix of another
    // comes first. When two names tie, the raw bytes decide. The 30-digit runs go beyond any
    // 64-bit integer, yet they still order by their last digit.
    for (const Case& c : cases) {
        EXPECT_EQ(CompareNamesNatural(c.a, c.b), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareNamesNatural(c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(ItemIdListTest, MountTable)
{
    const std::string text = "proc /proc proc rw 0 0\n"
                             "/dev/vda / ext4 rw 0 0\n"
                             "tmpfs /tmp tmpfs rw 0 0\n"
                             "/dev/sdb1 /media/user/My\\040Disk vfat rw 0 0\n"
                             "/dev/sdc1 /run/media/user/USB exfat rw 0 0\n"
                             "/dev/vda /etc/hosts ext4 rw 0 0\n"
                             "server:/export /mnt/nfs nfs4 rw 0 0\n"
                             "/dev/sdb1 /media/user/My\\040Disk vfat rw 0 0\n"
                             "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
                             "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
                             "broken line\n";
    // The expected list shows the rules at work. The \040 escape becomes a space. The repeated
    // /dev/sdb1 line appears once. Order of first appearance is kept. The proc, root, tmpfs, file
    // bind-mount, cgroup2 and squashfs entries are left out, and so is the malformed line.
    const std::vector<std::string> expected = {"/media/user/My Disk", "/run/media/user/USB", "/mnt/nfs"};
    EXPECT_EQ(ParseMountTable(text), expected);
}

// ---- The namespace over the file system ----------------------------------------------------

TEST_F(ShellTest, RootsListHomeDesktopAndFileSystemRoot)
{
    // Home, then desktop, then "/", with paths taken from the fixture's environment. Further roots
    // may follow, so only the first three are checked.
    const std::vector<ShellRoot> roots = GetShellRoots();
    ASSERT_GE(roots.size(), 3u);
    EXPECT_EQ(roots[0].kind, SHELL_ITEM_HOME);
    EXPECT_EQ(roots[0].path, home);
    EXPECT_EQ(roots[1].kind, SHELL_ITEM_DESKTOP);
    EXPECT_EQ(roots[1].path, desktop);
    EXPECT_EQ(roots[2].kind, SHELL_ITEM_ROOT);
    EXPECT_EQ(roots[2].path, "/");

    // The desktop enumerates them as folders, and only when folders are asked for.
    std::unique_ptr<CEnumIDList> items;
    ASSERT_EQ(desktopFolder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, items), S_OK);
    std::vector<std::string> names;
    // The loop's step frees each id after it is named. The loop stops at the first Next that does
    // not return S_OK.
    for (LPITEMIDLIST id = nullptr; items->Next(id) == S_OK; FreeItemIDList(id))
        names.push_back(DisplayName(*desktopFolder, id, SHGDN_NORMAL));
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[0], "Home");
    EXPECT_EQ(names[1], "Desktop");
    EXPECT_EQ(names[2], "/");
    // The same pointer is reused for a fresh enumerator. Asking for non-folders only makes Next
    // return S_FALSE at once and leave the id null.
    ASSERT_EQ(desktopFolder->EnumObjects(SHCONTF_NONFOLDERS, items), S_OK);
    LPITEMIDLIST none = nullptr;
    EXPECT_EQ(items->Next(none), S_FALSE);
    EXPECT_EQ(none, nullptr);
}

TEST_F(ShellTest, ParseAndDisplayNames)
{
    dir.MakeFolder("home/Pictures");
    dir.MakeFolder("home/Pictures/2024");
    const std::string file = dir.MakeFile("home/Pictures/2024/IMG_0001.JPG");
    dir.MakeFile("home/Desktop/note.jpg");
    dir.MakeFolder("other");

    struct Case {
        std::string path;
        std::vector<ShellItemKind> kinds;
        std::string parsed; // the path the list names
    };
    // The desktop folder lies inside home, yet a file there starts with a desktop id rather than
    // home and folder ids. Redundant slashes, "." and ".." are removed, so the path read back is
    // the canonical form. A folder outside home falls under the "/" root.
    const Case cases[] = {
        {home, {SHELL_ITEM_HOME}, home},
        {home + "/Pictures//2024/./",
         {SHELL_ITEM_HOME, SHELL_ITEM_FOLDER, SHELL_ITEM_FOLDER},
         home + "/Pictures/2024"},
        {home + "/Pictures/2024/../2024/IMG_0001.JPG",
         {SHELL_ITEM_HOME, SHELL_ITEM_FOLDER, SHELL_ITEM_FOLDER, SHELL_ITEM_FILE},
         file},
        {desktop + "/note.jpg", {SHELL_ITEM_DESKTOP, SHELL_ITEM_FILE}, desktop + "/note.jpg"},
        {dir.Sub("other"), {SHELL_ITEM_ROOT}, dir.Sub("other")},
        {"/", {SHELL_ITEM_ROOT}, "/"},
    };
    for (const Case& c : cases) {
        LPITEMIDLIST list = nullptr;
        ASSERT_EQ(ParsePathFromDesktop(list, c.path), S_OK) << c.path;
        std::vector<ShellItemKind> kinds;
        for (const IdSpec& id : Ids(list))
            kinds.push_back(id.kind);
        // Under the "/" root the number of ids depends on how deep the temporary folder lies, so
        // only the first kind is compared.
        if (c.kinds.front() == SHELL_ITEM_ROOT) {
            // Below "/" every component gets its own id.
            EXPECT_EQ(kinds.front(), SHELL_ITEM_ROOT) << c.path;
        } else {
            EXPECT_EQ(kinds, c.kinds) << c.path;
        }
        std::string back;
        // The path is rebuilt from the ids, which gives the canonical form listed in the case.
        EXPECT_TRUE(SHGetPathFromIDList(list, back));
        EXPECT_EQ(back, c.parsed);
        FreeItemIDList(list);
    }

    // Names of one file inside its folder.
    CItemIDList folderList;
    LPITEMIDLIST raw = nullptr;
    ASSERT_EQ(ParsePathFromDesktop(raw, home + "/Pictures/2024"), S_OK);
    folderList.Attach(raw);
    ShellFolderPtr folder;
    // Binding the absolute list gives the folder object whose children are then named by one-id
    // lists.
    ASSERT_EQ(desktopFolder->BindToObject(folderList, folder), S_OK);
    CItemIDList child;
    child.Attach(MakeItemIDList(SHELL_ITEM_FILE, "IMG_0001.JPG"));

    // The normal name is read from inside the child's id.
    STRRET ret;
    // An offset result points into child, so child must outlive any use of ret. DisplayName below
    // returns the text as a string.
    ASSERT_EQ(folder->GetDisplayNameOf(child, SHGDN_NORMAL, ret), S_OK);
    EXPECT_EQ(ret.uType, STRRET_OFFSET);
    EXPECT_EQ(DisplayName(*folder, child, SHGDN_NORMAL), "IMG_0001.JPG");
    // With SHGDN_INFOLDER the parsing name is the bare file name. Without it, the parsing name is
    // the full path.
    EXPECT_EQ(DisplayName(*folder, child, SHGDN_INFOLDER | SHGDN_FORPARSING), "IMG_0001.JPG");
    EXPECT_EQ(DisplayName(*folder, child, SHGDN_FORPARSING), file);

    // The child's absolute list names the same file as parsing its path.
    CItemIDList absolute;
    // Joining the folder's list with the child must pick the same root and kinds as parsing the
    // full path, or the bytes would differ.
    absolute.Attach(GetChildAbsoluteItemIDList(folder.get(), child));
    ASSERT_FALSE(absolute.IsEmpty());
    LPITEMIDLIST parsed = nullptr;
    ASSERT_EQ(ParsePathFromDesktop(parsed, file), S_OK);
    EXPECT_EQ(Bytes(absolute), Bytes(parsed));
    FreeItemIDList(parsed);

    // Root items: a text of our own for the normal name, the path for parsing.
    CItemIDList homeId;
    // A root id stores its full path as its name. The normal name is a fixed label instead.
    homeId.Attach(MakeItemIDList(SHELL_ITEM_HOME, home));
    EXPECT_EQ(DisplayName(*desktopFolder, homeId, SHGDN_NORMAL), "Home");
    EXPECT_EQ(DisplayName(*desktopFolder, homeId, SHGDN_FORPARSING), home);

    // The empty name gives the desktop's own empty list.
    LPITEMIDLIST empty = nullptr;
    // The empty string parses to a list that is only the 2-byte terminator.
    ASSERT_EQ(ParsePathFromDesktop(empty, ""), S_OK);
    EXPECT_EQ(GetItemIDListSize(empty), 2u);
    FreeItemIDList(empty);
}

TEST_F(ShellTest, ParseRefusesMissingAndRelativePaths)
{
    const std::string gone = dir.MakeFolder("home/gone");
    LPITEMIDLIST list = nullptr;
    // The folder parses while it still exists. That shows the refusals below come from its
    // removal, not from the form of the path.
    ASSERT_EQ(ParsePathFromDesktop(list, gone), S_OK);
    FreeItemIDList(list);
    ASSERT_EQ(::rmdir(gone.c_str()), 0);

    // A removed folder, a child of it, a missing nested path, a relative path and an unexpanded
    // "~" are all refused.
    const std::string refused[] = {
        gone, gone + "/child", home + "/no/such/folder", "relative/path", "~/Pictures",
    };
    for (const std::string& path : refused) {
        // Failures are negative HRESULTs, and the output list is left null each time.
        EXPECT_LT(ParsePathFromDesktop(list, path), 0) << path;
        EXPECT_EQ(list, nullptr);
    }
    // A missing path maps to the errno-based HRESULT for ENOENT.
    EXPECT_EQ(ParsePathFromDesktop(list, gone), HResultFromErrno(ENOENT));
}

TEST_F(ShellTest, NamesWithBackslashAndColon)
{
    // Backslash and colon are ordinary name bytes here. The folder parses to a home id plus one
    // folder id, and its name comes back unchanged.
    const std::string odd = dir.MakeFolder("home/a\\b:c");
    dir.MakeFile("home/a\\b:c/x:y\\z.jpg");

    LPITEMIDLIST raw = nullptr;
    ASSERT_EQ(ParsePathFromDesktop(raw, odd), S_OK);
    CItemIDList list;
    list.Attach(raw);
    ASSERT_EQ(list.GetCount(), 2u);
    std::string back;
    EXPECT_TRUE(SHGetPathFromIDList(list, back));
    EXPECT_EQ(back, odd);

    // The second id holds the folder's own name, with the backslash and colon intact.
    const CItemIDList last = list.GetItemID(1);
    EXPECT_EQ(Ids(last)[0].name, "a\\b:c");

    ShellFolderPtr folder;
    ASSERT_EQ(desktopFolder->BindToObject(list, folder), S_OK);
    std::unique_ptr<CEnumIDList> items;
    ASSERT_EQ(folder->EnumObjects(SHCONTF_NONFOLDERS, items), S_OK);
    LPITEMIDLIST id = nullptr;
    ASSERT_EQ(items->Next(id), S_OK);
    EXPECT_EQ(DisplayName(*folder, id, SHGDN_NORMAL), "x:y\\z.jpg");
    EXPECT_EQ(DisplayName(*folder, id, SHGDN_FORPARSING), odd + "/x:y\\z.jpg");
    FreeItemIDList(id);
}

TEST_F(ShellTest, LongPathsStayWhole)
{
    // Deeper than 260 bytes: parsed and named whole.
    std::string rel = "home";
    // Each level adds "/folder-with-a-long-name-N", which is 26 bytes, so twelve levels add 312
    // bytes on top of the temporary folder's path.
    for (int i = 0; i < 12; ++i) {
        rel += "/folder-with-a-long-name-" + std::to_string(i);
        dir.MakeFolder(rel);
    }
    const std::string deep = dir.Sub(rel);
    ASSERT_GT(deep.size(), 260u);
    LPITEMIDLIST list = nullptr;
    ASSERT_EQ(ParsePathFromDesktop(list, deep), S_OK);
    std::string back;
    EXPECT_TRUE(SHGetPathFromIDList(list, back));
    EXPECT_EQ(back, deep);
    FreeItemIDList(list);

    // Longer than the system takes: refused, never shortened into another name.
    std::string tooLong = home;
    // 11-byte components are added until the path reaches at least 5000 bytes.
    while (tooLong.size() < 5000)
        tooLong += "/abcdefghij";
    EXPECT_LT(ParsePathFromDesktop(list, tooLong), 0);
    EXPECT_EQ(list, nullptr);
}

TEST_F(ShellTest, EnumerationAndAttributes)
{
    const std::string base = dir.MakeFolder("home/set");
    dir.MakeFolder("home/set/withSub");
    dir.MakeFolder("home/set/withSub/inner");
    dir.MakeFolder("home/set/onlyHiddenSub");
    dir.MakeFolder("home/set/onlyHiddenSub/.cache");
    dir.MakeFolder("home/set/empty");
    const std::string locked = dir.MakeFile("home/set/locked.jpg");
    // Mode 0444 makes the file read-only, which GetAttributesOf must report.
    ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
    dir.MakeFile("home/set/.hidden.jpg");
    // Relative targets: link resolves to withSub next to it, and dangling points at nothing.
    ASSERT_EQ(::symlink("withSub", (base + "/link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", (base + "/dangling").c_str()), 0);

    LPITEMIDLIST raw = nullptr;
    ASSERT_EQ(ParsePathFromDesktop(raw, base), S_OK);
    CItemIDList baseList;
    baseList.Attach(raw);
    ShellFolderPtr folder;
    ASSERT_EQ(desktopFolder->BindToObject(baseList, folder), S_OK);

    const auto listNames = [&](unsigned flags) {
        std::vector<std::string> names;
        std::unique_ptr<CEnumIDList> items;
        EXPECT_EQ(folder->EnumObjects(flags, items), S_OK);
        // The check on items keeps the loop from running on a null enumerator when EnumObjects
        // fails. The failure is still recorded by the EXPECT above.
        for (LPITEMIDLIST id = nullptr; items && items->Next(id) == S_OK; FreeItemIDList(id))
            names.push_back(DisplayName(*folder, id, SHGDN_NORMAL));
        // Sorting makes the comparison independent of the order the directory is read in.
        std::sort(names.begin(), names.end());
        return names;
    };
    // Symlinks follow their target: link counts as a folder, and dangling, with no target, counts
    // as a non-folder. A leading dot hides an entry unless SHCONTF_INCLUDEHIDDEN is given.
    EXPECT_EQ(listNames(SHCONTF_FOLDERS),
              (std::vector<std::string>{"empty", "link", "onlyHiddenSub", "withSub"}));
    EXPECT_EQ(listNames(SHCONTF_NONFOLDERS), (std::vector<std::string>{"dangling", "locked.jpg"}));
    EXPECT_EQ(listNames(SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN),
              (std::vector<std::string>{".hidden.jpg", "dangling", "locked.jpg"}));

    struct Case {
        const char* name;
        ShellItemKind kind;
        std::uint32_t expected;
    };
    // The attributes argument is both the mask asked for and the answer. The cases show that a
    // folder has SFGAO_HASSUBFOLDER only when it holds a visible subfolder, and that both symlinks
    // carry SFGAO_LINK.
    const std::uint32_t ask = SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_LINK | SFGAO_HIDDEN | SFGAO_READONLY;
    const Case cases[] = {
        {"withSub", SHELL_ITEM_FOLDER, SFGAO_FOLDER | SFGAO_HASSUBFOLDER},
        {"onlyHiddenSub", SHELL_ITEM_FOLDER, SFGAO_FOLDER},
        {"empty", SHELL_ITEM_FOLDER, SFGAO_FOLDER},
        {"link", SHELL_ITEM_FOLDER, SFGAO_FOLDER | SFGAO_HASSUBFOLDER | SFGAO_LINK},
        {"dangling", SHELL_ITEM_FILE, SFGAO_LINK},
        {"locked.jpg", SHELL_ITEM_FILE, SFGAO_READONLY},
        {".hidden.jpg", SHELL_ITEM_FILE, SFGAO_HIDDEN},
    };
    for (const Case& c : cases) {
        CItemIDList id;
        id.Attach(MakeItemIDList(c.kind, c.name));
        std::uint32_t attributes = ask;
        ASSERT_EQ(folder->GetAttributesOf(id, attributes), S_OK) << c.name;
        EXPECT_EQ(attributes, c.expected) << c.name;
    }
    // Only the bits asked for are answered.
    CItemIDList sub;
    sub.Attach(MakeItemIDList(SHELL_ITEM_FOLDER, "withSub"));
    // Asking for SFGAO_FOLDER alone leaves SFGAO_HASSUBFOLDER unset, even though withSub has one.
    std::uint32_t onlyFolder = SFGAO_FOLDER;
    ASSERT_EQ(folder->GetAttributesOf(sub, onlyFolder), S_OK);
    EXPECT_EQ(onlyFolder, SFGAO_FOLDER);

    // A file that is gone has no attributes.
    CItemIDList gone;
    gone.Attach(MakeItemIDList(SHELL_ITEM_FILE, "gone.jpg"));
    std::uint32_t none = ask;
    // The id is built without touching the disk, so only the attribute lookup finds that the file
    // is missing.
    EXPECT_LT(folder->GetAttributesOf(gone, none), 0);
}

TEST_F(ShellTest, CompareIDsOrdersFoldersFirstAndNaturally)
{
    const auto cmp = [&](const std::vector<IdSpec>& a, const std::vector<IdSpec>& b) {
        LPITEMIDLIST la = BuildList(a), lb = BuildList(b);
        // Full lists are compared from the desktop. The order comes back in the success code, so
        // hr must not be negative, and ShortFromResult turns it into a signed value.
        const HRESULT hr = desktopFolder->CompareIDs(0, la, lb);
        FreeItemIDList(la);
        FreeItemIDList(lb);
        EXPECT_GE(hr, 0);
        return static_cast<int>(ShortFromResult(hr));
    };
    const IdSpec root{SHELL_ITEM_ROOT, "/"};
    EXPECT_EQ(cmp({root, {SHELL_ITEM_FOLDER, "b"}}, {root, {SHELL_ITEM_FOLDER, "b"}}), 0);
    // A folder sorts before a file whatever their names. Digit runs compare as numbers. A
    // case-only tie is settled by bytes, and 'B' is below 'b'. A parent sorts before its child.
    // The home root sorts before the "/" root.
    EXPECT_LT(cmp({root, {SHELL_ITEM_FOLDER, "z"}}, {root, {SHELL_ITEM_FILE, "a"}}), 0);
    EXPECT_LT(cmp({root, {SHELL_ITEM_FOLDER, "img2"}}, {root, {SHELL_ITEM_FOLDER, "IMG10"}}), 0);
    EXPECT_GT(cmp({root, {SHELL_ITEM_FOLDER, "b"}}, {root, {SHELL_ITEM_FOLDER, "B"}}), 0);
    EXPECT_LT(cmp({root}, {root, {SHELL_ITEM_FOLDER, "a"}}), 0);
    EXPECT_LT(cmp({{SHELL_ITEM_HOME, "/h"}}, {{SHELL_ITEM_ROOT, "/"}}), 0);
}

TEST_F(ShellTest, IconsAreSharedPerKind)
{
    const std::string a = dir.MakeFile("home/a.jpg");
    const std::string b = dir.MakeFile("home/b.JPG");
    const std::string sub = dir.MakeFolder("home/sub");
    const auto icon = [&](const std::string& path, unsigned flags) {
        CItemIDList list;
        LPITEMIDLIST raw = nullptr;
        EXPECT_EQ(ParsePathFromDesktop(raw, path), S_OK);
        list.Attach(raw);
        return list.GetIconIndex(SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | flags);
    };
    const int jpg = icon(a, 0);
    EXPECT_GE(jpg, 0);
    // The ".jpg" and ".JPG" files get the same index, so the extension is matched without regard
    // to case.
    EXPECT_EQ(icon(b, 0), jpg);
    const int closed = icon(sub, 0);
    const int open = icon(sub, SHGFI_OPENICON);
    EXPECT_GE(closed, 0);
    EXPECT_NE(closed, jpg);
    // A folder has separate closed and open icons, and both differ from the file's.
    EXPECT_NE(open, closed);
    EXPECT_FALSE(CShellImageList::Instance().GetIcon(closed).isNull());
    // A null list has no icon and gives -1.
    EXPECT_EQ(GetItemIDListIconIndex(nullptr, 0), -1);

    LPITEMIDLIST desktopList = nullptr;
    ASSERT_EQ(SHGetSpecialFolderLocation(CSIDL_DESKTOP, desktopList), S_OK);
    // The desktop's terminator-only list still gets a valid icon.
    EXPECT_GE(GetItemIDListIconIndex(desktopList, 0), 0);
    FreeItemIDList(desktopList);
}

// ---- Context menu and opening with the program ------------------------------------------------

TEST_F(ShellTest, ContextMenuOpensAndCopiesPaths)
{
    const std::string folderPath = dir.MakeFolder("home/pics");
    const std::string file = dir.MakeFile("home/pics/p 1.jpg");
    LPITEMIDLIST raw = nullptr;
    ASSERT_EQ(ParsePathFromDesktop(raw, folderPath), S_OK);
    CItemIDList folderList;
    folderList.Attach(raw);
    ShellFolderPtr folder;
    ASSERT_EQ(desktopFolder->BindToObject(folderList, folder), S_OK);
    CItemIDList child;
    child.Attach(MakeItemIDList(SHELL_ITEM_FILE, "p 1.jpg"));

    CMainFrame frame;
    UrlCatcher catcher;
    std::vector<QString> texts;
    int choose = 0;
    // The hook stands in for showing the popup. It records every entry's text and returns the
    // command id stored in the entry at position choose, counted from 1. When choose is 0 nothing
    // matches and it returns 0, which is how a menu dismissed without a choice reports.
    const TrackPopupMenuHook old = SetTrackPopupMenuHook([&](QMenu* menu, const QPoint&) {
        texts.clear();
        int id = 0;
        for (QAction* action : menu->actions()) {
            texts.push_back(action->text());
            // The size of texts equals the position of the entry just added, so this matches the
            // chosen entry.
            if (texts.size() == static_cast<std::size_t>(choose))
                id = action->data().toInt();
        }
        return id;
    });

    choose = 1; // Open
    // Open hands the file's URL to the catcher rather than launching anything.
    EXPECT_TRUE(frame.ShowShellContextMenu(&frame, folder.get(), child, QPoint(10, 10)));
    EXPECT_EQ(texts,
              (std::vector<QString>{"&Open", "Open &containing folder", "Move to &Trash", "Copy &path"}));
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(QString::fromStdString(file)));

    choose = 2; // Open containing folder
    EXPECT_TRUE(frame.ShowShellContextMenu(&frame, folder.get(), child, QPoint(10, 10)));
    ASSERT_EQ(catcher.urls.size(), 2u);
    EXPECT_EQ(catcher.urls[1], QUrl::fromLocalFile(QString::fromStdString(folderPath)));

    // Copy path puts the file's full path, not its URL, on the clipboard.
    choose = 4; // Copy path
    EXPECT_TRUE(frame.ShowShellContextMenu(&frame, folder.get(), child, QPoint(10, 10)));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(file));

    choose = 0; // the menu closed without a choice
    // When nothing is chosen the call still succeeds, but no URL is opened.
    EXPECT_TRUE(frame.ShowShellContextMenu(&frame, folder.get(), child, QPoint(10, 10)));
    EXPECT_EQ(catcher.urls.size(), 2u);

    // An item that is gone shows no menu.
    CItemIDList gone;
    gone.Attach(MakeItemIDList(SHELL_ITEM_FILE, "gone.jpg"));
    texts.clear();
    // For an item that is gone the call fails before the hook runs, so texts stays empty.
    EXPECT_FALSE(frame.ShowShellContextMenu(&frame, folder.get(), gone, QPoint(10, 10)));
    EXPECT_TRUE(texts.empty());
    // The old hook is put back so that later tests show real popups.
    SetTrackPopupMenuHook(old);

    // Opening with the program: files only.
    EXPECT_TRUE(MainFrameTestAccess::OpenItemWithProgram(frame, folder.get(), child, 0));
    ASSERT_EQ(catcher.urls.size(), 3u);
    EXPECT_EQ(catcher.urls[2], QUrl::fromLocalFile(QString::fromStdString(file)));
    EXPECT_FALSE(MainFrameTestAccess::OpenItemWithProgram(frame, folder.get(), child, SFGAO_FOLDER));
    EXPECT_EQ(catcher.urls.size(), 3u);
}

} // namespace
