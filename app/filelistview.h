// The file list: the frame's client area, one row per image file of the
// current folder and one column per chosen tag (the frame's FileListColumn
// array, which is the single description of the columns: column i of the
// list is entry i of the array).
//
// Each row keeps the values of its file's tags, read once when the file is
// added; the texts shown are formatted by the tag registry whenever the view
// asks for them, never stored. Rows are sorted by a click on a column header.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QAbstractTableModel>
#include <QTableView>
#include <QWidget>

#include "app/backgroundfolderreader.h"
#include "app/itemidlist.h"
#include "app/platform/shellfolder.h"
#include "app/settingstypes.h"
#include "imilib/imiimage.h"
#include "imilib/imiref.h"
#include "imilib/imitypes.h"
#include "imilib/imivar.h"

class QTimer;

// The key of a record: stable while the record lives, whatever the rows'
// order; 0 names no record.
using FileListPosition = std::uintptr_t;

// The record behind one row.
struct FileListItem {
    ShellFolderPtr folder;        // the folder that holds the file
    CItemIDList child;            // the file's id inside that folder
    std::uint32_t attributes = 0; // SFGAO_DISPLAYATTRMASK bits
    // One value per column, in column order; empty where the file has no value.
    std::vector<IMILib::CImiRef<IMILib::CImiVar>> values;
};

// Sort kinds of a column (the list toolkit's codes).
constexpr int LVCOLSORT_DATETIME = 6;
constexpr int LVCOLSORT_DATE = 7;
constexpr int LVCOLSORT_TIME = 8;
constexpr int LVCOLSORT_CUSTOM = 9;

class CFileListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The longest cell text shown, in bytes; longer texts are cut at a
    // character boundary.
    static constexpr std::size_t kMaxCellText = 259;
    // Rows wait at most this long, or until this many are waiting, before the
    // view is told of them; while the view is not yet full (SetScreenRows)
    // they are shown at once, the first row of an empty list always. Rows
    // told of redraw the whole visible list though they come below it, which
    // costs a folder's listing more than its rows: a few times a second is
    // enough for the scroll bar.
    static constexpr int kFlushIntervalMs = 250;
    static constexpr std::size_t kMaxPendingRows = 4096;

    CFileListModel(std::vector<FileListColumn>* columns, QObject* parent = nullptr);
    ~CFileListModel() override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Sorts by the column's values: the one order of values, rows without a
    // value first when ascending and last when descending; rows that compare
    // equal keep their order.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Removes every row and record and takes the columns from the array anew.
    void ResetColumns();
    // Removes every row and record.
    void Clear();
    // Appends a record's row at the end (see kFlushIntervalMs); answers its position.
    FileListPosition Append(std::unique_ptr<FileListItem> item);
    // Removes a record and its row (shown or waiting); false when there is none.
    bool Remove(FileListPosition position);
    // Tells the view of every row still waiting.
    void FlushPendingRows();
    // How many rows fill the view: up to this many are shown as they come.
    void SetScreenRows(std::size_t rows) { m_screenRows = rows; }
    std::size_t GetScreenRows() const { return m_screenRows; }
    std::size_t GetPendingCount() const { return m_pending.size(); }
    // Rows and records, shown and waiting.
    std::size_t GetRecordCount() const { return m_records.size(); }

    FileListItem* GetItem(FileListPosition position) const;
    // The position of a shown row; 0 for a row outside the list.
    FileListPosition GetPosition(int row) const;
    // The row showing a record; -1 when it is not shown.
    int FindRow(FileListPosition position) const;
    // The row's values changed: its cells are drawn anew.
    void UpdateRow(int row);

    // The column's tag id; 0 outside the columns.
    IMILib::ImiTagId GetColumnTag(int column) const;
    int GetColumnSortType(int column) const;
    // The text of a value as the column shows it; empty for an empty value.
    std::string GetCellText(int column, const FileListItem& item) const;

    // The custom comparison of two values of a column in ascending order: an
    // empty value comes before any other, two empty values are equal, two
    // values compare by the one order of values.
    static int CompareValues(const IMILib::CImiVar* a, const IMILib::CImiVar* b);

private:
    struct ColumnInfo {
        IMILib::ImiTagId tag = 0;
        QString title;
        Qt::Alignment alignment = Qt::AlignLeft;
        int sortType = LVCOLSORT_CUSTOM;
    };
    void BuildColumns();
    const IMILib::CImiVar* GetValue(FileListPosition position, int column) const;
    QVariant GetIcon(const FileListItem& item) const;
    // LVN_GETDISPINFO: what a cell of the record's row shows in a role.
    QVariant OnGetDispInfo(const FileListItem& item, int column, int role) const;
    // LVN_DELETEITEM: the record of a row that went is destroyed.
    void OnDeleteItem(FileListPosition position);

    std::vector<FileListColumn>* m_columns;
    std::vector<ColumnInfo> m_info;
    std::unordered_map<FileListPosition, std::unique_ptr<FileListItem>> m_records;
    std::vector<FileListPosition> m_rows;    // shown, in list order
    std::vector<FileListPosition> m_pending; // appended, not yet shown
    FileListPosition m_nextPosition = 0;
    std::size_t m_screenRows = 1;
    QTimer* m_flushTimer = nullptr;
};

// The list control: single selection of whole rows, grid lines, sorting by a
// click on a column header (a click on the sorted column reverses the order).
class CFileListViewCtrl : public QTableView {
    Q_OBJECT
public:
    // Rows that come faster than this (the first screenful of a folder) are
    // drawn together, once in this time: a whole drawing of the list takes
    // longer than a file.
    static constexpr int kDrawIntervalMs = 16;

    explicit CFileListViewCtrl(QWidget* parent = nullptr);

    CFileListModel* GetModel() const { return m_model; }
    void SetModel(CFileListModel* model);
    // The sorted column (-1: none) and its direction.
    int GetSortColumn() const { return m_sortColumn; }
    // Sorts as a click on the column's header does.
    void SortByHeaderClick(int column);
    // No column is marked as sorted any more.
    void ClearSortColumn();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The frame of the keyboard focus (focusframe.h) over what the list draws.
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // A screen reader hears of the focused row while the list has the focus
    // (accessibleevent.h), and of it with the list when the list takes the focus.
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    // Tells the model how many rows fill the view.
    void UpdateScreenRows();
    void OnRowsInserted();

    CFileListModel* m_model = nullptr;
    int m_sortColumn = -1;
    bool m_sortDescending = false;
    bool m_focusingIn = false;
    QTimer* m_drawTimer = nullptr;
};

class CFileListView : public QWidget {
    Q_OBJECT
public:
    // Opens a file for its row (the frame's way, which also applies the 35 mm
    // table), reading at least the tags given (the columns'); empty when the
    // file cannot be opened.
    using ImageOpener = std::function<IMILib::CImiRef<IMILib::CImiImage>(
        const std::string& path, ParsedFilePtr parsed, const std::vector<IMILib::ImiTagId>& tags)>;

    // columns: the frame's array (not owned).
    CFileListView(std::vector<FileListColumn>* columns, ImageOpener openImage, QWidget* parent = nullptr);
    ~CFileListView() override;

    // Adds one file of the folder as a new row: its attributes, then the image
    // opened through the opener and the values of the columns' tags, with
    // what the folder reader learnt of the file ahead (its path, attributes
    // and parse, each used when there); the parse's Exiv2 image and bytes come
    // back in ahead.parsed once the row has its values, to be freed elsewhere.
    // False when the file gets no row.
    bool AddFile(const ShellFolderPtr& folder, LPCITEMIDLIST child, FolderReadItem& ahead);
    // Adds a record made elsewhere as a new row, as AddFile does once the file
    // has been read: the sort mark goes, the row goes to the end, and the first
    // row of an empty list takes the focus and the selection.
    FileListPosition AddRecord(std::unique_ptr<FileListItem> item);
    void ResetColumns();
    void Clear();

    FileListItem* GetItem(FileListPosition position) const;
    // The position of the focused row; 0 when no row has the focus.
    FileListPosition GetFocusedPosition() const;
    CFileListViewCtrl* GetListCtrl() const { return m_list; }
    CFileListModel* GetModel() const { return m_model; }

signals:
    // LVN_ITEMCHANGED with the focus: a row (or -1) received the focus.
    void FocusedRowChanged(int row);
    // NM_DBLCLK on a row.
    void RowDoubleClicked(int row);

private:
    void OnColumnResized(int section, int oldSize, int newSize);
    void ApplyColumnWidths();

    std::vector<FileListColumn>* m_columns;
    ImageOpener m_openImage;
    CFileListModel* m_model = nullptr;
    CFileListViewCtrl* m_list = nullptr;
    bool m_applyingWidths = false;
};
