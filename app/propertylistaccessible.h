// What screen readers learn of the property list: a list with one item per
// row shown, named as the row reads ("Tag: value", or the category's name),
// with its selection, focus, folding and place on the screen. The list draws
// its rows itself, so Qt knows nothing of them without this.
#pragma once

#include <QAccessibleWidget>
#include <QtGlobal>

#include <cstdint>
#include <unordered_map>

#include "app/accessibility.h"
#include "app/propertylistctrl.h"

// The accessible name of a row: its label and, for a value row, ": " and the
// value text as the row draws them.
QString PropertyRowAccessibleName(const IProperty& row);

// One row. It names the row object, not a position, so it stays the same
// item when categories above it fold; while its row is folded away or gone
// it is invalid.
class CPropertyRowAccessible : public CAccessiblePart<CPropertyListImpl> {
public:
    CPropertyRowAccessible(CPropertyListImpl* list, const IProperty* row) : CAccessiblePart(list), m_row(row)
    {}

    bool isValid() const override;
    QString text(QAccessible::Text t) const override;
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;

    const IProperty* GetRow() const { return m_row; }
    CPropertyListImpl* GetList() const { return GetOwner(); }
    // The row's index in the list; -1 when it is not shown (or the list is gone).
    int GetIndex() const;

private:
    const IProperty* m_row; // compared only, never followed unless the list holds it
};

// Qt's selection interface came with Qt 6.5; with an older Qt its functions
// below are the list's own.
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#define ORVELLA_SELECTION_INTERFACE , public QAccessibleSelectionInterface
#define ORVELLA_SELECTION_OVERRIDE override
#else
#define ORVELLA_SELECTION_INTERFACE
#define ORVELLA_SELECTION_OVERRIDE
#endif

// The list. Its children are the rows shown, in order; the scroll bars and
// the viewport are not exposed.
class CPropertyListAccessible : public QAccessibleWidget ORVELLA_SELECTION_INTERFACE {
public:
    explicit CPropertyListAccessible(CPropertyListImpl* list);
    ~CPropertyListAccessible() override;

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    // The selected row while the list has the focus.
    QAccessibleInterface* focusChild() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // The selection: one row at most is selected; selecting one is the
    // user's selection of it, with its notifications. Rows are never
    // unselected this way.
    int selectedItemCount() const ORVELLA_SELECTION_OVERRIDE;
    QList<QAccessibleInterface*> selectedItems() const ORVELLA_SELECTION_OVERRIDE;
    bool isSelected(QAccessibleInterface* childItem) const ORVELLA_SELECTION_OVERRIDE;
    bool select(QAccessibleInterface* childItem) ORVELLA_SELECTION_OVERRIDE;
    bool unselect(QAccessibleInterface* childItem) ORVELLA_SELECTION_OVERRIDE;
    bool selectAll() ORVELLA_SELECTION_OVERRIDE;
    bool clear() ORVELLA_SELECTION_OVERRIDE;

private:
    CPropertyListImpl* List() const;
    // The row's item, made the first time it is asked for.
    QAccessibleInterface* RowInterface(const IProperty* row) const;
    // Lets the items of deleted rows go (those of folded rows stay).
    void DropDeletedRows() const;

    mutable std::unordered_map<const IProperty*, QAccessible::Id> m_rows;
    mutable std::uint64_t m_deletionsSeen = 0;
};
