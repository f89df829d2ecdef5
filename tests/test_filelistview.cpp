// The file list: columns from the frame's array, texts formatted by the tag
// registry on demand, sorting by header clicks, batched row insertion.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "app/filelistview.h"
#include "imilib/imiconvert.h"
#include "imilib/imivarfactory.h"
#include "imilib/tagsregistry.h"
#include "tests/support/accessibleevents_testutil.h"
#include "tests/support/app_testutil.h"

using namespace IMILib;

namespace {

CImiRef<CImiVar> MakeValue(ImiTypeCode type, const std::string& text)
{
    CImiRef<CImiVar> v = CreateVarForType(CImiType(type));
    EXPECT_TRUE(v && v->FromString(text, -1)) << type << " " << text;
    return v;
}

class FileListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        exposure = registry.GetIdByPath("/Exif/Photo/ExposureTime");
        make = registry.GetIdByPath("/Exif/Image/Make");
        ASSERT_NE(exposure, 0u);
        ASSERT_NE(make, 0u);
        columns = {{exposure, 100}, {make, 120}};
        view = std::make_unique<CFileListView>(&columns, CFileListView::ImageOpener());
        view->resize(500, 300);
        view->ResetColumns();
        view->show();
    }

    // A row with an exposure time (empty text: none) and a maker.
    FileListPosition Add(const std::string& time, const std::string& maker)
    {
        auto item = std::make_unique<FileListItem>();
        item->values.resize(2);
        if (!time.empty())
            item->values[0] = MakeValue(IMI_TYPE_URATIONAL, time);
        item->values[1] = MakeValue(IMI_TYPE_ASCII, maker);
        return view->AddRecord(std::move(item));
    }

    // The makers of the rows, top to bottom.
    std::string Order()
    {
        CFileListModel* model = view->GetModel();
        model->FlushPendingRows();
        std::string order;
        for (int r = 0; r < model->rowCount(); ++r)
            order += model->data(model->index(r, 1)).toString().toStdString();
        return order;
    }

    void ClickHeader(int column)
    {
        QHeaderView* header = view->GetListCtrl()->horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

    CTagsRegistry registry;
    ImiTagId exposure = 0, make = 0;
    std::vector<FileListColumn> columns;
    std::unique_ptr<CFileListView> view;
};

TEST_F(FileListTest, HeaderClicksSortAscendingThenReverse)
{
    Add("1/60", "a");
    Add("", "b");
    Add("1/4000", "c");
    Add("1/250", "d");
    CFileListViewCtrl* list = view->GetListCtrl();
    QHeaderView* header = list->horizontalHeader();
    EXPECT_EQ(Order(), "abcd");
    list->selectRow(2); // "c" keeps its selection through every sort

    ClickHeader(0);
    EXPECT_EQ(Order(), "bcda"); // the row without a value first
    EXPECT_EQ(list->GetSortColumn(), 0);
    EXPECT_EQ(header->sortIndicatorSection(), 0);
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    ClickHeader(0);
    EXPECT_EQ(Order(), "adcb"); // reversed: the row without a value last
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
    ClickHeader(1);
    EXPECT_EQ(Order(), "abcd");
    EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
    ClickHeader(0); // another column starts ascending again
    EXPECT_EQ(Order(), "bcda");
    EXPECT_EQ(list->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(list->model()->data(list->selectionModel()->selectedRows().at(0).siblingAtColumn(1)).toString(),
              QStringLiteral("c"));

    // A new file clears the sort mark and goes to the end.
    Add("1/1000", "e");
    EXPECT_EQ(list->GetSortColumn(), -1);
    EXPECT_EQ(header->sortIndicatorSection(), -1);
    EXPECT_EQ(Order(), "bcdae");
    // The next click on the same column sorts ascending.
    ClickHeader(0);
    EXPECT_EQ(Order(), "bceda");
}

TEST_F(FileListTest, TheValueOrderIsTotalAcrossKinds)
{
    // Values of several kinds may meet in one column; sorting needs one order.
    const std::vector<CImiRef<CImiVar>> values = {
        CImiRef<CImiVar>(),
        MakeValue(IMI_TYPE_USHORT, "5"),
        MakeValue(IMI_TYPE_USHORT, "17"),
        MakeValue(IMI_TYPE_ULONG, "7"),
        MakeValue(IMI_TYPE_URATIONAL, "1/2"),
        MakeValue(IMI_TYPE_SRATIONAL, "-3/2"),
        MakeValue(IMI_TYPE_ASCII, "Canon"),
        MakeValue(IMI_TYPE_ASCII, "canon"),
        MakeValue(IMI_TYPE_BYTE, "1 2"),
        CImiRef<CImiVar>(),
    };
    const auto cmp = [&](std::size_t i, std::size_t j) {
        return CFileListModel::CompareValues(values[i].Get(), values[j].Get());
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(cmp(i, i), 0);
        for (std::size_t j = 0; j < values.size(); ++j) {
            EXPECT_EQ(cmp(i, j), -cmp(j, i)) << i << " " << j;
            for (std::size_t k = 0; k < values.size(); ++k) {
                if (cmp(i, j) <= 0 && cmp(j, k) <= 0) {
                    EXPECT_LE(cmp(i, k), 0) << i << " " << j << " " << k;
                }
            }
        }
    }
    EXPECT_EQ(cmp(0, 9), 0); // two rows without a value are equal
    EXPECT_LT(cmp(0, 1), 0);
    EXPECT_LT(cmp(1, 2), 0); // 5 before 17
}

TEST_F(FileListTest, CellTextsComeFromTheRegistry)
{
    Add("1/250", "NIKON CORPORATION");
    Add("", "");
    CFileListModel* model = view->GetModel();
    model->FlushPendingRows();
    const FileListItem* first = view->GetItem(model->GetPosition(0));
    EXPECT_EQ(model->data(model->index(0, 0)).toString().toStdString(),
              registry.GetValueText(exposure, first->values[0]));
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), QStringLiteral("NIKON CORPORATION"));
    // A file without a value shows an empty cell, not the registry's "<undefined>".
    EXPECT_EQ(model->data(model->index(1, 0)).toString(), QString());
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString().toStdString(), registry.GetTagTitle(exposure));
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString().toStdString(), registry.GetTagTitle(make));

    // A text longer than a cell holds is cut without splitting a character.
    std::string longText;
    for (int i = 0; i < 300; ++i)
        longText += "\xC3\xA9"; // é
    Add("1/2", longText);
    model->FlushPendingRows();
    const std::string cut = model->GetCellText(1, *view->GetItem(model->GetPosition(2)));
    EXPECT_LE(cut.size(), CFileListModel::kMaxCellText);
    EXPECT_GE(cut.size(), CFileListModel::kMaxCellText - 1);
    EXPECT_TRUE(IsValidUtf8(cut));
}

TEST_F(FileListTest, NumericColumnsAlignRightUnlessTheTagNamesItsValues)
{
    // One tag of each kind, as the registry holds them.
    struct Wanted {
        ImiTypeCode type;
        bool enumerated;
        Qt::Alignment alignment;
        ImiTagId id = 0;
    };
    std::vector<Wanted> wanted = {
        {IMI_TYPE_USHORT, false, Qt::AlignRight},    {IMI_TYPE_USHORT, true, Qt::AlignLeft},
        {IMI_TYPE_URATIONAL, false, Qt::AlignRight}, {IMI_TYPE_SRATIONAL, false, Qt::AlignRight},
        {IMI_TYPE_BYTE, false, Qt::AlignLeft},       {IMI_TYPE_ASCII, false, Qt::AlignLeft},
    };
    for (CTagsRegNodeIterator it(registry.GetRoot(), IMI_RUNTIME_CLASS(CTagsRegNodeTag)); it.IsValid();
         it.MoveNext()) {
        const auto* tag = ImiDynamicCast<CTagsRegNodeTag>(it.GetCurrent().Get());
        const bool enumerated = tag->IsKindOf(IMI_RUNTIME_CLASS(CTagsRegNodeEnum));
        for (Wanted& w : wanted) {
            if (!w.id && tag->GetType() == w.type && enumerated == w.enumerated)
                w.id = registry.GetNodeId(tag);
        }
    }
    columns.clear();
    for (const Wanted& w : wanted) {
        ASSERT_NE(w.id, 0u) << w.type;
        columns.push_back({w.id, 80});
    }
    columns.push_back({0x02011234, 90}); // a tag the registry does not hold
    view->ResetColumns();
    CFileListModel* model = view->GetModel();
    ASSERT_EQ(model->columnCount(), static_cast<int>(columns.size()));
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        const auto alignment = model->headerData(static_cast<int>(i), Qt::Horizontal, Qt::TextAlignmentRole)
                                   .value<Qt::Alignment>();
        EXPECT_EQ(alignment & Qt::AlignHorizontal_Mask, wanted[i].alignment) << i;
    }
    EXPECT_EQ(model->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Unknown tag [02011234]"));
    EXPECT_EQ(view->GetListCtrl()->horizontalHeader()->count(), 7);
    EXPECT_EQ(view->GetListCtrl()->horizontalHeader()->sectionSize(6), 90);
}

TEST_F(FileListTest, TheFirstFileTakesTheFocusAndTheSelection)
{
    QSignalSpy focus(view.get(), &CFileListView::FocusedRowChanged);
    EXPECT_EQ(view->GetFocusedPosition(), 0u);
    const FileListPosition first = Add("1/60", "a");
    EXPECT_EQ(view->GetFocusedPosition(), first);
    EXPECT_EQ(view->GetListCtrl()->selectionModel()->selectedRows().size(), 1);
    Add("1/30", "b");
    Add("1/15", "c");
    view->GetModel()->FlushPendingRows();
    EXPECT_EQ(view->GetFocusedPosition(), first);
    ASSERT_EQ(focus.count(), 1);
    EXPECT_EQ(focus.at(0).at(0).toInt(), 0);

    view->Clear();
    EXPECT_EQ(view->GetModel()->rowCount(), 0);
    EXPECT_EQ(view->GetModel()->GetRecordCount(), 0u);
    EXPECT_EQ(view->GetItem(first), nullptr);
    const FileListPosition again = Add("1/8", "d");
    EXPECT_EQ(view->GetFocusedPosition(), again);
}

// A screen reader hears of the focused file where the focus is: not while
// the list fills without the focus (a folder opened from the tree), and with
// the list, once Qt has named it, when the list takes the focus.
TEST_F(FileListTest, TheFocusedFileIsHeardOnlyWithTheFocus)
{
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    CFileListViewCtrl* list = view->GetListCtrl();
    auto* elsewhere = new QLineEdit(view.get()); // holds the focus meanwhile
    elsewhere->show();
    elsewhere->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(elsewhere->hasFocus());
    a11ytest::AccessibleEventRecorder heard;
    Add("1/60", "a");
    Add("1/30", "b");
    Add("1/15", "c");
    view->GetModel()->FlushPendingRows();
    list->setCurrentIndex(view->GetModel()->index(1, 1));
    ASSERT_FALSE(list->hasFocus());
    EXPECT_TRUE(heard.Of(QAccessible::Focus, list).empty());

    list->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    std::vector<a11ytest::HeardEvent> focus = heard.Of(QAccessible::Focus, list);
    ASSERT_FALSE(focus.empty());
    EXPECT_GE(focus.back().child, 0);
    EXPECT_EQ(focus.back().name, QStringLiteral("b"));

    heard.Clear();
    QTest::keyClick(list, Qt::Key_Down);
    focus = heard.Of(QAccessible::Focus, list);
    ASSERT_EQ(focus.size(), 1u);
    EXPECT_EQ(focus[0].name, QStringLiteral("c"));
}

TEST_F(FileListTest, TheFirstScreenfulShowsAtOnceThenRowsArriveInBatches)
{
    for (const int height : {300, 700}) {
        SCOPED_TRACE(height);
        view->Clear();
        view->resize(500, height);
        QCoreApplication::processEvents();
        CFileListModel* model = view->GetModel();
        const int screen = static_cast<int>(model->GetScreenRows());
        ASSERT_GT(screen, 1);
        QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
        const int files = 3000;
        for (int i = 0; i < files; ++i) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict" // GCC 12 warns falsely inside std::string here
            Add("1/100", "m" + std::to_string(i));
#pragma GCC diagnostic pop
            // Each row of the first screenful at once, no timer waited for;
            // the next ones wait.
            if (i < 2 * screen) {
                EXPECT_EQ(model->rowCount(), std::min(i + 1, screen)) << i;
            }
        }
        const int batches = files / static_cast<int>(CFileListModel::kMaxPendingRows) + 2;
        EXPECT_LE(inserted.count(), screen + batches);
        ASSERT_TRUE(WaitUntil([&] { return model->rowCount() == files; }, 10000));
        EXPECT_EQ(model->GetPendingCount(), 0u);
        EXPECT_LE(inserted.count(), screen + batches);
        EXPECT_EQ(model->data(model->index(files - 1, 1)).toString(), QStringLiteral("m2999"));
        // The screenful is what the view shows: its last row is the one at the lower edge.
        CFileListViewCtrl* list = view->GetListCtrl();
        EXPECT_EQ(list->rowAt(list->viewport()->height() - 1) + 1, screen);
    }
}

TEST_F(FileListTest, RowsComingFastAreDrawnTogether)
{
    CFileListViewCtrl* list = view->GetListCtrl();
    Add("1/100", "a");
    EXPECT_TRUE(list->updatesEnabled()); // the first row is drawn as usual
    Add("1/100", "b");
    Add("1/100", "c");
    EXPECT_EQ(view->GetModel()->rowCount(), 3); // in the view at once
    EXPECT_FALSE(list->updatesEnabled());       // drawn once the interval ends
    ASSERT_TRUE(WaitUntil([&] { return list->updatesEnabled(); }, 5000));
    EXPECT_EQ(Order(), "abc");
}

TEST_F(FileListTest, ColumnWidthsGoBackIntoTheArray)
{
    QHeaderView* header = view->GetListCtrl()->horizontalHeader();
    EXPECT_EQ(header->sectionSize(0), 100);
    EXPECT_EQ(header->sectionSize(1), 120);
    header->resizeSection(1, 157);
    EXPECT_EQ(columns[1].width, 157);
    EXPECT_EQ(columns[0].width, 100);

    columns[0].width = 64;
    view->ResetColumns();
    EXPECT_EQ(header->sectionSize(0), 64);
    EXPECT_EQ(header->sectionSize(1), 157);
}

TEST_F(FileListTest, AnEmptyColumnArrayStillTakesRows)
{
    columns.clear();
    view->ResetColumns();
    EXPECT_EQ(view->GetModel()->columnCount(), 0);
    auto item = std::make_unique<FileListItem>();
    EXPECT_NE(view->AddRecord(std::move(item)), 0u);
    EXPECT_EQ(view->GetModel()->rowCount(), 1);
    view->GetListCtrl()->SortByHeaderClick(0); // nothing to sort by
    EXPECT_EQ(view->GetListCtrl()->GetSortColumn(), -1);
}

} // namespace
