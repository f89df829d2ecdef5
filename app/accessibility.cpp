/*
 * Gives Qt the accessible interfaces of the program's self-drawn widgets through one factory, and
 * tells screen readers what changed in them: selection, focus, children added or removed, and
 * expansion. Children are named by their index among the widget's accessible children. Each
 * notifier returns early while AccessibleEventsHeard is false, so no interfaces are built for
 * events nobody hears. Events go out through SendAccessibleEvent, where a hook sees them too, and
 * expansion is also sent on the AT-SPI bus directly.
 */
#include "app/accessibility.h"

#include <QAccessible>
#include <QWidget>

#include "app/aboutdlg.h"
#include "app/atspisignals.h"
#include "app/dotnetbuttontabctrl.h"
#include "app/helpwindow.h"
#include "app/propertylistaccessible.h"
#include "app/propertylistctrl.h"
#include "app/tabctrlaccessible.h"

namespace {

// Matches the object by qobject_cast, not by the class name Qt passes; any other object gets
// nullptr, so Qt falls back to its own interface.
QAccessibleInterface* MakeAccessibleInterface(const QString&, QObject* object)
{
    if (auto* list = qobject_cast<CPropertyListImpl*>(object))
        return new CPropertyListAccessible(list);
    if (auto* strip = qobject_cast<CDotNetButtonTabCtrl*>(object))
        return new CTabCtrlAccessible(strip);
    if (auto* about = qobject_cast<CAboutDlg*>(object))
        return MakeAboutDlgAccessible(about);
    if (auto* help = qobject_cast<CHelpWindow*>(object))
        return MakeHelpWindowAccessible(help);
    return nullptr;
}

// Each child's event names the child's own interface: that is how a screen
// reader hears of one child added or removed.
void SendItemEvents(QWidget* widget, int first, int last, QAccessible::Event type)
{
    // An empty range (first past last) sends nothing.
    if (first > last || !AccessibleEventsHeard())
        return;
    QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(widget);
    if (!parent)
        return;
    for (int i = first; i <= last; ++i) {
        // An index the parent has no child for is skipped rather than ending the loop.
        if (QAccessibleInterface* item = parent->child(i)) {
            QAccessibleEvent event(item, type);
            SendAccessibleEvent(event);
        }
    }
}

} // namespace

void InstallAccessibleFactory()
{
    // A function-local static is initialised once, even if several controls call this at the same
    // time, so the factory is installed exactly once.
    static const bool installed = [] {
        QAccessible::installFactory(MakeAccessibleInterface);
        return true;
    }();
    (void)installed;
}

void NotifyAccessibleSelection(QWidget* widget, int previous, int current)
{
    if (previous == current || !AccessibleEventsHeard())
        return;
    // The previous child's SelectionRemove goes before the new Selection; -1 on either side means
    // no child there.
    if (previous >= 0)
        SendAccessibleChildEvent(widget, QAccessible::SelectionRemove, previous);
    if (current < 0)
        return;
    SendAccessibleChildEvent(widget, QAccessible::Selection, current);
    // Focus is announced only while no popup is open and no modal dialog has taken over, so a
    // background change is not read aloud.
    if (HasUsersFocus(widget))
        SendAccessibleChildEvent(widget, QAccessible::Focus, current);
}

void NotifyAccessibleChildrenAdded(QWidget* widget, int first, int last)
{
    SendItemEvents(widget, first, last, QAccessible::ObjectCreated);
}

void NotifyAccessibleChildrenRemoving(QWidget* widget, int first, int last)
{
    SendItemEvents(widget, first, last, QAccessible::ObjectDestroyed);
}

void NotifyAccessibleExpansion(QWidget* widget, int child, bool expanded)
{
    if (child < 0 || !AccessibleEventsHeard())
        return;
    QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(widget);
    QAccessibleInterface* item = parent ? parent->child(child) : nullptr;
    if (!item)
        return;
    // Both flags are marked as changed because expanding or collapsing flips both at once.
    QAccessible::State changed;
    changed.expanded = true;
    changed.collapsed = true;
    QAccessibleStateChangeEvent event(item, changed);
    SendAccessibleEvent(event);
    // Qt's AT-SPI bridge passes on no change of these states.
    SendAtSpiStateChanged(item, "expanded", expanded);
    SendAtSpiStateChanged(item, "collapsed", !expanded);
}
