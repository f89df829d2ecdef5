#include "app/accessibleevent.h"

#include <QAbstractItemView>
#include <QAccessibleInterface>
#include <QApplication>
#include <QTreeView>

#include <utility>

namespace {

AccessibleEventHook& EventHook()
{
    static AccessibleEventHook hook;
    return hook;
}

// The row the tree shows the index on, counted among the rows it shows.
int TreeRow(const QTreeView* tree, QModelIndex index)
{
    int row = 0;
    while ((index = tree->indexAbove(index)).isValid())
        ++row;
    return row;
}

} // namespace

AccessibleEventHook SetAccessibleEventHook(AccessibleEventHook hook)
{
    return std::exchange(EventHook(), std::move(hook));
}

void MirrorAccessibleEvent(QAccessibleEvent* event)
{
    if (const AccessibleEventHook& hook = EventHook())
        hook(event);
}

bool AccessibleEventsHeard()
{
    return EventHook() || QAccessible::isActive();
}

void SendAccessibleEvent(QAccessibleEvent& event)
{
    if (const AccessibleEventHook& hook = EventHook())
        hook(&event);
    QAccessible::updateAccessibility(&event);
}

void SendAccessibleChildEvent(QWidget* widget, QAccessible::Event type, int child)
{
    QAccessibleEvent event(widget, type);
    event.setChild(child);
    SendAccessibleEvent(event);
}

bool HasUsersFocus(const QWidget* widget)
{
    if (!widget || !widget->hasFocus() || QApplication::activePopupWidget())
        return false;
    // A dialog opened from a menu is modal before the window system makes it
    // the active window; until then the focus still seems to be here.
    const QWidget* modal = QApplication::activeModalWidget();
    return !modal || modal == widget->window();
}

void PostAccessibleFocus(QWidget* widget, std::function<int()> current)
{
    if (!AccessibleEventsHeard())
        return;
    // Qt announces a widget that takes the focus after its focus-in event.
    QMetaObject::invokeMethod(
        widget,
        [widget, current = std::move(current)] {
            const int child = current();
            if (child >= 0 && HasUsersFocus(widget))
                SendAccessibleChildEvent(widget, QAccessible::Focus, child);
        },
        Qt::QueuedConnection);
}

int ItemViewAccessibleChild(QAbstractItemView* view, const QModelIndex& index)
{
    if (!index.isValid() || index.model() != view->model())
        return -1;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(view);
    QAccessibleTableInterface* table = iface ? iface->tableInterface() : nullptr;
    if (!table)
        return -1;
    // A tree counts its rows as it shows them, a table as its model has them.
    const auto* tree = qobject_cast<const QTreeView*>(view);
    const int row = tree ? TreeRow(tree, index) : index.row();
    QAccessibleInterface* cell = table->cellAt(row, index.column());
    return cell ? iface->indexOfChild(cell) : -1;
}

void NotifyItemViewCurrent(QAbstractItemView* view, const QModelIndex& current)
{
    if (!current.isValid() || !AccessibleEventsHeard() || !HasUsersFocus(view))
        return;
    const int child = ItemViewAccessibleChild(view, current);
    if (child >= 0)
        SendAccessibleChildEvent(view, QAccessible::Focus, child);
}

void PostItemViewFocus(QAbstractItemView* view)
{
    PostAccessibleFocus(view, [view] { return ItemViewAccessibleChild(view, view->currentIndex()); });
}
