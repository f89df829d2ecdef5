/*
 * Exposes the self-drawn property list to Qt accessibility. The list interface lends one row
 * interface per row object: RowInterface creates it on first request, registers it with
 * QAccessible and caches its id in m_rows, keyed by the row pointer. A row interface looks up its
 * index through FindRow on every query, so it follows its row when categories above it fold, and
 * it is invalid while its row is hidden. Because the cache is keyed by pointers, DropDeletedRows
 * compares the list's deletion counter with the last value seen. When the counter has moved, it
 * frees the entries of rows the list no longer holds, so an address taken over by a new row gets a
 * fresh item. The selection calls map onto the list's single current selection.
 */
#include "app/propertylistaccessible.h"

#include <QWidget>

#include <string>
#include <unordered_set>

// A category gives just its label. A value row gives "Label: value", or "Label:" when the value
// text fails or is empty; for example, "Artist" and "Blue" give "Artist: Blue".
QString PropertyRowAccessibleName(const IProperty& row)
{
    const QString label = QString::fromStdString(row.GetLabel());
    if (row.GetRowKind() == ROWKIND_CATEGORY)
        return label;
    std::string value;
    if (!row.GetValueString(value) || value.empty())
        return label + QLatin1Char(':');
    return label + QStringLiteral(": ") + QString::fromStdString(value);
}

// ---- CPropertyRowAccessible ----------------------------------------------------------------------

int CPropertyRowAccessible::GetIndex() const
{
    // FindRow searches only the shown rows, so a folded-away row gives -1, as does a missing list.
    return GetList() ? GetList()->FindRow(m_row) : -1;
}

bool CPropertyRowAccessible::isValid() const
{
    return GetIndex() >= 0;
}

QString CPropertyRowAccessible::text(QAccessible::Text t) const
{
    const int index = GetIndex();
    if (index < 0)
        return QString();
    // A non-negative index guarantees GetRowAt a row.
    const IProperty* row = GetList()->GetRowAt(index);
    switch (t) {
    case QAccessible::Name:
        return PropertyRowAccessibleName(*row);
    case QAccessible::Value: {
        std::string value;
        // Only a value row whose text is available has a Value. Categories and failed reads give
        // an empty string.
        if (row->GetRowKind() != ROWKIND_CATEGORY && row->GetValueString(value))
            return QString::fromStdString(value);
        return QString();
    }
    default:
        return QString();
    }
}

QRect CPropertyRowAccessible::rect() const
{
    const int index = GetIndex();
    if (index < 0)
        return QRect();
    const CPropertyListImpl* list = GetList();
    // GetItemRect is in viewport coordinates and may lie outside the viewport for a scrolled-off
    // row. The top left is mapped to screen coordinates, as accessibility expects.
    const QRect r = list->GetItemRect(index);
    return QRect(list->viewport()->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State CPropertyRowAccessible::state() const
{
    QAccessible::State s;
    const int index = GetIndex();
    // A row that is not shown reports only the invalid flag.
    if (index < 0) {
        s.invalid = true;
        return s;
    }
    const CPropertyListImpl* list = GetList();
    const IProperty* row = list->GetRowAt(index);
    s.selectable = true;
    s.focusable = true;
    if (index == list->GetCurSel()) {
        s.selected = true;
        // The row counts as focused only when the list itself holds the focus, not its editor.
        s.focused = list->hasFocus();
    }
    s.disabled = !row->GetEnabledState();
    if (row->GetRowKind() == ROWKIND_CATEGORY) {
        const auto* category = dynamic_cast<const CCategoryProperty*>(row);
        // A category row that is not a CCategoryProperty is reported as expanded.
        const bool expanded = !category || category->IsExpanded();
        s.expandable = true;
        s.expanded = expanded;
        s.collapsed = !expanded;
    }
    // Scrolled out of the list, or the list not shown.
    if (!list->isVisible() || !list->GetItemRect(index).intersects(list->viewport()->rect())) {
        s.invisible = true;
        s.offscreen = true;
    }
    return s;
}

// ---- CPropertyListAccessible ---------------------------------------------------------------------

CPropertyListAccessible::CPropertyListAccessible(CPropertyListImpl* list)
    : QAccessibleWidget(list, QAccessible::List), m_deletionsSeen(list->GetDeletionCount())
{}

CPropertyListAccessible::~CPropertyListAccessible()
{
    // Each cached row interface was registered, so it is released through QAccessible.
    for (const auto& entry : m_rows)
        QAccessible::deleteAccessibleInterface(entry.second);
}

CPropertyListImpl* CPropertyListAccessible::List() const
{
    return static_cast<CPropertyListImpl*>(widget());
}

void CPropertyListAccessible::DropDeletedRows() const
{
    // The common case: nothing has been deleted since the last check, so nothing is walked.
    const CPropertyListImpl* list = List();
    if (list->GetDeletionCount() == m_deletionsSeen)
        return;
    m_deletionsSeen = list->GetDeletionCount();
    std::unordered_set<const IProperty*> alive;
    for (int i = 0; i < list->GetCount(); ++i) {
        const IProperty* row = list->GetRowAt(i);
        alive.insert(row);
        // Rows folded into a shown category stay alive, so their items survive folding and
        // unfolding.
        if (const auto* category = dynamic_cast<const CCategoryProperty*>(row)) {
            for (std::size_t h = 0; h < category->GetHiddenCount(); ++h)
                alive.insert(category->GetHiddenRow(h));
        }
    }
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (alive.count(it->first)) {
            ++it;
        } else {
            // Released first, then erased; the iterator moves on through erase's return value.
            QAccessible::deleteAccessibleInterface(it->second);
            it = m_rows.erase(it);
        }
    }
}

QAccessibleInterface* CPropertyListAccessible::RowInterface(const IProperty* row) const
{
    if (!row)
        return nullptr;
    // Dropping first keeps a new row at a freed address from receiving the dead row's item.
    DropDeletedRows();
    if (const auto it = m_rows.find(row); it != m_rows.end())
        return QAccessible::accessibleInterface(it->second);
    auto* item = new CPropertyRowAccessible(List(), row);
    // The id is cached. The interface is released in the destructor or by DropDeletedRows.
    m_rows.emplace(row, QAccessible::registerAccessibleInterface(item));
    return item;
}

int CPropertyListAccessible::childCount() const
{
    // Stale entries are dropped on each count, so a screen reader walking the children never
    // reaches a freed row through the cache.
    DropDeletedRows();
    return List()->GetCount();
}

QAccessibleInterface* CPropertyListAccessible::child(int index) const
{
    // An out-of-range index makes GetRowAt return null, and with it the child.
    return RowInterface(List()->GetRowAt(index));
}

int CPropertyListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* item = dynamic_cast<const CPropertyRowAccessible*>(child);
    // Items of another list or of another type give -1, and so does a folded-away row, through
    // GetIndex.
    if (!item || item->GetList() != List())
        return -1;
    return item->GetIndex();
}

QAccessibleInterface* CPropertyListAccessible::childAt(int x, int y) const
{
    const CPropertyListImpl* list = List();
    // The point arrives in screen coordinates. Points outside the viewport, and points below the
    // last row (where IndexFromPoint gives -1), have no child.
    const QPoint pos = list->viewport()->mapFromGlobal(QPoint(x, y));
    if (!list->viewport()->rect().contains(pos))
        return nullptr;
    return child(list->IndexFromPoint(pos));
}

QAccessibleInterface* CPropertyListAccessible::focusChild() const
{
    const CPropertyListImpl* list = List();
    // The selected row stands for the focus only while the list itself is focused. Otherwise the
    // base class decides.
    if (list->hasFocus() && list->GetCurSel() >= 0)
        return child(list->GetCurSel());
    return QAccessibleWidget::focusChild();
}

void* CPropertyListAccessible::interface_cast(QAccessible::InterfaceType type)
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // Only a Qt that has the selection interface is offered it.
    if (type == QAccessible::SelectionInterface)
        return static_cast<QAccessibleSelectionInterface*>(this);
#endif
    return QAccessibleWidget::interface_cast(type);
}

int CPropertyListAccessible::selectedItemCount() const
{
    return List()->GetCurSel() >= 0 ? 1 : 0;
}

QList<QAccessibleInterface*> CPropertyListAccessible::selectedItems() const
{
    QList<QAccessibleInterface*> items;
    // With no selection GetCurSel is -1, child answers null, and the list stays empty.
    if (QAccessibleInterface* item = child(List()->GetCurSel()))
        items.append(item);
    return items;
}

bool CPropertyListAccessible::isSelected(QAccessibleInterface* childItem) const
{
    const int index = indexOfChild(childItem);
    return index >= 0 && index == List()->GetCurSel();
}

bool CPropertyListAccessible::select(QAccessibleInterface* childItem)
{
    const int index = indexOfChild(childItem);
    if (index < 0)
        return false;
    // MoveSelectionByKey clamps the index and sends the same notifications as a key press. The
    // result is true even when the row was already selected.
    List()->MoveSelectionByKey(index);
    return true;
}

bool CPropertyListAccessible::unselect(QAccessibleInterface*)
{
    // Deselecting is refused: the list offers no way to remove a selection here, and selectAll and
    // clear refuse the same way.
    return false;
}

bool CPropertyListAccessible::selectAll()
{
    return false;
}

bool CPropertyListAccessible::clear()
{
    return false;
}
