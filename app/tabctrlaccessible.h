// What screen readers learn of the property pane's tab strip: a page tab list
// whose page tabs are named by their whole texts, the current one selected.
#pragma once

#include <QAccessibleWidget>

#include <vector>

#include "app/accessibility.h"
#include "app/dotnetbuttontabctrl.h"

// One tab, by its position in the strip; invalid once the strip has fewer tabs.
class CTabItemAccessible : public CAccessiblePart<CDotNetButtonTabCtrl> {
public:
    CTabItemAccessible(CDotNetButtonTabCtrl* strip, int index) : CAccessiblePart(strip), m_index(index) {}

    bool isValid() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override;

    CDotNetButtonTabCtrl* GetStrip() const { return GetOwner(); }
    int GetIndex() const { return m_index; }

private:
    int m_index;
};

class CTabCtrlAccessible : public QAccessibleWidget {
public:
    explicit CTabCtrlAccessible(CDotNetButtonTabCtrl* strip);
    ~CTabCtrlAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    // The current tab while the strip has the focus.
    QAccessibleInterface* focusChild() const override;

private:
    CDotNetButtonTabCtrl* Strip() const;

    mutable std::vector<QAccessible::Id> m_tabs; // by position
};
