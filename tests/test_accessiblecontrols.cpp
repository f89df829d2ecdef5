// What screen readers get of the controls the program draws itself: the
// property list's and the tab strip's accessible interfaces and their events.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include "app/accessibility.h"
#include "app/dotnetbuttontabctrl.h"
#include "app/propertylistaccessible.h"
#include "app/propertylistctrl.h"
#include "tests/support/accessibleevents_testutil.h"

namespace {

// ---- Helpers ----------------------------------------------------------------------------------

// The accessibility events the drawn controls send while this lives, as
// the object, the type and the child.
class AccessibleEventLog {
public:
    // One recorded event: the object it names, its type, and the child index within that object.
    // For an event about the object itself, the index is whatever child() gives, which Qt sets to
    // -1.
    struct Entry {
        const QObject* object;
        QAccessible::Event type;
        int child;
    };

    // Installs its own hook and keeps the one it replaced; the destructor puts that one back.
    // Nested logs must therefore end in the reverse order of their making.
    AccessibleEventLog()
    {
        // The hook captures this, so entries fills up only while this log lives, in the order the
        // events were sent.
        m_old = SetAccessibleEventHook([this](QAccessibleEvent* event) {
            // An event that names an object is kept as it is: the object, the type, and its child.
            if (event->object()) {
                entries.push_back({event->object(), event->type(), event->child()});
                return;
            }
            // An event of a child's own interface: its parent's object and its index.
            QAccessibleInterface* item = event->accessibleInterface();
            // A child interface without a parent gives nothing to attribute the event to, so that
            // event is dropped and never reaches entries.
            QAccessibleInterface* parent = item ? item->parent() : nullptr;
            if (parent)
                entries.push_back({parent->object(), event->type(), parent->indexOfChild(item)});
        });
    }
    // Hands the hook back, so events sent later go to whoever listened before.
    ~AccessibleEventLog() { SetAccessibleEventHook(m_old); }
    // Not copyable: the hook holds this object's address, and two destructors would each restore
    // the old hook.
    AccessibleEventLog(const AccessibleEventLog&) = delete;
    AccessibleEventLog& operator=(const AccessibleEventLog&) = delete;

    // The children of object's events of that type, in order.
    std::vector<int> Children(const QObject* object, QAccessible::Event type) const
    {
        // Keeps the order of entries and repeats duplicates, so a test can tell one event from
        // two. An object with no matching events gives an empty vector.
        std::vector<int> children;
        for (const Entry& e : entries) {
            if (e.object == object && e.type == type)
                children.push_back(e.child);
        }
        return children;
    }
    // Tests clear between steps, so that each step's expectations see only the events that step
    // caused.
    void Clear() { entries.clear(); }

    // Public so a test can check that nothing at all was sent, whatever the object or type.
    std::vector<Entry> entries;

private:
    AccessibleEventHook m_old;
};

// Maps only the top-left corner to the screen and keeps the size. For example, a local rect at
// (0,20) of 260x20 in a widget whose origin is at screen (100,50) becomes (100,70) with the same
// 260x20.
QRect GlobalRect(const QWidget* widget, const QRect& local)
{
    return QRect(widget->mapToGlobal(local.topLeft()), local.size());
}

// Reads the Name text of each child in index order. This relies on child(i) being non-null for
// every i below childCount.
std::vector<QString> ChildNames(QAccessibleInterface* iface)
{
    std::vector<QString> names;
    for (int i = 0; i < iface->childCount(); ++i)
        names.push_back(iface->child(i)->text(QAccessible::Name));
    return names;
}

// Reports whether the window became active within QTest's default wait. A widget of an inactive
// window does not report hasFocus, so the focus tests assert on this first.
bool ShowActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// ---- The property list ------------------------------------------------------------------------

class PropertyListAccessibleTest : public ::testing::Test {
protected:
    // Five visible rows, at indices 0 to 4: Image, Make, Artist, Photo, FNumber. Both categories
    // start unfolded. Artist has an empty value, which tests the name without a value.
    void SetUp() override
    {
        list = std::make_unique<CPropertyListCtrl>();
        list->resize(260, 200);
        list->SetListStyle(PLSTYLE_GUTTER | PLSTYLE_CAPTION);
        image = list->AppendRow(MakeCategoryRow("Image", 1));
        list->AppendRow(MakeReadOnlyRow("Make", "Canon", 2));
        list->AppendRow(MakeReadOnlyRow("Artist", "", 3));
        photo = list->AppendRow(MakeCategoryRow("Photo", 4));
        list->AppendRow(MakeReadOnlyRow("FNumber", "f/2.8", 5));
        // The interface comes from Qt's accessibility cache and is not deleted by the test. The
        // same pointer is expected back for the list each time.
        iface = QAccessible::queryAccessibleInterface(list.get());
        ASSERT_NE(iface, nullptr);
    }

    // An ASSERT failing here returns from this helper only, as gtest does. The calling test then
    // goes on, with a failure already recorded.
    void ShowFocused()
    {
        ASSERT_TRUE(ShowActive(list.get()));
        list->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(list->hasFocus());
    }

    std::unique_ptr<CPropertyListCtrl> list;
    // Kept so that tests can fold the categories and find their rows by property rather than by
    // index, since indices shift as rows hide.
    IProperty* image = nullptr;
    IProperty* photo = nullptr;
    QAccessibleInterface* iface = nullptr;
};

TEST_F(PropertyListAccessibleTest, EachRowIsAListItemNamedAsItReads)
{
    EXPECT_EQ(iface->role(), QAccessible::List);
    EXPECT_EQ(iface->object(), list.get());
    // A row with a value reads "name: value". An empty value leaves "Artist:" with nothing after
    // the colon. Categories read as their bare name.
    const std::vector<QString> names = {"Image", "Make: Canon", "Artist:", "Photo", "FNumber: f/2.8"};
    EXPECT_EQ(ChildNames(iface), names);
    ASSERT_EQ(iface->childCount(), 5);
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* row = iface->child(i);
        SCOPED_TRACE(names[static_cast<std::size_t>(i)].toStdString());
        EXPECT_EQ(row->role(), QAccessible::ListItem);
        EXPECT_EQ(row->parent(), iface);
        EXPECT_EQ(iface->indexOfChild(row), i);
        EXPECT_EQ(row->childCount(), 0);
        // Each call returns the cached interface, so pointers taken earlier stay comparable.
        EXPECT_EQ(iface->child(i), row); // the same item every time
        // Only categories are expandable. Categories start unfolded, so expanded matches
        // expandable and collapsed is false for every row.
        const bool category = list->GetRowAt(i)->GetRowKind() == ROWKIND_CATEGORY;
        EXPECT_EQ(bool(row->state().expandable), category);
        EXPECT_EQ(bool(row->state().expanded), category);
        EXPECT_FALSE(row->state().collapsed);
        EXPECT_TRUE(row->state().selectable);
        EXPECT_TRUE(row->state().focusable);
        // Where the row is drawn, on the screen; a point of it finds it.
        EXPECT_EQ(row->rect(), GlobalRect(list->viewport(), list->GetItemRect(i)));
        const QPoint centre = row->rect().center();
        EXPECT_EQ(iface->childAt(centre.x(), centre.y()), row);
    }
    EXPECT_EQ(iface->child(1)->text(QAccessible::Value), QStringLiteral("Canon"));
    // Indices outside 0 to 4 give no interface rather than the nearest row.
    EXPECT_EQ(iface->child(-1), nullptr);
    EXPECT_EQ(iface->child(5), nullptr);
    // Not the scroll bars or the viewport.
    EXPECT_EQ(iface->indexOfChild(QAccessible::queryAccessibleInterface(list->viewport())), -1);
}

TEST_F(PropertyListAccessibleTest, SelectionAndFocusAreTheSelectedRows)
{
    ShowFocused();
    // Row 1 is Make. With the focus in the list, the selected row is also the focused one.
    list->SetCurSel(1);
    for (int i = 0; i < iface->childCount(); ++i) {
        EXPECT_EQ(bool(iface->child(i)->state().selected), i == 1) << i;
        EXPECT_EQ(bool(iface->child(i)->state().focused), i == 1) << i;
    }
    EXPECT_EQ(iface->focusChild(), iface->child(1));
    // Without the focus the row stays selected, no longer focused.
    list->clearFocus();
    // Selection survives losing the focus, but focused and focusChild no longer point at the row.
    EXPECT_TRUE(iface->child(1)->state().selected);
    EXPECT_FALSE(iface->child(1)->state().focused);
    EXPECT_NE(iface->focusChild(), iface->child(1));
}

TEST_F(PropertyListAccessibleTest, ASelectionByTheClientIsTheUsers)
{
    // The list's interface also serves the selection interface. The cast fails, and the test
    // stops, if the interface is of another class.
    auto* selection = dynamic_cast<CPropertyListAccessible*>(iface);
    ASSERT_NE(selection, nullptr);
    EXPECT_EQ(selection->selectedItemCount(), 0);
    EXPECT_TRUE(selection->selectedItems().isEmpty());
    int announced = 0;
    QObject::connect(list.get(), &CPropertyListImpl::listSelChange, [&] { ++announced; });
    // Selecting through the accessible interface acts like the user's choice: the list's current
    // row changes, and listSelChange is emitted once.
    ASSERT_TRUE(selection->select(iface->child(4)));
    EXPECT_EQ(list->GetCurSel(), 4);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(selection->selectedItemCount(), 1);
    EXPECT_EQ(selection->selectedItems(), QList<QAccessibleInterface*>{iface->child(4)});
    EXPECT_TRUE(selection->isSelected(iface->child(4)));
    EXPECT_FALSE(selection->isSelected(iface->child(3)));
    // One row stays selected: nothing unselects it, nor selects them all.
    EXPECT_FALSE(selection->unselect(iface->child(4)));
    EXPECT_FALSE(selection->clear());
    EXPECT_FALSE(selection->selectAll());
    EXPECT_EQ(list->GetCurSel(), 4);
    EXPECT_FALSE(selection->select(nullptr));
}

TEST_F(PropertyListAccessibleTest, FoldingHidesTheItemsOfTheRowsAndBringsTheSameBack)
{
    // Held across the fold, to show the same interface is reused once the row shows again.
    QAccessibleInterface* make = iface->child(1);
    ASSERT_TRUE(list->CollapseCategory(image));
    EXPECT_EQ(ChildNames(iface), (std::vector<QString>{"Image", "Photo", "FNumber: f/2.8"}));
    EXPECT_TRUE(iface->child(0)->state().collapsed);
    EXPECT_FALSE(iface->child(0)->state().expanded);
    EXPECT_TRUE(iface->child(0)->state().expandable);
    // While its row is hidden, the interface reports itself invalid and is no longer a child.
    EXPECT_FALSE(make->isValid());
    EXPECT_EQ(iface->indexOfChild(make), -1);

    ASSERT_TRUE(list->ExpandCategory(image));
    EXPECT_TRUE(make->isValid());
    // Unfolding gives back the very same pointer at index 1, not a new interface.
    EXPECT_EQ(iface->child(1), make);
    EXPECT_EQ(make->text(QAccessible::Name), QStringLiteral("Make: Canon"));
    EXPECT_TRUE(iface->child(0)->state().expanded);
}

TEST_F(PropertyListAccessibleTest, TheItemsOfDeletedRowsGo)
{
    const QAccessible::Id make = QAccessible::uniqueId(iface->child(1));
    const QAccessible::Id photoId = QAccessible::uniqueId(iface->child(3));
    // With Photo folded, the visible rows are Image, Make, Artist, Photo, so Artist is still at
    // index 2.
    ASSERT_TRUE(list->CollapseCategory(photo)); // its row FNumber is held by the category
    const QAccessible::Id artist = QAccessible::uniqueId(iface->child(2));
    // Deleting Make, at index 1, leaves Image, Artist, Photo. Photo moves from 3 to 2 and Artist
    // from 2 to 1, and their ids follow them.
    ASSERT_TRUE(list->DeleteRow(1));
    EXPECT_EQ(iface->childCount(), 3);
    EXPECT_EQ(QAccessible::accessibleInterface(make), nullptr);
    EXPECT_EQ(QAccessible::accessibleInterface(photoId), iface->child(2));
    EXPECT_EQ(QAccessible::accessibleInterface(artist), iface->child(1)); // moved up

    // Removing every row drops every id, including that of Photo, which a new row at index 0 does
    // not take over.
    list->RemoveAllRows();
    list->AppendRow(MakeReadOnlyRow("Model", "EOS", 9));
    EXPECT_EQ(ChildNames(iface), std::vector<QString>{"Model: EOS"});
    EXPECT_EQ(QAccessible::accessibleInterface(photoId), nullptr);
}

TEST_F(PropertyListAccessibleTest, EveryMoveOfTheSelectionIsAnnounced)
{
    ShowFocused();
    AccessibleEventLog events;
    // Keys: the focus follows the selection, and the row left is unselected.
    struct Step {
        Qt::Key key;
        int row;
    };
    // Traced from no selection: Down selects 0, Down 1, End the last row 4, Up 3, Home 0. Right,
    // from the unfolded category Image, lands on its first row, 1.
    const Step steps[] = {{Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_End, 4},
                          {Qt::Key_Up, 3},   {Qt::Key_Home, 0}, {Qt::Key_Right, 1}};
    // -1 means no row was selected before the first key, so that step expects no SelectionRemove.
    int previous = -1;
    for (const Step& step : steps) {
        events.Clear();
        QTest::keyClick(list.get(), step.key);
        // ASSERT ends the loop at the first wrong row, since the later steps start from that row.
        ASSERT_EQ(list->GetCurSel(), step.row) << step.key;
        EXPECT_EQ(events.Children(list.get(), QAccessible::Focus), std::vector<int>{step.row}) << step.key;
        EXPECT_EQ(events.Children(list.get(), QAccessible::Selection), std::vector<int>{step.row})
            << step.key;
        EXPECT_EQ(events.Children(list.get(), QAccessible::SelectionRemove),
                  previous < 0 ? std::vector<int>{} : std::vector<int>{previous})
            << step.key;
        EXPECT_TRUE(iface->focusChild()->state().focused);
        EXPECT_EQ(iface->focusChild(), iface->child(step.row));
        previous = step.row;
    }
    // A key that moves nothing says nothing.
    QTest::keyClick(list.get(), Qt::Key_Home);
    // The list is already at row 0 here, so Up moves nothing; no event of any kind may follow.
    events.Clear();
    QTest::keyClick(list.get(), Qt::Key_Up);
    EXPECT_TRUE(events.entries.empty());

    // The mouse.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->GetNamePartRect(3).center());
    // A click on the name part of row 3 (Photo) moves the focus there, as a key would.
    EXPECT_EQ(events.Children(list.get(), QAccessible::Focus), std::vector<int>{3});

    // The program's own selection: announced too, as focus only with the focus.
    events.Clear();
    // A selection made by the program while the list has the focus is announced as focus.
    list->SetCurSel(2);
    EXPECT_EQ(events.Children(list.get(), QAccessible::Focus), std::vector<int>{2});
    list->clearFocus();
    events.Clear();
    // Without the focus, the same call is announced as a selection only.
    list->SetCurSel(4);
    EXPECT_EQ(events.Children(list.get(), QAccessible::Selection), std::vector<int>{4});
    EXPECT_TRUE(events.Children(list.get(), QAccessible::Focus).empty());

    // Coming back, the list's selected row is announced once Qt has announced the list.
    events.Clear();
    list->setFocus(Qt::TabFocusReason);
    // Lets Qt send its own focus event for the list first. The list's row must come after it,
    // which is why only the last Focus entry is checked.
    QCoreApplication::processEvents();
    const std::vector<int> focus = events.Children(list.get(), QAccessible::Focus);
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back(), 4);
}

TEST_F(PropertyListAccessibleTest, RowsShownAndGoneAreTold)
{
    AccessibleEventLog events;
    // Folding removes the category's rows from the list, unfolding adds them back.
    list->CollapseCategory(image);
    // Folding Image hides Make and Artist, at indices 1 and 2, and each is reported destroyed.
    EXPECT_EQ(events.Children(list.get(), QAccessible::ObjectDestroyed), (std::vector<int>{1, 2}));
    events.Clear();
    list->ExpandCategory(image);
    EXPECT_EQ(events.Children(list.get(), QAccessible::ObjectCreated), (std::vector<int>{1, 2}));
    // Emptied and filled again, as for another file.
    events.Clear();
    // The five visible rows are destroyed, 0 to 4. Then a, b, c are created at 0, 1, 2, and the
    // inserted category at 0 pushes them to 1, 2, 3.
    list->RemoveAllRows();
    for (const char* name : {"a", "b", "c"})
        list->AppendRow(MakeReadOnlyRow(name, "1", 0));
    list->InsertRow(0, MakeCategoryRow("Main", 0));
    EXPECT_EQ(events.Children(list.get(), QAccessible::ObjectDestroyed), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(events.Children(list.get(), QAccessible::ObjectCreated), (std::vector<int>{0, 1, 2, 0}));
    events.Clear();
    // The rows are now Main, a, b, c, so index 2 is b.
    list->DeleteRow(2);
    EXPECT_EQ(events.Children(list.get(), QAccessible::ObjectDestroyed), std::vector<int>{2});
    EXPECT_EQ(ChildNames(iface), (std::vector<QString>{"Main", "a: 1", "c: 1"}));
}

// Space and a double-click fold and unfold a category: a screen reader hears
// the row's new state (the rows it hides or shows are told above).
TEST_F(PropertyListAccessibleTest, FoldingAndUnfoldingTellTheCategorysNewState)
{
    ShowFocused();
    // The same checks run once for each way of folding, from the same starting row.
    const struct {
        const char* how;
        std::function<void()> act;
    } ways[] = {
        {"Space", [&] { QTest::keyClick(list.get(), Qt::Key_Space); }},
        {"double-click",
         [&] {
             // The row is looked up at the moment of the click, because folding shifts the rows
             // below it.
             QTest::mouseDClick(list->viewport(), Qt::LeftButton, {},
                                list->GetNamePartRect(list->FindRow(photo)).center());
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Space acts on the current row, so Photo is made current before each round.
        list->SetCurSel(list->FindRow(photo));
        // The first action folds Photo (expanded becomes false), and the second unfolds it.
        for (const bool expanded : {false, true}) {
            // A fresh recorder for each action, so each round sees exactly its own StateChanged.
            a11ytest::AccessibleEventRecorder heard;
            way.act();
            const int row = list->FindRow(photo);
            ASSERT_EQ(dynamic_cast<CCategoryProperty*>(photo)->IsExpanded(), expanded);
            const std::vector<a11ytest::HeardEvent> changes = heard.Of(QAccessible::StateChanged);
            ASSERT_EQ(changes.size(), 1u);
            const a11ytest::HeardEvent& change = changes[0];
            EXPECT_EQ(change.object, list.get());
            EXPECT_EQ(change.child, row);
            EXPECT_EQ(change.name, QStringLiteral("Photo"));
            // Both flags are marked changed on every fold and unfold. The state carries the new
            // values, with expanded and collapsed always opposite.
            EXPECT_TRUE(change.changed.expanded);
            EXPECT_TRUE(change.changed.collapsed);
            EXPECT_EQ(bool(change.state.expanded), expanded);
            EXPECT_EQ(bool(change.state.collapsed), !expanded);
            EXPECT_EQ(bool(iface->child(row)->state().expanded), expanded);
        }
    }
    // The program's own folding (a category remembered folded) is told as well;
    // a value row folds nothing and says nothing.
    a11ytest::AccessibleEventRecorder heard;
    // Image is row 0, so its one StateChanged names child 0.
    ASSERT_TRUE(list->CollapseCategory(image));
    ASSERT_EQ(heard.Of(QAccessible::StateChanged).size(), 1u);
    EXPECT_EQ(heard.Of(QAccessible::StateChanged)[0].child, 0);
    heard.Clear();
    // Photo is unfolded again here, so the row after it is FNumber. A value row cannot be folded:
    // the call returns false and sends nothing.
    EXPECT_FALSE(list->CollapseCategory(list->GetRowAt(list->FindRow(photo) + 1)));
    EXPECT_TRUE(heard.Of(QAccessible::StateChanged).empty());
}

// ---- The tab strip ----------------------------------------------------------------------------

class TabStripAccessibleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Four tabs, at indices 0 to 3, named as the texts below.
        strip = std::make_unique<CDotNetButtonTabCtrl>();
        strip->resize(240, 24);
        for (const char* text : {"File", "Exif", "Iptc", "Xmp"})
            strip->AddItem(CDotNetButtonTabCtrl::CreateNewItem(QString::fromLatin1(text), 0), false);
        iface = QAccessible::queryAccessibleInterface(strip.get());
        ASSERT_NE(iface, nullptr);
    }

    std::unique_ptr<CDotNetButtonTabCtrl> strip;
    QAccessibleInterface* iface = nullptr;
};

TEST_F(TabStripAccessibleTest, APageTabListOfNamedTabsWithTheSelectedOneMarked)
{
    EXPECT_EQ(iface->role(), QAccessible::PageTabList);
    EXPECT_EQ(ChildNames(iface), (std::vector<QString>{"File", "Exif", "Iptc", "Xmp"}));
    // Index 2 is Iptc. Only that tab reports selected.
    ASSERT_TRUE(strip->SetCurSel(2));
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* tab = iface->child(i);
        EXPECT_EQ(tab->role(), QAccessible::PageTab);
        EXPECT_EQ(tab->parent(), iface);
        EXPECT_EQ(iface->indexOfChild(tab), i);
        EXPECT_EQ(bool(tab->state().selected), i == 2) << i;
        EXPECT_EQ(tab->rect(), GlobalRect(strip.get(), strip->GetItemRect(i)));
    }
    // A strip too narrow for the texts still names each tab whole.
    strip->resize(60, 24);
    // The narrow strip must really shorten the shown text, or the check below would prove nothing.
    ASSERT_NE(strip->GetShownText(0), strip->GetItem(0)->GetText());
    // The accessible name is the item's full text, not the shortened text drawn.
    EXPECT_EQ(iface->child(0)->text(QAccessible::Name), QStringLiteral("File"));
    // Emptied, the strip has no tabs; the old ones are invalid.
    QAccessibleInterface* first = iface->child(0);
    AccessibleEventLog events;
    // Emptying destroys the four tabs in index order, 0 to 3.
    strip->DeleteAllItems();
    EXPECT_EQ(events.Children(strip.get(), QAccessible::ObjectDestroyed), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(iface->childCount(), 0);
    EXPECT_FALSE(first->isValid());
    EXPECT_EQ(iface->indexOfChild(first), -1);
    // The interface kept from before is tied to index 0, not to the old tab. Once a tab exists
    // there again, it is valid and reads the new tab's name.
    strip->AddItem(CDotNetButtonTabCtrl::CreateNewItem(QStringLiteral("Custom"), 0), true);
    EXPECT_EQ(events.Children(strip.get(), QAccessible::ObjectCreated), std::vector<int>{0});
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("Custom"));
}

TEST_F(TabStripAccessibleTest, TheKeyboardMovesTheAccessibleFocus)
{
    ASSERT_TRUE(ShowActive(strip.get()));
    strip->setFocus(Qt::TabFocusReason);
    AccessibleEventLog events;
    // The strip starts at tab 0. Right moves to 1, so the focus and the selection go to 1, and the
    // selection leaves 0.
    QTest::keyClick(strip.get(), Qt::Key_Right);
    EXPECT_EQ(strip->GetCurSel(), 1);
    EXPECT_EQ(events.Children(strip.get(), QAccessible::Focus), std::vector<int>{1});
    EXPECT_EQ(events.Children(strip.get(), QAccessible::Selection), std::vector<int>{1});
    EXPECT_EQ(events.Children(strip.get(), QAccessible::SelectionRemove), std::vector<int>{0});
    EXPECT_EQ(iface->focusChild(), iface->child(1));
    EXPECT_TRUE(iface->child(1)->state().focused);
    // End goes to the last tab, 3, which is Xmp.
    QTest::keyClick(strip.get(), Qt::Key_End);
    EXPECT_EQ(iface->focusChild()->text(QAccessible::Name), QStringLiteral("Xmp"));
}

} // namespace
