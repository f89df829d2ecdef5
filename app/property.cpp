/*
 * Draws the rows of the property list and gives their values as text. Each painter works from a
 * PropertyDrawContext: it fills its part by list style and state, sets the pen, and hands the text
 * to DrawRowText, which maps the DT_* bits onto Qt alignment and elision. Value rows keep a
 * QVariant made into text by ValueText and CutUtf8. Category rows ask their list to fold or unfold
 * them.
 */
#include "app/property.h"

#include "app/palettecolors.h"
#include "app/propertylistctrl.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace {

// Names have no ellipsis, so a long name is only clipped at the part's edge; values end in an
// ellipsis when too wide.
constexpr unsigned kLabelFormat = DT_EDITCONTROL | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
constexpr unsigned kValueFormat = DT_END_ELLIPSIS | DT_EDITCONTROL | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;

// A vertical gradient from the top shade colour at the rect's top to the bottom shade colour at
// its bottom; an empty rect draws nothing.
void FillShade(const PropertyDrawContext& dc, const QRect& rect)
{
    if (rect.isEmpty())
        return;
    QLinearGradient g(0, rect.top(), 0, rect.top() + rect.height());
    g.setColorAt(0, dc.shadeTopColor);
    g.setColorAt(1, dc.shadeBottomColor);
    dc.painter->fillRect(rect, g);
}

// The text form of a value; an empty value is empty text.
bool ValueText(const QVariant& value, QString& text)
{
    // An unset value succeeds with empty text, so its length is 0; a type without a string
    // conversion fails, and PaintValue then draws nothing.
    if (!value.isValid()) {
        text.clear();
        return true;
    }
    if (!value.canConvert<QString>())
        return false;
    text = value.toString();
    return true;
}

// At most maxBytes bytes of UTF-8 text, never ending inside a character.
std::string CutUtf8(std::string text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) from the first byte past the limit, so
    // the cut falls before a character start: "aé" is 61 C3 A9, and with maxBytes 2 the byte A9 is
    // skipped, C3 stops the loop and "a" is kept.
    std::size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    text.resize(n);
    return text;
}

} // namespace

void PropertyListShade(PropertyDrawContext& dc)
{
    // A quarter of the way from the background to the text, and a fifth of
    // the way for the name box, which takes a fifth of the highlight besides.
    dc.shadeTopColor = dc.backColor;
    dc.shadeBottomColor = BlendColors(dc.backColor, dc.textColor, 0.25);
    dc.selectedNameBoxColor = BlendColors(BlendColors(dc.backColor, dc.textColor, 0.2), dc.selBackColor, 0.2);
}

void DrawRowText(QPainter& painter, const QRect& rect, const QString& text, unsigned format,
                 const QColor& background)
{
    if (rect.width() <= 0 || rect.height() <= 0 || text.isEmpty())
        return;
    // DT_LEFT is zero, so left alignment is the fallback; bits such as DT_NOPREFIX and
    // DT_EDITCONTROL are not mapped.
    int flags = 0;
    if (format & DT_CENTER)
        flags |= Qt::AlignHCenter;
    else if (format & DT_RIGHT)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    if (format & DT_SINGLELINE) {
        flags |= Qt::TextSingleLine;
        if (format & DT_VCENTER)
            flags |= Qt::AlignVCenter;
        else if (format & DT_BOTTOM)
            flags |= Qt::AlignBottom;
        else
            flags |= Qt::AlignTop;
    } else {
        // Without DT_SINGLELINE the vertical alignment bits are ignored.
        flags |= Qt::AlignTop;
    }
    QString shown = text;
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
        // Only DT_PATH_ELLIPSIS elides in the middle; end and word ellipsis both cut at the right.
        const Qt::TextElideMode mode = (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
        shown = painter.fontMetrics().elidedText(text, mode, rect.width(), flags & Qt::TextSingleLine);
    }
    // The clip keeps text that is not elided inside rect; save and restore keep that clip from
    // reaching later drawing.
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    if (background.isValid()) {
        // Only the box the text covers is filled, not the whole rect.
        const QRect box = painter.boundingRect(rect, flags, shown) & rect;
        painter.fillRect(box, background);
    }
    painter.drawText(rect, flags, shown);
    painter.restore();
}

// --- CProperty ---

CProperty::CProperty(std::string name) : m_name(std::move(name)) {}

void CProperty::PaintLabel(const PropertyDrawContext& dc)
{
    QPainter& p = *dc.painter;
    const QRect r = dc.rect;
    // A row disabled by the draw state or by its own flag is greyed, and that wins over selection.
    const bool disabled = (dc.state & ODS_DISABLED) || !m_enabled;
    const bool selected = dc.state & ODS_SELECTED;
    QColor text;
    if (disabled) {
        p.fillRect(r, dc.backColor);
        text = dc.disabledColor;
    } else if (selected && (dc.listStyle & (PLSTYLE_CAPTION | PLSTYLE_SHADOW))) {
        // The outline is drawn one pixel in from the right and bottom so it stays inside the name
        // part; the text keeps the normal colour on this lighter box.
        if (!r.isEmpty()) {
            p.fillRect(r, dc.selectedNameBoxColor);
            p.save();
            p.setPen(QPen(dc.selBackColor, 0));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.restore();
        }
        text = dc.textColor;
    } else if (selected) {
        p.fillRect(r, dc.selBackColor);
        text = dc.selTextColor;
    } else {
        p.fillRect(r, dc.backColor);
        text = dc.textColor;
    }
    p.setPen(text);
    DrawRowText(p, r.adjusted(2, 0, 0, 0), QString::fromStdString(m_name), kLabelFormat);
}

// --- CPropertyItem ---

CPropertyItem::CPropertyItem(std::string name) : CProperty(std::move(name)) {}

void CPropertyItem::PaintValue(const PropertyDrawContext& dc)
{
    std::string text;
    // A value without a text form leaves the value part undrawn.
    if (!GetValueString(text))
        return;
    QPainter& p = *dc.painter;
    p.setPen((dc.state & ODS_DISABLED) ? dc.disabledColor : dc.textColor);
    DrawRowText(p, dc.rect.adjusted(2, 0, 0, 0), QString::fromStdString(text), kValueFormat);
}

bool CPropertyItem::GetValueString(std::string& text, std::size_t maxBytes) const
{
    QString s;
    if (!ValueText(m_value, s))
        return false;
    text = CutUtf8(s.toStdString(), maxBytes);
    return true;
}

std::size_t CPropertyItem::GetValueStringLength() const
{
    QString s;
    if (!ValueText(m_value, s))
        return 0;
    return static_cast<std::size_t>(s.toUtf8().size());
}

bool CPropertyItem::CopyValue(QVariant& value) const
{
    value = m_value;
    return true;
}

bool CPropertyItem::AssignValue(const QVariant& value)
{
    m_value = value;
    return true;
}

// --- CPropertyReadOnlyItem ---

CPropertyReadOnlyItem::CPropertyReadOnlyItem(std::string name) : CPropertyItem(std::move(name)) {}

void CPropertyReadOnlyItem::PaintValue(const PropertyDrawContext& dc)
{
    std::string text;
    if (!GetValueString(text))
        return;
    QPainter& p = *dc.painter;
    QRect r = dc.rect;
    // The icon sits 2 pixels in from the top left, clipped to the part; the text then starts past
    // the icon and a 4-pixel gap, plus the usual 2-pixel indent, so with a 16-pixel icon size it
    // begins 22 pixels in.
    if (!m_icon.isNull()) {
        const int size = QApplication::style()->pixelMetric(QStyle::PM_SmallIconSize);
        p.save();
        p.setClipRect(r, Qt::IntersectClip);
        m_icon.paint(&p, QRect(r.left() + 2, r.top() + 2, size, size));
        p.restore();
        r.setLeft(r.left() + size + 4);
    }
    QColor color = m_textColor.isValid() ? m_textColor : dc.textColor;
    // The row's own text colour gives way to grey when the row is drawn disabled.
    if (dc.state & ODS_DISABLED)
        color = dc.disabledColor;
    p.setPen(color);
    DrawRowText(p, r.adjusted(2, 0, 0, 0), QString::fromStdString(text), m_textFormat,
                m_backColor.isValid() ? m_backColor : dc.backColor);
}

// --- CCategoryProperty ---

CCategoryProperty::CCategoryProperty(std::string name) : CProperty(std::move(name)) {}

void CCategoryProperty::PaintLabel(const PropertyDrawContext& dc)
{
    QPainter& p = *dc.painter;
    const QRect r = dc.rect;
    const bool selected = dc.state & ODS_SELECTED;
    const bool disabled = (dc.state & ODS_DISABLED) || !m_enabled;
    // On a face or shaded band the highlight text colour would not be readable.
    QColor selText = dc.selTextColor;
    p.setFont(dc.categoryFont);
    if (dc.listStyle & PLSTYLE_FACE) {
        p.fillRect(r, dc.borderColor);
        selText = dc.textColor;
    } else if (dc.listStyle & (PLSTYLE_CAPTION | PLSTYLE_SHADOW)) {
        FillShade(dc, r.adjusted(0, 0, 1, 0));
        selText = dc.textColor;
    } else {
        p.fillRect(r, selected ? dc.selBackColor : dc.backColor);
    }
    const QString name = QString::fromStdString(m_name);
    const QColor text = disabled ? dc.disabledColor : selected ? selText : dc.textColor;
    // A dotted focus box round the name, its text width plus 3 pixels wide and one font line high,
    // inset 1 pixel and cut to the row; rows 2 pixels or less across get none.
    if (selected && r.width() > 2 && r.height() > 2) {
        const QFontMetrics fm(dc.categoryFont);
        const QRect inner = r.adjusted(1, 1, -1, -1);
        const QRect focus =
            QRect(inner.left(), inner.top(), fm.horizontalAdvance(name) + 3, fm.height()) & inner;
        p.save();
        QPen dots(text, 0);
        dots.setDashPattern({1, 1});
        p.setPen(dots);
        p.setBrush(Qt::NoBrush);
        p.drawRect(focus.adjusted(0, 0, -1, -1));
        p.restore();
    }
    p.setPen(text);
    DrawRowText(p, r.adjusted(2, 0, 0, 0), name, kLabelFormat);
}

void CCategoryProperty::PaintValue(const PropertyDrawContext& dc)
{
    // The value part repeats the label's fill so the band runs across the whole row; in the plain
    // style it is left undrawn.
    if (dc.listStyle & PLSTYLE_FACE)
        dc.painter->fillRect(dc.rect, dc.borderColor);
    else if (dc.listStyle & (PLSTYLE_CAPTION | PLSTYLE_SHADOW))
        FillShade(dc, dc.rect);
}

bool CCategoryProperty::OnAction(unsigned action, const QPoint&)
{
    // m_expanded only picks the direction; the folding is left to the list. Without an attached
    // list nothing happens, and every action answers true.
    if (action == ROWACT_GLYPH || action == ROWACT_DBLCLK || action == ROWACT_KEY) {
        if (m_list) {
            if (m_expanded)
                m_list->CollapseCategory(this);
            else
                m_list->ExpandCategory(this);
        }
    }
    return true;
}

// --- factories ---

std::unique_ptr<CPropertyReadOnlyItem> MakeReadOnlyRow(const std::string& name, const std::string& valueText,
                                                       std::intptr_t data)
{
    // The text is stored as a QString variant, which ValueText can always turn back into text.
    auto row = std::make_unique<CPropertyReadOnlyItem>(name);
    row->SetRowData(data);
    row->AssignValue(QVariant(QString::fromStdString(valueText)));
    return row;
}

// The row starts expanded, with no hidden rows.
std::unique_ptr<CCategoryProperty> MakeCategoryRow(const std::string& name, std::intptr_t data)
{
    auto row = std::make_unique<CCategoryProperty>(name);
    row->SetRowData(data);
    return row;
}
