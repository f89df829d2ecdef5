// What screen readers learn of the property pane's tab strip: a page tab list
// whose page tabs are named by their whole texts, the current one selected.
#pragma once

#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QPointer>

#include <vector>

#include "app/dotnetbuttontabctrl.h"

// One tab, by its position in the strip; invalid once the strip has fewer tabs.
class CTabItemAccessible : public QAccessibleInterface {
public:
    CTabItemAccessible(CDotNetButtonTabCtrl* strip, int index) : m_strip(strip), m_index(index) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override;

    CDotNetButtonTabCtrl* GetStrip() const { return m_strip; }
    int GetIndex() const { return m_index; }

private:
    QPointer<CDotNetButtonTabCtrl> m_strip;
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
