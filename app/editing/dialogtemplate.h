// Dialogs built in code from a table of controls. Each row names one control
// (id, kind, text, style) and its cell in the dialog's grid; every control gets
// the object name "idc_<id>" (statics without an id "idc_static").
#pragma once

#include <span>

#include <QDialog>

class QGridLayout;

enum class DlgItemKind {
    Static,        // a text
    Edit,          // a single-line edit box
    PushButton,    // a button with a text
    DefPushButton, // the default button
    GlyphButton,   // a small button showing a glyph
    RadioButton,
    DropDownList,  // a drop-down list without an edit field
    DatePicker,    // a date-time picker showing a date
    TimePicker,    // a date-time picker showing a time of day
    UpDown,        // arrows for the edit box in the cell before it
    MultiLineText, // a multi-line text box (DIS_READONLY: read-only); Tab moves on, Ctrl+Tab types a tab
    Placeholder,   // a window another control takes over (a tab control)
    CheckBox,      // a two-state check box
    GroupBox,      // a frame with a title around other controls
    ListBox,       // a list of texts, each with a data word (Qt::UserRole)
    ListView,      // a report view of rows and columns; the dialog gives it its model
};

enum DlgItemStyle : unsigned {
    DIS_NONE = 0,
    DIS_READONLY = 0x1,
    DIS_DISABLED = 0x2,
    DIS_HIDDEN = 0x4,
    DIS_NUMBER = 0x8,     // digits only
    DIS_GROUP = 0x10,     // starts a group (the first button of a radio group)
    DIS_SHOWNONE = 0x20,  // a picker that can hold no time (check box)
    DIS_SORT = 0x40,      // a list kept sorted by text
    DIS_FRAME = 0x80,     // a static with a sunken frame
    DIS_MULTISEL = 0x100, // a list box in which a click toggles an item's selection
};

struct DlgItemTemplate {
    int id;
    DlgItemKind kind;
    const char* text; // UTF-8; may be null
    int row;
    int column;
    int rowSpan;
    int columnSpan;
    unsigned style;
};

constexpr int IDC_STATIC = -1;

// Creates the controls as children of parent and places them into the grid.
// The radio buttons from one DIS_GROUP control to the next form one exclusive
// group, whatever other controls stand between them. A static holding a word
// labels the control right after it when that one has no text of its own (an
// edit box, a list, a picker): it becomes the label's buddy, so that its "&"
// mnemonic reaches it, and takes the label's readable text as its accessible
// name. A unit sign between two boxes labels nothing. Lists and tables leave
// Tab and Shift+Tab to move the focus on, as the platform's lists do.
void CreateDlgItems(QWidget* parent, QGridLayout* grid, std::span<const DlgItemTemplate> items);

// The text of a label as a screen reader should say it: "&" mnemonics
// resolved ("&&" is an ampersand), a trailing colon dropped.
QString DlgLabelText(const QString& label);

// Names a control for assistive technologies; a date-time picker passes the
// name on to its parts that take the focus.
void SetDlgItemAccessibleName(QWidget* control, const QString& name);

// The accessible name of a control that no static text labels (a list
// standing alone, a box between unit signs).
struct DlgItemAccessibleName {
    int id;
    const char* name; // UTF-8
};
void SetDlgItemAccessibleNames(const QWidget* parent, std::span<const DlgItemAccessibleName> names);

// Centres the window over the owner (or the screen when there is none).
void CenterWindow(QWidget* window, const QWidget* owner);

// The main window that active dialogs keep on the screen: the frame names
// itself, and names none once it begins to close.
void SetDialogMainWindow(QWidget* window);
// The main window, shown in its current state without taking the activation:
// a dialog that becomes active keeps the frame on the screen.
void ShowMainWindowNoActivate();

// The window that owns a modal dialog: the active window, else the fallback.
QWidget* GetDialogOwner(QWidget* fallback);

// A page of a tabbed dialog (the edit and the options dialogs): a modeless
// child window whose controls are built once, by the first Create, after which
// OnInitDialog runs.
class CDlgPage : public QWidget {
    Q_OBJECT
public:
    explicit CDlgPage(int resourceId);
    ~CDlgPage() override;

    int GetResourceId() const { return m_resourceId; }
    // Creates the page's controls as a child of parent and runs its start.
    // Once only; true when the page has its controls.
    bool Create(QWidget* parent);
    bool IsCreated() const { return m_created; }
    QWidget* GetDlgItem(int id) const;

protected:
    // Builds the page's controls (its dialog resource) into the grid.
    virtual void BuildControls(QGridLayout* grid) = 0;
    virtual void OnInitDialog() = 0;

private:
    int m_resourceId;
    bool m_created = false;
};

// A modal dialog of the program. Its controls are built once (BuildControls),
// then OnInitDialog runs; OK (1) and Cancel (2) call OnOK and OnCancel, as do
// Enter and Escape. When it first shows, the control OnInitDialog focused, or
// else the first one Tab reaches, has the focus with its text selected.
class CAppDialog : public QDialog {
    Q_OBJECT
public:
    explicit CAppDialog(int resourceId, QWidget* parent = nullptr);

    int GetResourceId() const { return m_resourceId; }
    // Builds the controls and runs OnInitDialog, once; owner becomes the
    // parent window. Tests call it to drive the dialog without a modal loop.
    void CreateDialog(QWidget* owner = nullptr);
    // Runs the dialog modally over owner (the active window when null) and
    // answers its result: IDOK, IDCANCEL, or what EndDialog was given. A
    // dialog ended by its own start never shows.
    int DoModal(QWidget* owner = nullptr);
    void EndDialog(int result);
    bool IsEnded() const { return m_ended; }

    QWidget* GetDlgItem(int id) const;

protected:
    virtual void BuildControls() = 0;
    virtual bool OnInitDialog() { return true; }
    virtual void OnOK() { EndDialog(1); }
    virtual void OnCancel() { EndDialog(2); }

    // While active, keep the main window shown (the edit and options dialogs).
    void SetShowsMainWindow(bool shows) { m_showsMainWindow = shows; }

    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    int m_resourceId;
    bool m_created = false;
    bool m_ended = false;
    bool m_showsMainWindow = false;
    bool m_focusPlaced = false;
};

// The first control in parent's tab order that Tab gives the focus to; null
// for none.
QWidget* FirstTabStop(QWidget* parent);

// Gives the control the keyboard focus as a dialog does when it moves there:
// an edit field's whole text is selected, so that what is typed replaces it.
void GotoDlgCtrl(QWidget* control);
