// The folder tree pane ("Folders"): the shell namespace as a tree of folders,
// the desktop's root items at the top. Levels are filled lazily and read anew
// at every expansion and collapse. The pane opens nothing itself: it tells the
// frame of selection changes (with their cause) and of expansions.
#pragma once

#include <map>
#include <utility>

#include <QIcon>
#include <QTreeWidget>
#include <QWidget>

#include "app/foldertreeitem.h"

// Causes of a selection change (the tree's TVC_* codes): the user's mouse or
// keyboard, or the program.
constexpr int TVC_UNKNOWN = 0;
constexpr int TVC_BYMOUSE = 1;
constexpr int TVC_BYKEYBOARD = 2;
// Actions of an expansion notice (TVE_*).
constexpr int TVE_COLLAPSE = 1;
constexpr int TVE_EXPAND = 2;

// The tree control. It tells selection changes made by the user's input apart
// from those the program makes.
class CFolderTreeCtrl : public QTreeWidget {
    Q_OBJECT
public:
    explicit CFolderTreeCtrl(QWidget* parent = nullptr);

    // The cause of the selection change being notified now.
    int GetSelectionCause() const { return m_programDepth > 0 ? TVC_UNKNOWN : m_inputCause; }

    // Changes made inside count as the program's, whatever input is being handled.
    class CProgramChange {
    public:
        explicit CProgramChange(CFolderTreeCtrl* tree) : m_tree(tree) { ++m_tree->m_programDepth; }
        ~CProgramChange() { --m_tree->m_programDepth; }
        CProgramChange(const CProgramChange&) = delete;
        CProgramChange& operator=(const CProgramChange&) = delete;

    private:
        CFolderTreeCtrl* m_tree;
    };

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The frame of the keyboard focus (focusframe.h) over what the tree draws.
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // A screen reader hears of the focused folder while the tree has the
    // focus (accessibleevent.h), and of it with the tree when the tree takes the focus.
    void focusInEvent(QFocusEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    int m_inputCause = TVC_UNKNOWN;
    int m_programDepth = 0;
    bool m_focusingIn = false;
};

class CFoldersTreeDockView : public QWidget {
    Q_OBJECT
public:
    explicit CFoldersTreeDockView(QWidget* parent = nullptr);
    ~CFoldersTreeDockView() override;

    CFolderTreeCtrl* GetTreeCtrl() const { return m_tree; }

    // Adds the folder's child folders under parent (null: the root level) at
    // the end of its children. parentAbsolute is the parent's own absolute list
    // (null for the root level). E_POINTER without a folder; the enumeration's
    // failure; E_FAIL when a child's name cannot be had (the items inserted so
    // far stay).
    IMILib::HRESULT InsertChildFolders(const ShellFolderPtr& folder, LPCITEMIDLIST parentAbsolute,
                                       QTreeWidgetItem* parent);
    // Expands the tree along an absolute list and selects the deepest item
    // found, or the first root item when none was found.
    void ExpandToItemIDList(LPCITEMIDLIST absolute);
    // The child of parent (null: the root level) whose relative id is this one-id list.
    QTreeWidgetItem* FindChildItem(LPCITEMIDLIST one, QTreeWidgetItem* parent) const;
    // The order of two items among their siblings: their folder's comparison.
    static int CompareItems(const FolderTreeItem& a, const FolderTreeItem& b);

    // The record behind an item; null for null.
    static FolderTreeItem* GetRecord(QTreeWidgetItem* item);
    // TVN_DELETEITEM: an item is going (its destructor calls this); its record goes with it.
    static void OnDeleteItem(QTreeWidgetItem* item);
    QTreeWidgetItem* GetSelectedItem() const;

signals:
    // TVN_SELCHANGED: the cause (TVC_*) and the newly selected item's record (null when none).
    void FolderSelChanged(int action, FolderTreeItem* record);
    // TVN_ITEMEXPANDED: TVE_EXPAND or TVE_COLLAPSE, after the item's level was rebuilt.
    void FolderExpanded(int action, QTreeWidgetItem* item);

private:
    void OnItemExpanded(QTreeWidgetItem* item);
    void OnItemCollapsed(QTreeWidgetItem* item);
    // TVN_ITEMEXPANDING: rebuilds the item's children; false when its folder
    // cannot be bound (the change is then refused).
    bool OnItemExpanding(QTreeWidgetItem* item);
    void SortChildren(QTreeWidgetItem* item);
    QIcon GetItemIcon(LPCITEMIDLIST absolute);

    CFolderTreeCtrl* m_tree = nullptr;
    bool m_undoing = false;         // a refused expansion or collapse is being taken back
    std::uint32_t m_rebuilding = 0; // levels being rebuilt just now
    std::map<std::pair<int, int>, QIcon> m_icons;
};
