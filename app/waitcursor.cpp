/*
 * Pushes Qt's wait override cursor at most once, and pops it only if this object pushed it;
 * outside a GUI application it does nothing.
 */
#include "app/waitcursor.h"

#include <QCursor>
#include <QGuiApplication>

void CWaitCursor::Set()
{
    if (m_set || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    m_set = true;
}

void CWaitCursor::Restore()
{
    if (!m_set)
        return;
    m_set = false;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::restoreOverrideCursor();
}
