#include "app/accessibility.h"

#include <QAccessible>
#include <QWidget>

#include <utility>

#include "app/aboutdlg.h"
#include "app/dotnetbuttontabctrl.h"
#include "app/helpwindow.h"
#include "app/propertylistaccessible.h"
#include "app/propertylistctrl.h"
#include "app/tabctrlaccessible.h"

namespace {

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

AccessibleEventHook& Hook()
{
    static AccessibleEventHook hook;
    return hook;
}

// Someone hears the events: making them costs the interfaces they name.
bool Listening()
{
    return Hook() || QAccessible::isActive();
}

void Send(QAccessibleEvent& event)
{
    if (const AccessibleEventHook& hook = Hook())
        hook(&event);
    QAccessible::updateAccessibility(&event);
}

void SendChildEvent(QWidget* widget, QAccessible::Event type, int child)
{
    QAccessibleEvent event(widget, type);
    event.setChild(child);
    Send(event);
}

// Each child's event names the child's own interface: that is how a screen
// reader hears of one child added or removed.
void SendItemEvents(QWidget* widget, int first, int last, QAccessible::Event type)
{
    if (first > last || !Listening())
        return;
    QAccessibleInterface* parent = QAccessible::queryAccessibleInterface(widget);
    if (!parent)
        return;
    for (int i = first; i <= last; ++i) {
        if (QAccessibleInterface* item = parent->child(i)) {
            QAccessibleEvent event(item, type);
            Send(event);
        }
    }
}

} // namespace

void InstallAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(MakeAccessibleInterface);
        return true;
    }();
    (void)installed;
}

void NotifyAccessibleSelection(QWidget* widget, int previous, int current)
{
    if (previous == current || !Listening())
        return;
    if (previous >= 0)
        SendChildEvent(widget, QAccessible::SelectionRemove, previous);
    if (current < 0)
        return;
    SendChildEvent(widget, QAccessible::Selection, current);
    if (widget->hasFocus())
        SendChildEvent(widget, QAccessible::Focus, current);
}

void PostAccessibleFocus(QWidget* widget, std::function<int()> current)
{
    if (!Listening())
        return;
    // Qt announces a widget that takes the focus after its focus-in event.
    QMetaObject::invokeMethod(
        widget,
        [widget, current = std::move(current)] {
            const int child = current();
            if (widget->hasFocus() && child >= 0)
                SendChildEvent(widget, QAccessible::Focus, child);
        },
        Qt::QueuedConnection);
}

void NotifyAccessibleChildrenAdded(QWidget* widget, int first, int last)
{
    SendItemEvents(widget, first, last, QAccessible::ObjectCreated);
}

void NotifyAccessibleChildrenRemoving(QWidget* widget, int first, int last)
{
    SendItemEvents(widget, first, last, QAccessible::ObjectDestroyed);
}

AccessibleEventHook SetAccessibleEventHook(AccessibleEventHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}

void MirrorAccessibleEvent(QAccessibleEvent* event)
{
    if (const AccessibleEventHook& hook = Hook())
        hook(event);
}
