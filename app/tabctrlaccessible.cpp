/*
 * Presents the tab strip to accessibility clients as a page tab list with one CTabItemAccessible
 * per tab. child creates each item interface on first request, registers it with QAccessible and
 * caches its id by position; the destructor unregisters them. An item holds only the strip and its
 * index and reads its text, rectangle and state from the strip on every query, so it turns invalid
 * once the strip has fewer tabs.
 */
#include "app/tabctrlaccessible.h"

#include <QWidget>

// ---- CTabItemAccessible --------------------------------------------------------------------------

bool CTabItemAccessible::isValid() const
{
    return GetStrip() && m_index < GetStrip()->GetItemCount();
}

QString CTabItemAccessible::text(QAccessible::Text t) const
{
    if (t != QAccessible::Name || !isValid())
        return QString();
    // The whole text, also where the strip shows it cut.
    return GetStrip()->GetItem(m_index)->GetText();
}

QRect CTabItemAccessible::rect() const
{
    if (!isValid())
        return QRect();
    const CDotNetButtonTabCtrl* strip = GetStrip();
    const QRect r = strip->GetItemRect(m_index);
    // The item rectangle is in the strip's coordinates, so its corner is mapped to the screen.
    return QRect(strip->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::State CTabItemAccessible::state() const
{
    QAccessible::State s;
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    const CDotNetButtonTabCtrl* strip = GetStrip();
    s.selectable = true;
    s.focusable = true;
    // Only the current tab is selected, and it is focused only while the strip has the focus.
    if (m_index == strip->GetCurSel()) {
        s.selected = true;
        s.focused = strip->hasFocus();
    }
    if (!strip->isVisible() || strip->GetItemRect(m_index).width() <= 0) {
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
    // The cache grows with 0, meaning no interface yet. An id, once registered, is reused for its
    // position.
    if (at >= m_tabs.size())
        m_tabs.resize(at + 1, 0);
    if (!m_tabs[at])
        m_tabs[at] = QAccessible::registerAccessibleInterface(new CTabItemAccessible(Strip(), index));
    return QAccessible::accessibleInterface(m_tabs[at]);
}

int CTabCtrlAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* tab = dynamic_cast<const CTabItemAccessible*>(child);
    // An item of another strip, or one past the current count, answers -1.
    if (!tab || tab->GetStrip() != Strip() || !tab->isValid())
        return -1;
    return tab->GetIndex();
}

QAccessibleInterface* CTabCtrlAccessible::childAt(int x, int y) const
{
    // A hit-test index outside the tabs gives null through child's range check.
    return child(Strip()->HitTest(Strip()->mapFromGlobal(QPoint(x, y))));
}

QAccessibleInterface* CTabCtrlAccessible::focusChild() const
{
    const CDotNetButtonTabCtrl* strip = Strip();
    if (strip->hasFocus() && strip->GetCurSel() >= 0)
        return child(strip->GetCurSel());
    return QAccessibleWidget::focusChild();
}
