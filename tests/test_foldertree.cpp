// The folder tree pane over our shell namespace: lazy filling, rebuilding at
// every expansion and collapse, sorting, and selection causes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "app/folderstreedockview.h"
#include "app/itemidlist.h"
#include "tests/support/accessibleevents_testutil.h"
#include "tests/support/app_testutil.h"

using namespace IMILib;

namespace {

// Each test gets a fresh folder layout under an isolated home, a shown dock view and its root
// level filled from the desktop folder; the members are built in declared order and destroyed in
// reverse, so dirs outlives view.
class FolderTreeTest : public ::testing::Test {
protected:
    // An ASSERT failing here stops the test before its body runs, so no test works on a
    // half-filled tree.
    void SetUp() override
    {
        home = dirs.Home();
        // The names test natural order with letter case ignored (img1, img2, IMG10), a
        // dot-prefixed folder that must stay hidden, and a folder with no subfolders that must get
        // no expand button.
        for (const char* f : {"Pictures", "Pictures/2024", "Pictures/2024/img2", "Pictures/2024/IMG10",
                              "Pictures/2024/img1", "Pictures/2024/Alpha", "Pictures/2024/.cache", "empty"})
            dirs.Dir().MakeFolder(std::string("home/") + f);
        // Plain files sit beside the folders so the tests can check that only folders are listed.
        dirs.Dir().MakeFile("home/Pictures/2024/photo.jpg");
        dirs.Dir().MakeFile("home/readme.txt");
        view.resize(300, 400);
        view.show();
        ShellFolderPtr desktop;
        ASSERT_EQ(SHGetDesktopFolder(desktop), S_OK);
        // A null parent item fills the root level; a negative result fails the setup.
        ASSERT_GE(view.InsertChildFolders(desktop, nullptr, nullptr), 0);
        // The tree belongs to the view; the pointer is only read after the root level exists.
        tree = view.GetTreeCtrl();
    }

    // Home is taken to be the first root item, which the root-level test checks against the shell
    // roots.
    QTreeWidgetItem* HomeItem() const { return tree->topLevelItem(0); }

    // Labels come back in display order, so comparing the list checks the sorting as well as the
    // contents.
    static QStringList Texts(QTreeWidgetItem* parent)
    {
        QStringList texts;
        for (int i = 0; i < parent->childCount(); ++i)
            texts << parent->child(i)->text(0);
        return texts;
    }

    // The match is exact and case-sensitive, so "img2" and "IMG10" never stand for each other;
    // null means no such child.
    QTreeWidgetItem* Child(QTreeWidgetItem* parent, const QString& text) const
    {
        for (int i = 0; i < parent->childCount(); ++i) {
            if (parent->child(i)->text(0) == text)
                return parent->child(i);
        }
        return nullptr;
    }

    IsolatedUserDirs dirs;
    std::string home;
    CFoldersTreeDockView view;
    CFolderTreeCtrl* tree = nullptr;
};

// Each root item's record must resolve to the path of the shell root at the same index, with a
// one-entry relative list bound in the desktop folder.
TEST_F(FolderTreeTest, RootLevelHoldsTheDesktopItemsInTheirOrder)
{
    ASSERT_GE(tree->topLevelItemCount(), 2);
    EXPECT_EQ(HomeItem()->text(0), QStringLiteral("Home"));
    const std::vector<ShellRoot> roots = GetShellRoots();
    ASSERT_EQ(tree->topLevelItemCount(), static_cast<int>(roots.size()));
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const FolderTreeItem* record = CFoldersTreeDockView::GetRecord(tree->topLevelItem(i));
        ASSERT_NE(record, nullptr);
        std::string path;
        ASSERT_TRUE(SHGetPathFromIDList(record->absolute, path));
        EXPECT_EQ(path, roots[static_cast<std::size_t>(i)].path);
        EXPECT_EQ(record->relative.GetCount(), 1u);
        EXPECT_TRUE(record->folder->IsDesktop());
    }
    // Nothing below a level until it is expanded; an expand button already.
    EXPECT_EQ(HomeItem()->childCount(), 0);
    // The button is shown before any child exists, because children are only read at expansion.
    EXPECT_EQ(HomeItem()->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
}

TEST_F(FolderTreeTest, ExpandingListsTheSubfoldersSortedWithButtonsWhereTheyHaveAny)
{
    HomeItem()->setExpanded(true);
    // Natural, case-blind order puts "empty" before "Pictures".
    EXPECT_EQ(Texts(HomeItem()), (QStringList{"empty", "Pictures"}));
    EXPECT_EQ(Child(HomeItem(), "empty")->childIndicatorPolicy(),
              QTreeWidgetItem::DontShowIndicatorWhenChildless);
    QTreeWidgetItem* pictures = Child(HomeItem(), "Pictures");
    EXPECT_EQ(pictures->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);

    pictures->setExpanded(true);
    QTreeWidgetItem* year = Child(pictures, "2024");
    ASSERT_NE(year, nullptr);
    year->setExpanded(true);
    // Natural order, letter case aside; hidden folders and files are not listed.
    EXPECT_EQ(Texts(year), (QStringList{"Alpha", "img1", "img2", "IMG10"}));
    // The absolute list names the folder itself, while the bound folder is its parent, so the
    // relative list names a child of that parent.
    const FolderTreeItem* record = CFoldersTreeDockView::GetRecord(Child(year, "img2"));
    std::string path;
    ASSERT_TRUE(SHGetPathFromIDList(record->absolute, path));
    EXPECT_EQ(path, home + "/Pictures/2024/img2");
    EXPECT_EQ(record->folder->GetPath(), home + "/Pictures/2024");
}

TEST_F(FolderTreeTest, EveryExpansionAndCollapseReadsTheFolderAnew)
{
    // The spy is made before the first expansion so all four expand and collapse notices are
    // counted.
    QSignalSpy expanded(&view, &CFoldersTreeDockView::FolderExpanded);
    HomeItem()->setExpanded(true);
    HomeItem()->setExpanded(false);
    HomeItem()->setExpanded(true);
    // Expanding a second time rebuilds the level instead of adding to it, so each name appears
    // once.
    EXPECT_EQ(Texts(HomeItem()), (QStringList{"empty", "Pictures"})); // each once

    // The disk changes while Home is expanded; only the following collapse can pick up the change.
    dirs.Dir().MakeFolder("home/Zoo");
    ASSERT_EQ(::rmdir((home + "/empty").c_str()), 0);
    HomeItem()->setExpanded(false);
    // A collapsed item already holds its new level.
    EXPECT_EQ(Texts(HomeItem()), (QStringList{"Pictures", "Zoo"}));
    // The notices are expand, collapse, expand, collapse; the first argument is the action code.
    ASSERT_EQ(expanded.count(), 4);
    EXPECT_EQ(expanded.at(0).at(0).toInt(), TVE_EXPAND);
    EXPECT_EQ(expanded.at(1).at(0).toInt(), TVE_COLLAPSE);
    EXPECT_EQ(expanded.at(3).at(0).toInt(), TVE_COLLAPSE);
}

// Renaming Pictures after its item was made leaves the item's path pointing at nothing, so binding
// fails.
TEST_F(FolderTreeTest, AFolderThatCannotBeBoundIsNotExpanded)
{
    HomeItem()->setExpanded(true);
    QTreeWidgetItem* pictures = Child(HomeItem(), "Pictures");
    const std::string gone = home + "/Pictures";
    ASSERT_EQ(::rename(gone.c_str(), (home + "/Moved").c_str()), 0);
    // The spy starts after Home's expansion, so it sees only the refused expansion of Pictures.
    QSignalSpy expanded(&view, &CFoldersTreeDockView::FolderExpanded);
    pictures->setExpanded(true);
    EXPECT_FALSE(pictures->isExpanded());
    EXPECT_EQ(expanded.count(), 0);
}

// The view walks the list level by level from the root, expanding each item it finds, then selects
// the last one reached.
TEST_F(FolderTreeTest, ExpandToItemIDListSelectsTheDeepestItemFound)
{
    QSignalSpy selected(&view, &CFoldersTreeDockView::FolderSelChanged);
    LPITEMIDLIST raw = nullptr;
    ASSERT_EQ(ParsePathFromDesktop(raw, home + "/Pictures/2024/img1"), S_OK);
    CItemIDList list;
    list.Attach(raw);
    view.ExpandToItemIDList(list);
    QTreeWidgetItem* current = view.GetSelectedItem();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->text(0), QStringLiteral("img1"));
    EXPECT_TRUE(current->parent()->isExpanded());
    ASSERT_EQ(selected.count(), 1);
    // A selection made by the program carries the unknown cause, not a mouse or keyboard one.
    EXPECT_EQ(selected.at(0).at(0).toInt(), TVC_UNKNOWN); // the program's choice

    // Only part of the chain is in the tree: the deepest item found is selected.
    ASSERT_EQ(ParsePathFromDesktop(raw, home + "/Pictures/2024/Alpha"), S_OK);
    CItemIDList partial;
    partial.Attach(raw);
    // Alpha is removed after its list was parsed, and Home is collapsed so the walk rereads every
    // level and finds no Alpha below 2024.
    ASSERT_EQ(::rmdir((home + "/Pictures/2024/Alpha").c_str()), 0);
    HomeItem()->setExpanded(false);
    view.ExpandToItemIDList(partial);
    EXPECT_EQ(view.GetSelectedItem()->text(0), QStringLiteral("2024"));
    // A hidden folder on the way has no item either.
    ASSERT_EQ(ParsePathFromDesktop(raw, home + "/Pictures/2024/.cache"), S_OK);
    CItemIDList hidden;
    hidden.Attach(raw);
    view.ExpandToItemIDList(hidden);
    EXPECT_EQ(view.GetSelectedItem()->text(0), QStringLiteral("2024"));

    // Nothing found at all (or the empty list): the first root item.
    view.ExpandToItemIDList(nullptr);
    EXPECT_EQ(view.GetSelectedItem(), HomeItem());
}

TEST_F(FolderTreeTest, SelectionCausesTellTheUserFromTheProgram)
{
    HomeItem()->setExpanded(true);
    std::vector<std::pair<int, std::string>> changes;
    // A notice may carry no record, in which case the recorded path stays empty.
    QObject::connect(&view, &CFoldersTreeDockView::FolderSelChanged, [&](int action, FolderTreeItem* record) {
        std::string path;
        if (record)
            GetItemDisplayName(record->folder.get(), record->relative, SHGDN_FORPARSING, path);
        changes.emplace_back(action, path);
    });
    // Setting the current item in code is the program's choice.
    tree->setCurrentItem(HomeItem());
    QTreeWidgetItem* pictures = Child(HomeItem(), "Pictures");
    // A click at the middle of the item counts as a mouse selection.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(pictures).center());
    tree->setFocus();
    // Up from Pictures moves back to Home; only the keyboard cause is checked.
    QTest::keyClick(tree, Qt::Key_Up);
    // Exactly three notices: each change is reported once.
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0], std::make_pair(TVC_UNKNOWN, home));
    EXPECT_EQ(changes[1], std::make_pair(TVC_BYMOUSE, home + "/Pictures"));
    EXPECT_EQ(changes[2].first, TVC_BYKEYBOARD);
}

TEST_F(FolderTreeTest, CollapsingAboveTheSelectionSelectsTheCollapsedItemFirst)
{
    HomeItem()->setExpanded(true);
    QTreeWidgetItem* pictures = Child(HomeItem(), "Pictures");
    pictures->setExpanded(true);
    tree->setCurrentItem(Child(pictures, "2024"));

    std::vector<std::string> notices;
    QObject::connect(&view, &CFoldersTreeDockView::FolderSelChanged, [&](int action, FolderTreeItem*) {
        notices.push_back("sel " + std::to_string(action) + " " +
                          view.GetSelectedItem()->text(0).toStdString());
    });
    QObject::connect(&view, &CFoldersTreeDockView::FolderExpanded, [&](int action, QTreeWidgetItem* item) {
        notices.push_back("exp " + std::to_string(action) + " " + item->text(0).toStdString());
    });
    // The user clicks the collapse button: the item goes with its level.
    const QRect rect = tree->visualItemRect(pictures);
    // Half an indentation left of the item's rectangle is its expand button, so the click
    // collapses instead of selecting.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      QPoint(rect.left() - tree->indentation() / 2, rect.center().y()));
    EXPECT_FALSE(pictures->isExpanded());
    // The selection notice comes before the expansion notice, so a listener already sees the
    // collapsed item selected.
    EXPECT_EQ(notices, (std::vector<std::string>{"sel 0 Pictures", "exp 1 Pictures"}));
    EXPECT_EQ(view.GetSelectedItem(), pictures);
}

TEST_F(FolderTreeTest, FindChildItemComparesByTheFolder)
{
    HomeItem()->setExpanded(true);
    CItemIDList one;
    one.Attach(MakeItemIDList(SHELL_ITEM_FOLDER, "Pictures"));
    // A one-entry list is matched against the children of the given item; a null parent searches
    // the root level, where Pictures is not.
    EXPECT_EQ(view.FindChildItem(one, HomeItem()), Child(HomeItem(), "Pictures"));
    EXPECT_EQ(view.FindChildItem(one, nullptr), nullptr); // not among the root items
    CItemIDList other;
    other.Attach(MakeItemIDList(SHELL_ITEM_FOLDER, "Nothing"));
    EXPECT_EQ(view.FindChildItem(other, HomeItem()), nullptr);
}

// A screen reader hears of the focused folder where the focus is: Tab into
// the tree names its current folder after the tree, and a folder the program
// selects while the focus is elsewhere is not announced.
TEST_F(FolderTreeTest, TheFocusedFolderIsHeardOnlyWithTheFocus)
{
    // The window must be active for focus changes to reach the accessibility layer.
    view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    tree->clearFocus();
    a11ytest::AccessibleEventRecorder heard;
    tree->setCurrentItem(HomeItem());
    ASSERT_FALSE(tree->hasFocus());
    // With the focus elsewhere, a program selection produces no focus event for the tree.
    EXPECT_TRUE(heard.Of(QAccessible::Focus, tree).empty());

    tree->setFocus(Qt::TabFocusReason);
    // Queued accessibility events are delivered before the recorder is read.
    QCoreApplication::processEvents();
    std::vector<a11ytest::HeardEvent> focus = heard.Of(QAccessible::Focus, tree);
    ASSERT_FALSE(focus.empty());
    // A child index of zero or more means the event names an item rather than the tree as a whole.
    EXPECT_GE(focus.back().child, 0);
    EXPECT_EQ(focus.back().name, QStringLiteral("Home"));

    // The keys move it: the folder below is named, also inside an expanded one.
    heard.Clear();
    // Right expands Home, so the following Down moves into its first child.
    QTest::keyClick(tree, Qt::Key_Right);
    ASSERT_TRUE(HomeItem()->isExpanded());
    QTest::keyClick(tree, Qt::Key_Down);
    focus = heard.Of(QAccessible::Focus, tree);
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back().name, tree->currentItem()->text(0));
    EXPECT_EQ(tree->currentItem()->parent(), HomeItem());
}

} // namespace
