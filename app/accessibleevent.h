// How the program tells screen readers what changed: every accessibility
// event it makes goes out here, where a hook hears it too, and the item
// views (the folder tree, the file list, the dialogs' tables) announce their
// current item from here. A leaf: Qt only, no header of the application.
#pragma once

#include <functional>

#include <QAccessible>

class QAbstractItemView;
class QModelIndex;
class QWidget;

// Sees every event the program sends before Qt does; answers the hook it
// replaces. Qt makes events only while an assistive technology listens, so
// without a hook none are made then.
using AccessibleEventHook = std::function<void(QAccessibleEvent* event)>;
AccessibleEventHook SetAccessibleEventHook(AccessibleEventHook hook);

// An event that Qt sends screen readers itself (a widget takes the focus, a
// text's caret moves): only the hook hears it from here.
void MirrorAccessibleEvent(QAccessibleEvent* event);

// Someone hears the events: making them costs the interfaces they name.
bool AccessibleEventsHeard();
void SendAccessibleEvent(QAccessibleEvent& event);
void SendAccessibleChildEvent(QWidget* widget, QAccessible::Event type, int child);

// The widget holds the keyboard focus of the window the user works in: no
// menu is open over it and no modal dialog has taken over.
bool HasUsersFocus(const QWidget* widget);

// For the widget's focus-in: once Qt has announced the widget itself, the
// child current() names (none when below 0) is announced as focused, if the
// widget still holds the user's focus then.
void PostAccessibleFocus(QWidget* widget, std::function<int()> current);

// The view's accessible child that shows index; -1 for none.
int ItemViewAccessibleChild(QAbstractItemView* view, const QModelIndex& index);
// For the view's currentChanged in place of Qt's announcement, which Qt's
// tables (and trees) make also when the view does not have the focus: the
// current item is announced as focused while the view holds the user's focus.
void NotifyItemViewCurrent(QAbstractItemView* view, const QModelIndex& current);
// For the view's focus-in: Qt names the view alone; its current item follows.
void PostItemViewFocus(QAbstractItemView* view);
