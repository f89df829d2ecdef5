/*
 * Exercises the property list control through its rows, folding, mouse and keyboard handling,
 * divider, hit testing, editor protocol and painting. The list owns its rows through unique_ptr.
 * Collapsing a category moves the rows after it, up to the next category or the end, into that
 * category's hidden store, and expanding puts them back. LoggingRow and LoggingCategory write
 * their row actions into the fixture's log and count their own destruction, and Record appends the
 * list's signals and handler calls to the same log, so a test can compare one ordered sequence.
 * Mouse and key tests call ShowFocused first. Editor tests add EditableRow, whose line edit
 * carries the value between row and list.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QRect>
#include <QScrollBar>
#include <QStyle>
#include <QTest>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/propertylistctrl.h"

namespace {

using Log = std::vector<std::string>;

// A value row that reports its actions and its end.
class LoggingRow : public CPropertyReadOnlyItem {
public:
    // Sets the value "v-" plus the name, so there is something to read. The death counter is
    // optional.
    LoggingRow(const std::string& name, Log* log, int* deaths = nullptr)
        : CPropertyReadOnlyItem(name), m_log(log), m_deaths(deaths)
    {
        AssignValue(QString::fromStdString("v-" + name));
    }
    // Counted destruction is how the tests prove the list deletes the rows it owns, refused and
    // hidden ones included.
    ~LoggingRow() override
    {
        if (m_deaths)
            ++*m_deaths;
    }
    // Logs "act<N>:<label>" and then defers to the base class, so the row still behaves as a plain
    // read-only row.
    bool OnAction(unsigned action, const QPoint& pos) override
    {
        if (m_log)
            m_log->push_back("act" + std::to_string(action) + ":" + GetLabel());
        return CPropertyReadOnlyItem::OnAction(action, pos);
    }

private:
    Log* m_log;
    int* m_deaths;
};

class LoggingCategory : public CCategoryProperty {
public:
    LoggingCategory(const std::string& name, Log* log, int* deaths = nullptr)
        : CCategoryProperty(name), m_log(log), m_deaths(deaths)
    {}
    ~LoggingCategory() override
    {
        if (m_deaths)
            ++*m_deaths;
    }
    // Defers to the base after logging, so fold actions still fold.
    bool OnAction(unsigned action, const QPoint& pos) override
    {
        if (m_log)
            m_log->push_back("act" + std::to_string(action) + ":" + GetLabel());
        return CCategoryProperty::OnAction(action, pos);
    }

private:
    Log* m_log;
    int* m_deaths;
};

// A row with a line-edit editor, to drive the placement protocol.
class EditableRow : public CPropertyItem {
public:
    explicit EditableRow(const std::string& name) : CPropertyItem(name)
    {
        AssignValue(QStringLiteral("start"));
    }
    // Counts each creation and records the requested rect, so tests can check placement and see
    // whether the editor was rebuilt. The line edit starts with the row's current value.
    QWidget* CreateEditor(QWidget* parent, const QRect& rect) override
    {
        ++created;
        auto* edit = new QLineEdit(parent);
        std::string text;
        GetValueString(text);
        edit->setText(QString::fromStdString(text));
        edit->setGeometry(rect);
        lastRect = rect;
        return edit;
    }
    // Empty text, or a widget that is not a line edit, is refused without touching the value.
    bool TakeEditorValue(QWidget* editor) override
    {
        auto* edit = qobject_cast<QLineEdit*>(editor);
        if (!edit || edit->text().isEmpty())
            return false;
        return AssignValue(edit->text());
    }
    // With refuse set, every assignment fails, whether it comes from the editor or from SetValue.
    bool AssignValue(const QVariant& value) override
    {
        if (refuse)
            return false;
        return CPropertyItem::AssignValue(value);
    }
    int created = 0;
    QRect lastRect;
    bool refuse = false;
};

std::string Label(IProperty* row)
{
    return row ? row->GetLabel() : std::string("<none>");
}

// Only visible rows appear: GetRowAt indexes the list, and rows hidden in a collapsed category are
// not in it.
std::vector<std::string> Labels(const CPropertyListImpl& list)
{
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetRowAt(i)->GetLabel());
    return out;
}

std::string ValueOf(const IProperty* row)
{
    std::string s;
    row->GetValueString(s);
    return s;
}

class PropertyListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh list per test, held in a unique_ptr so a test can destroy it and count the
        // deaths.
        list = std::make_unique<CPropertyListCtrl>();
        list->resize(240, 200);
    }

    // The list on screen with the keyboard focus.
    void ShowFocused()
    {
        // Key and paint checks depend on the focus, so the test stops here if the window is not
        // active or the list lacks focus.
        list->show();
        list->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(list.get()));
        list->setFocus();
        ASSERT_TRUE(list->hasFocus());
    }

    // Categories A (a1, a2), B (b1), C (c1, c2).
    void Fill()
    {
        // Visible indices afterwards are A 0, a1 1, a2 2, B 3, b1 4, C 5, c1 6 and c2 7.
        list->AppendRow(std::make_unique<LoggingCategory>("A", &log, &deaths));
        list->AppendRow(std::make_unique<LoggingRow>("a1", &log, &deaths));
        list->AppendRow(std::make_unique<LoggingRow>("a2", &log, &deaths));
        list->AppendRow(std::make_unique<LoggingCategory>("B", &log, &deaths));
        list->AppendRow(std::make_unique<LoggingRow>("b1", &log, &deaths));
        list->AppendRow(std::make_unique<LoggingCategory>("C", &log, &deaths));
        list->AppendRow(std::make_unique<LoggingRow>("c1", &log, &deaths));
        list->AppendRow(std::make_unique<LoggingRow>("c2", &log, &deaths));
    }

    // Every notification, in order, into the log.
    void Record()
    {
        QObject::connect(list.get(), &CPropertyListImpl::listSelChange, [this] { log.push_back("lbnsel"); });
        QObject::connect(list.get(), &CPropertyListImpl::listDblClk, [this] { log.push_back("lbndbl"); });
        QObject::connect(list.get(), &CPropertyListImpl::selChanged,
                         [this](IProperty* r) { log.push_back("sel:" + Label(r)); });
        QObject::connect(list.get(), &CPropertyListImpl::valueChanged,
                         [this](IProperty* r) { log.push_back("changed:" + Label(r)); });
        QObject::connect(list.get(), &CPropertyListImpl::categoryCollapsed,
                         [this](IProperty* r) { log.push_back("collapsed:" + Label(r)); });
        QObject::connect(list.get(), &CPropertyListImpl::categoryExpanded,
                         [this](IProperty* r) { log.push_back("expanded:" + Label(r)); });
        // Each handler returns its veto flag. As the veto tests show, true stops the matching
        // action.
        list->SetClickHandler([this](IProperty* r) {
            log.push_back("click:" + Label(r));
            return vetoClick;
        });
        list->SetDblClkHandler([this](IProperty* r) {
            log.push_back("dblclk:" + Label(r));
            return vetoDblClk;
        });
        list->SetValueChangingHandler([this](IProperty* r) {
            log.push_back("changing:" + Label(r));
            return vetoChange;
        });
    }

    // A point in the middle of a row's name or value part.
    QPoint NamePoint(int index) const { return list->GetNamePartRect(index).center(); }
    QPoint ValuePoint(int index) const { return list->GetValuePartRect(index).center(); }
    // x 5 lies inside the gutter, which the tests pin at 12 pixels wide.
    QPoint GutterPoint(int index) const { return QPoint(5, list->GetItemRect(index).center().y()); }

    // Clicks go to the viewport, where the list receives its mouse events.
    void Click(const QPoint& pos) { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, pos); }

    Log log;
    int deaths = 0;
    bool vetoClick = false;
    bool vetoDblClk = false;
    bool vetoChange = false;
    // Declared last, the list is destroyed first, so the row destructors still find deaths and log
    // alive.
    std::unique_ptr<CPropertyListCtrl> list;
};

// --- rows ---

TEST(PropertyRowTest, FactoriesAndDefaults)
{
    auto row = MakeReadOnlyRow("Exposure", "1/125 s", 0x02829A);
    EXPECT_EQ(row->GetRowKind(), ROWKIND_VALUE);
    EXPECT_EQ(row->GetLabel(), "Exposure");
    EXPECT_EQ(row->GetRowData(), 0x02829A);
    EXPECT_TRUE(row->GetEnabledState());
    EXPECT_EQ(row->GetTextFormat(), 0xA824u);
    EXPECT_FALSE(row->GetBackColor().isValid());
    EXPECT_FALSE(row->GetTextColor().isValid());
    EXPECT_EQ(ValueOf(row.get()), "1/125 s");
    // A read-only row offers no editor and accepts no editor value.
    EXPECT_EQ(row->CreateEditor(nullptr, QRect()), nullptr);
    EXPECT_FALSE(row->TakeEditorValue(nullptr));
    EXPECT_TRUE(row->OnAction(ROWACT_CLICK, QPoint(1, 1)));
    row->SetEnabledState(false);
    EXPECT_FALSE(row->GetEnabledState());

    auto cat = MakeCategoryRow("Camera", 7);
    EXPECT_EQ(cat->GetRowKind(), ROWKIND_CATEGORY);
    EXPECT_EQ(cat->GetRowData(), 7);
    EXPECT_TRUE(cat->IsExpanded());
    EXPECT_EQ(cat->GetHiddenCount(), 0u);
    EXPECT_EQ(cat->GetHiddenRow(0), nullptr);
    std::string text = "unchanged";
    // A category has no value. The call fails and leaves the out-parameter as it was.
    EXPECT_FALSE(cat->GetValueString(text));
    EXPECT_EQ(text, "unchanged");
    EXPECT_EQ(cat->GetValueStringLength(), 0u);
    QVariant v;
    EXPECT_FALSE(cat->CopyValue(v));
    EXPECT_FALSE(cat->AssignValue(QVariant(1)));
    // Without a list, a fold action has nothing to fold.
    EXPECT_TRUE(cat->OnAction(ROWACT_GLYPH, QPoint()));
    // The glyph action is accepted, but with no list there are no rows to hide.
    EXPECT_TRUE(cat->IsExpanded());
}

TEST(PropertyRowTest, ValueText)
{
    struct Case {
        QVariant value;
        std::size_t max;
        bool ok;
        std::string text;
        std::size_t length;
    };
    const std::string utf8 = "F\xC3\xBCnf \xE2\x82\xAC"; // "Fünf €": 1+2+1+1+1+3 bytes
    const QVariant text(QString::fromStdString(utf8));
    // Truncation counts bytes but stops before a character that would not fit. Max 8 or 6 ends
    // before the 3-byte euro sign at bytes 6 to 8, max 3 keeps F and the 2-byte ü, and max 2 keeps
    // only F. The reported length stays the full 9 bytes.
    const Case cases[] = {
        {QVariant(), std::string::npos, true, "", 0},
        {QVariant(QString()), std::string::npos, true, "", 0},
        {text, std::string::npos, true, utf8, 9},
        {text, 9, true, utf8, 9},
        {text, 8, true, "F\xC3\xBCnf ", 9}, // never half a character
        {text, 6, true, "F\xC3\xBCnf ", 9},
        {text, 3, true, "F\xC3\xBC", 9},
        {text, 2, true, "F", 9},
        {text, 0, true, "", 9},
        {QVariant(42), std::string::npos, true, "42", 2},
        {QVariant(0.5), std::string::npos, true, "0.5", 3},
        {QVariant(QRect(1, 2, 3, 4)), std::string::npos, false, "", 0},
    };
    // Each case uses a new row. A QRect has no text form, so GetValueString fails with empty text,
    // while CopyValue still returns the stored variant.
    for (const Case& c : cases) {
        CPropertyItem row("r");
        ASSERT_TRUE(row.AssignValue(c.value));
        std::string shown;
        EXPECT_EQ(row.GetValueString(shown, c.max), c.ok) << c.value.typeName();
        EXPECT_EQ(shown, c.text) << c.value.typeName() << " max " << c.max;
        EXPECT_EQ(row.GetValueStringLength(), c.length) << c.value.typeName();
        QVariant copy;
        EXPECT_TRUE(row.CopyValue(copy));
        EXPECT_EQ(copy, c.value);
    }
}

TEST_F(PropertyListTest, AppendInsertDeleteAndFind)
{
    // A null row is not added and null comes back.
    EXPECT_EQ(list->AppendRow(nullptr), nullptr);
    auto first = std::make_unique<LoggingRow>("one", nullptr, &deaths);
    LoggingRow* one = first.get();
    EXPECT_EQ(list->AppendRow(std::move(first)), one);
    EXPECT_EQ(one->GetList(), list.get());
    list->AppendRow(std::make_unique<LoggingRow>("three", nullptr, &deaths));
    EXPECT_NE(list->InsertRow(1, std::make_unique<LoggingRow>("two", nullptr, &deaths)), nullptr);
    EXPECT_NE(list->InsertRow(0, std::make_unique<LoggingRow>("zero", nullptr, &deaths)), nullptr);
    // Index -1 appends. Entries run from 0 to the count, here 4, so 9 and -2 are refused.
    EXPECT_NE(list->InsertRow(-1, std::make_unique<LoggingRow>("four", nullptr, &deaths)), nullptr);
    EXPECT_EQ(Labels(*list), (std::vector<std::string>{"zero", "one", "two", "three", "four"}));

    // An entry past the end is refused and the row does not survive.
    EXPECT_EQ(list->InsertRow(9, std::make_unique<LoggingRow>("x", nullptr, &deaths)), nullptr);
    EXPECT_EQ(list->InsertRow(-2, std::make_unique<LoggingRow>("y", nullptr, &deaths)), nullptr);
    // Both refused rows were destroyed, not kept.
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(list->GetCount(), 5);

    EXPECT_EQ(list->FindRow(one), 1);
    EXPECT_EQ(list->FindRow(nullptr), -1);
    EXPECT_EQ(list->GetRowAt(5), nullptr);
    EXPECT_EQ(list->GetRowAt(-1), nullptr);

    // The selection follows its row through inserts and deletes.
    ASSERT_TRUE(list->SetCurSel(2));
    // "two" sits at index 2. Inserting at the front moves it to 3 and deleting the front moves it
    // back, and the selection follows it both times.
    list->InsertRow(0, std::make_unique<LoggingRow>("front", nullptr, &deaths));
    EXPECT_EQ(Label(list->GetSelectedRow()), "two");
    EXPECT_TRUE(list->DeleteRow(0));
    EXPECT_EQ(Label(list->GetSelectedRow()), "two");
    // Deleting the selected row clears the selection, and index 4 of the four remaining rows does
    // not exist. The four deaths are x, y, front and two.
    EXPECT_TRUE(list->DeleteRow(2));
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_FALSE(list->DeleteRow(4));
    EXPECT_EQ(deaths, 4);
    EXPECT_EQ(Labels(*list), (std::vector<std::string>{"zero", "one", "three", "four"}));
    EXPECT_FALSE(list->SetCurSel(4));
    // -1 is accepted as no selection, while an index past the end is refused.
    EXPECT_TRUE(list->SetCurSel(-1));
}

TEST_F(PropertyListTest, RemovingRowsDeletesHiddenRowsToo)
{
    Fill();
    // a1 and a2 now live only in A's hidden store, yet all eight rows are destroyed.
    ASSERT_TRUE(list->CollapseCategory(list->GetRowAt(0)));
    list->RemoveAllRows();
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(list->GetCurSel(), -1);
    EXPECT_EQ(deaths, 8);

    Fill();
    // With b1 hidden in B, destroying the list still deletes all eight rows, 16 in total.
    ASSERT_TRUE(list->CollapseCategory(list->GetRowAt(3)));
    list.reset();
    EXPECT_EQ(deaths, 16);
}

// --- folding ---

TEST_F(PropertyListTest, FoldingMovesRowsAndNotifies)
{
    Fill();
    Record();
    IProperty* a = list->GetRowAt(0);
    IProperty* c = list->GetRowAt(5);
    auto* aCat = dynamic_cast<CCategoryProperty*>(a);
    ASSERT_NE(aCat, nullptr);

    // The rows up to the next category move into A, keeping their order.
    EXPECT_TRUE(list->CollapseCategory(a));
    EXPECT_EQ(Labels(*list), (std::vector<std::string>{"A", "B", "b1", "C", "c1", "c2"}));
    EXPECT_FALSE(aCat->IsExpanded());
    ASSERT_EQ(aCat->GetHiddenCount(), 2u);
    EXPECT_EQ(Label(aCat->GetHiddenRow(0)), "a1");
    EXPECT_EQ(Label(aCat->GetHiddenRow(1)), "a2");

    // The last category hides everything to the end.
    EXPECT_TRUE(list->CollapseCategory(c));
    EXPECT_EQ(Labels(*list), (std::vector<std::string>{"A", "B", "b1", "C"}));

    // Folding again moves nothing when a category or the end follows.
    EXPECT_TRUE(list->CollapseCategory(a));
    EXPECT_TRUE(list->CollapseCategory(c));
    EXPECT_EQ(aCat->GetHiddenCount(), 2u);

    EXPECT_TRUE(list->ExpandCategory(c));
    EXPECT_TRUE(list->ExpandCategory(a));
    EXPECT_EQ(Labels(*list), (std::vector<std::string>{"A", "a1", "a2", "B", "b1", "C", "c1", "c2"}));
    EXPECT_TRUE(aCat->IsExpanded());
    EXPECT_EQ(aCat->GetHiddenCount(), 0u);
    // Unfolding an unfolded category inserts nothing.
    EXPECT_TRUE(list->ExpandCategory(a));
    EXPECT_EQ(list->GetCount(), 8);

    // Each repeated collapse and expand still emits its signal, even though it moves no rows.
    EXPECT_EQ(log, (Log{"collapsed:A", "collapsed:C", "collapsed:A", "collapsed:C", "expanded:C",
                        "expanded:A", "expanded:A"}));

    // Only category rows of this list fold.
    EXPECT_FALSE(list->CollapseCategory(list->GetRowAt(1)));
    // A value row, null and a category from outside this list are refused without a signal, so the
    // log stays at seven entries.
    EXPECT_FALSE(list->ExpandCategory(nullptr));
    auto stranger = MakeCategoryRow("elsewhere", 0);
    EXPECT_FALSE(list->CollapseCategory(stranger.get()));
    EXPECT_EQ(log.size(), 7u);
}

TEST_F(PropertyListTest, FoldingKeepsTheSelectionOnItsRow)
{
    Fill();
    // c1 is at 6. After A folds it is at 4 and still selected, and after A unfolds it is back at
    // 6.
    ASSERT_TRUE(list->SetCurSel(6)); // c1
    list->CollapseCategory(list->GetRowAt(0));
    EXPECT_EQ(Label(list->GetSelectedRow()), "c1");
    list->ExpandCategory(list->GetRowAt(0));
    EXPECT_EQ(Label(list->GetSelectedRow()), "c1");
    // A selected row that gets hidden leaves no selection.
    list->CollapseCategory(list->GetRowAt(5));
    EXPECT_EQ(list->GetCurSel(), -1);
}

// --- mouse ---

TEST_F(PropertyListTest, ClickSelectsAndNotifiesInOrder)
{
    list->SetListStyle(PLSTYLE_GUTTER | PLSTYLE_CAPTION);
    Fill();
    ShowFocused();
    Record();

    // For a value row, the order is the click handler, the row's act3, lbnsel, act1, then
    // selChanged.
    Click(ValuePoint(2));
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(log, (Log{"click:a2", "act3:a2", "lbnsel", "act1:a2", "sel:a2"}));

    // A category gets no ROWACT_SELECTED; a click beside the gutter does not fold.
    log.clear();
    Click(NamePoint(3));
    EXPECT_EQ(log, (Log{"click:B", "act3:B", "lbnsel", "sel:B"}));
    // Still eight rows: a click on the name part does not fold.
    EXPECT_EQ(list->GetCount(), 8);

    // Below the last row nothing happens.
    log.clear();
    // Five pixels under the last row there is no handler, no signal, and the selection stays on B.
    Click(QPoint(100, list->GetItemRect(7).bottom() + 5));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(list->GetCurSel(), 3);
}

TEST_F(PropertyListTest, GutterClickFoldsAndVetoStopsTheAction)
{
    list->SetListStyle(PLSTYLE_GUTTER | PLSTYLE_CAPTION);
    Fill();
    ShowFocused();
    Record();

    // A gutter click gives the category act2, which folds it before the selection notifications.
    Click(GutterPoint(0));
    EXPECT_EQ(Labels(*list), (std::vector<std::string>{"A", "B", "b1", "C", "c1", "c2"}));
    EXPECT_EQ(log, (Log{"click:A", "act2:A", "collapsed:A", "lbnsel", "sel:A"}));

    log.clear();
    // A vetoed click skips the row action, so nothing folds, but the row is still selected with
    // both notifications.
    vetoClick = true;
    Click(GutterPoint(0));
    EXPECT_EQ(list->GetCount(), 6);
    EXPECT_EQ(log, (Log{"click:A", "lbnsel", "sel:A"}));

    // A disabled value row gets no click action but is still selected.
    log.clear();
    vetoClick = false;
    // After A's fold, index 2 is b1.
    list->GetRowAt(2)->SetEnabledState(false);
    Click(ValuePoint(2));
    EXPECT_EQ(log, (Log{"click:b1", "lbnsel", "sel:b1"}));

    // Without the gutter style the left edge is an ordinary click.
    list->SetListStyle(0);
    log.clear();
    // Style 0 has no gutter, so x 3 gives the category the ordinary act3.
    Click(QPoint(3, list->GetItemRect(0).center().y()));
    EXPECT_EQ(log, (Log{"click:A", "act3:A", "lbnsel", "sel:A"}));
}

TEST_F(PropertyListTest, DoubleClickTogglesCategory)
{
    list->SetListStyle(PLSTYLE_GUTTER | PLSTYLE_CAPTION);
    Fill();
    ShowFocused();
    Record();

    // B is selected first, so the double-click does not change the selection.
    Click(NamePoint(3));
    log.clear();
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, NamePoint(3));
    EXPECT_EQ(Labels(*list), (std::vector<std::string>{"A", "a1", "a2", "B", "C", "c1", "c2"}));
    // The double-click's own press and release come first.
    ASSERT_GE(log.size(), 4u);
    // Only the last four entries are checked: the list's double-click signal, the handler, act4,
    // then the fold.
    EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
              (Log{"lbndbl", "dblclk:B", "act4:B", "collapsed:B"}));

    log.clear();
    // With the veto, neither act4 nor a fold follows the handler, and the count stays at 7.
    vetoDblClk = true;
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, NamePoint(3));
    EXPECT_EQ(list->GetCount(), 7);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()), (Log{"lbndbl", "dblclk:B"}));
}

// --- keyboard ---

TEST_F(PropertyListTest, KeysMoveTheSelection)
{
    Fill();
    ShowFocused();
    Record();
    struct Step {
        Qt::Key key;
        int expected;
    };
    // From no selection, Down selects row 0. Right moves like Down and Left like Up. -2 marks the
    // Page Down step, computed in the loop.
    const Step steps[] = {
        {Qt::Key_Down, 0}, {Qt::Key_Down, 1}, {Qt::Key_Right, 2}, {Qt::Key_Up, 1},
        {Qt::Key_Left, 0}, {Qt::Key_End, 7},  {Qt::Key_Home, 0},  {Qt::Key_PageDown, -2},
    };
    // A page is the number of whole rows in the viewport minus one, at least 1. Page Down from row
    // 0 lands there, capped at the last row 7; a viewport of 10 rows gives 9, capped to 7.
    const int page = std::max(1, list->viewport()->height() / list->GetItemHeight() - 1);
    for (const Step& s : steps) {
        log.clear();
        QTest::keyClick(list.get(), s.key);
        const int expected = s.expected == -2 ? std::min(7, page) : s.expected;
        EXPECT_EQ(list->GetCurSel(), expected) << s.key;
        // Each move sends lbnsel first and selChanged for the new row last.
        EXPECT_EQ(log.front(), "lbnsel") << s.key;
        EXPECT_EQ(log.back(), "sel:" + Label(list->GetRowAt(expected))) << s.key;
    }
    // At the first row, Up changes nothing and says nothing.
    QTest::keyClick(list.get(), Qt::Key_Home);
    log.clear();
    QTest::keyClick(list.get(), Qt::Key_Up);
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(PropertyListTest, SpaceAndF2FoldTheSelectedCategory)
{
    Fill();
    ShowFocused();
    Record();
    QTest::keyClick(list.get(), Qt::Key_Home);
    log.clear();
    // Space on the selected category gives act7 and folds A. F2 then unfolds it, back to eight
    // rows.
    QTest::keyClick(list.get(), Qt::Key_Space);
    EXPECT_EQ(log, (Log{"act7:A", "collapsed:A"}));
    QTest::keyClick(list.get(), Qt::Key_F2);
    EXPECT_EQ(list->GetCount(), 8);

    // A disabled row gets no key action.
    list->GetRowAt(0)->SetEnabledState(false);
    // A disabled row gets neither an action nor a signal from Space.
    log.clear();
    QTest::keyClick(list.get(), Qt::Key_Space);
    EXPECT_TRUE(log.empty());

    // Characters fold nothing and start no search.
    list->GetRowAt(0)->SetEnabledState(true);
    // Neither + nor a letter folds or moves the selection.
    QTest::keyClick(list.get(), Qt::Key_Plus);
    QTest::keyClick(list.get(), Qt::Key_C);
    EXPECT_EQ(list->GetCount(), 8);
    EXPECT_EQ(list->GetCurSel(), 0);
}

TEST_F(PropertyListTest, TabReachesTheRowAndEnterGoesToTheParent)
{
    Fill();
    ShowFocused();
    list->SetCurSel(1);
    // Without Record the log holds only row actions; Tab hands act6 to the selected row.
    QTest::keyClick(list.get(), Qt::Key_Tab);
    EXPECT_EQ(log, (Log{"act6:a1"}));

    // Enter is left unaccepted, so Qt passes it on to the parent widget, while Down is accepted by
    // the list.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(list.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(list.get(), &down);
    EXPECT_TRUE(down.isAccepted());
}

// --- divider ---

TEST_F(PropertyListTest, DividerDragMovesTheSplit)
{
    list->SetListStyle(PLSTYLE_GUTTER | PLSTYLE_CAPTION);
    Fill();
    ShowFocused();
    // The divider starts at half the viewport width. split is the column's x position, including
    // the gutter.
    const int width = list->viewport()->width();
    const int gutter = list->GetGutterWidth();
    ASSERT_EQ(gutter, 12);
    ASSERT_EQ(list->GetDivider(), width / 2);
    const int y = list->GetItemRect(1).center().y();

    struct Case {
        int pressOffset; // from the divider column
        int releaseX;
        int expected; // divider afterwards, relative to the one before
    };
    const int split = gutter + width / 2;
    // From split = gutter + width / 2, a release at 0 clamps the divider to 0, and a release past
    // the right edge clamps it to width - 22, which puts the column at width - 10.
    const Case cases[] = {
        {0, split + 20, 20},                 // plain drag
        {0, split - 30, -30},                // to the left
        {1, split + 20, 0},                  // a pixel beside the column: no drag
        {-1, split + 20, 0},                 //
        {0, 0, gutter - split},              // clamped: the name part never gets a negative width
        {0, width + 50, width - 10 - split}, // clamped 10 pixels from the right edge
    };
    for (const Case& c : cases) {
        // Growing and shrinking by one pixel resets the divider to half before each case, as any
        // resize does.
        list->resize(list->width() + 1, list->height()); // back to half
        list->resize(list->width() - 1, list->height());
        ASSERT_EQ(list->GetDivider(), width / 2);
        // Only a press exactly on the column starts a drag; one pixel to either side does not.
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(split + c.pressOffset, y));
        QTest::mouseMove(list->viewport(), QPoint(c.releaseX, y));
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(c.releaseX, y));
        EXPECT_EQ(list->GetDivider(), width / 2 + c.expected) << c.pressOffset << " " << c.releaseX;
    }

    // A fixed split does not move.
    list->resize(list->width() + 1, list->height());
    list->resize(list->width() - 1, list->height());
    // With a fixed split, a press on the column moves nothing.
    list->SetListStyle(PLSTYLE_GUTTER | PLSTYLE_FIXEDSPLIT);
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(split, y));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(split + 30, y));
    EXPECT_EQ(list->GetDivider(), width / 2);
}

TEST_F(PropertyListTest, DragLineShowsWhileDragging)
{
    Fill();
    ShowFocused();
    // Here the press is at GetDivider() itself, and the release position becomes the new divider.
    const int split = list->GetDivider();
    const int y = list->GetItemRect(0).center().y();
    const int below = list->viewport()->height() - 3; // blank area under the rows
    // Counts dark pixels in a 2x2 block of the empty area under the rows, where only the drag line
    // draws. A dotted line darkens two of the four.
    auto inked = [this, below](int x) {
        const QImage img = list->viewport()->grab().toImage();
        int dark = 0;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                dark += img.pixelColor(x + dx, below + dy).lightness() < 128;
        return dark;
    };
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(split, y));
    QTest::mouseMove(list->viewport(), QPoint(split - 50, y));
    EXPECT_EQ(inked(split - 50), 2); // every other pixel inverted
    QTest::mouseMove(list->viewport(), QPoint(split - 40, y));
    // The line at the old place is erased as it moves, and the release erases the last one and
    // moves the divider.
    EXPECT_EQ(inked(split - 50), 0);
    EXPECT_EQ(inked(split - 40), 2);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(split - 40, y));
    EXPECT_EQ(inked(split - 40), 0);
    EXPECT_EQ(list->GetDivider(), split - 40);
}

TEST_F(PropertyListTest, ResizeResetsTheDividerAndNotifies)
{
    Fill();
    ShowFocused();
    list->SetCurSel(2);
    std::vector<IProperty*> sel;
    QObject::connect(list.get(), &CPropertyListImpl::selChanged, [&sel](IProperty* r) { sel.push_back(r); });
    const int split = list->GetDivider();
    const int y = list->GetItemRect(0).center().y();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, QPoint(split, y));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, QPoint(split - 40, y));
    ASSERT_EQ(list->GetDivider(), split - 40);
    sel.clear();
    // The resize drops the dragged split for half the new viewport width, and emits selChanged
    // with the first row, though row 2 had been selected.
    list->resize(300, 200);
    EXPECT_EQ(list->GetDivider(), list->viewport()->width() / 2);
    ASSERT_FALSE(sel.empty());
    EXPECT_EQ(sel.back(), list->GetRowAt(0));
}

TEST_F(PropertyListTest, CursorShowsTheDividerColumn)
{
    list->SetListStyle(PLSTYLE_GUTTER);
    Fill();
    ShowFocused();
    const int split = list->GetGutterWidth() + list->GetDivider();
    const int y = list->GetItemRect(1).center().y();
    QTest::mouseMove(list->viewport(), QPoint(split, y));
    // The resize cursor shows only on the divider column itself.
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::SizeHorCursor);
    QTest::mouseMove(list->viewport(), QPoint(split + 1, y));
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::ArrowCursor);
}

// --- hit testing ---

TEST_F(PropertyListTest, HitTestParts)
{
    list->SetListStyle(PLSTYLE_GUTTER | PLSTYLE_CAPTION);
    Fill();
    const int split = list->GetGutterWidth() + list->GetDivider();
    const int yValue = list->GetItemRect(1).center().y();
    const int yCat = list->GetItemRect(0).center().y();
    struct Case {
        QPoint pos;
        int index;
        PropertyListHitPart part;
    };
    // x 0 to 11 is the gutter, 12 to split - 1 the name, split the divider, and split + 1 on the
    // value. With the caption style a category is one band, so split + 20 still counts as name.
    // Below the rows, or at a negative x, nothing is hit.
    const Case cases[] = {
        {{3, yValue}, 1, PLHT_GUTTER},
        {{12, yValue}, 1, PLHT_NAME},
        {{split - 1, yValue}, 1, PLHT_NAME},
        {{split, yValue}, 1, PLHT_DIVIDER},
        {{split + 1, yValue}, 1, PLHT_VALUE},
        {{3, yCat}, 0, PLHT_GUTTER},
        {{split + 20, yCat}, 0, PLHT_NAME}, // full-width band
        {{50, list->GetItemRect(7).bottom() + 3}, -1, PLHT_NOWHERE},
        {{-1, yValue}, -1, PLHT_NOWHERE},
    };
    for (const Case& c : cases) {
        const PropertyListHit hit = list->HitTest(c.pos);
        EXPECT_EQ(hit.index, c.index) << c.pos.x() << "," << c.pos.y();
        EXPECT_EQ(hit.part, c.part) << c.pos.x() << "," << c.pos.y();
    }
    // A captioned category has no value part. A value row's value part starts one pixel right of
    // the divider column, and its name part spans the divider width from the gutter's edge.
    EXPECT_TRUE(list->GetValuePartRect(0).isEmpty());
    EXPECT_EQ(list->GetValuePartRect(1).left(), split + 1);
    EXPECT_EQ(list->GetNamePartRect(1),
              QRect(12, list->GetItemRect(1).top(), list->GetDivider(), list->GetItemHeight()));

    // Plain categories have a value part.
    list->SetListStyle(PLSTYLE_GUTTER);
    // Without the caption, a category has a value part. With a fixed split, the divider column
    // counts as name, so no drag can start there.
    EXPECT_EQ(list->HitTest(QPoint(split + 20, yCat)).part, PLHT_VALUE);
    list->SetListStyle(PLSTYLE_GUTTER | PLSTYLE_FIXEDSPLIT);
    EXPECT_EQ(list->HitTest(QPoint(split, yValue)).part, PLHT_NAME);
}

// --- editor protocol ---

class PropertyEditorTest : public PropertyListTest {
protected:
    void SetUp() override
    {
        PropertyListTest::SetUp();
        list->SetListStyle(PLSTYLE_GUTTER | PLSTYLE_CAPTION);
        // Rows are Cat 0, e1 1 and e2 2. row1 and row2 keep raw pointers, because the list owns
        // the rows.
        list->AppendRow(std::make_unique<LoggingCategory>("Cat", &log));
        auto e1 = std::make_unique<EditableRow>("e1");
        auto e2 = std::make_unique<EditableRow>("e2");
        row1 = e1.get();
        row2 = e2.get();
        list->AppendRow(std::move(e1));
        list->AppendRow(std::move(e2));
        ShowFocused();
        Record();
    }
    QLineEdit* Editor() const { return qobject_cast<QLineEdit*>(list->GetEditor()); }

    EditableRow* row1 = nullptr;
    EditableRow* row2 = nullptr;
};

TEST_F(PropertyEditorTest, SelectionPlacesTheEditorOverTheValue)
{
    Click(NamePoint(1));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(list->GetEditIndex(), 1);
    const QRect item = list->GetItemRect(1);
    // The editor covers the value part, inset by one pixel at top and bottom: it starts one past
    // the divider column and ends at the row's right edge.
    EXPECT_EQ(row1->lastRect, QRect(QPoint(12 + list->GetDivider() + 1, item.top() + 1),
                                    QPoint(item.right(), item.bottom() - 1)));
    EXPECT_EQ(Editor()->text(), "start");
    EXPECT_TRUE(Editor()->isVisible());
    // The list keeps the focus.
    EXPECT_TRUE(list->hasFocus());

    // A category closes it.
    Click(NamePoint(0));
    // Selecting the category closes the editor and leaves no edit index.
    EXPECT_EQ(list->GetEditor(), nullptr);
    EXPECT_EQ(list->GetEditIndex(), -1);

    // Disabled rows get none.
    row2->SetEnabledState(false);
    // OpenEditor is refused for a disabled row even when it is selected, and for a row that is not
    // the selection.
    list->SetCurSel(2);
    EXPECT_FALSE(list->OpenEditor(row2, 2));
    // Nor rows that are not the selected one.
    EXPECT_FALSE(list->OpenEditor(row1, 1));
}

TEST_F(PropertyEditorTest, CommitTakesTheValueUnlessVetoed)
{
    Click(NamePoint(1));
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("typed"));

    log.clear();
    // A vetoed commit logs only the changing handler. The value and the same editor stay.
    vetoChange = true;
    list->CommitEdit(editor);
    EXPECT_EQ(log, (Log{"changing:e1"}));
    EXPECT_EQ(ValueOf(row1), "start");
    EXPECT_EQ(list->GetEditor(), editor); // the editor stays

    log.clear();
    vetoChange = false;
    // An accepted commit logs changing, then changed. The editor is rebuilt, as the second
    // creation, and shows the new value.
    list->CommitEdit(editor);
    EXPECT_EQ(log, (Log{"changing:e1", "changed:e1"}));
    EXPECT_EQ(ValueOf(row1), "typed");
    // A fresh editor shows the new value.
    ASSERT_NE(Editor(), nullptr);
    EXPECT_NE(Editor(), editor);
    EXPECT_EQ(Editor()->text(), "typed");
    EXPECT_EQ(row1->created, 2);

    // A value the row refuses still reports the change.
    log.clear();
    // With empty text TakeEditorValue refuses, so the value stays, yet changed is still emitted.
    Editor()->clear();
    list->CommitEdit(Editor());
    EXPECT_EQ(log, (Log{"changing:e1", "changed:e1"}));
    EXPECT_EQ(ValueOf(row1), "typed");

    // Nothing happens without an edit.
    list->CloseEditor();
    // With no edit open, neither the old editor, null, nor a cancel reaches the handlers.
    log.clear();
    list->CommitEdit(editor);
    list->CommitEdit(nullptr);
    list->CancelEdit(editor);
    EXPECT_TRUE(log.empty());
}

TEST_F(PropertyEditorTest, CancelGivesAFreshEditor)
{
    Click(NamePoint(1));
    QLineEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("dropped"));
    // Cancel drops the typed text and opens a new editor from the row's unchanged value.
    list->CancelEdit(editor);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "start");
    EXPECT_EQ(ValueOf(row1), "start");
}

TEST_F(PropertyEditorTest, SetValueAndNavigate)
{
    Click(NamePoint(1));
    log.clear();
    // SetValue goes through the same changing and changed pair and refreshes the open editor.
    EXPECT_TRUE(list->SetValue(row1, QStringLiteral("set")));
    EXPECT_EQ(log, (Log{"changing:e1", "changed:e1"}));
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "set");

    log.clear();
    vetoChange = true;
    // A veto returns false before changed. A refusing row returns false only after changed was
    // emitted.
    EXPECT_FALSE(list->SetValue(row2, QStringLiteral("no")));
    EXPECT_EQ(log, (Log{"changing:e2"}));
    EXPECT_EQ(ValueOf(row2), "start");

    log.clear();
    vetoChange = false;
    row2->refuse = true;
    EXPECT_FALSE(list->SetValue(row2, QStringLiteral("no")));
    EXPECT_EQ(log, (Log{"changing:e2", "changed:e2"}));
    EXPECT_FALSE(list->SetValue(nullptr, QStringLiteral("x")));

    log.clear();
    // Navigate moves the selection and the editor along with it, and emits only selChanged, with
    // no lbnsel. Two Ups reach the category, which closes the editor.
    list->Navigate(Qt::Key_Down);
    EXPECT_EQ(list->GetCurSel(), 2);
    EXPECT_EQ(list->GetEditIndex(), 2);
    EXPECT_EQ(log, (Log{"sel:e2"}));
    list->Navigate(Qt::Key_Down); // stays on the last row
    EXPECT_EQ(list->GetCurSel(), 2);
    list->Navigate(Qt::Key_Up);
    list->Navigate(Qt::Key_Up);
    EXPECT_EQ(list->GetCurSel(), 0);
    EXPECT_EQ(list->GetEditor(), nullptr);
}

TEST_F(PropertyEditorTest, CharacterOpensTheEditorAndIsPassedOn)
{
    list->SetCurSel(1);
    log.clear();
    // The key opens the editor on the selected editable row and is typed into it, after "start",
    // with no signal or handler call.
    QTest::keyClick(list.get(), Qt::Key_X, Qt::NoModifier);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text(), "startx");
    EXPECT_EQ(log, (Log{}));
}

TEST_F(PropertyEditorTest, EditorClosesOnResizeScrollAndFold)
{
    Click(NamePoint(1));
    ASSERT_NE(Editor(), nullptr);
    list->resize(260, 200);
    // The resize is a selection change: the row is edited again, in its new place.
    ASSERT_NE(Editor(), nullptr);
    // The new place follows the divider recomputed for the new width.
    EXPECT_EQ(row1->lastRect.left(), 12 + list->GetDivider() + 1);

    // Folding the category above the edited row closes its editor.
    list->CollapseCategory(list->GetRowAt(0));
    EXPECT_EQ(list->GetEditor(), nullptr);
    list->ExpandCategory(list->GetRowAt(0));
    list->SetCurSel(1);
    EXPECT_TRUE(list->OpenEditor(row1, 1));
    list->AppendRow(MakeReadOnlyRow("below", "x", 0)); // behind the edited row: it stays
    EXPECT_NE(list->GetEditor(), nullptr);
    list->InsertRow(1, MakeReadOnlyRow("above", "x", 0)); // the row would move away from its editor
    EXPECT_EQ(list->GetEditor(), nullptr);
    EXPECT_EQ(Label(list->GetSelectedRow()), "e1");
    // Removing "above" and "below" leaves Cat, e1 and e2. Deleting e2 after the edited row still
    // closes the editor, unlike the append.
    list->DeleteRow(1);
    list->DeleteRow(3);
    EXPECT_TRUE(list->OpenEditor(row1, 1));
    list->DeleteRow(2);
    EXPECT_EQ(list->GetEditor(), nullptr);

    // Thirty more rows make the list scroll. Scrolling closes the editor, and the top index
    // follows the scroll bar value.
    for (int i = 0; i < 30; ++i)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict" // GCC 12 warns falsely inside std::string here
        list->AppendRow(MakeReadOnlyRow("r" + std::to_string(i), "x", 0));
#pragma GCC diagnostic pop
    list->SetCurSel(1);
    EXPECT_TRUE(list->OpenEditor(row1, 1));
    list->verticalScrollBar()->setValue(3);
    EXPECT_EQ(list->GetEditor(), nullptr);
    EXPECT_EQ(list->GetTopIndex(), 3);
}

// --- look ---

TEST_F(PropertyListTest, LookFollowsStyleAndSettings)
{
    // The category font is bold by default, not bold with the caption or face style, and bold
    // again with keep-selection alone.
    EXPECT_TRUE(list->GetDrawContext().categoryFont.bold());
    list->SetListStyle(PLSTYLE_GUTTER | PLSTYLE_CAPTION);
    EXPECT_FALSE(list->GetDrawContext().categoryFont.bold());
    EXPECT_EQ(list->GetDrawContext().listStyle, 9u);
    list->SetListStyle(PLSTYLE_FACE);
    EXPECT_FALSE(list->GetDrawContext().categoryFont.bold());
    list->SetListStyle(PLSTYLE_KEEPSELECTION);
    EXPECT_TRUE(list->GetDrawContext().categoryFont.bold());

    const int before = list->GetItemHeight();
    QFont big = list->font();
    big.setPointSize(big.pointSize() * 2);
    list->setFont(big);
    EXPECT_GT(list->GetItemHeight(), before);
    // The item height is the font's line height plus 3, and it follows a font change.
    EXPECT_EQ(list->GetItemHeight(), QFontMetrics(big).height() + 3);

    QPalette pal = list->palette();
    pal.setColor(QPalette::Base, QColor(10, 20, 30));
    list->setPalette(pal);
    // The background colour is taken from the palette's Base role.
    EXPECT_EQ(list->GetDrawContext().backColor, QColor(10, 20, 30));
}

class PropertyPaintTest : public PropertyListTest {
protected:
    void SetUp() override
    {
        PropertyListTest::SetUp();
        // A smaller list with rows Camera 0, Make 1, Model 2, Image 3 and Width 4; the long model
        // value cannot fit its part.
        list->resize(200, 120);
        list->SetListStyle(PLSTYLE_GUTTER | PLSTYLE_CAPTION);
        list->AppendRow(MakeCategoryRow("Camera", 1));
        list->AppendRow(MakeReadOnlyRow("Make", "Maker", 2));
        list->AppendRow(MakeReadOnlyRow("Model", "A very long model name that cannot fit the value part", 3));
        list->AppendRow(MakeCategoryRow("Image", 4));
        list->AppendRow(MakeReadOnlyRow("Width", "4000", 5));
    }
    QImage Grab() const { return list->viewport()->grab().toImage(); }
    QColor At(const QImage& img, int x, int y) const { return img.pixelColor(x, y); }
};

TEST_F(PropertyPaintTest, CategoryBandGutterAndDivider)
{
    ShowFocused();
    const QImage img = Grab();
    const PropertyDrawContext& dc = list->GetDrawContext();
    const int split = 12 + list->GetDivider();
    const QRect cat = list->GetItemRect(0);
    const QRect value = list->GetItemRect(1);

    // The band runs white to grey across the whole row, without a divider line.
    const QColor top = At(img, split + 30, cat.top());
    // Sampled 30 pixels right of the split, away from the gutter and glyph: near white at the top
    // and grey at the bottom. Equal pixels at split and three to the right show no divider in the
    // band.
    const QColor bottom = At(img, split + 30, cat.bottom() - 1);
    EXPECT_GE(top.red(), 245);
    EXPECT_LE(bottom.red(), 205);
    EXPECT_GE(bottom.red(), 190);
    EXPECT_EQ(At(img, split, cat.top() + 2), At(img, split + 3, cat.top() + 2));

    // Value rows: the divider line and the bottom line in the border colour.
    EXPECT_EQ(At(img, split, value.top() + 2), dc.borderColor);
    EXPECT_EQ(At(img, split + 40, value.bottom()), dc.borderColor);
    // Inside the value row, one pixel from the lines, the plain background shows.
    EXPECT_EQ(At(img, split + 2, value.top() + 1), dc.backColor);

    // The gutter is tinted, the same on every row.
    const QColor gutter = At(img, 4, value.top() + 2);
    // The tint leans blue and is compared across the Make and Width rows.
    EXPECT_NE(gutter, dc.backColor);
    EXPECT_GT(gutter.blue(), gutter.red());
    EXPECT_EQ(At(img, 4, list->GetItemRect(4).top() + 2), gutter);

    // The fold glyph: a black box with a white inside in the category's gutter.
    const int cy = cat.top() + cat.height() / 2;
    // The glyph is centred at x 6, with its box edges 4 pixels to either side and a white inside.
    // The vertical stroke 2 pixels above the centre appears only when the category is folded,
    // turning minus into plus.
    EXPECT_EQ(At(img, 6 - 4, cy), QColor(Qt::black));
    EXPECT_EQ(At(img, 6 + 4, cy), QColor(Qt::black));
    EXPECT_EQ(At(img, 6 - 3, cy - 3), QColor(Qt::white));
    EXPECT_EQ(At(img, 6, cy), QColor(Qt::black));     // the minus stroke
    EXPECT_EQ(At(img, 6, cy - 2), QColor(Qt::white)); // no plus while unfolded
    list->CollapseCategory(list->GetRowAt(0));
    const QImage folded = Grab();
    EXPECT_EQ(At(folded, 6, cy - 2), QColor(Qt::black));

    // Below the rows the list is plain background.
    EXPECT_EQ(At(folded, 100, list->viewport()->height() - 2), dc.backColor);
}

TEST_F(PropertyPaintTest, SelectionNeedsTheFocusUnlessKept)
{
    ShowFocused();
    list->SetCurSel(1);
    const QRect row = list->GetItemRect(1);
    // Just inside the name part, one pixel below the row's top.
    const QPoint inName(12 + 4, row.top() + 1);
    // The name box is made from the palette; in the light one it stays close
    // to the classic greyish blue RGB(177, 185, 207).
    const QColor box = list->GetDrawContext().selectedNameBoxColor;
    EXPECT_LE(std::abs(box.red() - 177) + std::abs(box.green() - 185) + std::abs(box.blue() - 207), 24)
        << box.name().toStdString();
    EXPECT_EQ(At(Grab(), inName.x(), inName.y()), box);

    list->clearFocus();
    // Without focus the name part is painted as background, unless keep-selection is set.
    EXPECT_EQ(At(Grab(), inName.x(), inName.y()), list->GetDrawContext().backColor);

    list->SetListStyle(PLSTYLE_GUTTER | PLSTYLE_CAPTION | PLSTYLE_KEEPSELECTION);
    EXPECT_EQ(At(Grab(), inName.x(), inName.y()), box);

    // Plain style: the name is filled with the highlight.
    list->SetListStyle(PLSTYLE_KEEPSELECTION);
    EXPECT_EQ(At(Grab(), 4, row.top() + 1), list->GetDrawContext().selBackColor);
}

TEST_F(PropertyPaintTest, RowColoursAndPaintingEveryStyle)
{
    auto* make = dynamic_cast<CPropertyReadOnlyItem*>(list->GetRowAt(1));
    ASSERT_NE(make, nullptr);
    make->SetBackColor(QColor(255, 0, 0));
    // The value starts with eight spaces, so a point five pixels in still lies behind the text,
    // while near the right edge only the list's background shows.
    make->AssignValue(QStringLiteral("        x"));
    ShowFocused();
    const QRect value = list->GetValuePartRect(1);
    const QImage img = Grab();
    // The own back colour lies behind the text only.
    EXPECT_EQ(At(img, value.left() + 5, value.center().y()), QColor(255, 0, 0));
    EXPECT_EQ(At(img, value.right() - 2, value.center().y()), list->GetDrawContext().backColor);

    list->GetRowAt(2)->SetEnabledState(false);
    make->SetIcon(QApplication::style()->standardIcon(QStyle::SP_FileIcon));
    // Every listed style is painted with each selection from none (-1) to the last row, with a
    // disabled row and an icon present; only a non-null grab is required.
    const unsigned styles[] = {0, PLSTYLE_GUTTER, PLSTYLE_GUTTER | PLSTYLE_FACE,
                               PLSTYLE_GUTTER | PLSTYLE_SHADOW | PLSTYLE_KEEPSELECTION,
                               PLSTYLE_FACE | PLSTYLE_FIXEDSPLIT};
    for (unsigned style : styles) {
        list->SetListStyle(style);
        for (int sel = -1; sel < list->GetCount(); ++sel) {
            list->SetCurSel(sel);
            EXPECT_FALSE(Grab().isNull()) << style;
        }
    }
    // A tiny list still paints.
    list->resize(8, 8);
    EXPECT_FALSE(Grab().isNull());
}

TEST(PropertyDrawTextTest, EndEllipsisKeepsTextInsideItsRect)
{
    QImage img(120, 20, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setPen(Qt::black);
        // Forty W's are far wider than the 60-pixel rect, so the text must be elided. Any
        // non-white pixel at x 60 or beyond fails.
        DrawRowText(p, QRect(0, 0, 60, 20), QString(40, QChar('W')),
                    DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
    }
    bool inked = false;
    for (int y = 0; y < img.height(); ++y) {
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixelColor(x, y) != QColor(Qt::white)) {
                EXPECT_LT(x, 60);
                inked = true;
            }
        }
    }
    EXPECT_TRUE(inked);
}

} // namespace
