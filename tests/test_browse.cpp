// The main road through the real frame: a folder chosen in the tree is read
// on the worker's cue into the file list; the shell's menu and opening a file
// with its program act on the rows and tree items.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/appmessages.h"
#include "app/filelistview.h"
#include "app/folderreadahead.h"
#include "app/folderstreedockview.h"
#include "app/mainframe.h"
#include "app/platform/shellmenu.h"
#include "imilib/imiimage.h"
#include "imilib/imimetadata.h"
#include "imilib/tagsregistry.h"
#include "tests/support/app_testutil.h"
#include "tests/support/files_testutil.h"
#include "tests/support/mainframeaccess_testutil.h"
#include "tests/support/settings_testutil.h"

using namespace IMILib;

namespace {

// True when an exiftool executable is on the search path; ReadFolderTest skips every test without
// it, because MakePhoto needs the tool to give photos their tags.
bool HaveExiftool()
{
    return !QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty();
}

// A small photo: a JPEG (or TIFF) written by Qt, then given its tags by exiftool.
bool MakePhoto(const std::string& path, const QStringList& tags = {})
{
    // A 16 by 12 image of one colour; Qt picks the written format from the path's suffix, so
    // "c.tif" becomes a TIFF and the ".jpg" and ".JPG" names become JPEGs.
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (!image.save(QString::fromStdString(path)))
        return false;
    // With no tags the photo keeps only what Qt wrote, which is why "b.JPG" in the first folder
    // test lists with four empty cells.
    if (tags.isEmpty())
        return true;
    QProcess tool;
    // The doubled -q keeps exiftool quiet, and -overwrite_original writes the tags in place
    // without leaving a backup copy beside the photo that the folder read would also meet.
    tool.start(QStringLiteral("exiftool"), QStringList{QStringLiteral("-q"), QStringLiteral("-q"),
                                                       QStringLiteral("-overwrite_original")} +
                                               tags + QStringList{QString::fromStdString(path)});
    // A timeout after 60 seconds, an abnormal end or a nonzero exit code counts as no photo, and
    // each caller's ASSERT_TRUE then stops the test.
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// The '#' after Flash makes exiftool store the raw number 16, which the list shows as "Off" in
// ChoosingAFolderListsItsImagesWithTheirTags.
const QStringList kCanonTags = {"-Make=Canon",     "-Model=Canon EOS 300D DIGITAL",
                                "-FocalLength=50", "-ExposureTime=1/250",
                                "-FNumber=2.8",    "-EXIF:Flash#=16"};

// Owns a real CMainFrame and takes over two global hooks: each traced message is appended to
// trace, and each popup menu is recorded in menuPoints and answered with menuAnswer instead of
// being shown.
class BrowseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The previous hooks are kept for TearDown; a test that installs its own trace hook must
        // push into trace itself, as the first-start test does.
        oldTrace = SetMessageTraceHook([this](const MessageTrace& t) { trace.push_back(t); });
        oldMenu = SetTrackPopupMenuHook([this](QMenu*, const QPoint& pt) {
            menuPoints.push_back(pt);
            return menuAnswer;
        });
    }
    // The frame is destroyed while this fixture's hooks are still installed, so the messages of
    // its teardown still land in trace and menuPoints; only then are the old hooks put back.
    void TearDown() override
    {
        frame.reset();
        SetMessageTraceHook(oldTrace);
        SetTrackPopupMenuHook(oldMenu);
    }

    // Builds the frame window, waits until it reports itself settled, drains the event queue three
    // more times, then clears trace so that each test sees only the messages it causes.
    void StartFrame()
    {
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->CreateFrameWindow());
        ASSERT_TRUE(WaitUntil([&] { return MainFrameTestAccess::IsSettled(*frame); }));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        trace.clear();
    }

    // A row for a file, as the folder reader's message would bring it.
    FileListPosition AddRow(const std::string& path)
    {
        // Makes the tree item for the file's path and gives its folder and relative name to the
        // list as a new record, bypassing the folder reader; EXPECT rather than ASSERT reports a
        // bad path but still adds the row.
        FolderTreeItem file;
        EXPECT_TRUE(MakeFolderTreeItem(path, file)) << path;
        auto item = std::make_unique<FileListItem>();
        item->folder = file.folder;
        item->child = file.relative;
        return FileListOf(*frame)->AddRecord(std::move(item));
    }

    // The step names recorded for one message id, in arrival order; a test uses them to check
    // which handler took a message, such as CMainFrame::OnFolderReadFailed.
    std::vector<std::string> Steps(unsigned message) const
    {
        std::vector<std::string> steps;
        for (const MessageTrace& t : trace) {
            if (t.message == message)
                steps.push_back(t.step);
        }
        return steps;
    }

    // Gives each test its own directory tree, with dirs.Home() and dirs.EflFile() pointing into
    // it.
    IsolatedUserDirs dirs;
    std::unique_ptr<CMainFrame> frame;
    std::vector<MessageTrace> trace;
    std::vector<QPoint> menuPoints;
    int menuAnswer = 0;
    MessageTraceHook oldTrace;
    TrackPopupMenuHook oldMenu;
};

TEST_F(BrowseTest, TheFileListsShellMenuActsOnTheRowUnderThePoint)
{
    dirs.Dir().MakeFolder("home/photos");
    const std::string a = dirs.Dir().MakeFile("home/photos/a.jpg");
    const std::string b = dirs.Dir().MakeFile("home/photos/b.jpg");
    StartFrame();
    AddRow(a);
    AddRow(b);
    CFileListViewCtrl* list = FileListOf(*frame)->GetListCtrl();
    // Rows added by AddRecord can still be pending; flushing puts them into the model so that
    // index(0, 0) and index(1, 2) below exist.
    list->GetModel()->FlushPendingRows();
    // Collects each URL that a shell action or a double-click opens, in order, so that opening is
    // checked without starting another program.
    UrlCatcher urls;
    menuAnswer = 1; // "Open"

    // The keyboard's menu: at the first selected row's top-left corner.
    RequestContextMenu(list);
    ASSERT_EQ(menuPoints.size(), 1u);
    EXPECT_EQ(menuPoints[0],
              list->viewport()->mapToGlobal(list->visualRect(list->model()->index(0, 0)).topLeft()));
    // Entry 1 of the menu opened exactly the file of the first row, "a.jpg".
    ASSERT_EQ(urls.urls.size(), 1u);
    EXPECT_EQ(urls.urls[0], QUrl::fromLocalFile(QString::fromStdString(a)));

    // The mouse's: the row under the point; empty space has no menu.
    const QPoint onB = list->viewport()->mapToGlobal(list->visualRect(list->model()->index(1, 2)).center());
    // The point lies in column 2 of row 1, so any cell of a row brings its menu; the menu appears
    // at the point itself and acts on "b.jpg".
    RequestContextMenu(list->viewport(), onB);
    ASSERT_EQ(menuPoints.size(), 2u);
    EXPECT_EQ(menuPoints[1], onB);
    EXPECT_EQ(urls.urls.back(), QUrl::fromLocalFile(QString::fromStdString(b)));
    // The point is 5 pixels in from the left and 3 above the viewport's bottom edge, below both
    // rows; the unchanged count shows that no menu was asked for.
    RequestContextMenu(list->viewport(),
                       list->viewport()->mapToGlobal(QPoint(5, list->viewport()->height() - 3)));
    EXPECT_EQ(menuPoints.size(), 2u);
}

TEST_F(BrowseTest, TheTreesShellMenuNeedsAClickOnTheLabel)
{
    StartFrame();
    QTreeWidget* tree =
        FindNamed<CFoldersTreeDockView>(&*frame, "CFoldersTreeDockViewContent")->GetTreeCtrl();
    QTreeWidgetItem* home = tree->topLevelItem(0);
    // The home folder is the first top-level item and starts out as the current one.
    ASSERT_EQ(tree->currentItem(), home);
    UrlCatcher urls;
    menuAnswer = 1;

    const QRect item = tree->visualItemRect(home);
    // A point 4 pixels inside the item's rectangle falls on its icon, and the empty menuPoints
    // below shows that a right-click there brings no menu.
    const QPoint onIcon = tree->viewport()->mapToGlobal(QPoint(item.left() + 4, item.center().y()));
    RequestContextMenu(tree->viewport(), onIcon);
    EXPECT_TRUE(menuPoints.empty());
    const int icon = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
    // The label is taken to begin after the style's small-icon width; 10 more pixels puts the
    // point inside the text.
    const int textX = item.left() + icon + 10;
    const QPoint onLabel = tree->viewport()->mapToGlobal(QPoint(textX, item.center().y()));
    RequestContextMenu(tree->viewport(), onLabel);
    ASSERT_EQ(menuPoints.size(), 1u);
    ASSERT_EQ(urls.urls.size(), 1u);
    // The tree's "Open" acts on the home folder itself.
    EXPECT_EQ(urls.urls[0], QUrl::fromLocalFile(QString::fromStdString(dirs.Home())));

    // The keyboard's menu: at the selected item's label.
    RequestContextMenu(tree);
    ASSERT_EQ(menuPoints.size(), 2u);
    // The keyboard menu's global point is mapped back into the viewport; it must lie inside the
    // item's rectangle and to the right of the icon, that is, on the label.
    const QPoint at = tree->viewport()->mapFromGlobal(menuPoints[1]);
    EXPECT_TRUE(item.contains(at));
    EXPECT_GT(at.x(), item.left() + icon);
}

TEST_F(BrowseTest, ADoubleClickOpensTheFileWithItsProgram)
{
    dirs.Dir().MakeFolder("home/photos");
    const std::string a = dirs.Dir().MakeFile("home/photos/a.jpg");
    StartFrame();
    AddRow(a);
    UrlCatcher urls;
    CFileListViewCtrl* list = FileListOf(*frame)->GetListCtrl();
    const QPoint onRow = list->visualRect(list->model()->index(0, 1)).center();
    // A press and release on the row select it first; the later double-click on the preview
    // depends on a row being selected.
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onRow);
    ASSERT_EQ(urls.urls.size(), 1u);
    EXPECT_EQ(urls.urls[0], QUrl::fromLocalFile(QString::fromStdString(a)));
    // A double-click on no row opens nothing.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 3));
    // The count stays at 1, so the double-click on the empty space opened nothing.
    EXPECT_EQ(urls.urls.size(), 1u);
    // A double-click on the preview opens the selected row's file.
    QTest::mouseDClick(FindNamed<QWidget>(frame.get(), "CImagePreviewDockViewContent"), Qt::LeftButton);
    // The preview's open is waited for, for up to 2 seconds, rather than checked at once.
    ASSERT_TRUE(WaitUntil([&] { return urls.urls.size() == 2u; }, 2000));
}

TEST_F(BrowseTest, AFirstStartShowsTheFiveDefaultColumnsAndFillsTheTreeWhenIdle)
{
    int treeItemsAtPostCreate = -1;
    // Replaces the fixture's hook, so this hook pushes into trace itself; it reaches the tree
    // through GetMainFrame() and skips the message while that returns null.
    SetMessageTraceHook([&](const MessageTrace& t) {
        if (t.message == WM_USER_POSTCREATE && GetMainFrame())
            treeItemsAtPostCreate =
                FindNamed<CFoldersTreeDockView>(GetMainFrame(), "CFoldersTreeDockViewContent")
                    ->GetTreeCtrl()
                    ->topLevelItemCount();
        trace.push_back(t);
    });
    StartFrame();
    EXPECT_EQ(treeItemsAtPostCreate, 0); // the tree fills at the first idle moment
    EXPECT_GT(FindNamed<CFoldersTreeDockView>(&*frame, "CFoldersTreeDockViewContent")
                  ->GetTreeCtrl()
                  ->topLevelItemCount(),
              1);

    const auto* registry = CTagsRegistry::GetInstance();
    QHeaderView* header = FileListOf(*frame)->GetListCtrl()->horizontalHeader();
    // Five columns, one for each of kDefaultColumnPaths: each path must be known to the registry,
    // each section must be 100 pixels wide, and each title must be the registry's title for that
    // path.
    ASSERT_EQ(header->count(), 5);
    for (int i = 0; i < 5; ++i) {
        const ImiTagId id = registry->GetIdByPath(kDefaultColumnPaths[i]);
        EXPECT_NE(id, 0u) << kDefaultColumnPaths[i];
        EXPECT_EQ(header->sectionSize(i), 100);
        EXPECT_EQ(header->model()->headerData(i, Qt::Horizontal).toString().toStdString(),
                  registry->GetTagTitle(id));
    }
    EXPECT_EQ(StatusText(*frame), QStringLiteral("Ready"));
}

// ---- Reading folders --------------------------------------------------------------------------------

class ReadFolderTest : public BrowseTest {
protected:
    // Skips before the base SetUp runs, so a machine without exiftool never installs the hooks.
    void SetUp() override
    {
        if (!HaveExiftool())
            GTEST_SKIP() << "exiftool is not installed";
        BrowseTest::SetUp();
    }

    QTreeWidgetItem* TreeItem(const std::string& path) { return FrameTreeItem(frame.get(), path); }

    // Both waits must hold: first the reader's thread ends, then the model's pending rows drain
    // within 5 seconds, since rows can still be pending after the thread is done.
    bool WaitForRead()
    {
        return WaitUntil([&] { return !MainFrameTestAccess::FolderReader(*frame).IsRunning(); }) &&
               WaitUntil([&] { return FileListOf(*frame)->GetModel()->GetPendingCount() == 0; }, 5000);
    }

    // The list's texts, row by row, cells separated by "|".
    std::vector<std::string> Rows()
    {
        CFileListModel* model = FileListOf(*frame)->GetModel();
        std::vector<std::string> rows;
        // Every cell of a row joins into one string with "|" between cells, so a file with only
        // its name gives "b.JPG||||"; the rows are then sorted so the checks ignore the list's
        // order.
        for (int r = 0; r < model->rowCount(); ++r) {
            std::string row;
            for (int c = 0; c < model->columnCount(); ++c)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict" // GCC 12 warns falsely inside std::string here
                row += (c ? "|" : "") + model->data(model->index(r, c)).toString().toStdString();
#pragma GCC diagnostic pop
            rows.push_back(row);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // Keeps only the start, file and end messages of a folder read, in order; every other message
    // is dropped, including the one for a failed read, whose list is therefore empty.
    std::vector<std::string> ReadMessages() const
    {
        std::vector<std::string> steps;
        for (const MessageTrace& t : trace) {
            if (t.message == WM_USER_FOLDERREAD_START)
                steps.push_back("start");
            else if (t.message == WM_USER_FOLDERREAD_FILE)
                steps.push_back("file");
            else if (t.message == WM_USER_FOLDERREAD_END)
                steps.push_back("end");
        }
        return steps;
    }
};

TEST_F(ReadFolderTest, ChoosingAFolderListsItsImagesWithTheirTags)
{
    const std::string photos = dirs.Dir().MakeFolder("home/photos");
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", kCanonTags));
    ASSERT_TRUE(MakePhoto(photos + "/b.JPG")); // no metadata of its own
    ASSERT_TRUE(
        MakePhoto(photos + "/c.tif", {"-Make=NIKON CORPORATION", "-Model=NIKON D70", "-FocalLength=18.3",
                                      "-ExposureTime=1/3", "-FNumber=8", "-EXIF:Flash#=0"}));
    dirs.Dir().MakeFile("home/photos/broken.jpg", "not a picture"); // opens as no image: no row
    dirs.Dir().MakeFile("home/photos/notes.txt", "text");
    const std::string aBytes = testutil::ReadBytes(photos + "/a.jpg");
    StartFrame();

    ASSERT_TRUE(ClickFolder(frame.get(), photos));
    ASSERT_TRUE(WaitForRead());
    EXPECT_EQ(Rows(), (std::vector<std::string>{"a.jpg|50.00 mm|1/250 sec|f/2.8|Off", "b.JPG||||",
                                                "c.tif|18.30 mm|0.33 sec|f/8.0|No Flash"}));
    // Four file messages but three rows: "broken.jpg" is sent as a file and then opens as no
    // image, while "notes.txt" is never sent at all.
    EXPECT_EQ(ReadMessages(), (std::vector<std::string>{"start", "file", "file", "file", "file", "end"}));
    EXPECT_EQ(StatusText(*frame), QStringLiteral("Ready"));
    // A nonzero position means a row has the focus once the read is over.
    EXPECT_NE(FileListOf(*frame)->GetFocusedPosition(), 0u); // the first file listed

    // The files were not changed.
    EXPECT_EQ(testutil::ReadBytes(photos + "/a.jpg"), aBytes);

    // Sorting by focal length: the file without one first, then reversed.
    CFileListViewCtrl* list = FileListOf(*frame)->GetListCtrl();
    list->SortByHeaderClick(1);
    CFileListModel* model = list->GetModel();
    // Reads one column in the model's current order, unlike Rows(), with ";" after each cell so
    // that the order can be compared.
    const auto column = [&](int c) {
        std::string texts;
        for (int r = 0; r < model->rowCount(); ++r)
            texts += model->data(model->index(r, c)).toString().toStdString() + ";";
        return texts;
    };
    EXPECT_EQ(column(0), "b.JPG;c.tif;a.jpg;");
    list->SortByHeaderClick(1);
    EXPECT_EQ(column(0), "a.jpg;c.tif;b.JPG;");

    // Every camera met is in the 35 mm table, with no factor yet; the table
    // goes to its file when the frame closes, the folder to the settings.
    frame->close();
    CEflTable table;
    // LoadXml must return 1 here; the table then holds one row for each of the two cameras, with
    // the Canon row first.
    ASSERT_EQ(table.LoadXml(dirs.EflFile()), 1);
    ASSERT_EQ(table.GetCount(), 2u);
    EXPECT_GE(table.FindItem("Canon", "Canon EOS 300D DIGITAL"), 0);
    EXPECT_GE(table.FindItem("NIKON CORPORATION", "NIKON D70"), 0);
    EXPECT_EQ(table.GetItems().GetAt(0)->factor, 0.0);
    const std::string efl = testutil::ReadBytes(dirs.EflFile());
    EXPECT_NE(efl.find("<model>Canon EOS 300D DIGITAL</model>"), std::string::npos);
    // The factor is written with six decimals, so a camera with no factor reads "0.000000".
    EXPECT_NE(efl.find("<factor>0.000000</factor>"), std::string::npos);
    EXPECT_EQ(settingstest::StoredFolder(), photos);
}

// The read-ahead (files parsed on other threads ahead of the row being
// listed) changes nothing in what is listed, nor in its order.
TEST_F(ReadFolderTest, TheReadAheadListsEveryCorpusFileAsTheFrameAloneDoes)
{
    const std::filesystem::path corpus = ORVELLA_CORPUS_DIR;
    std::error_code ec;
    const std::string photos = dirs.Dir().MakeFolder("home/photos");
    int copied = 0;
    // The error_code form leaves a missing corpus folder as an empty loop instead of throwing;
    // copy_file returns true for each file copied, and copied adds those up.
    for (const auto& entry : std::filesystem::directory_iterator(corpus, ec)) {
        if (entry.is_regular_file() && CBackgroundFolderReader::HasImageExtension(entry.path().string()))
            copied +=
                std::filesystem::copy_file(entry.path(), photos + "/" + entry.path().filename().string(), ec);
    }
    if (copied == 0)
        GTEST_SKIP() << "no corpus at " << corpus;
    StartFrame();
    ASSERT_TRUE(ClickFolder(frame.get(), photos));
    ASSERT_TRUE(WaitForRead());
    // The folder's tree record is fetched once and used below to open the same folder again for
    // each thread count.
    const FolderTreeItem* record = CFoldersTreeDockView::GetRecord(TreeItem(photos));
    ASSERT_NE(record, nullptr);

    std::vector<std::string> listed[2];
    std::size_t cameras[2] = {};
    // The folder is read with a thread count of -1 and then of 0; the rows are kept unsorted, so
    // the test needs the same rows in the same order and the same number of cameras in the table.
    for (const int threads : {-1, 0}) {
        CFolderReadAhead::SetThreadCount(threads);
        frame->OpenFolder(record);
        ASSERT_TRUE(WaitForRead());
        CFileListModel* model = FileListOf(*frame)->GetModel();
        std::vector<std::string>& rows = listed[threads < 0 ? 0 : 1];
        for (int r = 0; r < model->rowCount(); ++r) {
            std::string row;
            for (int c = 0; c < model->columnCount(); ++c)
                row += model->data(model->index(r, c)).toString().toStdString() + "|";
            rows.push_back(row);
        }
        cameras[threads < 0 ? 0 : 1] = settingstest::TableShown(*frame).size();
    }
    // The read-ahead is left at a thread count of 0 for whatever runs next.
    CFolderReadAhead::SetThreadCount(0);
    // More than 20 rows, so the equality is not passed trivially by a folder that listed almost
    // nothing.
    EXPECT_GT(listed[0].size(), 20u);
    EXPECT_EQ(listed[1], listed[0]);
    EXPECT_EQ(cameras[1], cameras[0]);
}

TEST_F(ReadFolderTest, CamerasDifferingInLetterCaseAreTwoRows)
{
    const std::string photos = dirs.Dir().MakeFolder("home/photos");
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", {"-Make=Canon", "-Model=EOS"}));
    ASSERT_TRUE(MakePhoto(photos + "/b.jpg", {"-Make=CANON", "-Model=EOS"}));
    // Only a, b and d reach the camera table; a and d share "Canon/EOS", and b's differing letter
    // case gives a second row.
    ASSERT_TRUE(MakePhoto(photos + "/c.jpg", {"-Make=Canon"})); // no model: not looked up
    ASSERT_TRUE(MakePhoto(photos + "/d.jpg", {"-Make=Canon", "-Model=EOS"}));
    StartFrame();
    ASSERT_TRUE(ClickFolder(frame.get(), photos));
    ASSERT_TRUE(WaitForRead());
    // All four files are still listed, the one without a model included.
    EXPECT_EQ(FileListOf(*frame)->GetModel()->rowCount(), 4);
    std::vector<std::string> cameras = settingstest::TableShown(*frame);
    std::sort(cameras.begin(), cameras.end());
    EXPECT_EQ(cameras, (std::vector<std::string>{"CANON/EOS", "Canon/EOS"}));
}

TEST_F(ReadFolderTest, AKnownCameraFillsThe35mmFocalLengthInMemoryOnly)
{
    const std::string photos = dirs.Dir().MakeFolder("home/photos");
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", {"-Make=Canon", "-Model=EOS", "-FocalLength=50"}));
    ASSERT_TRUE(MakePhoto(photos + "/b.jpg", {"-Make=Nikon", "-Model=D70", "-FocalLength=35"}));
    const std::string bytes = testutil::ReadBytes(photos + "/a.jpg");
    // The user gave the camera its factor in an earlier run.
    ASSERT_TRUE(testutil::WriteBytes(dirs.EflFile(), "<efls><eflitem><maker>Canon</maker><model>EOS</model>"
                                                     "<factor>1.6</factor></eflitem></efls>"));
    StartFrame();

    // Used below to read the computed value of this tag from the metadata that the frame opened.
    const ImiTagId focal35 = 0x0202A405;
    // Opened through the frame, so the factor loaded from dirs.EflFile() applies to this image.
    CImiRef<CImiImage> a = frame->OpenImage(photos + "/a.jpg");
    ASSERT_TRUE(a && a->GetMetadata());
    int value = 0;
    CImiRef<CImiVar> v = a->GetMetadata()->GetValue(focal35);
    ASSERT_TRUE(v && v->GetElement(&value, 0));
    EXPECT_EQ(value, 80); // 50 mm x 1.6
    // The computed value lives only in the opened metadata; the file on disk keeps its bytes.
    EXPECT_EQ(testutil::ReadBytes(photos + "/a.jpg"), bytes);

    // A camera met for the first time gets a row with factor 0 and no value.
    CImiRef<CImiImage> b = frame->OpenImage(photos + "/b.jpg");
    ASSERT_TRUE(b && b->GetMetadata());
    EXPECT_FALSE(b->GetMetadata()->GetValue(focal35));
    // The new camera has been added to the table after the known one.
    EXPECT_EQ(settingstest::TableShown(*frame), (std::vector<std::string>{"Canon/EOS", "Nikon/D70"}));
}

TEST_F(ReadFolderTest, AnotherFolderDuringAReadFinishesTheCurrentFileThenStartsAgain)
{
    const std::string many = dirs.Dir().MakeFolder("home/many");
    const std::string few = dirs.Dir().MakeFolder("home/few");
    ASSERT_TRUE(MakePhoto(many + "/0.jpg", kCanonTags));
    const std::string bytes = testutil::ReadBytes(many + "/0.jpg");
    // Files 0 to 119 are all copies of one tagged photo, 120 files in all, so the read is long
    // enough to be interrupted.
    for (int i = 1; i < 120; ++i)
        ASSERT_TRUE(testutil::WriteBytes(many + "/" + std::to_string(i) + ".jpg", bytes));
    for (const char* name : {"x.jpg", "y.jpg", "z.jpg"})
        ASSERT_TRUE(testutil::WriteBytes(few + "/" + name, bytes));
    StartFrame();
    FolderTreeItem manyItem, fewItem;
    ASSERT_TRUE(MakeFolderTreeItem(many, manyItem));
    ASSERT_TRUE(MakeFolderTreeItem(few, fewItem));

    // While the first file of the big folder is being handled, the user
    // asks for the other folder; the request is handled after that file.
    bool asked = false;
    bool readingWhenAsked = false;
    // On the first file message the hook queues the second OpenFolder with a zero timer, so it
    // runs from the event loop once that message has been handled, and readingWhenAsked records
    // that the reader was still running at that moment.
    SetMessageTraceHook([&](const MessageTrace& t) {
        trace.push_back(t);
        if (t.message == WM_USER_FOLDERREAD_FILE && !asked) {
            asked = true;
            QTimer::singleShot(0, frame.get(), [&] {
                readingWhenAsked = MainFrameTestAccess::FolderReader(*frame).IsRunning();
                frame->OpenFolder(&fewItem);
            });
        }
    });
    frame->OpenFolder(&manyItem);
    ASSERT_TRUE(WaitUntil([&] { return asked; }));
    // Two "end" messages mean both reads finished, the first one cut short.
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<std::string> messages = ReadMessages();
        return std::count(messages.begin(), messages.end(), "end") == 2;
    }));
    ASSERT_TRUE(WaitForRead());
    EXPECT_TRUE(readingWhenAsked);

    // start, the big folder's files so far, its end; then the other folder whole.
    const std::vector<std::string> messages = ReadMessages();
    const auto firstEnd = std::find(messages.begin(), messages.end(), "end");
    ASSERT_NE(firstEnd, messages.end());
    // The big folder delivered at least one file but fewer than its 120 before its end, so the
    // read stopped early instead of running through.
    const long manyFiles = std::count(messages.begin(), firstEnd, "file");
    EXPECT_GE(manyFiles, 1);
    EXPECT_LT(manyFiles, 120);
    EXPECT_EQ(std::vector<std::string>(firstEnd + 1, messages.end()),
              (std::vector<std::string>{"start", "file", "file", "file", "end"}));
    // Settings are saved explicitly, since the frame stays open, and the stored folder is the
    // later choice.
    frame->SaveSettings();
    EXPECT_EQ(settingstest::StoredFolder(), few);
    std::vector<std::string> names;
    for (const std::string& row : Rows())
        names.push_back(row.substr(0, row.find('|')));
    EXPECT_EQ(names, (std::vector<std::string>{"x.jpg", "y.jpg", "z.jpg"}));
    EXPECT_EQ(StatusText(*frame), QStringLiteral("Ready"));
}

TEST_F(ReadFolderTest, CollapsingRebuildsAndReadsTheSelectedFolderAgain)
{
    const std::string photos = dirs.Dir().MakeFolder("home/photos");
    const std::string sub = dirs.Dir().MakeFolder("home/photos/sub");
    ASSERT_TRUE(MakePhoto(photos + "/top.jpg", kCanonTags));
    ASSERT_TRUE(MakePhoto(sub + "/inner.jpg", kCanonTags));
    StartFrame();
    ASSERT_TRUE(ClickFolder(frame.get(), sub));
    ASSERT_TRUE(WaitForRead());
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].substr(0, 9), "inner.jpg");

    // Collapsing the parent of the selected folder: the selection moves to
    // the parent by the tree's own doing (the list is emptied), then the
    // collapsed, now selected, folder is read.
    trace.clear();
    TreeItem(photos)->setExpanded(false);
    ASSERT_TRUE(WaitForRead());
    frame->SaveSettings();
    EXPECT_EQ(settingstest::StoredFolder(), photos);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0].substr(0, 7), "top.jpg");
    EXPECT_EQ(ReadMessages(), (std::vector<std::string>{"start", "file", "end"}));

    // Collapsing the selected folder itself reads it again.
    trace.clear();
    QTreeWidgetItem* item = TreeItem(photos);
    // Expanding and then collapsing the selected folder itself is enough to start a new read.
    item->setExpanded(true);
    item->setExpanded(false);
    ASSERT_TRUE(WaitForRead());
    EXPECT_EQ(ReadMessages(), (std::vector<std::string>{"start", "file", "end"}));
    EXPECT_EQ(Rows().size(), 1u);
}

// A folder the user may not read, or whose files they may not reach (no
// search right), is no empty folder: the status bar says it cannot be read
// and why. The superuser reads every folder; the test gives that up.
TEST_F(ReadFolderTest, AFolderThatCannotBeReadSaysWhyInTheStatusBar)
{
    const std::string photos = dirs.Dir().MakeFolder("home/photos");
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg"));
    const std::string closed = dirs.Dir().MakeFolder("home/closed");
    ASSERT_TRUE(MakePhoto(closed + "/b.jpg"));
    const std::string unsearchable = dirs.Dir().MakeFolder("home/unsearchable");
    ASSERT_TRUE(MakePhoto(unsearchable + "/c.jpg"));
    StartFrame();
    ASSERT_TRUE(ClickFolder(frame.get(), photos));
    ASSERT_TRUE(WaitForRead());
    ASSERT_EQ(Rows().size(), 1u);

    const struct {
        std::string folder;
        unsigned mode;
    } cases[] = {{closed, 0}, {unsearchable, 0644}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_EQ(::chmod(c.folder.c_str(), c.mode), 0);
        trace.clear();
        {
            // Drops the superuser's override only within this block; the folder's mode is set back
            // to 0755 right after, so the folder can be read again at the end of the test.
            const testutil::NoPermissionOverride asUser;
            ASSERT_TRUE(asUser.Ok());
            ASSERT_TRUE(ClickFolder(frame.get(), c.folder));
            ASSERT_TRUE(WaitForRead());
        }
        ASSERT_EQ(::chmod(c.folder.c_str(), 0755), 0);
        EXPECT_TRUE(Rows().empty());
        // The message ends with the system's own text for EACCES.
        EXPECT_EQ(StatusText(*frame).toStdString(),
                  std::string("The folder cannot be read: ") + std::strerror(EACCES));
        EXPECT_TRUE(ReadMessages().empty());
        // The failure arrives as a single message handled by CMainFrame::OnFolderReadFailed, with
        // no start, file or end before it.
        EXPECT_EQ(Steps(WM_USER_FOLDERREAD_FAILED),
                  std::vector<std::string>{"CMainFrame::OnFolderReadFailed"});
    }

    // Readable again, it is read as any other.
    ASSERT_TRUE(ClickFolder(frame.get(), photos));
    ASSERT_TRUE(WaitForRead());
    ASSERT_TRUE(ClickFolder(frame.get(), closed));
    ASSERT_TRUE(WaitForRead());
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(StatusText(*frame), QStringLiteral("Ready"));
}

TEST_F(ReadFolderTest, ClosingDuringAReadStopsTheReaderFirst)
{
    const std::string many = dirs.Dir().MakeFolder("home/many");
    ASSERT_TRUE(MakePhoto(many + "/0.jpg", kCanonTags));
    const std::string bytes = testutil::ReadBytes(many + "/0.jpg");
    for (int i = 1; i < 200; ++i)
        ASSERT_TRUE(testutil::WriteBytes(many + "/" + std::to_string(i) + ".jpg", bytes));
    StartFrame();
    // Counts the worker threads before the read, so that their number can be checked to fall back
    // once the frame has closed.
    const int threadsBefore = CountWorkerThreads();
    FolderTreeItem item;
    ASSERT_TRUE(MakeFolderTreeItem(many, item));
    frame->OpenFolder(&item);
    // At least the start message and one file message have arrived, so the close lands in the
    // middle of the read.
    ASSERT_TRUE(WaitUntil([&] { return ReadMessages().size() >= 2; }));
    frame->close();
    // The read ended, its end message handled, before anything was saved.
    const std::vector<std::string> messages = ReadMessages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "end");
    EXPECT_FALSE(MainFrameTestAccess::FolderReader(*frame).IsRunning());
    // Each index ends as the last place its message occurs in trace; the end of the read must come
    // before WM_DESTROY.
    std::size_t endAt = 0, closeAt = 0;
    for (std::size_t i = 0; i < trace.size(); ++i) {
        if (trace[i].message == WM_USER_FOLDERREAD_END)
            endAt = i;
        if (trace[i].message == WM_DESTROY)
            closeAt = i;
    }
    EXPECT_LT(endAt, closeAt);
    // The reader's threads are gone within 2 seconds, falling back to no more than the count taken
    // before the read.
    EXPECT_TRUE(WaitUntil([&] { return CountWorkerThreads() <= threadsBefore; }, 2000));
    // Closing stores the folder that was being read, even though its read was cut short.
    EXPECT_EQ(settingstest::StoredFolder(), many);
}

} // namespace
