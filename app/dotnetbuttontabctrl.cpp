/*
 * Draws a row of text tabs and keeps at most one of them selected. Layout computes every tab's
 * rectangle from the widget's current width and font on each call. Painting, hit testing,
 * GetItemRect and the shown text all come from it, so nothing is cached between a resize and the
 * next paint. A new selection goes through SetCurSel, which asks the changing handler, stores
 * m_curSel, repaints and emits selChange; AddItem, mouse presses and the arrow, Home and End keys
 * all call it. The selected tab's colours come from GetSelectedTabColors, which searches for a
 * lighter tint only in a dark palette.
 */
#include "app/dotnetbuttontabctrl.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "app/accessibility.h"
#include "app/palettecolors.h"

namespace {

constexpr int kTextPadding = 8;    // on each side of a tab's text
constexpr int kMinTextPadding = 3; // what is left of it on a narrow strip
// Space between neighbouring tabs; the strip's width budget subtracts it once per pair of tabs.
constexpr int kTabGap = 1;
// Empty band at each end of the strip, counted twice in both the layout room and the size hints.
constexpr int kMargin = 2;

} // namespace

CDotNetButtonTabCtrl::CDotNetButtonTabCtrl(QWidget* parent) : QWidget(parent)
{
    InstallAccessibleFactory();
    // Strong focus lets both Tab and a click give focus, which the key handling and the focus
    // frame in paintEvent need.
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole widget with the button colour before anything else, so Qt need
    // not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CDotNetButtonTabCtrl::~CDotNetButtonTabCtrl() = default;

int CDotNetButtonTabCtrl::AddItem(std::unique_ptr<CCustomTabItem> item, bool select)
{
    // A null item is refused and leaves the strip unchanged.
    if (!item)
        return -1;
    m_items.push_back(std::move(item));
    const int index = GetItemCount() - 1;
    updateGeometry();
    update();
    NotifyAccessibleChildrenAdded(this, index, index);
    // m_curSel below 0 means nothing is selected yet, so the first item added is selected. If the
    // handler vetoes, the index is still returned but nothing is selected.
    if (select || m_curSel < 0)
        SetCurSel(index);
    return index;
}

void CDotNetButtonTabCtrl::DeleteAllItems()
{
    // Sent before the clear, while the items still exist.
    NotifyAccessibleChildrenRemoving(this, 0, GetItemCount() - 1);
    m_items.clear();
    // Reset directly rather than through SetCurSel, so no handler runs and no selChange is
    // emitted.
    m_curSel = -1;
    updateGeometry();
    update();
}

const CCustomTabItem* CDotNetButtonTabCtrl::GetItem(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)].get();
}

bool CDotNetButtonTabCtrl::SetCurSel(int index)
{
    if (index < 0 || index >= GetItemCount())
        return false;
    // A handler answering true keeps the current tab. It runs before any state changes, and
    // because it can modify the strip the index is checked again after it.
    if (m_selChanging && m_selChanging(index))
        return false;
    // The handler may have emptied the strip.
    if (index >= GetItemCount())
        return false;
    // previous can equal index; the repaint, the accessibility notice and selChange still happen
    // in that case.
    const int previous = m_curSel;
    m_curSel = index;
    update();
    NotifyAccessibleSelection(this, previous, m_curSel);
    emit selChange();
    return true;
}

int CDotNetButtonTabCtrl::TextWidth(int index) const
{
    // The exact width, rounded up: with more than one device pixel per
    // pixel (QT_SCALE_FACTOR=2) the glyphs' advances are fractions of a
    // pixel, and QFontMetrics' rounded width can be less than the text needs,
    // which then gets cut.
    const CCustomTabItem* item = GetItem(index);
    // Example: an advance of 41.3 pixels gives 42, so the text always has its full width.
    return item ? static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(item->GetText()))) : 0;
}

int CDotNetButtonTabCtrl::TabWidth(int index) const
{
    // Example: a text 42 pixels wide gives a full tab of 58; MinTabWidth gives 48 for the same
    // text.
    return GetItem(index) ? TextWidth(index) + 2 * kTextPadding : 0;
}

int CDotNetButtonTabCtrl::MinTabWidth(int index) const
{
    return GetItem(index) ? TextWidth(index) + 2 * kMinTextPadding : 0;
}

std::vector<QRect> CDotNetButtonTabCtrl::Layout() const
{
    std::vector<QRect> rects;
    const int count = GetItemCount();
    if (count == 0)
        return rects;
    // Sums and widths are long long because the scaling below multiplies two widths before
    // dividing.
    long long wanted = 0;
    long long least = 0;
    for (int i = 0; i < count; ++i) {
        wanted += TabWidth(i);
        least += MinTabWidth(i);
    }
    // On a narrow strip the tabs give up their padding first, evenly; only a
    // strip too narrow for the texts themselves cuts them, each by its share.
    const long long room = std::max(0, width() - 2 * kMargin - (count - 1) * kTabGap);
    int x = kMargin;
    const int top = 1;
    // One pixel is left above and below each tab; the height never goes negative.
    const int h = std::max(0, height() - 2);
    for (int i = 0; i < count; ++i) {
        long long w = TabWidth(i);
        if (wanted > room) {
            // Texts 40 and 60 wide give wanted 132 and least 112. With room 122 each tab keeps
            // half of its extra padding: 46 + 10*10/20 = 51 and 66 + 10 = 76 becomes 71, together
            // 122. The else branch handles room below least: with room 80 the widths become
            // 56*80/132 = 33 and 76*80/132 = 46. Integer division can leave a few pixels unused at
            // the right.
            if (least <= room && wanted > least)
                w = MinTabWidth(i) + (w - MinTabWidth(i)) * (room - least) / (wanted - least);
            else if (wanted > 0)
                w = w * room / wanted;
        }
        // A width can be 0 when the strip has no room; paintEvent skips such tabs.
        rects.emplace_back(x, top, static_cast<int>(w), h);
        x += static_cast<int>(w) + kTabGap;
    }
    return rects;
}

QRect CDotNetButtonTabCtrl::GetItemRect(int index) const
{
    // The whole layout is recomputed for a single rectangle.
    const std::vector<QRect> rects = Layout();
    if (index < 0 || static_cast<std::size_t>(index) >= rects.size())
        return QRect();
    return rects[static_cast<std::size_t>(index)];
}

QString CDotNetButtonTabCtrl::GetShownText(int index) const
{
    const CCustomTabItem* item = GetItem(index);
    if (!item)
        return QString();
    return ShownText(item->GetText(), GetItemRect(index));
}

QString CDotNetButtonTabCtrl::ShownText(const QString& text, const QRect& tab) const
{
    // Only the minimum padding is taken off, so a text is elided only when its tab is narrower
    // than MinTabWidth, which happens only when room is below least.
    const QRect textRect = tab.adjusted(kMinTextPadding, 0, -kMinTextPadding, 0);
    return fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());
}

int CDotNetButtonTabCtrl::HitTest(const QPoint& pos) const
{
    const std::vector<QRect> rects = Layout();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        // Tabs do not overlap, so the first match is the only one; points in gaps and margins give
        // -1.
        if (rects[i].contains(pos))
            return static_cast<int>(i);
    }
    return -1;
}

QSize CDotNetButtonTabCtrl::sizeHint() const
{
    int w = 2 * kMargin;
    for (int i = 0; i < GetItemCount(); ++i)
        w += TabWidth(i) + (i ? kTabGap : 0);
    return QSize(w, fontMetrics().height() + 8);
}

QSize CDotNetButtonTabCtrl::minimumSizeHint() const
{
    // Every tab's text whole.
    int w = 2 * kMargin;
    for (int i = 0; i < GetItemCount(); ++i)
        w += MinTabWidth(i) + (i ? kTabGap : 0);
    return QSize(w, fontMetrics().height() + 4);
}

// Free function shared by the strip's painting; it reads the palette only and keeps no state.
SelectedTabColors GetSelectedTabColors(const QPalette& palette)
{
    const QColor face = palette.color(QPalette::Button);
    SelectedTabColors colors{palette.color(QPalette::Base), palette.color(QPalette::Text)};
    // In a light scheme the plain base and text colours are used unchanged.
    if (!IsDarkScheme(face, palette.color(QPalette::ButtonText)))
        return colors;
    // A dark base hardly differs from a dark face: the tab is lightened
    // towards the text colour until it stands out from the strip, and its
    // text takes whichever of the two colours reads on it.
    const QColor base = colors.back;
    const QColor text = colors.text;
    constexpr int kSteps = 64;
    // Tries 65 blends from pure base (i = 0) to pure text (i = 64) and takes the first that meets
    // both contrast limits. If none does, the plain base and text colours are kept.
    for (int i = 0; i <= kSteps; ++i) {
        const QColor back = BlendColors(base, text, static_cast<double>(i) / kSteps);
        // The text colour is whichever of the two original colours contrasts more with this blend.
        const QColor onBack = ContrastRatio(text, back) >= ContrastRatio(base, back) ? text : base;
        if (ContrastRatio(back, face) >= kSelectedTabContrast &&
            ContrastRatio(onBack, back) >= kTabTextContrast)
            return {back, onBack};
    }
    return colors;
}

void CDotNetButtonTabCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    const SelectedTabColors selectedColors = GetSelectedTabColors(pal);
    painter.fillRect(rect(), pal.color(QPalette::Button));
    const std::vector<QRect> rects = Layout();
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const QRect r = rects[i];
        if (r.width() <= 0)
            continue;
        const bool selected = static_cast<int>(i) == m_curSel;
        if (selected) {
            painter.fillRect(r, selectedColors.back);
            painter.setPen(pal.color(QPalette::Dark));
            // Shrinking by one pixel keeps the right and bottom frame lines inside r.
            painter.drawRect(r.adjusted(0, 0, -1, -1));
        }
        // Each text in the colour that goes with its background.
        painter.setPen(selected ? selectedColors.text : pal.color(QPalette::ButtonText));
        painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, ShownText(m_items[i]->GetText(), r));
        // The focus frame is drawn only on the selected tab, so a focused strip with no selection
        // shows no frame.
        if (selected && hasFocus()) {
            QStyleOptionFocusRect focus;
            focus.initFrom(this);
            focus.rect = r.adjusted(2, 2, -2, -2);
            focus.backgroundColor = selectedColors.back;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
        }
    }
}

void CDotNetButtonTabCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press in a gap or margin gives -1 and changes nothing.
    const int index = HitTest(event->position().toPoint());
    // A press on the selected tab changes nothing.
    if (index >= 0 && index != m_curSel)
        SetCurSel(index);
}

void CDotNetButtonTabCtrl::keyPressEvent(QKeyEvent* event)
{
    int target = -1;
    switch (event->key()) {
    case Qt::Key_Left:
        // With no selection (-1) Left gives -2, which is rejected, and Right gives 0, which
        // selects the first tab.
        target = m_curSel - 1;
        break;
    case Qt::Key_Right:
        // Right on the last tab gives the count, which the range check below rejects.
        target = m_curSel + 1;
        break;
    case Qt::Key_Home:
        target = 0;
        break;
    case Qt::Key_End:
        target = GetItemCount() - 1;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // Keys that lead nowhere are still consumed, not passed to QWidget.
    if (target >= 0 && target < GetItemCount() && target != m_curSel)
        SetCurSel(target);
}

void CDotNetButtonTabCtrl::focusInEvent(QFocusEvent* event)
{
    // Repaints so that the focus frame on the selected tab appears.
    update();
    QWidget::focusInEvent(event);
    // A lambda is passed rather than the index, so m_curSel is read when the lambda is called.
    PostAccessibleFocus(this, [this] { return m_curSel; });
}

void CDotNetButtonTabCtrl::focusOutEvent(QFocusEvent* event)
{
    // Repaints so that the focus frame disappears.
    update();
    QWidget::focusOutEvent(event);
}
