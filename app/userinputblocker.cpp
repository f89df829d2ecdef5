/*
 * Installs itself as an application-wide event filter for as long as the object exists and
 * swallows each event that IsUserInput counts as input. Input aimed at the allowed widget, a
 * widget inside it, or that widget's native window still goes through. With no application
 * instance, the constructor and destructor do nothing.
 */
#include "app/userinputblocker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

CUserInputBlocker::CUserInputBlocker(QWidget* allowed) : m_allowed(allowed)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

CUserInputBlocker::~CUserInputBlocker()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool CUserInputBlocker::IsUserInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::InputMethod:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

// The allowed widget is held through a QPointer, so once it is destroyed this reads null and all
// input is swallowed again.
bool CUserInputBlocker::IsAllowed(QObject* receiver) const
{
    const QWidget* allowed = m_allowed.data();
    if (!allowed || !receiver)
        return false;
    // The window system's input reaches the window first, then its widgets.
    if (const auto* window = qobject_cast<QWindow*>(receiver))
        return window == allowed->windowHandle();
    const auto* widget = qobject_cast<QWidget*>(receiver);
    return widget && (widget == allowed || allowed->isAncestorOf(widget));
}

// Returning true stops the event before its receiver gets it.
bool CUserInputBlocker::eventFilter(QObject* watched, QEvent* event)
{
    return IsUserInput(event) && !IsAllowed(watched);
}
