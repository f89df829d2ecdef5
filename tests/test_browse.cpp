// The main road through the real frame: a folder chosen in the tree is read
// on the worker's cue into the file list; the shell's menu and opening a file
// with its program act on the rows and tree items.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QTreeWidget>

#include "app/appmessages.h"
#include "app/filelistview.h"
#include "app/folderstreedockview.h"
#include "app/mainframe.h"
#include "app/platform/shellmenu.h"
#include "imilib/tagsregistry.h"
#include "tests/apptesthelpers.h"

using namespace IMILib;

namespace
{

class BrowseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        oldTrace = SetMessageTraceHook([this](const MessageTrace& t) { trace.push_back(t); });
        oldMenu = SetTrackPopupMenuHook([this](QMenu*, const QPoint& pt) {
            menuPoints.push_back(pt);
            return menuAnswer;
        });
    }
    void TearDown() override
    {
        frame.reset();
        SetMessageTraceHook(oldTrace);
        SetTrackPopupMenuHook(oldMenu);
    }

    void StartFrame()
    {
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->CreateFrameWindow());
        ASSERT_TRUE(
            PumpUntil([&] { return !frame->IsFirstIdlePending() && !frame->GetFolderReader().IsRunning(); }));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        trace.clear();
    }

    // A row for a file, as the folder reader's message would bring it.
    FileListPosition AddRow(const std::string& path)
    {
        FolderTreeItem file;
        EXPECT_TRUE(MakeFolderTreeItem(path, file)) << path;
        auto item = std::make_unique<FileListItem>();
        item->folder = file.folder;
        item->child = file.relative;
        return frame->GetFileListView()->AddRecord(std::move(item));
    }

    std::vector<std::string> Steps(unsigned message) const
    {
        std::vector<std::string> steps;
        for (const MessageTrace& t : trace) {
            if (t.message == message)
                steps.push_back(t.step);
        }
        return steps;
    }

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
    CFileListViewCtrl* list = frame->GetFileListView()->GetListCtrl();
    list->GetModel()->FlushPendingRows();
    UrlCatcher urls;
    menuAnswer = 1; // "Open"

    // The keyboard's menu: at the first selected row's top-left corner.
    frame->OnContextMenu(list, QPoint(-1, -1));
    ASSERT_EQ(menuPoints.size(), 1u);
    EXPECT_EQ(menuPoints[0],
              list->viewport()->mapToGlobal(list->visualRect(list->model()->index(0, 0)).topLeft()));
    ASSERT_EQ(urls.urls.size(), 1u);
    EXPECT_EQ(urls.urls[0], QUrl::fromLocalFile(QString::fromStdString(a)));

    // The mouse's: the row under the point; empty space has no menu.
    const QPoint onB = list->viewport()->mapToGlobal(list->visualRect(list->model()->index(1, 2)).center());
    frame->OnContextMenu(list->viewport(), onB);
    ASSERT_EQ(menuPoints.size(), 2u);
    EXPECT_EQ(menuPoints[1], onB);
    EXPECT_EQ(urls.urls.back(), QUrl::fromLocalFile(QString::fromStdString(b)));
    frame->OnContextMenu(list->viewport(),
                         list->viewport()->mapToGlobal(QPoint(5, list->viewport()->height() - 3)));
    EXPECT_EQ(menuPoints.size(), 2u);
}

TEST_F(BrowseTest, TheTreesShellMenuNeedsAClickOnTheLabel)
{
    StartFrame();
    QTreeWidget* tree = frame->GetFoldersTree()->GetTreeCtrl();
    QTreeWidgetItem* home = tree->topLevelItem(0);
    ASSERT_EQ(tree->currentItem(), home);
    UrlCatcher urls;
    menuAnswer = 1;

    const QRect item = tree->visualItemRect(home);
    const QPoint onIcon = tree->viewport()->mapToGlobal(QPoint(item.left() + 4, item.center().y()));
    frame->OnContextMenu(tree->viewport(), onIcon);
    EXPECT_TRUE(menuPoints.empty());
    const int icon = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
    const int textX = item.left() + icon + 10;
    const QPoint onLabel = tree->viewport()->mapToGlobal(QPoint(textX, item.center().y()));
    frame->OnContextMenu(tree->viewport(), onLabel);
    ASSERT_EQ(menuPoints.size(), 1u);
    ASSERT_EQ(urls.urls.size(), 1u);
    EXPECT_EQ(urls.urls[0], QUrl::fromLocalFile(QString::fromStdString(dirs.Home())));

    // The keyboard's menu: at the selected item's label.
    frame->OnContextMenu(tree, QPoint(-1, -1));
    ASSERT_EQ(menuPoints.size(), 2u);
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
    CFileListViewCtrl* list = frame->GetFileListView()->GetListCtrl();
    const QPoint onRow = list->visualRect(list->model()->index(0, 1)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, onRow);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onRow);
    ASSERT_EQ(urls.urls.size(), 1u);
    EXPECT_EQ(urls.urls[0], QUrl::fromLocalFile(QString::fromStdString(a)));
    // A double-click on no row opens nothing.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 3));
    EXPECT_EQ(urls.urls.size(), 1u);
    // The preview's request opens the selected row's file.
    frame->OnOpenSelected();
    EXPECT_EQ(urls.urls.size(), 2u);
}

TEST_F(BrowseTest, AFirstStartShowsTheFiveDefaultColumnsAndFillsTheTreeWhenIdle)
{
    int treeItemsAtPostCreate = -1;
    SetMessageTraceHook([&](const MessageTrace& t) {
        if (t.message == WM_USER_POSTCREATE && GetMainFrame())
            treeItemsAtPostCreate = GetMainFrame()->GetFoldersTree()->GetTreeCtrl()->topLevelItemCount();
        trace.push_back(t);
    });
    StartFrame();
    EXPECT_EQ(treeItemsAtPostCreate, 0); // the tree fills at the first idle moment
    EXPECT_GT(frame->GetFoldersTree()->GetTreeCtrl()->topLevelItemCount(), 1);

    const auto* registry = CTagsRegistry::GetInstance();
    QHeaderView* header = frame->GetFileListView()->GetListCtrl()->horizontalHeader();
    const char* const paths[] = {"/File/Main/FileName", "/Exif/Photo/FocalLength", "/Exif/Photo/ExposureTime",
                                 "/Exif/Photo/Aperture", "/Exif/Photo/Flash"};
    ASSERT_EQ(header->count(), 5);
    for (int i = 0; i < 5; ++i) {
        const ImiTagId id = registry->GetIdByPath(paths[i]);
        EXPECT_NE(id, 0u) << paths[i];
        EXPECT_EQ(frame->GetColumns()[static_cast<std::size_t>(i)].tag, id);
        EXPECT_EQ(header->sectionSize(i), 100);
        EXPECT_EQ(header->model()->headerData(i, Qt::Horizontal).toString().toStdString(), registry->GetTagTitle(id));
    }
    EXPECT_EQ(frame->GetStatusText(), QStringLiteral("Ready"));
}

} // namespace
