// Accessibility of the controls the program draws itself (the property list
// and its tab strip): the factory that gives Qt their accessible interfaces,
// and the events that tell screen readers what changed in them. Children are
// named by their index among the control's accessible children.
#pragma once

#include <functional>

class QAccessibleEvent;
class QWidget;

// Installs the factory; the first call does, later ones do nothing. The
// controls call it as they are made, before anything can ask for them.
void InstallAccessibleFactory();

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
