// The property list: an owner-drawn list of rows (categories that fold the rows
// below them, and name/value rows split by a movable divider).
#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "app/property.h"

// Numbers of the list's private requests, kept for tracing; each request is a
// method of CPropertyListImpl.
enum PropertyListMessage : unsigned {
    PLM_COMMITEDIT = 0x0400 + 430, // CommitEdit
    PLM_CANCELEDIT = 0x0400 + 431, // CancelEdit
    PLM_SETVALUE = 0x0400 + 432,   // SetValue
    PLM_EXPAND = 0x0400 + 433,     // ExpandCategory
    PLM_COLLAPSE = 0x0400 + 434,   // CollapseCategory
    PLM_NAVIGATE = 0x0400 + 435,   // Navigate
};

// Codes of the list's notifications, kept for tracing; each is a signal or, where
// the receiver can veto, a handler of CPropertyListImpl.
enum PropertyListNotifyCode : int {
    PLN_SELCHANGED = -3001,    // signal selChanged
    PLN_VALUECHANGING = -3002, // handler SetValueChangingHandler
    PLN_VALUECHANGED = -3003,  // signal valueChanged
    PLN_COLLAPSED = -3004,     // signal categoryCollapsed
    PLN_EXPANDED = -3005,      // signal categoryExpanded
    PLN_CLICK = -3007,         // handler SetClickHandler
    PLN_DBLCLK = -3008,        // handler SetDblClkHandler
};

// Which part of the list a point is over.
enum PropertyListHitPart {
    PLHT_NOWHERE, // below the last row (or outside)
    PLHT_GUTTER,  // the gutter of a row
    PLHT_NAME,    // the name part (the whole row right of the gutter for a full-width category)
    PLHT_DIVIDER, // the divider column, where a press starts a drag
    PLHT_VALUE,   // the value part
};

struct PropertyListHit {
    int index = -1; // the row, -1 for none
    PropertyListHitPart part = PLHT_NOWHERE;
};

// The list itself. It behaves as a single-selection list box whose rows draw
// themselves. A row shown in the list belongs to the list; the rows of a folded
// category belong to the category.
//
// Selection notifications follow the list box: a mouse press selects the row
// under the mouse at once but announces the selection when the button is
// released (listSelChange, then selChanged); a key that moves the selection
// announces it at once; SetCurSel announces nothing.
class CPropertyListImpl : public QAbstractScrollArea {
    Q_OBJECT
public:
    // Answers true to veto (the receiver's non-zero answer).
    using VetoHandler = std::function<bool(IProperty* row)>;

    explicit CPropertyListImpl(QWidget* parent = nullptr);
    ~CPropertyListImpl() override;

    // --- rows ---
    // The row, or null (for a null row or when the list refuses the entry; the
    // row is then destroyed).
    IProperty* AppendRow(std::unique_ptr<IProperty> row);
    // Inserts before index (-1: at the end); refuses an index past the end.
    IProperty* InsertRow(int index, std::unique_ptr<IProperty> row);
    // Deletes the row at index (a folded category with its hidden rows).
    bool DeleteRow(int index);
    void RemoveAllRows();
    int GetCount() const { return static_cast<int>(m_rows.size()); }
    // How many rows were deleted so far: what holds a row elsewhere can tell
    // whether it may be gone.
    std::uint64_t GetDeletionCount() const { return m_deletions; }
    IProperty* GetRowAt(int index) const;
    int FindRow(const IProperty* row) const;

    // Folding; false for anything that is not a category row of this list.
    // Both notify (categoryCollapsed, categoryExpanded) also when nothing moved.
    bool ExpandCategory(IProperty* row);   // PLM_EXPAND
    bool CollapseCategory(IProperty* row); // PLM_COLLAPSE

    // --- selection and geometry ---
    int GetCurSel() const { return m_curSel; }
    IProperty* GetSelectedRow() const { return GetRowAt(m_curSel); }
    // Selects index (-1: none) and scrolls it into view, without notifications.
    bool SetCurSel(int index);
    int GetTopIndex() const;
    void SetTopIndex(int index);
    int GetItemHeight() const;
    // Row rectangles in viewport coordinates; empty for a bad index.
    QRect GetItemRect(int index) const;
    QRect GetNamePartRect(int index) const;
    QRect GetValuePartRect(int index) const;     // empty for a full-width category
    int IndexFromPoint(const QPoint& pos) const; // -1 below the last row
    PropertyListHit HitTest(const QPoint& pos) const;

    // --- look ---
    void SetListStyle(unsigned bits);
    unsigned GetListStyle() const { return m_listStyle; }
    // Width of the name part; back at half the width after every resize.
    int GetDivider() const { return m_divider; }
    int GetGutterWidth() const { return (m_listStyle & PLSTYLE_GUTTER) ? kPropertyGutterWidth : 0; }
    const PropertyDrawContext& GetDrawContext() const { return m_dc; }

    // --- editor placement (no row of this program creates an editor) ---
    // Closes any editor, then lets the selected, enabled row at index create
    // one over its value part; true when an editor is shown.
    bool OpenEditor(IProperty* row, int index);
    void CloseEditor();
    QWidget* GetEditor() const { return m_editor; }
    int GetEditIndex() const { return m_editIndex; }

    // --- requests (an editor may queue them with QMetaObject::invokeMethod) ---
    // Takes the editor's value into the edited row (PLM_COMMITEDIT).
    void CommitEdit(QWidget* editor);
    // Drops the edit and gives the row a fresh editor (PLM_CANCELEDIT).
    void CancelEdit(QWidget* editor);
    // Assigns a value to a row; true when it was neither vetoed nor refused (PLM_SETVALUE).
    bool SetValue(IProperty* row, const QVariant& value);
    // Qt::Key_Up or Qt::Key_Down: closes the editor and selects the previous or
    // next row, then handles it as a selection change (PLM_NAVIGATE).
    void Navigate(int key);

    // --- vetoable notifications ---
    void SetValueChangingHandler(VetoHandler handler) { m_valueChanging = std::move(handler); }
    void SetClickHandler(VetoHandler handler) { m_click = std::move(handler); }
    void SetDblClkHandler(VetoHandler handler) { m_dblClk = std::move(handler); }

signals:
    // The list box's own commands.
    void listSelChange(); // the user changed (or re-confirmed) the selection
    void listDblClk();    // double-click over a row
    // The list's notifications; row is null when nothing is selected.
    void selChanged(IProperty* row);
    void valueChanged(IProperty* row);
    void categoryCollapsed(IProperty* row);
    void categoryExpanded(IProperty* row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // An accessible client's selection of a row is the user's.
    friend class CPropertyListAccessible;

    // The look a new list starts with: the divider at half the width, the
    // palette's colours and the font.
    void InitLook();
    void OnSettingChange();
    void OnSelChange();
    void DrawRow(QPainter& painter, int index, QRect r);
    void UpdateScrollBars();
    void EnsureVisible(int index);
    void UpdateRow(int index);
    void SelectSilently(int index);
    void MoveSelectionByKey(int target);
    int VisibleRows() const;
    int ClampDragX(int x) const;
    void EndDrag();
    void UpdateCursor(const QPoint& pos);
    bool SelectionHasFocus() const;
    bool Veto(const VetoHandler& handler, IProperty* row) const;
    bool IsOwnedRow(const IProperty* row) const;
    void DestroyRow(std::unique_ptr<IProperty> row);

    std::vector<std::unique_ptr<IProperty>> m_rows;
    int m_curSel = -1;
    PropertyDrawContext m_dc;
    QColor m_captionColor; // gutter under PLSTYLE_CAPTION
    QColor m_shadowColor;  // gutter under PLSTYLE_SHADOW
    QPointer<QWidget> m_editor;
    int m_editIndex = -1;
    unsigned m_listStyle = 0;
    bool m_dragging = false;
    int m_dragStart = 0;
    int m_ghostX = 0; // where the drag line is shown, 0 for none
    int m_divider = 0;
    bool m_captured = false; // a press selected a row; its release announces the selection
    // Counts row deletions, so that a row held across a notification can be checked.
    std::uint64_t m_deletions = 0;
    VetoHandler m_valueChanging;
    VetoHandler m_click;
    VetoHandler m_dblClk;
    QMetaObject::Connection m_focusConnection;
};

// The control the property pane hosts.
class CPropertyListCtrl : public CPropertyListImpl {
    Q_OBJECT
public:
    explicit CPropertyListCtrl(QWidget* parent = nullptr) : CPropertyListImpl(parent) {}
};
