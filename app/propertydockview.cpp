/*
 * Builds the property pane as a dialog whose template is written in code, wrapped in a plain
 * widget that stretches the dialog over its whole area. WriteTemplate lays out the controls, and
 * OnInitDialog then finds them by id, puts the custom list and tab controls in place of two of
 * them, and registers how each control follows size changes. Each setter afterwards tests its
 * pointer, so a call made before creation, or after a failed one, does nothing. The dock view
 * forwards the dialog's minimum width, and both widgets pass layout requests upward so that the
 * tab strip's needs reach the dock. PreTranslateTab cycles the focus from the tab strip to the
 * list to the edit button.
 */
#include "app/propertydockview.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

#include "app/dotnetbuttontabctrl.h"
#include "app/editing/editglyphs.h"
#include "app/propertylistctrl.h"
#include "res/resource.h"
#include "res/stringtable.h"

namespace {

// True when the widget is the container or lies anywhere below it, so an editor opened inside the
// list counts as the list. A null container ends the loop at once and gives false.
bool IsInsidePane(const QWidget* widget, const QWidget* container)
{
    for (const QWidget* w = widget; w && container; w = w->parentWidget()) {
        if (w == container)
            return true;
    }
    return false;
}

// Which controls follow the dialog's size.
constexpr DlgResizeEntry kResizeMap[] = {
    {IDC_PROPERTY_TABS, DLSZ_SIZE_X},
    {IDC_PROPERTY_TOGGLE, DLSZ_MOVE_X},
    {IDC_PROPERTY_LIST, DLSZ_SIZE_X | DLSZ_SIZE_Y},
    {IDC_PROPERTY_DESCBOX, DLSZ_SIZE_X | DLSZ_MOVE_Y},
    {IDC_PROPERTY_NAME, DLSZ_SIZE_X | DLSZ_MOVE_Y},
    {IDC_PROPERTY_DESC, DLSZ_SIZE_X | DLSZ_MOVE_Y},
    {IDC_PROPERTY_EDIT, DLSZ_SIZE_X | DLSZ_MOVE_Y},
};

// The toggle's glyph: the check list, third of the four glyphs.
constexpr int kToggleGlyph = 2;

} // namespace

// ---- CPropertyListDialog ---------------------------------------------------------------------

CPropertyListDialog::CPropertyListDialog(const AppOptions* options, QWidget* parent)
    : CResourcelessDlg(parent), m_options(options)
{
    setObjectName(QStringLiteral("CPropertyListDialog"));
}

CPropertyListDialog::~CPropertyListDialog() = default;

void CPropertyListDialog::WriteTemplate()
{
    // A visible child dialog of 159 by 182 template units with its own font. Every control below
    // uses the same units, which MapDialogRect turns into pixels.
    WriteHeader(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | DS_SETFONT, 0, 0, 0, 159, 182, 8, "MS Sans Serif");
    // A plain static holds the tab strip's place, 131 units wide so the 15-unit toggle fits at x
    // 135. OnInitDialog subclasses it with the tab control.
    AddStatic(IDC_PROPERTY_TABS, WS_TABSTOP, 0, 3, 4, 131, 15, QString());
    // Owner-drawn with no integral height, so the list may end in a partial row. OnInitDialog
    // subclasses it with CPropertyListCtrl.
    AddListBox(IDC_PROPERTY_LIST, LBS_NOTIFY | LBS_OWNERDRAWVARIABLE | LBS_NOINTEGRALHEIGHT | WS_VSCROLL,
               WS_EX_CLIENTEDGE, 3, 24, 151, 104, QString());
    // A framed box behind the name (y 135) and the description (y 149), which sit 5 units in from
    // its left edge.
    AddStatic(IDC_PROPERTY_DESCBOX, 0, WS_EX_CLIENTEDGE, 3, 131, 151, 36, QString());
    AddStatic(IDC_PROPERTY_NAME, 0, 0, 8, 135, 139, 9, QString());
    AddStatic(IDC_PROPERTY_DESC, 0, 0, 8, 149, 139, 18, QString());
    // The bottom of the button (168 + 14) meets the template's bottom edge at 182.
    AddButton(IDC_PROPERTY_EDIT, WS_TABSTOP, 0, 3, 168, 151, 14, LoadResQString(IDS_PROPERTY_EDIT_BUTTON));
    // A push-like auto check box shows its checked state as pressed and flips it on each click.
    AddButton(IDC_PROPERTY_TOGGLE, WS_TABSTOP | BS_PUSHLIKE | BS_ICON | BS_AUTOCHECKBOX, 0, 135, 4, 15, 15,
              QString());
}

bool CPropertyListDialog::OnInitDialog()
{
    // qobject_cast gives null for a missing item or one of another type. Any null makes
    // OnInitDialog fail before the pointer is used.
    m_descriptionBox = qobject_cast<QLabel*>(GetDlgItem(IDC_PROPERTY_DESCBOX));
    m_name = qobject_cast<QLabel*>(GetDlgItem(IDC_PROPERTY_NAME));
    m_description = qobject_cast<QLabel*>(GetDlgItem(IDC_PROPERTY_DESC));
    m_editButton = qobject_cast<QPushButton*>(GetDlgItem(IDC_PROPERTY_EDIT));
    m_toggleButton = qobject_cast<QPushButton*>(GetDlgItem(IDC_PROPERTY_TOGGLE));
    // The list is parented to the dialog and then takes the template list box's place. A false
    // return stops initialization.
    m_list = new CPropertyListCtrl(this);
    if (!SubclassDlgItem(IDC_PROPERTY_LIST, m_list))
        return false;
    if (!m_descriptionBox || !m_name || !m_description || !m_editButton || !m_toggleButton)
        return false;

    // The name is shown in the dialog's font made bold.
    QFont bold = font();
    // The name label gets a bold copy of the dialog font, and word wrap is turned off so a long
    // name cannot push into the description line.
    bold.setWeight(QFont::Bold);
    m_name->setFont(bold);
    m_name->setWordWrap(false);

    // The tab strip is subclassed the same way, after the labels are ready.
    m_tabs = new CDotNetButtonTabCtrl(this);
    if (!SubclassDlgItem(IDC_PROPERTY_TABS, m_tabs))
        return false;

    // With both bits set, the list paints its gutter in the caption colour.
    m_list->SetListStyle(PLSTYLE_GUTTER | PLSTYLE_CAPTION);

    // Without its glyph the button still works.
    const QIcon glyph = GetGlyphIcon(IDB_GLYPHS, kToggleGlyph);
    if (!glyph.isNull()) {
        m_toggleButton->setIcon(glyph);
        m_toggleButton->setIconSize(QSize(16, 16));
    }
    // m_options may be null, and the toggle then starts unchecked.
    m_toggleButton->setChecked(m_options && m_options->ShowSelectedTagsOnly);
    m_toggleButton->setToolTip(LoadResQString(IDS_PROPERTY_TOGGLE_TIP));
    // The button shows only its glyph: screen readers say what the tip says.
    m_toggleButton->setAccessibleName(LoadResQString(IDS_PROPERTY_TOGGLE_TIP));

    // The tab strip widens, the toggle moves with the right edge, the list grows both ways, and
    // the lower group widens and moves down.
    DlgResizeInit(kResizeMap);
    // The focus given to the dialog goes to the tab strip.
    setFocusProxy(m_tabs);
    return true;
}

QSize CPropertyListDialog::minimumSizeHint() const
{
    // Before creation there is no strip to measure, so no minimum applies.
    if (!m_tabs || !IsCreated())
        return QSize(0, 0);
    // The strip takes every change of the dialog's width; the rest is fixed.
    int fixed = GetTemplateSize().width();
    // The template width less the strip's mapped width leaves the columns that never change.
    // Example: with a width of 240 px and a strip of 198 px, 42 px are fixed, and a strip needing
    // 300 px makes the minimum 342 px. The height of 0 puts no limit on vertical shrinking.
    for (const DlgTemplateItem& item : GetTemplateItems()) {
        if (item.id == IDC_PROPERTY_TABS)
            fixed -= MapDialogRect(QRect(item.x, item.y, item.cx, item.cy)).width();
    }
    return QSize(fixed + m_tabs->minimumSizeHint().width(), 0);
}

bool CPropertyListDialog::event(QEvent* event)
{
    // A control outside any layout (the tab strip) changed what it needs.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    // The base class still handles every event, including the layout request.
    return CResourcelessDlg::event(event);
}

int CPropertyListDialog::AddTab(const QString& text, std::intptr_t itemData, bool select)
{
    // -1 when the tab strip was never created. Otherwise the answer comes from AddItem.
    if (!m_tabs)
        return -1;
    return m_tabs->AddItem(CDotNetButtonTabCtrl::CreateNewItem(text, itemData), select);
}

void CPropertyListDialog::SelectTab(int index)
{
    if (m_tabs)
        m_tabs->SetCurSel(index);
}

void CPropertyListDialog::ClearRows()
{
    if (m_list)
        m_list->RemoveAllRows();
    // They would describe a row that is no longer listed.
    SetNameText(QString());
    SetDescriptionText(QString());
}

void CPropertyListDialog::Clear(bool redraw)
{
    ClearRows();
    if (m_tabs) {
        // Rows go first, then tabs. repaint draws the strip at once instead of queuing an update.
        m_tabs->DeleteAllItems();
        if (redraw)
            m_tabs->repaint();
    }
}

// Must be paired with EndUpdate, or both controls stay frozen. Calls are not counted, so one
// EndUpdate undoes any number of BeginUpdate calls.
void CPropertyListDialog::BeginUpdate()
{
    if (m_tabs)
        m_tabs->setUpdatesEnabled(false);
    if (m_list)
        m_list->setUpdatesEnabled(false);
}

void CPropertyListDialog::EndUpdate()
{
    if (m_tabs)
        m_tabs->setUpdatesEnabled(true);
    if (m_list)
        m_list->setUpdatesEnabled(true);
}

void CPropertyListDialog::EnableEdit(bool enable)
{
    if (m_editButton)
        m_editButton->setEnabled(enable);
}

void CPropertyListDialog::SetNameText(const QString& text)
{
    if (m_name)
        m_name->setText(text);
}

void CPropertyListDialog::SetDescriptionText(const QString& text)
{
    if (m_description)
        m_description->setText(text);
}

QString CPropertyListDialog::GetNameText() const
{
    // An empty string when the label does not exist.
    return m_name ? m_name->text() : QString();
}

QString CPropertyListDialog::GetDescriptionText() const
{
    return m_description ? m_description->text() : QString();
}

// ---- CPropertyDockView -----------------------------------------------------------------------

CPropertyDockView::CPropertyDockView(const AppOptions* options, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CPropertyDockViewContent"));
    // The dialog is a child of the pane, so the pane's destruction takes it along.
    auto* dialog = new CPropertyListDialog(options, this);
    // When Create fails the dialog is deleted and m_dialog stays null. Every later call then finds
    // no dialog, and the pane stays empty.
    if (!dialog->Create()) {
        delete dialog;
        return;
    }
    m_dialog = dialog;
    // The pane's focus goes to the dialog, and from there to its tab strip.
    setFocusProxy(m_dialog->GetTabCtrl());
    // Only minimumSizeHint limits the pane's size, not a fixed minimum.
    setMinimumSize(0, 0);
}

CPropertyDockView::~CPropertyDockView() = default;

QSize CPropertyDockView::minimumSizeHint() const
{
    // Zero when there is no dialog.
    return m_dialog ? m_dialog->minimumSizeHint() : QSize(0, 0);
}

bool CPropertyDockView::event(QEvent* event)
{
    // The dialog's updateGeometry reaches the pane as a layout request, and the pane passes it on
    // so the dock re-reads the minimum width.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

void CPropertyDockView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The dialog covers the whole pane. Its own resize map then moves its controls.
    if (m_dialog)
        m_dialog->setGeometry(rect());
}

bool CPropertyDockView::PreTranslateTab(bool back)
{
    // Without a dialog or any of its three controls, the frame handles Tab.
    if (!m_dialog)
        return false;
    CDotNetButtonTabCtrl* tabs = m_dialog->GetTabCtrl();
    CPropertyListCtrl* list = m_dialog->GetPropertyList();
    QPushButton* edit = m_dialog->GetEditButton();
    // The focus may be outside the pane altogether. No branch below matches it then, and the key
    // goes to the frame.
    const QWidget* focus = QApplication::focusWidget();
    if (!focus || !tabs || !list || !edit)
        return false;

    // Forward from the tabs goes to the list and selects row 0 when nothing is selected and rows
    // exist. Backward from the tabs leaves the pane.
    if (focus == tabs) {
        if (back)
            return false;
        list->setFocus(Qt::TabFocusReason);
        if (list->GetCurSel() < 0 && list->GetCount() > 0)
            list->SetCurSel(0);
        return true;
    }
    // The focus counts as in the list when it is in the list or in its open editor.
    if (IsInsidePane(focus, list)) {
        if (back) {
            tabs->setFocus(Qt::BacktabFocusReason);
            return true;
        }
        // A disabled button cannot take the focus: the focus leaves the pane.
        if (!edit->isEnabled() || !edit->isVisible())
            return false;
        edit->setFocus(Qt::TabFocusReason);
        // Made the default button while it has the focus, so Enter presses it.
        edit->setDefault(true);
        return true;
    }
    if (focus == edit) {
        // The default flag is cleared whichever way the focus leaves the button.
        edit->setDefault(false);
        if (!back)
            return false;
        list->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return false;
}
