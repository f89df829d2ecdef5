// Accessibility of what the program draws itself (the property list, its tab
// strip, the About box's texts): the factory that gives Qt their accessible interfaces,
// and the events that tell screen readers what changed in them. Children are
// named by their index among the control's accessible children.
#pragma once

#include <functional>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPointer>
#include <QWidget>

// Installs the factory; the first call does, later ones do nothing. The
// controls call it as they are made, before anything can ask for them.
void InstallAccessibleFactory();

// What a widget draws itself (a property row, a tab, a painted text) as a
// screen reader sees it: a child of the widget's interface, without children
// or an object of its own.
template <class Owner>
class CAccessiblePart : public QAccessibleInterface {
public:
    explicit CAccessiblePart(Owner* owner) : m_owner(owner) {}

    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_owner ? m_owner->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_owner ? QAccessible::queryAccessibleInterface(m_owner.data()) : nullptr;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

    // The widget; null once it is gone.
    Owner* GetOwner() const { return m_owner; }

private:
    QPointer<Owner> m_owner;
};

// The selected child moved from previous to current (-1: none): selection
// events, and a focus event for current when the widget has the focus, so a
// screen reader reads the child the user moved to.
void NotifyAccessibleSelection(QWidget* widget, int previous, int current);
// For the widget's focus-in: once Qt has announced the widget itself, the
// child current() names (none when below 0) is announced as focused.
void PostAccessibleFocus(QWidget* widget, std::function<int()> current);
// Children first..last (inclusive) of the widget were added (shown), or are
// about to be removed (hidden or deleted): told while they are there.
void NotifyAccessibleChildrenAdded(QWidget* widget, int first, int last);
void NotifyAccessibleChildrenRemoving(QWidget* widget, int first, int last);

// Sees every event of these controls before Qt does; answers the hook it
// replaces. Qt passes events on only while an assistive technology listens,
// so without a hook none are made then.
using AccessibleEventHook = std::function<void(QAccessibleEvent* event)>;
AccessibleEventHook SetAccessibleEventHook(AccessibleEventHook hook);
// An event that Qt sends screen readers itself (a widget takes the focus, a
// text's caret moves): only the hook hears it from here.
void MirrorAccessibleEvent(QAccessibleEvent* event);
