// The frame's settings: every check made on load, the order of the values on
// save, the 35 mm table file beside them, and the window layout, across a
// restart of the frame.
#include <gtest/gtest.h>

#include <random>

#include <QAbstractButton>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTest>
#include <QTreeWidget>

#include "app/editing/customize35mmequivdlgpage.h"
#include "app/editing/optionspropertydlg.h"
#include "app/filelistview.h"
#include "app/folderstreedockview.h"
#include "app/mainframe.h"
#include "app/messagebox.h"
#include "app/platform/regstore.h"
#include "app/windowstatemgr.h"
#include "res/resource.h"
#include "tests/support/app_testutil.h"
#include "tests/support/editdialog_testutil.h"
#include "tests/support/files_testutil.h"
#include "tests/support/mainframeaccess_testutil.h"
#include "tests/support/settings_testutil.h"

using namespace Platform;

namespace {

// The key under HKEY_CURRENT_USER that holds the frame's values; the window placement and the
// layout sit in its subkeys "\Main Window" and "\General", which the restart tests open directly.
constexpr const char* kKey = CMainFrame::kSettingsKey;
using namespace settingstest;

// Seeds the settings store with raw values of any size and type, loads and saves a frame without a
// window, and prepares 35 mm table files in the folders that dirs gives, so that each test checks
// what a load takes by what the following save writes back.
class SettingsTest : public ::testing::Test {
protected:
    // The size counts the terminating NUL, so a 263-character text is stored as 264 bytes; a type
    // other than REG_SZ lets a test check that the load looks at the type as well as the size.
    void StoreString(const char* name, const std::string& text, DWORD type = REG_SZ)
    {
        Store([&](CRegKey& key) {
            key.SetValue(name, type, text.c_str(), static_cast<ULONG>(text.size() + 1));
        });
    }
    void StoreBytes(const char* name, std::size_t size, DWORD type = REG_BINARY)
    {
        std::vector<std::uint8_t> bytes(size);
        // Byte i is i / 4 + 1 where i is a multiple of 4 and 0 elsewhere, so 16 bytes read as the
        // 32-bit words 1, 2, 3, 4: as Set0 that gives the columns {1, 2} and {3, 4}, and 28 bytes
        // as Set1 give the option words 1 to 7.
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>(i % 4 == 0 ? i / 4 + 1 : 0); // little-endian words 1, 2, ...
        Store([&](CRegKey& key) { key.SetValue(name, type, bytes.data(), static_cast<ULONG>(size)); });
    }

    // A frame with its settings loaded, no window.
    std::unique_ptr<CMainFrame> Loaded()
    {
        auto frame = std::make_unique<CMainFrame>();
        frame->LoadSettings();
        return frame;
    }
    // What a frame took on load, as its close writes it back.
    void LoadAndSave()
    {
        // The values the frame took are written back at once, so anything the load refused is
        // stored as the default and the Stored checks can tell taken from refused.
        Loaded()->SaveSettings();
        // As with Close below, the next read goes to the file as it was saved.
        CRegStore::ResetDefault();
    }

    void WriteEflFile(const std::string& rows)
    {
        // Both folders are made, parent first, before the table file is written into the inner
        // one; with empty rows the file holds a well-formed table with no items.
        dirs.Dir().MakeFolder("data/Vantorne");
        dirs.Dir().MakeFolder("data/Vantorne/Orvella");
        ASSERT_TRUE(
            testutil::WriteBytes(dirs.EflFile(), "<?xml version=\"1.0\"?>\n<efls>" + rows + "</efls>\n"));
    }
    // A table file for the user to import.
    std::string TableToImport(const char* maker, const char* model, const char* factor)
    {
        // The factor goes in as text; once saved it comes back with six decimals, so "1.6" is
        // written as "1.600000".
        return dirs.Dir().MakeFile("import.xml", std::string("<efls><eflitem><maker>") + maker +
                                                     "</maker><model>" + model + "</model><factor>" + factor +
                                                     "</factor></eflitem></efls>");
    }
    // The frame opens a photo of the camera, which the 35 mm table then lists.
    void MeetCamera(CMainFrame& frame, const std::string& maker, const std::string& model)
    {
        const std::string path = dirs.Dir().MakeFile("camera.jpg", CameraJpeg(maker, model));
        ASSERT_TRUE(frame.OpenImage(path));
    }

    IsolatedUserDirs dirs;
};

// With nothing stored, a load and save write the defaults: every default column has a nonzero tag
// and the options are the seven words 1, 0, 1, 1, 0, 0, 1.
TEST_F(SettingsTest, ACleanStartHasTheDefaults)
{
    // No table file exists on a clean start, so the 35 mm table lists no camera.
    EXPECT_TRUE(TableShown(*Loaded()).empty());
    LoadAndSave();
    const std::vector<FileListColumn> expected = DefaultColumns();
    for (const FileListColumn& c : expected)
        EXPECT_NE(c.tag, 0u);
    EXPECT_EQ(StoredColumns(), expected);
    EXPECT_EQ(StoredOptionWords(), (std::vector<std::uint32_t>{1, 0, 1, 1, 0, 0, 1}));
    EXPECT_TRUE(StoredTemplateIds().empty());
    EXPECT_TRUE(StoredTemplateComment().empty());
    EXPECT_FALSE(StoredTemplateInUse());
    EXPECT_TRUE(StoredCategories().empty());
    EXPECT_TRUE(StoredFolder().empty());
}

// The stored values, here one column and the folder, are taken only when "ver" is a DWORD holding
// 1025; the same number as four binary bytes or as text, a different number, or no ver at all
// leaves the defaults, while the 35 mm table is read in every case.
TEST_F(SettingsTest, OnlyVersion1025AsADwordLetsTheValuesIn)
{
    WriteEflFile("<eflitem><maker>Canon</maker><model>EOS</model><factor>1.6</factor></eflitem>");
    const std::uint32_t v1025 = 1025;
    const struct {
        const char* name;
        std::function<void(CRegKey&)> version;
        bool taken;
    } cases[] = {
        {"no ver", [](CRegKey&) {}, false},
        {"ver 1024", [](CRegKey& k) { k.SetDWORDValue("ver", 1024); }, false},
        {"ver 1025 as binary", [&](CRegKey& k) { k.SetBinaryValue("ver", &v1025, 4); }, false},
        {"ver as text", [](CRegKey& k) { k.SetStringValue("ver", "1025"); }, false},
        {"ver 1025", [](CRegKey& k) { k.SetDWORDValue("ver", 1025); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Store(
            [&](CRegKey& key) {
                // The store persists from case to case, so ver is deleted first; otherwise the "no
                // ver" case would still see the value the case before left behind.
                key.DeleteValue("ver");
                c.version(key);
                // A single column, so a taken Set0 shows as exactly this one column and cannot be
                // confused with the defaults.
                const FileListColumn one{0x02029209, 55};
                key.SetBinaryValue("Set0", &one, sizeof one);
                key.SetStringValue("cwd", "/somewhere");
            },
            false);
        auto frame = Loaded();
        // The 35 mm table has its own file, read whatever the settings hold.
        EXPECT_EQ(TableShown(*frame), std::vector<std::string>{"Canon/EOS"});
        frame->SaveSettings();
        if (c.taken) {
            EXPECT_EQ(StoredColumns(), (std::vector<FileListColumn>{{0x02029209, 55}}));
            EXPECT_EQ(StoredFolder(), "/somewhere");
        } else {
            EXPECT_EQ(StoredColumns(), DefaultColumns());
            EXPECT_TRUE(StoredFolder().empty());
        }
    }
}

// Each binary value is taken only whole: Set0 and Set2 in multiples of 8 bytes, Set3 in multiples
// of 4, Set1 at exactly 28 bytes, Set5 at exactly 1 byte, and only as REG_BINARY; any other size
// or type leaves the default.
TEST_F(SettingsTest, BinaryValuesAreTakenOnlyInTheirSizesAndType)
{
    const struct {
        const char* name;
        std::size_t size;
        DWORD type;
        int records; // records taken; -1: not taken
    } cases[] = {
        {"Set0", 0, REG_BINARY, 0},   {"Set0", 12, REG_BINARY, -1}, {"Set0", 16, REG_BINARY, 2},
        {"Set0", 16, REG_SZ, -1},     {"Set1", 24, REG_BINARY, -1}, {"Set1", 32, REG_BINARY, -1},
        {"Set1", 28, REG_BINARY, 1},  {"Set1", 28, REG_DWORD, -1},  {"Set3", 6, REG_BINARY, -1},
        {"Set3", 8, REG_BINARY, 2},   {"Set5", 2, REG_BINARY, -1},  {"Set5", 1, REG_BINARY, 1},
        {"Set2", 12, REG_BINARY, -1}, {"Set2", 16, REG_BINARY, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.size) + " bytes, type " +
                     std::to_string(c.type));
        StoreBytes(c.name, c.size, c.type);
        LoadAndSave();
        const std::string name = c.name;
        if (name == "Set0") {
            // An empty Set0, zero records, ends up like a refused one: with no columns the
            // defaults are stored.
            if (c.records <= 0)
                EXPECT_EQ(StoredColumns(), DefaultColumns()); // none stored: the defaults
            else
                EXPECT_EQ(StoredColumns(), (std::vector<FileListColumn>{{1, 2}, {3, 4}}));
        } else if (name == "Set1") {
            // Seven words because a taken Set1 is exactly 28 bytes; 24 or 32 bytes leave the
            // defaults.
            const std::vector<std::uint32_t> taken = {1, 2, 3, 4, 5, 6, 7}, defaults = {1, 0, 1, 1, 0, 0, 1};
            EXPECT_EQ(StoredOptionWords(), c.records == 1 ? taken : defaults);
        } else if (name == "Set3") {
            const std::vector<std::uint32_t> none, two = {1, 2};
            // Eight bytes make two ids of four bytes each, the words 1 and 2; 6 bytes are refused
            // whole rather than read as one id and a remainder.
            EXPECT_EQ(StoredTemplateIds(), c.records < 0 ? none : two);
        } else if (name == "Set5") {
            EXPECT_EQ(StoredTemplateInUse(), c.records == 1);
        } else if (name == "Set2") {
            const std::vector<CategoryState> categories = StoredCategories();
            EXPECT_EQ(categories.size(), c.records < 0 ? 0u : 2u);
            // The guard keeps a wrong count from indexing out of range; the count check above
            // already reports it. With 16 bytes the words are 1, 2, 3, 4, so the second record is
            // group 3, collapsed 4.
            if (c.records > 0 && categories.size() == 2) {
                EXPECT_EQ(categories[1].group, 3u);
                EXPECT_EQ(categories[1].collapsed, 4);
            }
        }
    }
}

// A string is taken only if it fits its buffer with its NUL: Set4 up to 263 characters and cwd up
// to 259; a longer one is dropped whole, REG_EXPAND_SZ is taken like REG_SZ, and a binary value is
// refused.
TEST_F(SettingsTest, StringValuesMustFitTheirBuffersWhole)
{
    const struct {
        const char* name;
        std::size_t length;
        DWORD type;
        bool taken;
    } cases[] = {
        {"Set4", 263, REG_SZ, true},     {"Set4", 264, REG_SZ, false},      {"Set4", 400, REG_SZ, false},
        {"Set4", 10, REG_BINARY, false}, {"Set4", 10, REG_EXPAND_SZ, true}, {"cwd", 259, REG_SZ, true},
        {"cwd", 260, REG_SZ, false},     {"cwd", 300, REG_SZ, false},       {"cwd", 12, REG_BINARY, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " of " + std::to_string(c.length) + " characters");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict" // GCC 12 warns falsely inside std::string here
        // The text is exactly c.length characters long and starts with "/", so it reads as a path
        // for cwd.
        const std::string text = "/" + std::string(c.length - 1, 'x');
#pragma GCC diagnostic pop
        StoreString(c.name, text, c.type);
        LoadAndSave();
        EXPECT_EQ(StoredString(c.name), c.taken ? text : std::string()); // never a part of it
    }
}

// Whatever order the values were stored in, the save writes the frame's values in the fixed order
// ver, Set0, Set1, Set3, Set4, Set5, Set2, cwd, and the value zzz, which the frame does not know,
// is kept and comes first.
TEST_F(SettingsTest, ValuesAreWrittenInTheirOrder)
{
    // An older file with the values the other way round and one of its own.
    const std::vector<FileListColumn> columns = {{0x01010001, 80}, {0x02029209, 120}};
    const std::vector<std::uint32_t> ids = {0x0202829A, 0x0202829D};
    const std::vector<CategoryState> categories = {{0x0202, 1}};
    AppOptions options;
    options.SelectedFamily = 3;
    {
        // A run in which the user imported a 35 mm table.
        auto earlier = Loaded();
        ImportTable(*earlier, TableToImport("Canon", "EOS 300D", "1.6"));
        earlier->SaveSettings();
    }
    Store(
        [&](CRegKey& key) {
            // Deleting every value first makes the reversed order below the only order present in
            // the store.
            for (const char* name : {"ver", "Set0", "Set1", "Set3", "Set4", "Set5", "Set2", "cwd"})
                key.DeleteValue(name);
            key.SetStringValue("cwd", "/old");
            SetRecords(key, "Set2", categories);
            key.SetStringValue("zzz", "kept");
            const std::uint8_t inUse = 1;
            key.SetBinaryValue("Set5", &inUse, 1);
            key.SetStringValue("Set4", "my template");
            SetRecords(key, "Set3", ids);
            // The options go in as the raw struct, which the shapes below show to be 28 bytes.
            key.SetBinaryValue("Set1", &options, sizeof options);
            SetRecords(key, "Set0", columns);
            key.SetDWORDValue("ver", 1025);
        },
        false);
    ASSERT_EQ(Loaded()->SaveSettings(), 0);
    CRegStore::ResetDefault();

    CRegKey key;
    ASSERT_EQ(key.Open(HKEY_CURRENT_USER, kKey, KEY_READ), ERROR_SUCCESS);
    std::vector<std::string> names;
    std::string name;
    DWORD type = 0;
    ULONG bytes = 0;
    std::vector<std::pair<DWORD, ULONG>> shapes;
    // EnumValue yields each value's name, type and size in bytes, in the order the store keeps
    // them.
    for (DWORD i = 0; key.EnumValue(i, name, &type, &bytes) == ERROR_SUCCESS; ++i) {
        names.push_back(name);
        shapes.emplace_back(type, bytes);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"zzz", "ver", "Set0", "Set1", "Set3", "Set4", "Set5", "Set2",
                                               "cwd"}));
    // Sizes: "kept" is 4 + 1 = 5, ver is 4, two columns make 16, the options 28, two ids 8, "my
    // template" 11 + 1 = 12, Set5 1, one category 8, and "/old" 4 + 1 = 5.
    EXPECT_EQ(shapes, (std::vector<std::pair<DWORD, ULONG>>{{REG_SZ, 5},
                                                            {REG_DWORD, 4},
                                                            {REG_BINARY, 16},
                                                            {REG_BINARY, 28},
                                                            {REG_BINARY, 8},
                                                            {REG_SZ, 12},
                                                            {REG_BINARY, 1},
                                                            {REG_BINARY, 8},
                                                            {REG_SZ, 5}}));
    DWORD version = 0;
    EXPECT_EQ(key.QueryDWORDValue("ver", version), ERROR_SUCCESS);
    EXPECT_EQ(version, 1025u);
    key.Close();

    // What was loaded is what was saved.
    EXPECT_EQ(StoredColumns(), columns);
    EXPECT_EQ(StoredOptions().SelectedFamily, 3u);
    EXPECT_EQ(StoredTemplateIds(), ids);
    EXPECT_EQ(StoredTemplateComment(), "my template");
    EXPECT_TRUE(StoredTemplateInUse());
    ASSERT_EQ(StoredCategories().size(), 1u);
    EXPECT_EQ(StoredCategories()[0].group, 0x0202u);
    EXPECT_EQ(StoredFolder(), "/old");
    EXPECT_EQ(TableFileCameras(dirs.EflFile()), std::vector<std::string>{"Canon/EOS 300D"});
    EXPECT_NE(testutil::ReadBytes(dirs.EflFile()).find("<factor>1.600000</factor>"), std::string::npos);
}

// A version of 1024 makes the load ignore the stored column, and the close writes the defaults
// over it; the table file, read but not changed, keeps every byte.
TEST_F(SettingsTest, AnIgnoredVersionIsOverwrittenOnClose)
{
    WriteEflFile("<eflitem><maker>Canon</maker><model>EOS</model><factor>1.6</factor></eflitem>");
    Store(
        [](CRegKey& key) {
            key.SetDWORDValue("ver", 1024);
            const FileListColumn one{0x02029209, 55};
            key.SetBinaryValue("Set0", &one, sizeof one);
        },
        false);
    const std::string efl = testutil::ReadBytes(dirs.EflFile());
    LoadAndSave();
    EXPECT_EQ(StoredColumns(), DefaultColumns());
    // The table was read and did not change: its file stays as it was.
    EXPECT_EQ(TableShown(*Loaded()), std::vector<std::string>{"Canon/EOS"});
    EXPECT_EQ(testutil::ReadBytes(dirs.EflFile()), efl);
}

TEST_F(SettingsTest, TheTableFilesFolderIsMadeWhenMissing)
{
    // With the table's folders gone, saving after an import makes them again and writes the
    // imported camera, its factor 1.5 written as 1.500000.
    QDir(QString::fromStdString(dirs.Data() + "/Vantorne")).removeRecursively();
    auto frame = Loaded();
    ImportTable(*frame, TableToImport("NIKON CORPORATION", "NIKON D70", "1.5"));
    frame->SaveSettings();
    const std::string efl = testutil::ReadBytes(dirs.EflFile());
    EXPECT_NE(efl.find("<maker>NIKON CORPORATION</maker>"), std::string::npos);
    EXPECT_NE(efl.find("<factor>1.500000</factor>"), std::string::npos);
}

// A table that cannot be saved at the close is told, not lost without a word.
TEST_F(SettingsTest, ATableThatCannotBeSavedIsReported)
{
    auto frame = Loaded();
    MeetCamera(*frame, "Nikon", "D70");
    // A file where the table's folder should be: nothing can be written there.
    const std::string folder = dirs.Data() + "/Vantorne/Orvella";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(dirs.Data() + "/Vantorne")));
    ASSERT_TRUE(QDir(QString::fromStdString(folder)).removeRecursively());
    ASSERT_TRUE(testutil::WriteBytes(folder, "in the way"));
    std::vector<MessageBoxRequest> boxes;
    // The hook records each box instead of showing it and answers OK; the old hook is put back
    // right after the save so later tests see the usual boxes.
    const MessageBoxHook oldBox = SetMessageBoxHook([&](const MessageBoxRequest& r) {
        boxes.push_back(r);
        return IDOK;
    });
    frame->SaveSettings();
    SetMessageBoxHook(oldBox);
    // Exactly one box, whose text starts with the table file's path and ": ", followed by the
    // reason; the blocking file keeps its bytes.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("The 35mm equivalent table cannot be saved to ") +
                                         QString::fromStdString(dirs.EflFile()) + QStringLiteral(": ")))
        << boxes[0].text.toStdString();
    EXPECT_EQ(testutil::ReadBytes(folder), "in the way");
}

// ---- Across a restart of the whole frame ---------------------------------------------------------

class RestartTest : public SettingsTest {
protected:
    // After the window is made and the frame reports itself settled, a few more rounds of events
    // let the docks reach their final sizes before the test measures them.
    std::unique_ptr<CMainFrame> Start()
    {
        auto frame = std::make_unique<CMainFrame>();
        EXPECT_TRUE(frame->CreateFrameWindow());
        EXPECT_TRUE(WaitUntil([&] { return MainFrameTestAccess::IsSettled(*frame); }));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(); // the layout settles
        return frame;
    }
    void Close(std::unique_ptr<CMainFrame>& frame)
    {
        frame->close();
        // The close must put the frame into its closing state before it is destroyed.
        EXPECT_TRUE(MainFrameTestAccess::IsClosing(*frame));
        frame.reset();
        CRegStore::ResetDefault(); // the next start reads the file
    }
    // The parsing name of the folder selected in the tree, or an empty string when the selected
    // item has no record.
    static std::string SelectedFolder(CMainFrame& frame)
    {
        const FolderTreeItem* record = CFoldersTreeDockView::GetRecord(
            FindNamed<CFoldersTreeDockView>(&frame, "CFoldersTreeDockViewContent")->GetSelectedItem());
        std::string path;
        if (record)
            GetItemDisplayName(record->folder.get(), record->relative, SHGDN_FORPARSING, path);
        return path;
    }
};

TEST_F(RestartTest, FolderColumnsOptionsAndLayoutSurvive)
{
    const std::string photos = dirs.Dir().MakeFolder("home/photos");
    auto frame = Start();
    // The first start opens the first root item, the home folder.
    EXPECT_EQ(SelectedFolder(*frame), dirs.Home());

    // The user opens a folder, widens a column, changes options and panes.
    QTreeWidgetItem* home =
        FindNamed<CFoldersTreeDockView>(&*frame, "CFoldersTreeDockViewContent")->GetSelectedItem();
    // The home folder has exactly one child, the photos folder made above; selecting and opening
    // it makes that the stored folder.
    home->setExpanded(true);
    ASSERT_EQ(home->childCount(), 1);
    FindNamed<CFoldersTreeDockView>(&*frame, "CFoldersTreeDockViewContent")
        ->GetTreeCtrl()
        ->setCurrentItem(home->child(0));
    EXPECT_TRUE(frame->OpenFolder(CFoldersTreeDockView::GetRecord(home->child(0))));
    FileListOf(*frame)->GetListCtrl()->horizontalHeader()->resizeSection(2, 143);
    SetOption(*frame, IDC_SETTINGS_FIT_THUMBNAIL, true);
    FindNamed<QDockWidget>(&*frame, "CImagePreviewDockView")->hide();
    FindNamed<QDockWidget>(&*frame, "CPropertyDockView")->setFloating(true);
    FindNamed<QDockWidget>(&*frame, "CPropertyDockView")->setGeometry(40, 50, 260, 310);
    frame->setGeometry(20, 30, 700, 500);
    const int foldersWidth = FindNamed<QDockWidget>(&*frame, "CFoldersTreeDockView")->width();
    Close(frame);
    EXPECT_EQ(StoredFolder(), photos);
    ASSERT_EQ(StoredColumns().size(), 5u);
    EXPECT_EQ(StoredColumns()[2].width, 143);
    EXPECT_EQ(StoredOptions().FitThumbnail, 1u);

    frame = Start();
    EXPECT_EQ(SelectedFolder(*frame), photos);
    EXPECT_EQ(FileListOf(*frame)->GetListCtrl()->horizontalHeader()->sectionSize(2), 143);
    EXPECT_TRUE(OptionShown(*frame, IDC_SETTINGS_FIT_THUMBNAIL));
    EXPECT_FALSE(FindNamed<QDockWidget>(&*frame, "CImagePreviewDockView")->isVisible());
    EXPECT_TRUE(FindNamed<QDockWidget>(&*frame, "CPropertyDockView")->isFloating());
    EXPECT_EQ(FindNamed<QDockWidget>(&*frame, "CPropertyDockView")->geometry(), QRect(40, 50, 260, 310));
    EXPECT_EQ(frame->geometry(), QRect(20, 30, 700, 500));
    // The folders pane comes back within 2 pixels of its width, since a restored dock size may be
    // off by a pixel or so.
    EXPECT_NEAR(FindNamed<QDockWidget>(&*frame, "CFoldersTreeDockView")->width(), foldersWidth, 2);
    EXPECT_FALSE(frame->isMaximized());

    // Closed maximized, it comes back maximized.
    frame->showMaximized();
    QCoreApplication::processEvents();
    Close(frame);
    {
        CRegKey key;
        // The placement is stored as a 44-byte record; maximized, it keeps the normal rectangle,
        // so its width is still the 700 set before maximizing.
        ASSERT_EQ(key.Open(HKEY_CURRENT_USER, std::string(kKey) + "\\Main Window", KEY_READ), ERROR_SUCCESS);
        WindowPlacement placement;
        ULONG size = sizeof placement;
        ASSERT_EQ(key.QueryBinaryValue("placement", &placement, &size), ERROR_SUCCESS);
        EXPECT_EQ(size, 44u);
        EXPECT_EQ(placement.showCmd, SW_SHOWMAXIMIZED);
        EXPECT_EQ(placement.flags, WPF_RESTORETOMAXIMIZED);
        EXPECT_EQ(placement.right - placement.left, 700); // the normal place is kept
        CRegStore::ResetDefault();
    }
    frame = Start();
    EXPECT_TRUE(frame->isMaximized());
}

// A stored folder that no longer exists makes the start open the first root, the home folder, and
// the close then stores home in its place.
TEST_F(RestartTest, AFolderThatIsGoneOrTooLongOpensTheFirstRoot)
{
    const std::string gone = dirs.Dir().MakeFolder("home/gone");
    Store([&](CRegKey& key) { key.SetStringValue("cwd", gone); });
    ASSERT_EQ(::rmdir(gone.c_str()), 0);
    auto frame = Start();
    EXPECT_EQ(SelectedFolder(*frame), dirs.Home());
    Close(frame);
    EXPECT_EQ(StoredFolder(), dirs.Home());

    // A path too long for the folder buffer, although the folder exists.
    std::string deep = dirs.Home();
    // Each pass appends a 26-letter folder below the last one, the path made relative to the test
    // folder for MakeFolder, until the whole path is at least 10 characters past the buffer, so it
    // cannot fit although it exists.
    while (deep.size() < CMainFrame::kMaxFolderPath + 10)
        deep =
            dirs.Dir().MakeFolder(deep.substr(dirs.Dir().Path().size() + 1) + "/abcdefghijklmnopqrstuvwxyz");
    Store([&](CRegKey& key) { key.SetStringValue("cwd", deep); });
    frame = Start();
    EXPECT_EQ(SelectedFolder(*frame), dirs.Home());
}

// Pane widths are scaled by the current screen width over the width stored as SM_CXSCREEN: stored
// as two thirds of this screen, a 150-pixel pane comes back at about 225 pixels, within 6 for
// rounding.
TEST_F(RestartTest, PaneSizesFollowTheScreenSize)
{
    auto frame = Start();
    frame->setGeometry(0, 0, 760, 560);
    QCoreApplication::processEvents();
    frame->resizeDocks({FindNamed<QDockWidget>(&*frame, "CFoldersTreeDockView")}, {150}, Qt::Horizontal);
    QCoreApplication::processEvents();
    const int width = FindNamed<QDockWidget>(&*frame, "CFoldersTreeDockView")->width();
    Close(frame);

    // The layout was stored on a screen two thirds as wide as this one.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    {
        CRegKey key;
        ASSERT_EQ(key.Open(HKEY_CURRENT_USER, std::string(kKey) + "\\General"), ERROR_SUCCESS);
        key.SetDWORDValue("SM_CXSCREEN", static_cast<DWORD>(screen.width() * 2 / 3));
        key.Close();
        CRegStore::ResetDefault();
    }
    frame = Start();
    EXPECT_NEAR(FindNamed<QDockWidget>(&*frame, "CFoldersTreeDockView")->width(), width * 3 / 2, 6);
}

// ---- The 35 mm table's file ----------------------------------------------------------------------

std::string RandomBytes(std::size_t size, unsigned seed)
{
    // A fixed seed gives the same bytes on every run, so a failing case can be repeated.
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// However the settings store is damaged or lost, the table file is still read and left byte for
// byte as it was, and no .damaged copy is made, since the table file itself is readable.
TEST_F(RestartTest, ADamagedOrMissingSettingsStoreLeavesThe35mmTableFileAsItIs)
{
    WriteEflFile("<eflitem><maker>Canon</maker><model>EOS</model><factor>1.6</factor></eflitem>");
    const std::string efl = testutil::ReadBytes(dirs.EflFile());
    const std::string store = dirs.SettingsFile();
    const struct {
        const char* name;
        std::function<void()> damage;
    } cases[] = {
        {"truncated",
         [&] {
             const std::string whole = testutil::ReadBytes(store);
             ASSERT_TRUE(testutil::WriteBytes(store, whole.substr(0, whole.size() / 2)));
         }},
        {"emptied", [&] { ASSERT_TRUE(testutil::WriteBytes(store, "")); }},
        {"random bytes", [&] { ASSERT_TRUE(testutil::WriteBytes(store, RandomBytes(700, 15))); }},
        {"deleted", [&] { ASSERT_EQ(::unlink(store.c_str()), 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A cwd is stored first so that a store file exists for each damage below to truncate,
        // empty, overwrite or delete.
        Store([&](CRegKey& key) { key.SetStringValue("cwd", dirs.Home()); });
        c.damage();
        // The next start then reads the damaged file rather than values it already holds.
        CRegStore::ResetDefault();
        auto frame = Start();
        // Read whatever became of the settings.
        EXPECT_EQ(TableShown(*frame), std::vector<std::string>{"Canon/EOS"});
        Close(frame);
        EXPECT_EQ(testutil::ReadBytes(dirs.EflFile()), efl);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(dirs.EflFile() + ".damaged")));
    }
}

// Another window of the program met a camera and closed while this one was
// open: this one's close keeps that camera, unless the user imported a whole
// table here, which replaces the file's.
TEST_F(RestartTest, TheTableFileKeepsWhatAnotherWindowSavedMeanwhile)
{
    const std::string imported = dirs.Dir().MakeFile(
        "imported.xml", "<efls><eflitem><maker>Leica</maker><model>M8</model></eflitem></efls>");
    // Each pass starts from a table holding only Canon EOS; while this frame is open, a second
    // table loads the file, records Sony A7 and saves, as another window would on its close.
    for (const bool import : {false, true}) {
        SCOPED_TRACE(import ? "a table imported" : "a camera met");
        WriteEflFile("<eflitem><maker>Canon</maker><model>EOS</model><factor>1.6</factor></eflitem>");
        auto frame = Start();
        {
            CEflTable other;
            CEflTableFile otherFile;
            otherFile.Load(other, dirs.EflFile());
            other.RecordCamera("Sony", "A7");
            ASSERT_TRUE(otherFile.Save(other, dirs.EflFile()));
        }
        if (import)
            ImportTable(*frame, imported);
        else
            MeetCamera(*frame, "Nikon", "D70");
        Close(frame);
        CEflTable table;
        // LoadXml returns 1 here for a file it read.
        ASSERT_EQ(table.LoadXml(dirs.EflFile()), 1);
        std::vector<std::string> models;
        for (const EflEntry& row : table.GetItems())
            models.push_back(row.model);
        // Meeting a camera merges it with the file: EOS, then A7 from the other window, then D70;
        // an imported table replaces the file, leaving only M8.
        const std::vector<std::string> expected =
            import ? std::vector<std::string>{"M8"} : std::vector<std::string>{"EOS", "A7", "D70"};
        EXPECT_EQ(models, expected);
    }
}

// A table file that cannot be read, whether truncated, emptied, random bytes or refused by the
// reader, is left alone while only cameras are met; once the user changes the table in the
// options, its bytes are copied to ".damaged" before the new table is written.
TEST_F(RestartTest, AnUnreadableTableFileIsKeptAsideBeforeTheUsersTableReplacesIt)
{
    const std::string efl = dirs.EflFile();
    const std::string damaged[] = {
        "<?xml version=\"1.0\"?>\n<efls><eflitem><maker>Canon</maker><mod", // truncated
        "",                                                                 // emptied
        RandomBytes(300, 7),
        "<!DOCTYPE efls [<!ENTITY x \"y\">]><efls><eflitem><maker>&x;</maker>"
        "<model>B</model></eflitem></efls>", // refused by our reader
    };
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes.substr(0, 40));
        Store([](CRegKey&) {});
        // The copy from the case before is removed, so the checks below see only this case's.
        QFile::remove(QString::fromStdString(efl + ".damaged"));
        // This makes the table's folders, then the damaged bytes replace the file.
        WriteEflFile("");
        ASSERT_TRUE(testutil::WriteBytes(efl, bytes));

        // Cameras met while the file could not be read are no reason to
        // write over it.
        auto frame = Start();
        EXPECT_TRUE(TableShown(*frame).empty());
        MeetCamera(*frame, "Canon", "EOS");
        Close(frame);
        EXPECT_EQ(testutil::ReadBytes(efl), bytes);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(efl + ".damaged")));

        // A change the user makes in the options is written, once the file
        // we could not read has been kept aside.
        frame = Start();
        MeetCamera(*frame, "Canon", "EOS");
        MeetCamera(*frame, "Nikon", "D70");
        // On the options page the first row is selected and deleted, a change by the user, which
        // leaves D70 as the table's only row.
        InOptions(*frame, [](COptionsPropertyDlg& dialog) {
            dialog.GetTabCtrl().SelectPage(1);
            CCustomize35mmEquivDlgPage& page = dialog.Get35mmPage();
            EflList(page)->selectRow(0);
            page.OnCommand(IDC_EFL_DELETE);
        });
        Close(frame);
        EXPECT_EQ(testutil::ReadBytes(efl + ".damaged"), bytes);
        CEflTable table;
        EXPECT_EQ(table.LoadXml(efl), 1);
        ASSERT_EQ(table.GetCount(), 1u);
        EXPECT_EQ(table.GetItems().GetAt(0)->model, "D70");
    }
}

} // namespace
