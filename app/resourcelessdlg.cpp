/*
 * Builds a widget dialog from a template that a subclass writes in code. Create empties the item
 * list and calls WriteTemplate, which fills the header and items through WriteHeader and AddItem.
 * It then turns each item into a Qt control placed by MapDialogRect, and runs OnInitDialog.
 * Controls are looked up by id each time they are needed, so SubclassDlgItem and the resize map
 * work by id rather than by pointer. DlgResizeInit records the listed controls' rectangles against
 * the template's pixel size, and each resizeEvent recomputes them from those records.
 */
#include "app/resourcelessdlg.h"

#include <algorithm>
#include <cmath>

#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>

#include "app/editing/dialogdata.h"

namespace {

// MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return 0;
    // The product is taken in 64 bits so a*b cannot overflow int. Half the divisor is added to the
    // magnitude before dividing, and the sign is put back afterwards: 10/4 = 2.5 gives (20+4)/8 =
    // 3, and 21/4 = 5.25 gives (42+4)/8 = 5.
    const long long p = static_cast<long long>(a) * b;
    const long long q = (std::llabs(p) * 2 + std::llabs(static_cast<long long>(c))) / (2 * std::llabs(c));
    return static_cast<int>(((p < 0) != (c < 0)) ? -q : q);
}

} // namespace

CResourcelessDlg::CResourcelessDlg(QWidget* parent) : QWidget(parent) {}

CResourcelessDlg::~CResourcelessDlg() = default;

void CResourcelessDlg::WriteHeader(std::uint32_t style, std::uint32_t exStyle, int x, int y, int cx, int cy,
                                   int pointSize, const char* faceName)
{
    m_header.style = style;
    m_header.exStyle = exStyle;
    m_header.x = x;
    m_header.y = y;
    m_header.cx = cx;
    m_header.cy = cy;
    m_header.pointSize = pointSize;
    m_header.faceName = faceName ? faceName : "";
}

void CResourcelessDlg::AddItem(DlgItemClass itemClass, int id, std::uint32_t style, std::uint32_t exStyle,
                               int x, int y, int cx, int cy, const QString& text)
{
    DlgTemplateItem item;
    item.id = id;
    item.itemClass = itemClass;
    // Every item is made a visible child, whatever style the caller passes.
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.exStyle = exStyle;
    item.x = x;
    item.y = y;
    item.cx = cx;
    item.cy = cy;
    item.text = text;
    m_items.push_back(std::move(item));
}

void CResourcelessDlg::AddButton(int id, std::uint32_t style, std::uint32_t exStyle, int x, int y, int cx,
                                 int cy, const QString& text)
{
    AddItem(DLGC_BUTTON, id, style, exStyle, x, y, cx, cy, text);
}

void CResourcelessDlg::AddStatic(int id, std::uint32_t style, std::uint32_t exStyle, int x, int y, int cx,
                                 int cy, const QString& text)
{
    AddItem(DLGC_STATIC, id, style, exStyle, x, y, cx, cy, text);
}

void CResourcelessDlg::AddListBox(int id, std::uint32_t style, std::uint32_t exStyle, int x, int y, int cx,
                                  int cy, const QString& text)
{
    AddItem(DLGC_LISTBOX, id, style, exStyle, x, y, cx, cy, text);
}

QRect CResourcelessDlg::MapDialogRect(const QRect& units) const
{
    // The dialog's base units, as the classic dialog manager takes them from its font.
    const QFontMetrics metrics = fontMetrics();
    const int letters =
        metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // letters/26 is twice the average letter width, and halving it with +1 rounds: 364 px gives
    // 14, then (14+1)/2 = 7. Both units are at least 1.
    const int baseX = std::max(1, (letters / 26 + 1) / 2);
    const int baseY = std::max(1, metrics.height());
    // With baseX 7 and baseY 16, a 100 x 8 unit rectangle becomes 175 x 16 pixels.
    return QRect(MulDiv(units.x(), baseX, 4), MulDiv(units.y(), baseY, 8), MulDiv(units.width(), baseX, 4),
                 MulDiv(units.height(), baseY, 8));
}

QSize CResourcelessDlg::GetTemplateSize() const
{
    // Before WriteHeader has run, cx and cy are 0, so this is 0 x 0.
    return MapDialogRect(QRect(0, 0, m_header.cx, m_header.cy)).size();
}

QWidget* CResourcelessDlg::GetDlgItem(int id) const
{
    return FindDlgItem(this, id);
}

QWidget* CResourcelessDlg::CreateControl(const DlgTemplateItem& item)
{
    QWidget* widget = nullptr;
    switch (item.itemClass) {
    case DLGC_BUTTON: {
        auto* button = new QPushButton(this);
        // With auto-default off, only a BS_DEFPUSHBUTTON item becomes the default button.
        button->setAutoDefault(false);
        // The low four bits are the button type, so BS_ICON and BS_PUSHLIKE do not disturb the
        // comparison.
        const std::uint32_t type = item.style & BS_TYPEMASK;
        button->setDefault(type == BS_DEFPUSHBUTTON);
        // A check box drawn as a push button stays pressed while checked.
        button->setCheckable(type == BS_AUTOCHECKBOX && (item.style & BS_PUSHLIKE));
        if (!(item.style & BS_ICON))
            button->setText(item.text);
        widget = button;
        break;
    }
    case DLGC_STATIC: {
        auto* label = new QLabel(item.text, this);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        if (item.exStyle & WS_EX_CLIENTEDGE)
            label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        widget = label;
        break;
    }
    case DLGC_LISTBOX: {
        auto* list = new QListWidget(this);
        if (!(item.style & WS_VSCROLL))
            list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        widget = list;
        break;
    }
    }
    // An item class outside these three gets no control, and Create ignores the null.
    if (!widget)
        return nullptr;
    widget->setObjectName(DlgItemName(item.id));
    // Without WS_TABSTOP a control never takes the focus.
    widget->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::NoFocus);
    widget->setGeometry(MapDialogRect(QRect(item.x, item.y, item.cx, item.cy)));
    widget->setVisible(item.style & WS_VISIBLE);
    return widget;
}

bool CResourcelessDlg::Create()
{
    if (m_created)
        return true;
    // The list is rebuilt on each call, so a retry after a failed OnInitDialog does not duplicate
    // items.
    m_items.clear();
    WriteTemplate();
    if (m_items.empty())
        return false;
    for (const DlgTemplateItem& item : m_items)
        CreateControl(item);
    // The dialog has the template size before OnInitDialog runs. m_created is set first, so
    // IsCreated is true inside OnInitDialog.
    resize(GetTemplateSize());
    m_created = true;
    if (!OnInitDialog()) {
        // Every direct child widget goes, including any that OnInitDialog added.
        for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            delete child;
        m_created = false;
        return false;
    }
    return true;
}

QWidget* CResourcelessDlg::SubclassDlgItem(int id, QWidget* widget)
{
    QWidget* old = GetDlgItem(id);
    // Nothing changes and null comes back when there is no widget, no control with the id, or the
    // widget already is that control.
    if (!widget || !old || old == widget)
        return nullptr;
    widget->setParent(this);
    widget->setObjectName(old->objectName());
    widget->setGeometry(old->geometry());
    // Keep the template's order of controls, on which the stacking rests.
    widget->stackUnder(old);
    widget->setVisible(!old->isHidden());
    // Once the old control is deleted, only the replacement carries the name, so id lookups reach
    // it.
    delete old;
    return widget;
}

void CResourcelessDlg::DlgResizeInit(std::span<const DlgResizeEntry> map)
{
    m_resizeItems.clear();
    // The reference is the template's size, not the current one. Ids with no control are left out
    // of the map.
    m_resizeInitialSize = GetTemplateSize();
    for (const DlgResizeEntry& entry : map) {
        if (QWidget* control = GetDlgItem(entry.id))
            m_resizeItems.push_back({entry.id, entry.flags, control->geometry()});
    }
    DlgResizeUpdateLayout(size());
}

void CResourcelessDlg::DlgResizeUpdateLayout(QSize size)
{
    if (m_resizeItems.empty())
        return;
    // For example, with a template 300 wide and a dialog 350 wide, dx is 50. A control at x 10,
    // 100 wide, grows to 150 with DLSZ_SIZE_X, or moves to x 60 with DLSZ_MOVE_X.
    const int dx = size.width() - m_resizeInitialSize.width();
    const int dy = size.height() - m_resizeInitialSize.height();
    for (const ResizeItem& item : m_resizeItems) {
        QWidget* control = GetDlgItem(item.id);
        if (!control)
            continue;
        // Each pass starts from the recorded rectangle, so repeated resizes do not accumulate.
        QRect r = item.initial;
        if (item.flags & DLSZ_MOVE_X)
            r.translate(dx, 0);
        if (item.flags & DLSZ_MOVE_Y)
            r.translate(0, dy);
        if (item.flags & DLSZ_SIZE_X)
            r.setWidth(std::max(0, r.width() + dx));
        if (item.flags & DLSZ_SIZE_Y)
            r.setHeight(std::max(0, r.height() + dy));
        control->setGeometry(r);
    }
}

void CResourcelessDlg::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    DlgResizeUpdateLayout(event->size());
}
