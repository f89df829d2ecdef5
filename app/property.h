// The rows of the property list: the row interface, its base class, value rows
// and category rows, and what a row is given to draw itself with.
#pragma once

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>
#include <QPen>
#include <QPoint>
#include <QRect>
#include <QVariant>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QPainter;
class QWidget;
class CPropertyListImpl;

// What GetRowKind answers.
constexpr std::uint8_t ROWKIND_CATEGORY = 1;
constexpr std::uint8_t ROWKIND_VALUE = 2;

// Codes of OnAction.
enum RowAction : unsigned {
    ROWACT_SELECTED = 1, // the row became the selected row
    ROWACT_GLYPH = 2,    // click into the gutter
    ROWACT_CLICK = 3,    // left button press; the position is given
    ROWACT_DBLCLK = 4,   // double-click; the position is given
    ROWACT_TAB = 6,      // Tab key
    ROWACT_KEY = 7,      // Space or F2, or a character that opened an editor
};

// Bits of PropertyDrawContext::state.
enum RowDrawState : unsigned {
    ODS_SELECTED = 0x0001,
    ODS_DISABLED = 0x0004,
    PLS_EDITING = 0x1000, // an editor covers the row's value part
};

// List style bits.
enum PropertyListStyle : unsigned {
    PLSTYLE_GUTTER = 0x01,        // 12-pixel gutter; categories draw their fold glyph in it
    PLSTYLE_FACE = 0x04,          // gutter and categories in the button face colour
    PLSTYLE_CAPTION = 0x08,       // caption-coloured gutter, shaded categories, boxed selected names
    PLSTYLE_SHADOW = 0x10,        // shadow-coloured gutter, otherwise as PLSTYLE_CAPTION
    PLSTYLE_KEEPSELECTION = 0x20, // the selected row stays highlighted without the focus
    PLSTYLE_FIXEDSPLIT = 0x80,    // the divider cannot be dragged
};
// Styles under which categories span the whole row in a plain font.
constexpr unsigned PLSTYLE_SHADED_MASK = PLSTYLE_FACE | PLSTYLE_CAPTION | PLSTYLE_SHADOW;

// Width of the gutter under PLSTYLE_GUTTER.
constexpr int kPropertyGutterWidth = 12;

// Text format bits of a read-only row's value (the classic text-drawing flags).
enum RowTextFormat : unsigned {
    DT_LEFT = 0x00000,
    DT_CENTER = 0x00001,
    DT_RIGHT = 0x00002,
    DT_VCENTER = 0x00004,
    DT_BOTTOM = 0x00008,
    DT_SINGLELINE = 0x00020,
    DT_NOPREFIX = 0x00800,
    DT_EDITCONTROL = 0x02000,
    DT_PATH_ELLIPSIS = 0x04000,
    DT_END_ELLIPSIS = 0x08000,
    DT_WORD_ELLIPSIS = 0x40000,
};

// Everything a row needs to draw one of its parts. The list keeps one filled
// with the current look; every row drawing gets its own copy.
struct PropertyDrawContext {
    QPainter* painter = nullptr;
    QRect rect;           // the part to draw (name part or value part)
    unsigned state = 0;   // RowDrawState bits
    QFont textFont;       // value rows
    QFont categoryFont;   // category rows
    QPen borderPen;       // 1 pixel, border colour
    QColor textColor;     // window text
    QColor backColor;     // window background
    QColor selTextColor;  // highlighted text
    QColor selBackColor;  // highlight
    QColor borderColor;   // button face
    QColor disabledColor; // grey text
    // Made from the colours above (PropertyListShade): the shaded band of
    // category rows, top to bottom, and the name box of a selected row, all
    // under the shaded styles; text colour stays readable on each.
    QColor shadeTopColor;
    QColor shadeBottomColor;
    QColor selectedNameBoxColor;
    QFontMetrics textMetrics{QFont()}; // of the text font
    unsigned listStyle = 0;            // copy of the list's PropertyListStyle bits
};

// Fills the shade colours of the context from its window, text and highlight
// colours: with black on white and a blue highlight, the band runs from white
// to a grey of about 192 and the name box is a greyish blue, as the classic look
// had them.
void PropertyListShade(PropertyDrawContext& dc);

// Draws one line of text into rect with DT_* format bits (alignment, single
// line, ellipsis); with a valid background colour the text's box is filled
// first. The painter's pen and font are used.
void DrawRowText(QPainter& painter, const QRect& rect, const QString& text, unsigned format,
                 const QColor& background = QColor());

// A row of the property list.
class IProperty {
public:
    virtual ~IProperty() = default;

    virtual std::uint8_t GetRowKind() const = 0;
    // Remembers the list that holds the row.
    virtual void AttachToList(CPropertyListImpl* list) = 0;
    virtual const std::string& GetLabel() const = 0;
    virtual void SetEnabledState(bool enabled) = 0;
    virtual bool GetEnabledState() const = 0;
    virtual void SetRowData(std::intptr_t data) = 0;
    virtual std::intptr_t GetRowData() const = 0;
    virtual void PaintLabel(const PropertyDrawContext& dc) = 0;
    virtual void PaintValue(const PropertyDrawContext& dc) = 0;
    // An editor over the value part: a child of parent (the list's viewport)
    // placed at valueRect; null for none. The list owns and closes it.
    virtual QWidget* CreateEditor(QWidget* parent, const QRect& valueRect) = 0;
    // pos is the mouse position in the viewport for ROWACT_CLICK and ROWACT_DBLCLK.
    virtual bool OnAction(unsigned action, const QPoint& pos) = 0;
    // The value as UTF-8 text of at most maxBytes bytes, never cutting a character.
    virtual bool GetValueString(std::string& text, std::size_t maxBytes = std::string::npos) const = 0;
    // Length of that text in bytes.
    virtual std::size_t GetValueStringLength() const = 0;
    virtual bool CopyValue(QVariant& value) const = 0;
    virtual bool TakeEditorValue(QWidget* editor) = 0;
    virtual bool AssignValue(const QVariant& value) = 0;
};

// Base of every row: name, enabled flag, the caller's data word and the list.
class CProperty : public IProperty {
public:
    explicit CProperty(std::string name);

    void AttachToList(CPropertyListImpl* list) override { m_list = list; }
    CPropertyListImpl* GetList() const { return m_list; }
    const std::string& GetLabel() const override { return m_name; }
    void SetEnabledState(bool enabled) override { m_enabled = enabled; }
    bool GetEnabledState() const override { return m_enabled; }
    void SetRowData(std::intptr_t data) override { m_data = data; }
    std::intptr_t GetRowData() const override { return m_data; }
    void PaintLabel(const PropertyDrawContext& dc) override;
    void PaintValue(const PropertyDrawContext&) override {}
    QWidget* CreateEditor(QWidget*, const QRect&) override { return nullptr; }
    bool OnAction(unsigned, const QPoint&) override { return true; }
    bool GetValueString(std::string&, std::size_t = std::string::npos) const override { return false; }
    std::size_t GetValueStringLength() const override { return 0; }
    bool CopyValue(QVariant&) const override { return false; }
    bool TakeEditorValue(QWidget*) override { return false; }
    bool AssignValue(const QVariant&) override { return false; }

protected:
    CPropertyListImpl* m_list = nullptr;
    std::string m_name;
    bool m_enabled = true;
    std::intptr_t m_data = 0;
};

// A row holding a value.
class CPropertyItem : public CProperty {
public:
    explicit CPropertyItem(std::string name);

    std::uint8_t GetRowKind() const override { return ROWKIND_VALUE; }
    void PaintValue(const PropertyDrawContext& dc) override;
    // An empty value is empty text; a value without a text form fails.
    bool GetValueString(std::string& text, std::size_t maxBytes = std::string::npos) const override;
    std::size_t GetValueStringLength() const override;
    bool CopyValue(QVariant& value) const override;
    bool AssignValue(const QVariant& value) override;

protected:
    QVariant m_value;
};

// The value row of this program: a value shown as text, optionally with an
// icon and colours of its own.
class CPropertyReadOnlyItem : public CPropertyItem {
public:
    static constexpr unsigned kDefaultTextFormat =
        DT_END_ELLIPSIS | DT_EDITCONTROL | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;

    explicit CPropertyReadOnlyItem(std::string name);

    void PaintValue(const PropertyDrawContext& dc) override;

    unsigned GetTextFormat() const { return m_textFormat; }
    const QIcon& GetIcon() const { return m_icon; }
    void SetIcon(const QIcon& icon) { m_icon = icon; }
    // An invalid colour means the list's own colour.
    QColor GetBackColor() const { return m_backColor; }
    void SetBackColor(const QColor& color) { m_backColor = color; }
    QColor GetTextColor() const { return m_textColor; }

private:
    unsigned m_textFormat = kDefaultTextFormat;
    QIcon m_icon;
    QColor m_backColor;
    QColor m_textColor;
};

// A category: folds and unfolds the rows below it up to the next category.
// While folded it owns those rows.
class CCategoryProperty : public CProperty {
public:
    explicit CCategoryProperty(std::string name);

    std::uint8_t GetRowKind() const override { return ROWKIND_CATEGORY; }
    void PaintLabel(const PropertyDrawContext& dc) override;
    void PaintValue(const PropertyDrawContext& dc) override;
    // Glyph click, double-click and key fold or unfold the category.
    bool OnAction(unsigned action, const QPoint& pos) override;

    bool IsExpanded() const { return m_expanded; }
    std::size_t GetHiddenCount() const { return m_hidden.size(); }
    IProperty* GetHiddenRow(std::size_t index) const
    {
        return index < m_hidden.size() ? m_hidden[index].get() : nullptr;
    }

private:
    friend class CPropertyListImpl;
    std::vector<std::unique_ptr<IProperty>> m_hidden;
    bool m_expanded = true;
};

// A read-only row showing valueText.
std::unique_ptr<CPropertyReadOnlyItem> MakeReadOnlyRow(const std::string& name, const std::string& valueText,
                                                       std::intptr_t data);
// An expanded category row.
std::unique_ptr<CCategoryProperty> MakeCategoryRow(const std::string& name, std::intptr_t data);
