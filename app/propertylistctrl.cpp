/*
 * A scroll area that owns and draws rows of IProperty objects, one row per scroll step: the scroll
 * bar's value is the top row's index, and each row is one font line plus padding. A category folds
 * by moving the rows that follow it into its m_hidden list and unfolds by moving them back. Each
 * destroyed row bumps m_deletions, which callers compare across handler calls to learn whether a
 * row they hold may be gone. The selection lives in m_curSel. Mouse and key moves change it
 * silently or with listSelChange, and OnSelChange then opens an in-place editor over the value
 * part. Anything that moves rows, scrolls, resizes or restyles the list closes that editor. Edits
 * come back through CommitEdit, CancelEdit and SetValue, which ask the veto handler first and use
 * QPointer to check that the list survived each signal.
 */
#include "app/propertylistctrl.h"

#include "app/accessibility.h"
#include "app/palettecolors.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// Rows are one text line plus room for the border line.
constexpr int kRowPadding = 3;
// The divider keeps this far from the list's edges.
constexpr int kDividerMargin = 10;
// The width in pixels of the ghost line drawn while the divider is dragged.
constexpr int kDragLineWidth = 2;

// Lines are half-open, covering x1 up to x2, and nothing is drawn when the span is empty.
// DrawVLine works the same way on y.
void DrawHLine(QPainter& p, int x1, int x2, int y, const QColor& c)
{
    if (x2 > x1)
        p.fillRect(QRect(x1, y, x2 - x1, 1), c);
}

void DrawVLine(QPainter& p, int x, int y1, int y2, const QColor& c)
{
    if (y2 > y1)
        p.fillRect(QRect(x, y1, 1, y2 - y1), c);
}

// The row as a category; null for any other row.
CCategoryProperty* AsCategory(IProperty* row)
{
    // The kind is tested first, so dynamic_cast runs only on rows that claim to be categories.
    return row && row->GetRowKind() == ROWKIND_CATEGORY ? dynamic_cast<CCategoryProperty*>(row) : nullptr;
}

} // namespace

CPropertyListImpl::CPropertyListImpl(QWidget* parent) : QAbstractScrollArea(parent)
{
    // The accessibility factory is installed before the list can be shown or queried.
    InstallAccessibleFactory();
    setFocusPolicy(Qt::StrongFocus);
    // Rows always span the viewport's width, so there is never a horizontal bar.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Mouse tracking lets the cursor change over the divider with no button held.
    viewport()->setMouseTracking(true);
    // paintEvent fills its whole area first, so Qt need not clear the background.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The scroll value counts rows, so one step is one row.
    verticalScrollBar()->setSingleStep(1);
    InitLook();
    // The highlight follows the focus, which may sit in an editor.
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
        if ((from && (from == this || isAncestorOf(from))) || (to && (to == this || isAncestorOf(to))))
            viewport()->update();
    });
}

CPropertyListImpl::~CPropertyListImpl()
{
    // The editor may hold the focus while the widgets are torn down.
    disconnect(m_focusConnection);
    // The rows are destroyed here directly, without DestroyRow, so m_deletions is not bumped.
    m_rows.clear();
}

// --- rows ---

IProperty* CPropertyListImpl::AppendRow(std::unique_ptr<IProperty> row)
{
    // An index of -1 means after the last row.
    return InsertRow(-1, std::move(row));
}

IProperty* CPropertyListImpl::InsertRow(int index, std::unique_ptr<IProperty> row)
{
    if (!row)
        return nullptr;
    // An out-of-range index still consumes the row: it is destroyed, counted as a deletion, and
    // null is returned.
    if (index < -1 || index > GetCount()) {
        DestroyRow(std::move(row));
        return nullptr;
    }
    if (index == -1)
        index = GetCount();
    // The editor would stay where its row was.
    if (m_editor && index <= m_editIndex)
        CloseEditor();
    IProperty* p = row.get();
    // The row learns its list before it enters m_rows.
    p->AttachToList(this);
    m_rows.insert(m_rows.begin() + index, std::move(row));
    // Example: with row 4 selected, an insertion at 2 moves the selection to 5, and an insertion
    // at 4 also moves it to 5.
    if (m_curSel >= index)
        ++m_curSel;
    UpdateScrollBars();
    viewport()->update();
    NotifyAccessibleChildrenAdded(this, index, index);
    return p;
}

bool CPropertyListImpl::DeleteRow(int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    CloseEditor();
    // A screen reader hears of the removal while the row is still listed.
    NotifyAccessibleChildrenRemoving(this, index, index);
    std::unique_ptr<IProperty> row = std::move(m_rows[static_cast<std::size_t>(index)]);
    m_rows.erase(m_rows.begin() + index);
    // Deleting the selected row leaves nothing selected, and a selection below it moves up by one.
    if (m_curSel == index)
        m_curSel = -1;
    else if (m_curSel > index)
        --m_curSel;
    // The row is destroyed only after the selection is consistent, and the destruction is counted.
    DestroyRow(std::move(row));
    UpdateScrollBars();
    viewport()->update();
    return true;
}

void CPropertyListImpl::RemoveAllRows()
{
    CloseEditor();
    NotifyAccessibleChildrenRemoving(this, 0, GetCount() - 1);
    std::vector<std::unique_ptr<IProperty>> rows;
    // m_rows is already empty while the rows are destroyed, so nothing reached during their
    // destruction sees half-removed rows.
    rows.swap(m_rows);
    m_curSel = -1;
    for (auto& row : rows)
        DestroyRow(std::move(row));
    UpdateScrollBars();
    // The scroll position returns to the top for the next set of rows.
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void CPropertyListImpl::DestroyRow(std::unique_ptr<IProperty> row)
{
    row.reset();
    // Each destroyed row bumps the counter, so a caller holding a row pointer can tell when any
    // deletion has happened.
    ++m_deletions;
}

IProperty* CPropertyListImpl::GetRowAt(int index) const
{
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_rows[static_cast<std::size_t>(index)].get();
}

// Only shown rows are searched; a row folded into a category gives -1.
int CPropertyListImpl::FindRow(const IProperty* row) const
{
    if (!row)
        return -1;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].get() == row)
            return static_cast<int>(i);
    }
    return -1;
}

// Unlike FindRow, this also finds rows folded into a shown category.
bool CPropertyListImpl::IsOwnedRow(const IProperty* row) const
{
    if (!row)
        return false;
    for (const auto& r : m_rows) {
        if (r.get() == row)
            return true;
        if (r->GetRowKind() == ROWKIND_CATEGORY) {
            if (auto* cat = dynamic_cast<const CCategoryProperty*>(r.get())) {
                for (const auto& h : cat->m_hidden) {
                    if (h.get() == row)
                        return true;
                }
            }
        }
    }
    return false;
}

bool CPropertyListImpl::CollapseCategory(IProperty* row)
{
    auto* cat = AsCategory(row);
    if (!cat)
        return false;
    CloseEditor();
    const int index = FindRow(cat);
    if (index < 0)
        return false;
    // The category owns every row up to the next category or the end. Example: a category at 2,
    // value rows at 3 to 5 and the next category at 6 give an end of 6 and three rows moved.
    int end = index + 1;
    while (end < GetCount() && m_rows[static_cast<std::size_t>(end)]->GetRowKind() != ROWKIND_CATEGORY)
        ++end;
    NotifyAccessibleChildrenRemoving(this, index + 1, end - 1);
    for (int i = index + 1; i < end; ++i)
        cat->m_hidden.push_back(std::move(m_rows[static_cast<std::size_t>(i)]));
    m_rows.erase(m_rows.begin() + index + 1, m_rows.begin() + end);
    const int moved = end - index - 1;
    // With that example, a selection at 4 is cleared and a selection at 7 becomes 4.
    if (m_curSel > index && m_curSel < end)
        m_curSel = -1;
    else if (m_curSel >= end)
        m_curSel -= moved;
    cat->m_expanded = false;
    UpdateScrollBars();
    viewport()->update();
    NotifyAccessibleExpansion(this, index, false);
    emit categoryCollapsed(cat);
    return true;
}

bool CPropertyListImpl::ExpandCategory(IProperty* row)
{
    auto* cat = AsCategory(row);
    if (!cat)
        return false;
    const int index = FindRow(cat);
    if (index < 0)
        return false;
    // Rows are about to move under an open editor.
    CloseEditor();
    // The hidden list is swapped out, so the category's own list is empty once its rows are back
    // in the list.
    std::vector<std::unique_ptr<IProperty>> hidden;
    hidden.swap(cat->m_hidden);
    const int moved = static_cast<int>(hidden.size());
    m_rows.insert(m_rows.begin() + index + 1, std::make_move_iterator(hidden.begin()),
                  std::make_move_iterator(hidden.end()));
    // Example: a category at 2 with three hidden rows moves a selection at 5 to 8. A selection on
    // the category itself stays.
    if (m_curSel > index)
        m_curSel += moved;
    cat->m_expanded = true;
    UpdateScrollBars();
    viewport()->update();
    NotifyAccessibleChildrenAdded(this, index + 1, index + moved);
    NotifyAccessibleExpansion(this, index, true);
    emit categoryExpanded(cat);
    return true;
}

// --- selection and geometry ---

bool CPropertyListImpl::SetCurSel(int index)
{
    // -1 is allowed and clears the selection. No listSelChange or OnSelChange follows, so callers
    // send those themselves.
    if (index < -1 || index >= GetCount())
        return false;
    SelectSilently(index);
    EnsureVisible(index);
    return true;
}

void CPropertyListImpl::SelectSilently(int index)
{
    // Reselecting the current row does nothing at all, not even a repaint.
    if (index == m_curSel)
        return;
    const int previous = m_curSel;
    // The old row and the new one are both repainted, and UpdateRow ignores -1.
    UpdateRow(m_curSel);
    m_curSel = index;
    UpdateRow(m_curSel);
    // Silent for the parent, not for a screen reader: every move is read.
    NotifyAccessibleSelection(this, previous, m_curSel);
}

void CPropertyListImpl::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    // The selection is passed as a function, so its value is read when PostAccessibleFocus calls
    // it, not now.
    PostAccessibleFocus(this, [this] { return m_curSel; });
}

int CPropertyListImpl::GetTopIndex() const
{
    return verticalScrollBar()->value();
}

void CPropertyListImpl::SetTopIndex(int index)
{
    verticalScrollBar()->setValue(index);
}

int CPropertyListImpl::GetItemHeight() const
{
    // Example: a 13-pixel font line gives 16-pixel rows.
    return m_dc.textMetrics.height() + kRowPadding;
}

int CPropertyListImpl::VisibleRows() const
{
    // At least 1 even when the viewport is shorter than a row. Example: 100 px of viewport and
    // 16-px rows make 6 rows.
    return std::max(1, viewport()->height() / GetItemHeight());
}

QRect CPropertyListImpl::GetItemRect(int index) const
{
    // Callers detect the null rectangle with isNull.
    if (index < 0 || index >= GetCount())
        return {};
    const int h = GetItemHeight();
    // Rows above the top row get negative y, and rows below the viewport lie past its bottom;
    // neither is clipped.
    return QRect(0, (index - GetTopIndex()) * h, viewport()->width(), h);
}

QRect CPropertyListImpl::GetNamePartRect(int index) const
{
    const QRect r = GetItemRect(index);
    if (r.isNull())
        return {};
    const int left = r.left() + GetGutterWidth();
    const IProperty* row = GetRowAt(index);
    // A shaded category's name spans everything right of the gutter.
    if (row->GetRowKind() == ROWKIND_CATEGORY && (m_listStyle & PLSTYLE_SHADED_MASK))
        return QRect(left, r.top(), std::max(0, r.right() + 1 - left), r.height());
    return QRect(left, r.top(), m_divider, r.height());
}

QRect CPropertyListImpl::GetValuePartRect(int index) const
{
    const QRect r = GetItemRect(index);
    if (r.isNull())
        return {};
    const IProperty* row = GetRowAt(index);
    // A shaded category has no value part, so an empty rectangle is returned.
    if (row->GetRowKind() == ROWKIND_CATEGORY && (m_listStyle & PLSTYLE_SHADED_MASK))
        return {};
    // The extra pixel skips the divider line itself.
    const int left = r.left() + GetGutterWidth() + m_divider + 1;
    return QRect(left, r.top(), std::max(0, r.right() + 1 - left), r.height());
}

int CPropertyListImpl::IndexFromPoint(const QPoint& pos) const
{
    // Points left or right of the viewport, or above it, hit no row.
    if (pos.y() < 0 || pos.x() < 0 || pos.x() >= viewport()->width())
        return -1;
    // Example: with a top row of 10 and 16-px rows, y 40 falls in row 12. A y below the last row
    // gives -1.
    const int index = GetTopIndex() + pos.y() / GetItemHeight();
    return index < GetCount() ? index : -1;
}

PropertyListHit CPropertyListImpl::HitTest(const QPoint& pos) const
{
    PropertyListHit hit;
    hit.index = IndexFromPoint(pos);
    if (hit.index < 0)
        return hit;
    const int gutter = GetGutterWidth();
    const int split = gutter + m_divider;
    const IProperty* row = GetRowAt(hit.index);
    // The order matters: the gutter comes first, then the exact divider pixel when the split can
    // move, then a shaded category's full width, then the two halves. With a gutter g and a
    // divider d, only x = g + d is the divider.
    if (pos.x() < gutter)
        hit.part = PLHT_GUTTER;
    else if (pos.x() == split && !(m_listStyle & PLSTYLE_FIXEDSPLIT))
        hit.part = PLHT_DIVIDER;
    else if (row->GetRowKind() == ROWKIND_CATEGORY && (m_listStyle & PLSTYLE_SHADED_MASK))
        hit.part = PLHT_NAME;
    else if (pos.x() < split)
        hit.part = PLHT_NAME;
    else if (pos.x() == split)
        hit.part = PLHT_NAME; // the divider line of a fixed split
    else
        hit.part = PLHT_VALUE;
    return hit;
}

void CPropertyListImpl::UpdateScrollBars()
{
    const int visible = VisibleRows();
    QScrollBar* bar = verticalScrollBar();
    bar->setPageStep(visible);
    // The range ends where the last page is full. Example: 20 rows and 6 visible give a range of 0
    // to 14.
    bar->setRange(0, std::max(0, GetCount() - visible));
}

void CPropertyListImpl::EnsureVisible(int index)
{
    if (index < 0 || index >= GetCount())
        return;
    const int top = GetTopIndex();
    const int visible = VisibleRows();
    // Scrolls as little as possible. Example: with a top of 0 and 6 rows visible, row 8 makes the
    // top 3.
    if (index < top)
        SetTopIndex(index);
    else if (index >= top + visible)
        SetTopIndex(index - visible + 1);
}

void CPropertyListImpl::UpdateRow(int index)
{
    const QRect r = GetItemRect(index);
    // A bad index yields a null rectangle, and nothing is repainted.
    if (!r.isNull())
        viewport()->update(r);
}

// --- look ---

void CPropertyListImpl::SetListStyle(unsigned bits)
{
    m_listStyle = bits;
    // A style change rebuilds the look, which also closes any editor.
    OnSettingChange();
}

void CPropertyListImpl::InitLook()
{
    // As a size change and then a settings change would.
    m_divider = viewport()->width() / 2;
    OnSettingChange();
}

void CPropertyListImpl::OnSettingChange()
{
    // Colours, fonts and row height are about to change under any open editor, so it is closed.
    CloseEditor();
    const QPalette pal = palette();
    m_dc.listStyle = m_listStyle;
    m_dc.textColor = pal.color(QPalette::Active, QPalette::Text);
    m_dc.backColor = pal.color(QPalette::Active, QPalette::Base);
    m_dc.selTextColor = pal.color(QPalette::Active, QPalette::HighlightedText);
    m_dc.selBackColor = pal.color(QPalette::Active, QPalette::Highlight);
    m_dc.borderColor = pal.color(QPalette::Active, QPalette::Button);
    m_dc.disabledColor = pal.color(QPalette::Disabled, QPalette::Text);
    PropertyListShade(m_dc);
    // The palette has no caption colour; a light tint of the highlight stands in.
    m_captionColor = BlendColors(m_dc.selBackColor, m_dc.backColor, 0.5);
    m_shadowColor = pal.color(QPalette::Active, QPalette::Dark);
    m_dc.borderPen = QPen(m_dc.borderColor, 0, Qt::SolidLine);
    m_dc.textFont = font();
    m_dc.categoryFont = m_dc.textFont;
    // Only unshaded styles mark categories with a bold font.
    if (!(m_listStyle & PLSTYLE_SHADED_MASK))
        m_dc.categoryFont.setWeight(QFont::Bold);
    // Row height comes from these metrics, so the scroll range is recomputed right after.
    m_dc.textMetrics = QFontMetrics(m_dc.textFont);
    UpdateScrollBars();
    viewport()->update();
}

void CPropertyListImpl::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange:
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
        OnSettingChange();
        break;
    // Activation changes only how the selection is drawn, so a repaint is enough.
    case QEvent::ActivationChange:
        viewport()->update();
        break;
    default:
        break;
    }
}

// --- painting ---

bool CPropertyListImpl::SelectionHasFocus() const
{
    // The selection counts as focused while the list or anything inside its editor holds the
    // focus.
    if (hasFocus())
        return true;
    const QWidget* focus = QApplication::focusWidget();
    return m_editor && focus && (focus == m_editor || m_editor->isAncestorOf(focus));
}

void CPropertyListImpl::paintEvent(QPaintEvent* event)
{
    QPainter p(viewport());
    const QRect area = event->rect();
    p.fillRect(area, m_dc.backColor);
    const int h = GetItemHeight();
    const int top = GetTopIndex();
    // Only the rows touched by the update area are drawn. Example: area y 20 to 50, 16-px rows and
    // a top of 3 give rows 4 to 6.
    const int first = top + std::max(0, area.top()) / h;
    const int last = std::min(GetCount() - 1, top + std::max(0, area.bottom()) / h);
    for (int i = first; i <= last; ++i)
        DrawRow(p, i, GetItemRect(i));
    // The ghost line is painted after the rows so that it lies over them.
    if (m_ghostX > 0) {
        // Inverts every other pixel, so the line shows on any row colour.
        p.setCompositionMode(QPainter::CompositionMode_Difference);
        p.fillRect(QRect(m_ghostX, 0, kDragLineWidth, viewport()->height()),
                   QBrush(Qt::white, Qt::Dense4Pattern));
    }
}

void CPropertyListImpl::DrawRow(QPainter& p, int index, QRect r)
{
    IProperty* row = GetRowAt(index);
    if (!row)
        return;
    // A copy of m_dc, so per-row state never leaks into the next row.
    PropertyDrawContext c = m_dc;
    c.painter = &p;
    c.state = 0;
    if (index == m_curSel)
        c.state |= ODS_SELECTED;
    if (m_editor && index == m_editIndex)
        c.state |= PLS_EDITING;
    // Without PLSTYLE_KEEPSELECTION, the selection is drawn only while the list or its editor has
    // the focus.
    if (!(m_listStyle & PLSTYLE_KEEPSELECTION) && !SelectionHasFocus())
        c.state &= ~ODS_SELECTED;

    p.save();
    p.setClipRect(r);
    p.setFont(m_dc.textFont);
    const bool isCategory = row->GetRowKind() == ROWKIND_CATEGORY;
    const int right = r.left() + r.width(); // exclusive
    const int bottom = r.top() + r.height();
    int left = r.left();

    if (m_listStyle & PLSTYLE_GUTTER) {
        DrawVLine(p, left + kPropertyGutterWidth - 1, r.top(), bottom, m_dc.borderColor);
        const QRect gutter(left, r.top(), kPropertyGutterWidth, r.height());
        if (m_listStyle & PLSTYLE_FACE)
            p.fillRect(gutter, m_dc.borderColor);
        else if (m_listStyle & PLSTYLE_CAPTION)
            p.fillRect(gutter, m_captionColor);
        else if (m_listStyle & PLSTYLE_SHADOW)
            p.fillRect(gutter, m_shadowColor);
        // A category's fold box is a minus sign, with a vertical bar added when folded to make a
        // plus.
        if (isCategory) {
            const int cx = left + 6;
            const int cy = r.top() + r.height() / 2;
            // The classic black box on white, in the list's text and background.
            p.fillRect(QRect(cx - 4, cy - 4, 9, 9), m_dc.textColor);
            p.fillRect(QRect(cx - 3, cy - 3, 7, 7), m_dc.backColor);
            DrawHLine(p, cx - 2, cx + 3, cy, m_dc.textColor);
            const auto* cat = dynamic_cast<const CCategoryProperty*>(row);
            if (cat && !cat->IsExpanded())
                DrawVLine(p, cx, cy - 2, cy + 3, m_dc.textColor);
        }
        left += kPropertyGutterWidth;
    }

    const bool fullWidth = isCategory && (m_listStyle & PLSTYLE_SHADED_MASK);
    QRect namePart, valuePart;
    if (fullWidth) {
        namePart = QRect(left, r.top(), std::max(0, right - left), r.height());
    } else {
        namePart = QRect(left, r.top(), m_divider, r.height());
        const int valueLeft = left + m_divider + 1;
        valuePart = QRect(valueLeft, r.top(), std::max(0, right - valueLeft), r.height());
    }

    c.rect = namePart;
    row->PaintLabel(c);
    // PaintLabel may switch to the category font, so the text font is restored for the value.
    p.setFont(m_dc.textFont);

    // The open editor covers the value part, so the value is neither cleared nor painted there.
    if (!(c.state & PLS_EDITING)) {
        c.rect = valuePart;
        if (!valuePart.isEmpty())
            p.fillRect(valuePart, m_dc.backColor);
        if (!row->GetEnabledState())
            c.state |= ODS_DISABLED;
        row->PaintValue(c);
    }

    // A selected row keeps only the bottom line right of the divider. Other rows get a full bottom
    // line and, unless full width, the divider line.
    if (c.state & ODS_SELECTED) {
        DrawHLine(p, left + m_divider, right, bottom - 1, m_dc.borderColor);
    } else {
        DrawHLine(p, left, right, bottom - 1, m_dc.borderColor);
        if (!fullWidth)
            DrawVLine(p, left + m_divider, r.top(), bottom - 1, m_dc.borderColor);
    }
    p.restore();
}

// --- selection change and editing ---

void CPropertyListImpl::OnSelChange()
{
    IProperty* row = GetSelectedRow();
    if (row) {
        // Only an enabled value row gets an editor. Categories, disabled rows and an empty
        // selection all close it.
        if (row->GetRowKind() != ROWKIND_CATEGORY && row->GetEnabledState()) {
            OpenEditor(row, m_curSel);
            row->OnAction(ROWACT_SELECTED, QPoint());
        } else {
            CloseEditor();
        }
    } else {
        // An editor must not stay over a row that is no longer selected.
        CloseEditor();
    }
    // Emitted even when nothing is selected, with a null row.
    emit selChanged(row);
}

bool CPropertyListImpl::OpenEditor(IProperty* row, int index)
{
    CloseEditor();
    // The row must still be the selected row at that index and enabled. The old editor is closed
    // in any case.
    if (!row || index != m_curSel || GetRowAt(index) != row || !row->GetEnabledState())
        return false;
    QRect rc = GetItemRect(index);
    rc.setLeft(rc.left() + GetGutterWidth() + m_divider + 1);
    // The editor sits in the value part, one pixel in from the top and bottom, so the row's border
    // lines stay visible.
    rc.adjust(0, 1, 0, -1);
    QWidget* editor = row->CreateEditor(viewport(), rc);
    if (!editor)
        return false;
    m_editor = editor;
    m_editIndex = index;
    editor->show();
    UpdateRow(index);
    return true;
}

void CPropertyListImpl::CloseEditor()
{
    if (QWidget* editor = m_editor) {
        QWidget* focus = QApplication::focusWidget();
        // The focus moves to the list first, so it does not vanish with the editor.
        if (focus && focus != this && isAncestorOf(focus))
            setFocus(Qt::OtherFocusReason);
        // Closed from the event loop: the editor may be the one asking for it.
        editor->setAttribute(Qt::WA_DeleteOnClose);
        QMetaObject::invokeMethod(
            editor, [editor] { editor->close(); }, Qt::QueuedConnection);
        UpdateRow(m_editIndex);
    }
    // Cleared at once even though the editor itself goes later, so calls that follow see no
    // editor.
    m_editor = nullptr;
    m_editIndex = -1;
}

bool CPropertyListImpl::Veto(const VetoHandler& handler, IProperty* row) const
{
    // An empty handler never vetoes.
    return handler && handler(row);
}

void CPropertyListImpl::CommitEdit(QWidget* editor)
{
    if (!editor || !m_editor || m_editIndex < 0)
        return;
    const int index = m_editIndex;
    IProperty* row = GetRowAt(index);
    if (!row)
        return;
    QPointer<CPropertyListImpl> self(this);
    QPointer<QWidget> editorAlive(editor);
    // The counter is taken before the handler runs, because the handler may delete rows or the
    // list itself.
    const std::uint64_t deletions = m_deletions;
    if (Veto(m_valueChanging, row))
        return;
    // Stops when the list is gone, or when rows were deleted and this one is no longer held, shown
    // or folded.
    if (!self || (m_deletions != deletions && !IsOwnedRow(row)))
        return;
    // A beep marks an editor that vanished or refused its value. valueChanged is still emitted.
    if (!editorAlive || !row->TakeEditorValue(editor))
        QApplication::beep();
    emit valueChanged(row);
    if (!self)
        return;
    UpdateRow(index);
    // The editor is reopened only if the row still sits at the same index.
    if (GetRowAt(index) == row)
        OpenEditor(row, index);
}

void CPropertyListImpl::CancelEdit(QWidget* editor)
{
    if (!editor || !m_editor || m_editIndex < 0)
        return;
    const int index = m_editIndex;
    IProperty* row = GetRowAt(index);
    if (!row)
        return;
    UpdateRow(index);
    // Reopening the editor rebuilds it from the row, and the closed editor's text is dropped.
    OpenEditor(row, index);
}

bool CPropertyListImpl::SetValue(IProperty* row, const QVariant& value)
{
    if (!row)
        return false;
    QPointer<CPropertyListImpl> self(this);
    const std::uint64_t deletions = m_deletions;
    if (Veto(m_valueChanging, row))
        return false;
    if (!self || (m_deletions != deletions && !IsOwnedRow(row)))
        return false;
    // The result is returned even when a slot deletes the list during valueChanged.
    const bool assigned = row->AssignValue(value);
    if (!assigned)
        QApplication::beep();
    emit valueChanged(row);
    if (!self)
        return assigned;
    const int index = FindRow(row);
    UpdateRow(index);
    // The editor is reopened only when it was open on this row, so it shows the new value.
    if (m_editor && index >= 0 && index == m_editIndex)
        OpenEditor(row, index);
    return assigned;
}

void CPropertyListImpl::Navigate(int key)
{
    if (key != Qt::Key_Up && key != Qt::Key_Down)
        return;
    CloseEditor();
    if (GetCount() > 0) {
        // Example: with nothing selected (-1), Down gives 0, and Up gives -2, which clamps to 0.
        const int target = key == Qt::Key_Up ? m_curSel - 1 : m_curSel + 1;
        SetCurSel(std::clamp(target, 0, GetCount() - 1));
    }
    // Runs even on an empty list, where it closes the editor and emits selChanged with null.
    OnSelChange();
}

// --- scrolling and size ---

void CPropertyListImpl::scrollContentsBy(int, int)
{
    // The editor would not move with the rows, so it is closed, and the whole viewport is
    // repainted.
    CloseEditor();
    viewport()->update();
}

void CPropertyListImpl::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    CloseEditor();
    // The divider goes back to the middle, so a dragged position is lost on each resize.
    m_divider = viewport()->width() / 2;
    EndDrag();
    UpdateScrollBars();
    viewport()->update();
    // This reopens the editor at the new geometry and emits selChanged.
    OnSelChange();
}

// --- mouse ---

int CPropertyListImpl::ClampDragX(int x) const
{
    // Never left of the gutter: the name part must not get a negative width.
    const int lo = std::max(kDividerMargin, GetGutterWidth());
    // Example: with a 300-px viewport, the divider stays between 10 px (or the gutter's edge, if
    // wider) and 290 px.
    const int hi = viewport()->width() - kDividerMargin;
    return std::max(lo, std::min(hi, x));
}

void CPropertyListImpl::EndDrag()
{
    // Only the strip the ghost line covered is repainted.
    if (m_ghostX > 0)
        viewport()->update(QRect(m_ghostX, 0, kDragLineWidth, viewport()->height()));
    m_dragging = false;
    m_dragStart = 0;
    m_ghostX = 0;
}

void CPropertyListImpl::UpdateCursor(const QPoint& pos)
{
    // Only the exact divider pixel gets the resize cursor, and only when the split can move.
    if (!(m_listStyle & PLSTYLE_FIXEDSPLIT) && pos.x() == m_divider + GetGutterWidth())
        viewport()->setCursor(Qt::SizeHorCursor);
    else
        viewport()->unsetCursor();
}

void CPropertyListImpl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
    const QPoint pos = event->position().toPoint();
    const int index = IndexFromPoint(pos);
    // The click selects silently. m_captured makes the release send the selection signals.
    if (index >= 0) {
        m_captured = true;
        SelectSilently(index);
    }
    EndDrag();
    // A drag starts only on the exact divider pixel.
    if (!(m_listStyle & PLSTYLE_FIXEDSPLIT) && pos.x() == m_divider + GetGutterWidth()) {
        m_dragging = true;
        m_dragStart = pos.x();
    }
    if (index < 0)
        return;
    IProperty* row = GetSelectedRow();
    if (!row)
        return;
    QPointer<CPropertyListImpl> self(this);
    // A veto handler may delete the list or change the selection, and either one stops the row
    // action.
    if (Veto(m_click, row) || !self || GetSelectedRow() != row)
        return;
    // A click in the gutter goes to the row as a glyph action even when the row is disabled. Other
    // clicks reach only enabled rows.
    if ((m_listStyle & PLSTYLE_GUTTER) && pos.x() < kPropertyGutterWidth)
        row->OnAction(ROWACT_GLYPH, pos);
    else if (row->GetEnabledState())
        row->OnAction(ROWACT_CLICK, pos);
}

void CPropertyListImpl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    if (m_dragging) {
        const int x = ClampDragX(pos.x());
        if (x != m_ghostX) {
            // The old strip and the new strip are both repainted, so no trace of the line stays
            // behind.
            if (m_ghostX > 0)
                viewport()->update(QRect(m_ghostX, 0, kDragLineWidth, viewport()->height()));
            m_ghostX = x;
            viewport()->update(QRect(m_ghostX, 0, kDragLineWidth, viewport()->height()));
        }
        return;
    }
    if (m_captured && (event->buttons() & Qt::LeftButton)) {
        // The list box follows the mouse while the button is down.
        if (GetCount() > 0 && pos.y() < viewport()->height()) {
            // Above the viewport y counts as 0, and below the last row the last row is chosen.
            const int index = GetTopIndex() + std::max(0, pos.y()) / GetItemHeight();
            SelectSilently(std::min(index, GetCount() - 1));
        }
    }
    UpdateCursor(pos);
}

void CPropertyListImpl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    const int x = ClampDragX(event->position().toPoint().x());
    if (m_dragging) {
        // The divider moves by the distance from the press to the clamped release. Example: press
        // at 150, release at 200, and the divider moves 50 px right.
        m_divider += x - m_dragStart;
        viewport()->update();
    }
    EndDrag();
    if (m_captured) {
        m_captured = false;
        QPointer<CPropertyListImpl> self(this);
        emit listSelChange();
        // listSelChange may destroy the list, so OnSelChange runs only if it survived.
        if (self)
            OnSelChange();
    }
}

void CPropertyListImpl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseDoubleClickEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (IndexFromPoint(pos) < 0)
        return;
    QPointer<CPropertyListImpl> self(this);
    // listDblClk goes out before the veto handler, and both may change the selection, which is
    // checked again afterwards.
    emit listDblClk();
    if (!self)
        return;
    IProperty* row = GetSelectedRow();
    if (!row)
        return;
    if (Veto(m_dblClk, row) || !self || GetSelectedRow() != row)
        return;
    // Only enabled rows receive the double-click.
    if (row->GetEnabledState())
        row->OnAction(ROWACT_DBLCLK, pos);
}

// --- keyboard ---

bool CPropertyListImpl::event(QEvent* event)
{
    // Tab moves the focus on as usual; the row hears of it first.
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Caught here because the base class's event handling moves the focus on Tab before
        // keyPressEvent would see it.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            if (IProperty* row = GetSelectedRow())
                row->OnAction(ROWACT_TAB, QPoint());
        }
    }
    return QAbstractScrollArea::event(event);
}

void CPropertyListImpl::MoveSelectionByKey(int target)
{
    if (GetCount() == 0)
        return;
    // Example: with 5 rows, a target of 9 becomes 4.
    target = std::clamp(target, 0, GetCount() - 1);
    // The same row only scrolls into view, with no signals sent.
    if (target == m_curSel) {
        EnsureVisible(target);
        return;
    }
    SetCurSel(target);
    QPointer<CPropertyListImpl> self(this);
    emit listSelChange();
    if (self)
        OnSelChange();
}

void CPropertyListImpl::keyPressEvent(QKeyEvent* event)
{
    IProperty* row = GetSelectedRow();
    // A page is one row less than the visible count, and at least 1. Example: 6 visible rows give
    // a page of 5.
    const int page = std::max(1, VisibleRows() - 1);
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_F2:
        if (row && row->GetEnabledState())
            row->OnAction(ROWACT_KEY, QPoint());
        return;
    case Qt::Key_Up:
    // Left and Right move like Up and Down.
    case Qt::Key_Left:
        MoveSelectionByKey(m_curSel - 1);
        return;
    case Qt::Key_Down:
    case Qt::Key_Right:
        MoveSelectionByKey(m_curSel + 1);
        return;
    case Qt::Key_PageUp:
        MoveSelectionByKey(m_curSel - page);
        return;
    case Qt::Key_PageDown:
        // With no selection, PageDown lands on row page.
        MoveSelectionByKey(m_curSel < 0 ? page : m_curSel + page);
        return;
    case Qt::Key_Home:
        MoveSelectionByKey(0);
        return;
    case Qt::Key_End:
        MoveSelectionByKey(GetCount() - 1);
        return;
    default:
        break;
    }
    const QString text = event->text();
    const bool isChar = !text.isEmpty() && text.at(0).isPrint() &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // Non-printing keys and keys with modifiers are not used here.
    if (!isChar) {
        // Enter, Escape and the like go on to the parent.
        event->ignore();
        return;
    }
    // Characters never start a type-ahead search; above the blank they may open an editor.
    if (text.at(0).unicode() > 32 && row && row->GetEnabledState() && OpenEditor(row, m_curSel)) {
        row->OnAction(ROWACT_KEY, QPoint());
        if (QWidget* editor = m_editor) {
            // The keystroke that opened the editor is sent on to it, so the first character is not
            // lost.
            QKeyEvent copy(QEvent::KeyPress, event->key(), event->modifiers(), text, false, 1);
            QCoreApplication::sendEvent(editor, &copy);
        }
    }
}
