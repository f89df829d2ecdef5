// Dialog data exchange (entry order, first failure stops the run, numbers in
// dialog boxes, range messages) and the tab control that hosts dialog pages.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include "app/editing/dialogdata.h"
#include "app/editing/dialogtabctrl.h"
#include "app/editing/dialogtemplate.h"
#include "tests/support/app_testutil.h"

namespace {

// Run(write) stops at the first callback that returns false and reports false, so later entries
// are never called. Entries run in the order they were added, not grouped by control id: the
// second entry for id 20 (recorded as 21) runs after the entry for id 30.
TEST(DataExchangeTest, RunsEntriesInOrderAndStopsAtTheFirstFailure)
{
    CDataExchange map;
    std::vector<int> ran;
    bool failSecond = true;
    // Each callback gets the direction flag passed to Run. These callbacks ignore it and only
    // record which entry ran; 21 stands for the second entry of control 20.
    map.Add(10, [&](bool) {
        ran.push_back(10);
        return true;
    });
    map.Add(20, [&](bool) {
        ran.push_back(20);
        return !failSecond;
    });
    map.Add(30, [&](bool) {
        ran.push_back(30);
        return true;
    });
    map.Add(20, [&](bool) {
        ran.push_back(21);
        return true;
    });

    // The second entry fails, so 10 and 20 ran while 30 and the later id-20 entry never did.
    EXPECT_FALSE(map.Run(true));
    EXPECT_EQ(ran, (std::vector<int>{10, 20}));

    ran.clear();
    failSecond = false;
    // Once every entry succeeds, a full run visits all four entries in insertion order. Passing
    // false changes nothing here because the callbacks ignore the flag.
    EXPECT_TRUE(map.Run(false));
    EXPECT_EQ(ran, (std::vector<int>{10, 20, 30, 21}));

    // One control: only its entries, in their order.
    ran.clear();
    EXPECT_TRUE(map.Run(true, 20));
    EXPECT_EQ(ran, (std::vector<int>{20, 21}));
    ran.clear();
    // An id with no entries runs nothing, yet Run still reports success.
    EXPECT_TRUE(map.Run(true, 99));
    EXPECT_TRUE(ran.empty());
}

// Both parsers leave the output untouched when they fail. Each case therefore starts from 42 and
// expects 42 back whenever ok is false.
TEST(DataExchangeTest, NumbersInDialogBoxes)
{
    // Surrounding blanks are accepted. Trailing letters, an inner space, an empty text, hex, nan,
    // inf and an out-of-range exponent such as 1e400 are all rejected, and the table fixes exactly
    // which signed forms pass.
    const struct {
        const char* text;
        bool ok;
        double value;
    } floats[] = {
        {"0", true, 0},      {" 30.45\t", true, 30.45}, {"1e2", true, 100},
        {"+2.5", true, 2.5}, {".5", true, 0.5},         {"", false, 0},
        {".", false, 0},     {"-0", false, 0},          {" 0.0", true, 0},
        {"abc", false, 0},   {"12abc", false, 0},       {"1 2", false, 0},
        {"1e400", false, 0}, {"nan", false, 0},         {"inf", false, 0},
        {"0x10", false, 0},  {"-1.5", true, -1.5},
    };
    // Streaming the text names the failing case in the test output.
    for (const auto& c : floats) {
        double v = 42;
        EXPECT_EQ(ParseDlgFloat(c.text, v), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(v, c.ok ? c.value : 42) << c.text;
    }
    // The whole 32-bit range from 0 to 4294967295 parses, and one past it fails. Any sign, a
    // fraction or an inner space is rejected.
    const struct {
        const char* text;
        bool ok;
        std::uint32_t value;
    } uints[] = {
        {"180", true, 180}, {" 7 ", true, 7},  {"0", true, 0},   {"4294967295", true, 4294967295u},
        {"", false, 0},     {"-1", false, 0},  {"+1", false, 0}, {"4294967296", false, 0},
        {"1.5", false, 0},  {"1 2", false, 0},
    };
    for (const auto& c : uints) {
        std::uint32_t v = 42;
        EXPECT_EQ(ParseDlgUInt(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : 42u) << c.text;
    }
    // The value is 51 + 0.5 + 0.0072222… = 51.5072222…, cut to 15 significant digits.
    EXPECT_EQ(FormatDlgFloat(51.0 + 30.0 / 60 + 26.0 / 3600, 15), "51.5072222222222");
    EXPECT_EQ(FormatDlgFloat(30.0 + 26.0 / 60, 15), "30.4333333333333");
    // 2.8f is not exactly 2.8, and once widened to double its error shows within 15 digits.
    EXPECT_EQ(FormatDlgFloat(2.8f, 15), "2.79999995231628");
    // A whole value prints with no decimal point and no trailing zeros.
    EXPECT_EQ(FormatDlgFloat(27, 15), "27");
}

// FormatValidateMessage picks its text by kind. Int prints plain integers, Float prints value and
// both bounds with six decimals, and Null gives a fixed text with no trailing newline.
TEST(DataExchangeTest, RangeMessages)
{
    DdxValidateData data;
    data.kind = DdxValidateData::Int;
    data.value = 181;
    data.minimum = 0;
    data.maximum = 180;
    EXPECT_EQ(FormatValidateMessage(data),
              QStringLiteral("Value:181 should be greater than 0 and less than 180\n"));
    data.kind = DdxValidateData::Float;
    // 180 + 30/3600 = 180.0083333…, which the Float message rounds to six decimals as 180.008333.
    data.value = 180 + 30.0 / 3600;
    EXPECT_EQ(FormatValidateMessage(data),
              QStringLiteral("Value:180.008333 should be greater than 0.000000 and less than 180.000000\n"));
    data.kind = DdxValidateData::Null;
    EXPECT_EQ(FormatValidateMessage(data), QStringLiteral("Data is NULL."));
}

// A dialog with a placeholder for the tab control, as the edit dialog has.
class TabDialog : public QDialog {
public:
    // CreateDlgItems builds the widgets from the item table into the grid. The entry with id 1006
    // is the placeholder the tab control later takes over.
    TabDialog()
    {
        auto* grid = new QGridLayout(this);
        const DlgItemTemplate items[] = {
            {1006, DlgItemKind::Placeholder, nullptr, 0, 0, 1, 1, 0},
            {1, DlgItemKind::DefPushButton, "OK", 1, 0, 1, 1, 0},
        };
        CreateDlgItems(this, grid, items);
    }
};

// The page is created without a parent and holds `edits` line edits named "<name>-0", "<name>-1"
// and so on. Tests use those names to find a page's controls.
QWidget* MakePage(const char* name, int edits)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(page);
    for (int i = 0; i < edits; ++i) {
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("%1-%2").arg(QString::fromLatin1(name)).arg(i));
        layout->addWidget(edit);
    }
    return page;
}

TEST(DialogTabCtrlTest, TakesThePlaceholdersPlaceAndShowsOnePageAtATime)
{
    TabDialog dialog;
    CDialogTabCtrl tabs;
    QWidget* placeholder = FindDlgItem(&dialog, 1006);
    ASSERT_TRUE(placeholder);
    // SubclassWindow puts the tab control where the placeholder was. Afterwards looking up id 1006
    // yields the tab control, and the dialog is its parent.
    ASSERT_TRUE(tabs.SubclassWindow(placeholder));
    EXPECT_EQ(FindDlgItem(&dialog, 1006), &tabs);
    EXPECT_EQ(tabs.parentWidget(), &dialog);

    QWidget* first = MakePage("first", 2);
    QWidget* second = MakePage("second", 1);
    // AddPage takes the index and the tab text. Adding pages selects none of them, so the
    // selection stays -1 until SelectPage runs.
    EXPECT_TRUE(tabs.AddPage(0, QStringLiteral("One"), first));
    EXPECT_TRUE(tabs.AddPage(1, QStringLiteral("Two"), second));
    EXPECT_EQ(tabs.GetItemCount(), 2);
    EXPECT_EQ(TabBar(tabs)->tabText(1), QStringLiteral("Two"));
    EXPECT_EQ(tabs.GetContainer()->GetCurSel(), -1);

    // The window must be exposed before the visibility checks, since a widget in a hidden window
    // never reports visible.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // SelectPage returns 0 on success. The chosen page fills the container's whole rect and the
    // other page is hidden.
    EXPECT_EQ(tabs.SelectPage(0), 0);
    EXPECT_EQ(tabs.GetContainer()->GetCurrentPage(), first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(first->geometry(), tabs.GetContainer()->rect());

    // With the focus inside a page, switching moves it to the new page's first control.
    ASSERT_TRUE(ActivateWindow(&dialog));
    // first-1 is the page's second edit. The check after switching therefore shows the focus lands
    // on the new page's first control, not on the same position. processEvents lets the focus
    // change settle first.
    first->findChild<QLineEdit*>(QStringLiteral("first-1"))->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(tabs.SelectPage(1), 0);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), second->findChild<QLineEdit*>(QStringLiteral("second-0")));

    // The user's click reaches the container the same way.
    TabBar(tabs)->setCurrentIndex(0);
    EXPECT_EQ(tabs.GetContainer()->GetCurSel(), 0);
    // Index 5 is past the two pages, so SelectPage returns -1 and the selection stays at 0.
    EXPECT_EQ(tabs.SelectPage(5), -1);
    EXPECT_EQ(tabs.GetContainer()->GetCurSel(), 0);
}

TEST(DialogTabCtrlTest, ContainerSelectionBoundsAndVeto)
{
    // SelectPage returns false on an empty container. AddPage returns the new page's index and
    // also accepts a null page.
    CDlgContainerCtrl container;
    EXPECT_FALSE(container.SelectPage(0));
    EXPECT_EQ(container.AddPage(MakePage("a", 1)), 0);
    EXPECT_EQ(container.AddPage(nullptr), 1); // a page that was not created shows nothing
    // Indexes outside 0 to count-1 are refused on both ends.
    EXPECT_FALSE(container.SelectPage(-1));
    EXPECT_FALSE(container.SelectPage(2));
    // Selecting the null page succeeds but leaves no current page. Selecting the same index again
    // still reports true.
    EXPECT_TRUE(container.SelectPage(1));
    EXPECT_EQ(container.GetCurrentPage(), nullptr);
    EXPECT_TRUE(container.SelectPage(1));

    bool veto = true;
    // SelChanging hands handlers a bool pointer. Writing true vetoes the switch, so SelectPage
    // returns false and the selection stays at 1.
    QObject::connect(&container, &CDlgContainerCtrl::SelChanging, [&](bool* v) { *v = veto; });
    EXPECT_FALSE(container.SelectPage(0));
    EXPECT_EQ(container.GetCurSel(), 1);
    // Once the handler writes false, the same call goes through.
    veto = false;
    EXPECT_TRUE(container.SelectPage(0));
    EXPECT_EQ(container.GetCurSel(), 0);
}

} // namespace
