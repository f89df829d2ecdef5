#include "app/folderstreedockview.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <vector>

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/accessibleevent.h"
#include "app/focusframe.h"
#include "app/platform/shellimagelist.h"
#include "app/waitcursor.h"
#include "imilib/imiconvert.h"

using namespace IMILib;

namespace {

// An item that is a folder and a stream at once (an archive the shell opens
// like a folder) is not a folder of the tree, as on the system whose shell
// the tree was written for (version 5.1).
constexpr bool kSkipStreamFolders = true;

// The items that exist. A notice may name an item that a rebuild has
// already removed (the view hands out the expansion notices of a whole
// batch after the first one rebuilt a level): such a notice is ignored.
std::unordered_set<const QTreeWidgetItem*>& LiveItems()
{
    static std::unordered_set<const QTreeWidgetItem*> items;
    return items;
}

// A tree item that owns its record: the record goes when the item goes.
class CFolderTreeWidgetItem : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;
    CFolderTreeWidgetItem() : QTreeWidgetItem(kType) { LiveItems().insert(this); }
    ~CFolderTreeWidgetItem() override { CFoldersTreeDockView::OnDeleteItem(this); }
    CFolderTreeWidgetItem(const CFolderTreeWidgetItem&) = delete;
    CFolderTreeWidgetItem& operator=(const CFolderTreeWidgetItem&) = delete;

    FolderTreeItem record;
};

bool IsLive(const QTreeWidgetItem* item)
{
    return item && LiveItems().count(item) != 0;
}

bool IsDescendant(const QTreeWidgetItem* item, const QTreeWidgetItem* ancestor)
{
    for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

} // namespace

// ---- CFolderTreeCtrl ------------------------------------------------------------------------------

CFolderTreeCtrl::CFolderTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setExpandsOnDoubleClick(true);
    setAnimated(false);
    header()->setStretchLastSection(true);
}

// The cause stays set while the base class handles the input, which is when
// the selection changes it makes are notified.
void CFolderTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    const int outer = std::exchange(m_inputCause, TVC_BYMOUSE);
    QTreeWidget::mousePressEvent(event);
    m_inputCause = outer;
}

void CFolderTreeCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    const int outer = std::exchange(m_inputCause, TVC_BYMOUSE);
    QTreeWidget::mouseReleaseEvent(event);
    m_inputCause = outer;
}

void CFolderTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int outer = std::exchange(m_inputCause, TVC_BYMOUSE);
    QTreeWidget::mouseDoubleClickEvent(event);
    m_inputCause = outer;
}

void CFolderTreeCtrl::keyPressEvent(QKeyEvent* event)
{
    NoteKeyboardUse(this, event);
    const int outer = std::exchange(m_inputCause, TVC_BYKEYBOARD);
    QTreeWidget::keyPressEvent(event);
    m_inputCause = outer;
}

void CFolderTreeCtrl::paintEvent(QPaintEvent* event)
{
    QTreeWidget::paintEvent(event);
    PaintViewFocusFrame(this);
}

void CFolderTreeCtrl::scrollContentsBy(int dx, int dy)
{
    QTreeWidget::scrollContentsBy(dx, dy);
    UpdateViewFocusFrameAfterScroll(this);
}

void CFolderTreeCtrl::focusInEvent(QFocusEvent* event)
{
    // A folder the base class makes current now is told after the tree itself.
    m_focusingIn = true;
    QTreeWidget::focusInEvent(event);
    m_focusingIn = false;
    PostItemViewFocus(this);
}

void CFolderTreeCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // Not QTreeView's: it may announce the new folder as focused while the
    // focus is elsewhere. What else it does concerns all columns showing the
    // focus, which this tree of one column does not.
    QAbstractItemView::currentChanged(current, previous);
    if (!m_focusingIn)
        NotifyItemViewCurrent(this, current);
}

// ---- CFoldersTreeDockView ---------------------------------------------------------------------

CFoldersTreeDockView::CFoldersTreeDockView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CFoldersTreeDockViewContent"));
    m_tree = new CFolderTreeCtrl(this);
    m_tree->setObjectName(QStringLiteral("FolderTreeCtrl"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    setFocusProxy(m_tree);

    connect(m_tree, &QTreeWidget::itemExpanded, this, &CFoldersTreeDockView::OnItemExpanded);
    connect(m_tree, &QTreeWidget::itemCollapsed, this, &CFoldersTreeDockView::OnItemCollapsed);
    connect(m_tree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem*) {
                emit FolderSelChanged(m_tree->GetSelectionCause(), GetRecord(current));
            });
}

CFoldersTreeDockView::~CFoldersTreeDockView()
{
    // The items go without telling anyone of a new selection.
    QSignalBlocker block(m_tree);
    m_tree->clear();
}

void CFoldersTreeDockView::OnDeleteItem(QTreeWidgetItem* item)
{
    if (FolderTreeItem* record = GetRecord(item))
        *record = FolderTreeItem();
    LiveItems().erase(item);
}

FolderTreeItem* CFoldersTreeDockView::GetRecord(QTreeWidgetItem* item)
{
    if (!IsLive(item) || item->type() != CFolderTreeWidgetItem::kType)
        return nullptr;
    return &static_cast<CFolderTreeWidgetItem*>(item)->record;
}

QTreeWidgetItem* CFoldersTreeDockView::GetSelectedItem() const
{
    return m_tree->currentItem();
}

QIcon CFoldersTreeDockView::GetItemIcon(LPCITEMIDLIST absolute)
{
    const int closed = GetItemIDListIconIndex(absolute, SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON);
    const int open =
        GetItemIDListIconIndex(absolute, SHGFI_SYSICONINDEX | SHGFI_PIDL | SHGFI_SMALLICON | SHGFI_OPENICON);
    const auto key = std::make_pair(closed, open);
    if (const auto it = m_icons.find(key); it != m_icons.end())
        return it->second;
    // The selected item shows the open icon.
    const CShellImageList& list = CShellImageList::Instance();
    const QIcon normal = list.GetIcon(closed);
    const QIcon selected = list.GetIcon(open);
    QIcon icon;
    if (!normal.isNull()) {
        const int extent = m_tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_tree);
        icon.addPixmap(normal.pixmap(extent, extent), QIcon::Normal);
        icon.addPixmap((selected.isNull() ? normal : selected).pixmap(extent, extent), QIcon::Selected);
    }
    m_icons.emplace(key, icon);
    return icon;
}

HRESULT CFoldersTreeDockView::InsertChildFolders(const ShellFolderPtr& folder, LPCITEMIDLIST parentAbsolute,
                                                 QTreeWidgetItem* parent)
{
    if (!folder)
        return E_POINTER;
    std::unique_ptr<CEnumIDList> items;
    const HRESULT hr = folder->EnumObjects(SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, items);
    if (hr < 0 || !items)
        return hr < 0 ? hr : E_FAIL;

    CWaitCursor wait;
    wait.Set();
    for (;;) {
        LPITEMIDLIST raw = nullptr;
        if (items->Next(raw) != S_OK)
            break;
        CItemIDList child;
        child.Attach(raw);
        // A file is known as one from its id: a folder of thousands of
        // photos costs no look at each of them.
        ShellItemKind kind = SHELL_ITEM_FILE;
        std::string_view idName;
        if (ReadItemID(child, kind, idName) && kind == SHELL_ITEM_FILE)
            continue;

        std::uint32_t attributes = SFGAO_FOLDER | SFGAO_HASSUBFOLDER;
        if (folder->GetAttributesOf(child, attributes) < 0)
            attributes = 0;
        if (!(attributes & (SFGAO_FOLDER | SFGAO_HASSUBFOLDER)))
            continue;
        if (kSkipStreamFolders && (attributes & SFGAO_STREAM))
            continue;
        if (!(attributes & SFGAO_FOLDER))
            continue;

        std::string name;
        if (!GetItemDisplayName(folder.get(), child, SHGDN_NORMAL, name))
            return E_FAIL;

        auto item = std::make_unique<CFolderTreeWidgetItem>();
        item->record.folder = folder;
        item->record.relative = child;
        item->record.absolute.Attach(ConcatItemIDLists(parentAbsolute, child));
        item->setText(0, QString::fromStdString(ToValidUtf8(name)));
        item->setIcon(0, GetItemIcon(item->record.absolute));
        // An expand button before the children exist.
        item->setChildIndicatorPolicy((attributes & SFGAO_HASSUBFOLDER)
                                          ? QTreeWidgetItem::ShowIndicator
                                          : QTreeWidgetItem::DontShowIndicatorWhenChildless);
        if (parent)
            parent->addChild(item.release());
        else
            m_tree->addTopLevelItem(item.release());
    }
    return hr;
}

void CFoldersTreeDockView::OnItemExpanded(QTreeWidgetItem* item)
{
    // Notices that the view sends while a level is being rebuilt are its
    // own bookkeeping of the items moved about, not the user's.
    if (m_undoing || m_rebuilding || !IsLive(item))
        return;
    if (!OnItemExpanding(item)) {
        // Refused: the item stays as it was.
        if (IsLive(item)) {
            m_undoing = true;
            item->setExpanded(false);
            m_undoing = false;
        }
        return;
    }
    emit FolderExpanded(TVE_EXPAND, item);
}

void CFoldersTreeDockView::OnItemCollapsed(QTreeWidgetItem* item)
{
    if (m_undoing || m_rebuilding || !IsLive(item))
        return;
    if (!OnItemExpanding(item)) {
        if (IsLive(item)) {
            m_undoing = true;
            item->setExpanded(true);
            m_undoing = false;
        }
        return;
    }
    emit FolderExpanded(TVE_COLLAPSE, item);
}

bool CFoldersTreeDockView::OnItemExpanding(QTreeWidgetItem* item)
{
    FolderTreeItem* record = GetRecord(item);
    if (!record)
        return false;
    CWaitCursor wait;
    wait.Set();

    // The selection leaves the level that goes: the item itself takes it, as
    // the program's choice. Whoever hears of that may change the tree, so
    // the item is looked for again afterwards.
    if (IsDescendant(m_tree->currentItem(), item)) {
        CFolderTreeCtrl::CProgramChange change(m_tree);
        m_tree->setCurrentItem(item);
        if (!IsLive(item))
            return false;
    }
    const std::uint32_t outer = std::exchange(m_rebuilding, m_rebuilding + 1);
    {
        CFolderTreeCtrl::CProgramChange change(m_tree);
        const QList<QTreeWidgetItem*> children = item->takeChildren();
        qDeleteAll(children);
    }
    ShellFolderPtr folder;
    bool bound = record->folder && record->folder->BindToObject(record->relative, folder) >= 0 && folder;
    if (bound) {
        InsertChildFolders(folder, record->absolute, item);
        SortChildren(item);
        if (item->childCount() == 0)
            item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
    m_rebuilding = outer;
    return bound;
}

void CFoldersTreeDockView::SortChildren(QTreeWidgetItem* item)
{
    QList<QTreeWidgetItem*> children = item->takeChildren();
    std::stable_sort(children.begin(), children.end(), [](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const FolderTreeItem* ra = GetRecord(a);
        const FolderTreeItem* rb = GetRecord(b);
        return ra && rb && CompareItems(*ra, *rb) < 0;
    });
    item->addChildren(children);
}

int CFoldersTreeDockView::CompareItems(const FolderTreeItem& a, const FolderTreeItem& b)
{
    if (!a.folder)
        return 0;
    return ShortFromResult(a.folder->CompareIDs(0, a.relative, b.relative));
}

QTreeWidgetItem* CFoldersTreeDockView::FindChildItem(LPCITEMIDLIST one, QTreeWidgetItem* parent) const
{
    if (!one)
        return nullptr;
    const int count = parent ? parent->childCount() : m_tree->topLevelItemCount();
    for (int i = 0; i < count; ++i) {
        QTreeWidgetItem* child = parent ? parent->child(i) : m_tree->topLevelItem(i);
        const FolderTreeItem* record = GetRecord(child);
        if (!record || !record->folder)
            continue;
        const HRESULT hr = record->folder->CompareIDs(0, record->relative, one);
        if (hr >= 0 && ShortFromResult(hr) == 0)
            return child;
    }
    return nullptr;
}

void CFoldersTreeDockView::ExpandToItemIDList(LPCITEMIDLIST absolute)
{
    // Down the list as far as the tree has its items (a hidden folder, for
    // one, has none): the deepest item found is the one selected.
    const CItemIDList list(absolute);
    QTreeWidgetItem* current = nullptr;
    const unsigned count = list.GetCount();
    for (unsigned i = 0; i < count; ++i) {
        const CItemIDList one = list.GetItemID(i);
        QTreeWidgetItem* child = FindChildItem(one, current);
        if (!child)
            break;
        child->setExpanded(true); // fills its children
        current = child;
    }
    if (!current)
        current = m_tree->topLevelItem(0);
    if (current) {
        CFolderTreeCtrl::CProgramChange change(m_tree);
        m_tree->setCurrentItem(current);
        m_tree->scrollToItem(current);
    }
}
