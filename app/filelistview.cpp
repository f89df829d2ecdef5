/*
 * Shows a folder's files as a table with one column per chosen metadata tag. CFileListModel keeps
 * each file's record in a map keyed by a position number that only grows, and m_rows lists the
 * positions in display order. Files appended after the first screenful wait in m_pending until a
 * single-shot timer or a batch limit inserts them together. CFileListViewCtrl is the QTableView:
 * it gives every row one fixed height, tells the model how many rows fill the viewport, holds back
 * drawing while rows pour in, and sorts on header clicks. CFileListView joins the two, keeps
 * column widths in the caller's column vector, and builds each record by opening the image for
 * just the column tags.
 */
#include "app/filelistview.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTimer>
#include <QVBoxLayout>

#include "app/accessibleevent.h"
#include "app/focusframe.h"
#include "app/platform/shellimagelist.h"
#include "imilib/imiconvert.h"
#include "imilib/imiimage.h"
#include "imilib/imimetadata.h"
#include "imilib/tagsregistry.h"
#include "imilib/tagsregnode.h"

using namespace IMILib;

namespace {

// The registry singleton may be null, so every caller here checks it before use.
const CTagsRegistry* Registry()
{
    return CTagsRegistry::GetInstance();
}

// An empty reference when there is no registry or the id is not at tag level; otherwise the node
// is looked up by the id's family, group and tag parts.
CImiRef<CTagsRegNode> FindTagNode(ImiTagId id)
{
    if (!Registry() || !IsTagIdTagLevel(id))
        return CImiRef<CTagsRegNode>();
    return Registry()->FindNodeByIds({GetTagIdFamily(id), GetTagIdGroup(id), GetTagIdTag(id)});
}

// Right-aligned: the plain numeric types, unless the tag names its values.
Qt::Alignment GetColumnAlignment(ImiTagId id)
{
    const CImiRef<CTagsRegNode> node = FindTagNode(id);
    const auto* tag = ImiDynamicCast<CTagsRegNodeTag>(node.Get());
    // A node that is not a tag, such as a group or family, is also left-aligned.
    if (!tag || tag->IsKindOf(IMI_RUNTIME_CLASS(CTagsRegNodeEnum)))
        return Qt::AlignLeft;
    switch (tag->GetType()) {
    case IMI_TYPE_USHORT:
    case IMI_TYPE_ULONG:
    case IMI_TYPE_URATIONAL:
    case IMI_TYPE_SLONG:
    case IMI_TYPE_SRATIONAL:
        return Qt::AlignRight;
    case IMI_TYPE_BYTE:
    case IMI_TYPE_ASCII:
    case IMI_TYPE_UNDEFINED:
    case IMI_TYPE_IPTCDATE:
    case IMI_TYPE_IPTCTIME:
    case IMI_TYPE_SYSDATETIME:
    case IMI_TYPE_XMPTEXT:
    case IMI_TYPE_XMPARRAY:
        return Qt::AlignLeft;
    }
    // Reached only by a type code that none of the cases above lists.
    return Qt::AlignLeft;
}

// Only the IPTC date, IPTC time and system date-time types get a sort kind of their own; every
// other listed type sorts as LVCOLSORT_CUSTOM.
int GetColumnSortType(ImiTagId id)
{
    switch (Registry() ? Registry()->GetTagType(id) : ImiTypeCode{}) {
    case IMI_TYPE_IPTCDATE:
        return LVCOLSORT_DATE;
    case IMI_TYPE_IPTCTIME:
        return LVCOLSORT_TIME;
    case IMI_TYPE_SYSDATETIME:
        return LVCOLSORT_DATETIME;
    case IMI_TYPE_BYTE:
    case IMI_TYPE_ASCII:
    case IMI_TYPE_USHORT:
    case IMI_TYPE_ULONG:
    case IMI_TYPE_URATIONAL:
    case IMI_TYPE_UNDEFINED:
    case IMI_TYPE_SLONG:
    case IMI_TYPE_SRATIONAL:
    case IMI_TYPE_XMPTEXT:
    case IMI_TYPE_XMPARRAY:
        return LVCOLSORT_CUSTOM;
    }
    return LVCOLSORT_CUSTOM;
}

// Cuts a text to at most max bytes without splitting a character.
void CutText(std::string& text, std::size_t max)
{
    // Nothing is cut when the text already fits, and then max may equal the size without indexing
    // past the end.
    if (text.size() <= max)
        return;
    std::size_t n = max;
    // Steps back over UTF-8 continuation bytes. For example, "abcdéf" is 7 bytes with é at bytes 4
    // and 5; with max 5, byte 5 is a continuation byte, so n becomes 4 and the result is "abcd".
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    text.resize(n);
}

} // namespace

// ---- CFileListModel -------------------------------------------------------------------------------

CFileListModel::CFileListModel(std::vector<FileListColumn>* columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(columns)
{
    // Single-shot, and Append starts it only when it is idle, so a batch waits at most one
    // interval after its first pending row.
    m_flushTimer = new QTimer(this);
    m_flushTimer->setSingleShot(true);
    m_flushTimer->setInterval(kFlushIntervalMs);
    connect(m_flushTimer, &QTimer::timeout, this, &CFileListModel::FlushPendingRows);
}

CFileListModel::~CFileListModel() = default;

int CFileListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int CFileListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_info.size());
}

Qt::ItemFlags CFileListModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? (Qt::ItemIsEnabled | Qt::ItemIsSelectable) : Qt::NoItemFlags;
}

// Works out each column's title, alignment and sort kind once, so data() and headerData() read
// m_info and never ask the registry for them again.
void CFileListModel::BuildColumns()
{
    m_info.clear();
    if (!m_columns)
        return;
    m_info.reserve(m_columns->size());
    for (const FileListColumn& column : *m_columns) {
        ColumnInfo info;
        info.tag = column.tag;
        info.title =
            Registry() ? QString::fromStdString(ToValidUtf8(Registry()->GetTagTitle(column.tag))) : QString();
        info.alignment = GetColumnAlignment(column.tag);
        info.sortType = ::GetColumnSortType(column.tag);
        m_info.push_back(info);
    }
}

ImiTagId CFileListModel::GetColumnTag(int column) const
{
    // Column 0 is the answer for any column out of range.
    return column >= 0 && static_cast<std::size_t>(column) < m_info.size() ? m_info[column].tag : 0;
}

int CFileListModel::GetColumnSortType(int column) const
{
    return column >= 0 && static_cast<std::size_t>(column) < m_info.size() ? m_info[column].sortType
                                                                           : LVCOLSORT_CUSTOM;
}

QVariant CFileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || static_cast<std::size_t>(section) >= m_info.size())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return m_info[section].title;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(m_info[section].alignment | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

const CImiVar* CFileListModel::GetValue(FileListPosition position, int column) const
{
    // Null for an unknown position, a column beyond the record's values, or an empty value.
    const FileListItem* item = GetItem(position);
    if (!item || column < 0 || static_cast<std::size_t>(column) >= item->values.size())
        return nullptr;
    return item->values[column].Get();
}

std::string CFileListModel::GetCellText(int column, const FileListItem& item) const
{
    // Any out-of-range column, empty value or missing registry gives an empty cell.
    if (column < 0 || static_cast<std::size_t>(column) >= item.values.size() ||
        static_cast<std::size_t>(column) >= m_info.size() || !item.values[column])
        return std::string();
    if (!Registry())
        return std::string();
    std::string text = Registry()->GetValueText(m_info[column].tag, item.values[column]);
    // The registry's text is cut to at most kMaxCellText bytes and never splits a character.
    CutText(text, kMaxCellText);
    return text;
}

QVariant CFileListModel::GetIcon(const FileListItem& item) const
{
    // Every file of a kind shares its icon; the image list keeps them.
    std::string path;
    // The parsing name serves as the path; whether the item is a folder goes to the image list
    // with that path.
    if (!GetItemDisplayName(item.folder.get(), item.child, SHGDN_FORPARSING, path))
        return QVariant();
    CShellImageList& icons = CShellImageList::Instance();
    const int index = icons.GetIconIndex(path, SHELL_ITEM_FILE, (item.attributes & SFGAO_FOLDER) != 0, false);
    return index < 0 ? QVariant() : QVariant(icons.GetIcon(index));
}

QVariant CFileListModel::data(const QModelIndex& index, int role) const
{
    // The bounds check matters because the view may still ask for an index from before a removal
    // or reset.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return QVariant();
    // A row holds only a position; its record is looked up in the map.
    const FileListItem* item = GetItem(m_rows[static_cast<std::size_t>(index.row())]);
    return item ? OnGetDispInfo(*item, index.column(), role) : QVariant();
}

QVariant CFileListModel::OnGetDispInfo(const FileListItem& item, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(ToValidUtf8(GetCellText(column, item)));
    case Qt::DecorationRole:
        return column == 0 ? GetIcon(item) : QVariant();
    case Qt::TextAlignmentRole:
        // Safe to index m_info here because data() already limited the column to columnCount(),
        // which is m_info.size().
        return QVariant::fromValue(m_info[static_cast<std::size_t>(column)].alignment | Qt::AlignVCenter);
    default:
        return QVariant();
    }
}

void CFileListModel::ResetColumns()
{
    // The timer is stopped first so that a late flush cannot insert positions whose records are
    // cleared here.
    m_flushTimer->stop();
    beginResetModel();
    m_rows.clear();
    m_pending.clear();
    m_records.clear();
    // Rebuilt inside the same reset, so the view sees the new column count and the empty rows in
    // one step.
    BuildColumns();
    endResetModel();
}

void CFileListModel::Clear()
{
    m_flushTimer->stop();
    beginResetModel();
    m_rows.clear();
    m_pending.clear();
    m_records.clear();
    endResetModel();
}

FileListPosition CFileListModel::Append(std::unique_ptr<FileListItem> item)
{
    if (!item)
        return 0;
    // The counter is pre-incremented and neither Clear nor ResetColumns resets it, so a position
    // is never handed out twice by one model. 0 stays the "no record" answer.
    const FileListPosition position = ++m_nextPosition;
    m_records.emplace(position, std::move(item));
    // While any row waits in m_pending, later rows wait too, so the display order stays the append
    // order. With 20 screen rows, files 1 to 20 show one by one, and file 21 waits.
    if (m_pending.empty() && m_rows.size() < std::max<std::size_t>(m_screenRows, 1)) {
        // The folder's first screenful shows as it comes.
        const int row = rowCount();
        beginInsertRows(QModelIndex(), row, row);
        m_rows.push_back(position);
        endInsertRows();
        return position;
    }
    // Later rows are shown in batches, so that a big folder does not redraw
    // the list once per file.
    m_pending.push_back(position);
    // A full batch is inserted at once rather than waiting for the timer.
    if (m_pending.size() >= kMaxPendingRows)
        FlushPendingRows();
    else if (!m_flushTimer->isActive())
        m_flushTimer->start();
    return position;
}

bool CFileListModel::Remove(FileListPosition position)
{
    if (m_records.find(position) == m_records.end())
        return false;
    // A shown row is removed through the model's signals; a row not yet shown only leaves the
    // pending list.
    if (const int row = FindRow(position); row >= 0) {
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.erase(m_rows.begin() + row);
        endRemoveRows();
    } else {
        m_pending.erase(std::remove(m_pending.begin(), m_pending.end(), position), m_pending.end());
    }
    OnDeleteItem(position);
    return true;
}

void CFileListModel::OnDeleteItem(FileListPosition position)
{
    m_records.erase(position);
}

void CFileListModel::FlushPendingRows()
{
    m_flushTimer->stop();
    if (m_pending.empty())
        return;
    // All pending rows go in as one insertion at the end. With 20 rows shown and 5 pending, rows
    // 20 to 24 are inserted.
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(m_pending.size()) - 1);
    m_rows.insert(m_rows.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();
    endInsertRows();
}

FileListItem* CFileListModel::GetItem(FileListPosition position) const
{
    const auto it = m_records.find(position);
    return it == m_records.end() ? nullptr : it->second.get();
}

FileListPosition CFileListModel::GetPosition(int row) const
{
    return row >= 0 && static_cast<std::size_t>(row) < m_rows.size() ? m_rows[static_cast<std::size_t>(row)]
                                                                     : 0;
}

int CFileListModel::FindRow(FileListPosition position) const
{
    // A linear search, since m_rows is in display order rather than position order.
    const auto it = std::find(m_rows.begin(), m_rows.end(), position);
    return it == m_rows.end() ? -1 : static_cast<int>(it - m_rows.begin());
}

void CFileListModel::UpdateRow(int row)
{
    if (row < 0 || row >= rowCount() || columnCount() == 0)
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int CFileListModel::CompareValues(const CImiVar* a, const CImiVar* b)
{
    // A missing value sorts before any value, and two missing values are equal; the comparison's
    // result is reduced to -1, 0 or 1.
    if (!a)
        return b ? -1 : 0;
    if (!b)
        return 1;
    const int c = a->Compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void CFileListModel::sort(int column, Qt::SortOrder order)
{
    // Pending rows are flushed first so that the sort covers every record.
    FlushPendingRows();
    if (column < 0 || column >= columnCount())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The positions behind the persistent indexes (current row, selection) are noted before the
    // order changes, so each index can follow its file afterwards.
    const QModelIndexList before = persistentIndexList();
    std::vector<FileListPosition> keptPositions;
    keptPositions.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        keptPositions.push_back(GetPosition(index.row()));

    struct Row {
        const CImiVar* value;
        FileListPosition position;
    };
    std::vector<Row> rows;
    rows.reserve(m_rows.size());
    for (FileListPosition position : m_rows)
        rows.push_back({GetValue(position, column), position});
    const bool descending = order == Qt::DescendingOrder;
    // Descending compares the rows the other way round, so rows without a
    // value go last.
    std::stable_sort(rows.begin(), rows.end(), [descending](const Row& x, const Row& y) {
        return descending ? CompareValues(y.value, x.value) < 0 : CompareValues(x.value, y.value) < 0;
    });
    std::unordered_map<FileListPosition, int> rowOf;
    rowOf.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        m_rows[i] = rows[i].position;
        rowOf.emplace(rows[i].position, static_cast<int>(i));
    }

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const auto it = rowOf.find(keptPositions[static_cast<std::size_t>(i)]);
        after.push_back(it == rowOf.end() ? QModelIndex() : index(it->second, before[i].column()));
    }
    // Every persistent index moves to its file's new row in the same column.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- CFileListViewCtrl ---------------------------------------------------------------------------

CFileListViewCtrl::CFileListViewCtrl(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // One height for every row: a big folder never measures its rows.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The row height comes from the font alone: its height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setSectionsMovable(false);
    header->setSortIndicatorShown(true);
    // No column shows a sort indicator until a header is clicked.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The header's own flip of the indicator comes first; the click's sort
    // then sets it as the list sorts.
    connect(header, &QHeaderView::sectionClicked, this, &CFileListViewCtrl::SortByHeaderClick);
    m_drawTimer = new QTimer(this);
    m_drawTimer->setSingleShot(true);
    m_drawTimer->setInterval(kDrawIntervalMs);
    // Drawing was switched off by OnRowsInserted while rows kept arriving; it is switched back on
    // when the interval ends.
    connect(m_drawTimer, &QTimer::timeout, this, [this] {
        if (!updatesEnabled())
            setUpdatesEnabled(true); // draws the rows that came meanwhile
    });
}

void CFileListViewCtrl::SetModel(CFileListModel* model)
{
    m_model = model;
    setModel(model);
    if (model)
        connect(model, &QAbstractItemModel::rowsInserted, this, &CFileListViewCtrl::OnRowsInserted);
    // The model learns at once how many rows fill the screen, for its first-screenful rule.
    UpdateScreenRows();
}

void CFileListViewCtrl::OnRowsInserted()
{
    // The first rows are drawn as usual; more within the interval wait for its end.
    if (!m_drawTimer->isActive())
        m_drawTimer->start();
    else if (updatesEnabled())
        setUpdatesEnabled(false);
}

void CFileListViewCtrl::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // A change of height changes how many rows make the first screenful.
    UpdateScreenRows();
}

void CFileListViewCtrl::keyPressEvent(QKeyEvent* event)
{
    NoteKeyboardUse(this, event);
    QTableView::keyPressEvent(event);
}

void CFileListViewCtrl::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    PaintViewFocusFrame(this);
}

void CFileListViewCtrl::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    UpdateViewFocusFrameAfterScroll(this);
}

void CFileListViewCtrl::focusInEvent(QFocusEvent* event)
{
    // A row the base class makes current now is told after the list itself.
    m_focusingIn = true;
    QTableView::focusInEvent(event);
    m_focusingIn = false;
    // Once the base class has finished, the focus is announced for the list and then for its
    // current row.
    PostItemViewFocus(this);
}

void CFileListViewCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Not QTableView's: it announces the new row as focused also while the
    // focus is elsewhere (the first file of a folder opened from the tree).
    QAbstractItemView::currentChanged(current, previous);
    if (!m_focusingIn)
        NotifyItemViewCurrent(this, current);
}

void CFileListViewCtrl::UpdateScreenRows()
{
    // Rows are rounded up. A 200-pixel viewport with 22-pixel rows gives (200 + 21) / 22 = 10
    // rows, the tenth of them cut off.
    const int rowHeight = std::max(verticalHeader()->defaultSectionSize(), 1);
    // A row cut by the lower edge counts: it shows too.
    const int height = std::max(viewport()->height(), 0);
    if (m_model)
        m_model->SetScreenRows(static_cast<std::size_t>((height + rowHeight - 1) / rowHeight));
}

void CFileListViewCtrl::SortByHeaderClick(int column)
{
    // A click with no model or outside the columns leaves the list unsorted.
    if (!m_model || column < 0 || column >= m_model->columnCount()) {
        ClearSortColumn();
        return;
    }
    // Clicking the sorted column again reverses the order; a new column starts ascending.
    if (column == m_sortColumn) {
        m_sortDescending = !m_sortDescending;
    } else {
        m_sortColumn = column;
        m_sortDescending = false;
    }
    const Qt::SortOrder order = m_sortDescending ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_model->sort(column, order);
    horizontalHeader()->setSortIndicator(column, order);
    // The current row may have moved far away, so it is scrolled back into view.
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void CFileListViewCtrl::ClearSortColumn()
{
    m_sortColumn = -1;
    m_sortDescending = false;
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

// ---- CFileListView ---------------------------------------------------------------------------------

CFileListView::CFileListView(std::vector<FileListColumn>* columns, ImageOpener openImage, QWidget* parent)
    : QWidget(parent), m_columns(columns), m_openImage(std::move(openImage))
{
    setObjectName(QStringLiteral("CFileListView"));
    m_model = new CFileListModel(columns, this);
    m_list = new CFileListViewCtrl(this);
    m_list->setObjectName(QStringLiteral("CFileListViewCtrl"));
    m_list->SetModel(m_model);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_list);
    setFocusProxy(m_list);

    connect(m_list->horizontalHeader(), &QHeaderView::sectionResized, this, &CFileListView::OnColumnResized);
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                emit FocusedRowChanged(current.isValid() ? current.row() : -1);
            });
    connect(m_list, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { emit RowDoubleClicked(index.row()); });
}

CFileListView::~CFileListView() = default;

void CFileListView::ResetColumns()
{
    // The sort is cleared first, since the columns it referred to are replaced.
    m_list->ClearSortColumn();
    m_model->ResetColumns();
    ApplyColumnWidths();
}

void CFileListView::ApplyColumnWidths()
{
    if (!m_columns)
        return;
    // Set while widths are applied so that OnColumnResized, called by these resizes, does not
    // write them back into the column vector.
    m_applyingWidths = true;
    QHeaderView* header = m_list->horizontalHeader();
    const int count = std::min(header->count(), static_cast<int>(m_columns->size()));
    for (int i = 0; i < count; ++i)
        header->resizeSection(i, std::clamp((*m_columns)[static_cast<std::size_t>(i)].width, 0, 100000));
    m_applyingWidths = false;
}

void CFileListView::OnColumnResized(int section, int, int newSize)
{
    // Only a resize made by the user is stored, and only for a column the vector has.
    if (m_applyingWidths || !m_columns || section < 0 ||
        static_cast<std::size_t>(section) >= m_columns->size())
        return;
    (*m_columns)[static_cast<std::size_t>(section)].width = newSize;
}

void CFileListView::Clear()
{
    m_model->Clear();
}

FileListPosition CFileListView::AddRecord(std::unique_ptr<FileListItem> item)
{
    if (!item)
        return 0;
    // A new row goes to the end, so the list is no longer sorted.
    m_list->ClearSortColumn();
    // Each record's values are sized to the columns, so GetValue and GetCellText never find a
    // shorter vector.
    item->values.resize(m_columns ? m_columns->size() : 0);
    const FileListPosition position = m_model->Append(std::move(item));
    QItemSelectionModel* selection = m_list->selectionModel();
    // The first row added to an empty list becomes current and selected, which also emits
    // FocusedRowChanged.
    if (!selection->currentIndex().isValid() && m_model->rowCount() == 1 && m_model->columnCount() > 0)
        selection->setCurrentIndex(m_model->index(0, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return position;
}

bool CFileListView::AddFile(const ShellFolderPtr& folder, LPCITEMIDLIST child, FolderReadItem& ahead)
{
    m_list->ClearSortColumn();
    if (!m_openImage || !folder || !child)
        return false;
    // The path read ahead is taken over; only without one is it asked for again, and a failed
    // query leaves it empty.
    std::string path = std::move(ahead.path);
    if (path.empty() && !GetItemDisplayName(folder.get(), child, SHGDN_FORPARSING, path))
        path.clear();
    auto item = std::make_unique<FileListItem>();
    item->attributes = SFGAO_DISPLAYATTRMASK;
    if (ahead.haveAttributes)
        item->attributes = ahead.attributes;
    // Attributes read ahead carry their own result; otherwise they are queried here. A negative
    // result means the file is not added.
    if ((ahead.haveAttributes ? ahead.attributesResult : folder->GetAttributesOf(child, item->attributes)) <
        0)
        return false;
    item->folder = folder;
    item->child = child;

    ParsedFilePtr& parsed = ahead.parsed;
    const bool readAhead = parsed != nullptr;
    const std::size_t columns = m_columns ? m_columns->size() : 0;
    // Only the columns' tags are read: most of a file's metadata would be
    // made only to be freed again.
    std::vector<ImiTagId> tags(columns);
    for (std::size_t i = 0; i < columns; ++i)
        tags[i] = (*m_columns)[i].tag;
    // The parsed file read ahead (if any) moves into the opener together with the column tags.
    CImiRef<CImiImage> image = m_openImage(path, std::move(parsed), tags);
    if (!image)
        return false;
    // The values are shared with the image's metadata, which goes with the
    // image: the file is not kept open.
    item->values.resize(columns);
    if (const CImiRef<CImiMetadata> metadata = image->GetMetadata()) {
        for (std::size_t i = 0; i < columns; ++i)
            item->values[i] = metadata->GetValue((*m_columns)[i].tag);
    }
    // A file read ahead is closed through the same parsed slot of ahead that it arrived in.
    if (readAhead)
        image->Close(parsed);
    // The image is released before the record is added, so the record keeps only the values.
    image.Reset();
    AddRecord(std::move(item));
    return true;
}

FileListItem* CFileListView::GetItem(FileListPosition position) const
{
    return m_model->GetItem(position);
}

FileListPosition CFileListView::GetFocusedPosition() const
{
    const QModelIndex current = m_list->selectionModel()->currentIndex();
    // 0 when no row is current.
    return current.isValid() ? m_model->GetPosition(current.row()) : 0;
}
