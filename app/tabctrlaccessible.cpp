#include "app/tabctrlaccessible.h"

#include <QWidget>

// ---- CTabItemAccessible --------------------------------------------------------------------------

bool CTabItemAccessible::isValid() const
{
    return m_strip && m_index < m_strip->GetItemCount();
}

QWindow* CTabItemAccessible::window() const
{
    return m_strip ? m_strip->window()->windowHandle() : nullptr;
}

QAccessibleInterface* CTabItemAccessible::parent() const
{
    return m_strip ? QAccessible::queryAccessibleInterface(m_strip.data()) : nullptr;
}

QString CTabItemAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name || !isValid())
        return QString();
    // The whole text, also where the strip shows it cut.
    return m_strip->GetItem(m_index)->GetText();
}

QRect CTabItemAccessible::rect() const
{
    if (!isValid())
        return QRect();
    const QRect r = m_strip->GetItemRect(m_index);
    return QRect(m_strip->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State CTabItemAccessible::state() const
{
    QAccessible::State s;
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    s.selectable = true;
    s.focusable = true;
    if (m_index == m_strip->GetCurSel()) {
        s.selected = true;
        s.focused = m_strip->hasFocus();
    }
    if (!m_strip->isVisible() || m_strip->GetItemRect(m_index).width() <= 0) {
        s.invisible = true;
        s.offscreen = true;
    }
    return s;
}

// ---- CTabCtrlAccessible --------------------------------------------------------------------------

CTabCtrlAccessible::CTabCtrlAccessible(CDotNetButtonTabCtrl* strip)
    : QAccessibleWidget(strip, QAccessible::PageTabList)
{}

CTabCtrlAccessible::~CTabCtrlAccessible()
{
    for (const QAccessible::Id id : m_tabs)
        QAccessible::deleteAccessibleInterface(id);
}

CDotNetButtonTabCtrl* CTabCtrlAccessible::Strip() const
{
    return static_cast<CDotNetButtonTabCtrl*>(widget());
}

int CTabCtrlAccessible::childCount() const
{
    return Strip()->GetItemCount();
}

QAccessibleInterface* CTabCtrlAccessible::child(int index) const
{
    if (index < 0 || index >= Strip()->GetItemCount())
        return nullptr;
    const auto at = static_cast<std::size_t>(index);
    if (at >= m_tabs.size())
        m_tabs.resize(at + 1, 0);
    if (!m_tabs[at])
        m_tabs[at] = QAccessible::registerAccessibleInterface(new CTabItemAccessible(Strip(), index));
    return QAccessible::accessibleInterface(m_tabs[at]);
}

int CTabCtrlAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* tab = dynamic_cast<const CTabItemAccessible*>(child);
    if (!tab || tab->GetStrip() != Strip() || !tab->isValid())
        return -1;
    return tab->GetIndex();
}

QAccessibleInterface* CTabCtrlAccessible::childAt(int x, int y) const
{
    return child(Strip()->HitTest(Strip()->mapFromGlobal(QPoint(x, y))));
}

QAccessibleInterface* CTabCtrlAccessible::focusChild() const
{
    const CDotNetButtonTabCtrl* strip = Strip();
    if (strip->hasFocus() && strip->GetCurSel() >= 0)
        return child(strip->GetCurSel());
    return QAccessibleWidget::focusChild();
}
