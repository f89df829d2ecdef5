// A child dialog whose template is written in code instead of being loaded: a
// header (size in dialog units) and one entry per control with its class, styles,
// rectangle in dialog units and text. Every control gets the object name
// "idc_<id>". A resize map moves and stretches controls with the dialog's size.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

// Predefined control classes, by their ordinals in a dialog template.
enum DlgItemClass : std::uint16_t {
    DLGC_BUTTON = 0x0080,
    DLGC_STATIC = 0x0082,
    DLGC_LISTBOX = 0x0083,
};

// Style bits of a template that the controls honour.
enum DlgTemplateStyle : std::uint32_t {
    DS_SETFONT = 0x00000040,
    WS_TABSTOP = 0x00010000,
    WS_VSCROLL = 0x00200000,
    WS_CLIPCHILDREN = 0x02000000,
    WS_VISIBLE = 0x10000000,
    WS_CHILD = 0x40000000,
    BS_PUSHBUTTON = 0x0000,
    BS_DEFPUSHBUTTON = 0x0001,
    BS_AUTOCHECKBOX = 0x0003,
    BS_TYPEMASK = 0x000F,
    BS_ICON = 0x0040,
    BS_PUSHLIKE = 0x1000,
    LBS_NOTIFY = 0x0001,
    LBS_OWNERDRAWVARIABLE = 0x0020,
    LBS_NOINTEGRALHEIGHT = 0x0100,
};
constexpr std::uint32_t WS_EX_CLIENTEDGE = 0x00000200;

// Flags of a resize-map entry: the control follows the dialog's size change.
enum DlgResizeFlags : unsigned {
    DLSZ_SIZE_X = 0x01,
    DLSZ_SIZE_Y = 0x02,
    DLSZ_MOVE_X = 0x04,
    DLSZ_MOVE_Y = 0x08,
};

struct DlgResizeEntry {
    int id;
    unsigned flags;
};

struct DlgTemplateHeader {
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    int pointSize = 0;
    std::string faceName;
};

struct DlgTemplateItem {
    int id = 0;
    DlgItemClass itemClass = DLGC_STATIC;
    std::uint32_t style = 0; // WS_CHILD | WS_VISIBLE always added
    std::uint32_t exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    QString text;
};

class CResourcelessDlg : public QWidget {
    Q_OBJECT
public:
    explicit CResourcelessDlg(QWidget* parent = nullptr);
    ~CResourcelessDlg() override;

    // Writes the template, creates its controls and runs OnInitDialog; false
    // (and no controls) when the template is empty or OnInitDialog fails.
    bool Create();
    bool IsCreated() const { return m_created; }

    const DlgTemplateHeader& GetHeader() const { return m_header; }
    const std::vector<DlgTemplateItem>& GetTemplateItems() const { return m_items; }
    QWidget* GetDlgItem(int id) const;

    // Dialog units to pixels, by the dialog font's average character width
    // (a quarter of it per unit) and height (an eighth per unit).
    QRect MapDialogRect(const QRect& units) const;
    // The dialog's size as its template gives it, in pixels.
    QSize GetTemplateSize() const;

protected:
    // Writes the header and the controls (WriteHeader, then AddItem and its kin).
    virtual void WriteTemplate() = 0;
    virtual bool OnInitDialog() { return true; }

    void WriteHeader(std::uint32_t style, std::uint32_t exStyle, int x, int y, int cx, int cy, int pointSize,
                     const char* faceName);
    void AddItem(DlgItemClass itemClass, int id, std::uint32_t style, std::uint32_t exStyle, int x, int y,
                 int cx, int cy, const QString& text);
    void AddButton(int id, std::uint32_t style, std::uint32_t exStyle, int x, int y, int cx, int cy,
                   const QString& text);
    void AddStatic(int id, std::uint32_t style, std::uint32_t exStyle, int x, int y, int cx, int cy,
                   const QString& text);
    void AddListBox(int id, std::uint32_t style, std::uint32_t exStyle, int x, int y, int cx, int cy,
                    const QString& text);

    // The widget takes over a control of the template: its place, its name and
    // its place in the resize map; the template's own control goes.
    QWidget* SubclassDlgItem(int id, QWidget* widget);

    // Remembers the controls' rectangles at the template's size; from then on
    // every resize moves and stretches the listed controls by the change.
    void DlgResizeInit(std::span<const DlgResizeEntry> map);
    void DlgResizeUpdateLayout(QSize size);

    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* CreateControl(const DlgTemplateItem& item);

    DlgTemplateHeader m_header;
    std::vector<DlgTemplateItem> m_items;
    bool m_created = false;
    struct ResizeItem {
        int id;
        unsigned flags;
        QRect initial; // pixels
    };
    std::vector<ResizeItem> m_resizeItems;
    QSize m_resizeInitialSize;
};
