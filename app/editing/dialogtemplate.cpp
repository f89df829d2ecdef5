#include "app/editing/dialogtemplate.h"

#include <algorithm>

#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

#include "app/accessibleevent.h"
#include "app/editing/datetimepicker.h"
#include "app/editing/dialogdata.h"

namespace {

// A report view that a screen reader hears only while it has the focus:
// Qt's table announces its current row as focused also when the row is
// chosen on a page not shown yet.
//
// The style frames the current cell of the focused view. Where the program
// moved the focus in (the options' 35 mm table when a click on its tab shows
// it), the cell is framed, like the other focus marks, only once the keyboard
// is used in the window, so a dialog worked with the mouse keeps its look; a
// click into the view frames it as always.
class CReportView : public QTableView {
public:
    explicit CReportView(QWidget* parent);

    bool MarksCurrentCell() const { return m_clicked || window()->testAttribute(Qt::WA_KeyboardFocusChange); }

protected:
    void focusInEvent(QFocusEvent* event) override
    {
        switch (event->reason()) {
        case Qt::MouseFocusReason:
            m_clicked = true;
            break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
        case Qt::MenuBarFocusReason:
            break; // the focus comes back as it was
        default:
            m_clicked = false;
            break;
        }
        // A row the base class makes current now is told after the view itself.
        m_focusingIn = true;
        QTableView::focusInEvent(event);
        m_focusingIn = false;
        PostItemViewFocus(this);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (!m_clicked) {
            m_clicked = true;
            viewport()->update();
        }
        QTableView::mousePressEvent(event);
    }
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        QAbstractItemView::currentChanged(current, previous);
        if (!m_focusingIn)
            NotifyItemViewCurrent(this, current);
    }

private:
    bool m_focusingIn = false;
    bool m_clicked = false;
};

class CReportItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto* view = dynamic_cast<const CReportView*>(option.widget);
        if (!view || view->MarksCurrentCell()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem cell(option);
        cell.state &= ~QStyle::State_HasFocus;
        QStyledItemDelegate::paint(painter, cell, index);
    }
};

CReportView::CReportView(QWidget* parent) : QTableView(parent)
{
    setItemDelegate(new CReportItemDelegate(this));
}

QString Text(const DlgItemTemplate& item)
{
    return item.text ? QString::fromUtf8(item.text) : QString();
}

// In a dialog Tab moves on from a multi-line text as from any field;
// Ctrl+Tab types a tab character into one that can be edited.
class CCtrlTabInserter : public QObject {
public:
    explicit CCtrlTabInserter(QPlainTextEdit* text) : QObject(text), m_text(text)
    {
        text->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_text || event->type() != QEvent::KeyPress || m_text->isReadOnly())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::ControlModifier)
            return false;
        m_text->insertPlainText(QStringLiteral("\t"));
        return true;
    }

private:
    QPlainTextEdit* m_text;
};

QWidget* CreateItem(QWidget* parent, const DlgItemTemplate& item, QWidget* previous)
{
    switch (item.kind) {
    case DlgItemKind::Static: {
        auto* label = new QLabel(Text(item), parent);
        if (item.style & DIS_FRAME)
            label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        return label;
    }
    case DlgItemKind::Edit: {
        auto* edit = new QLineEdit(Text(item), parent);
        edit->setReadOnly(item.style & DIS_READONLY);
        // Tab passes over a field nothing can be typed into; a click still
        // selects its text to copy.
        if (item.style & DIS_READONLY)
            edit->setFocusPolicy(Qt::ClickFocus);
        if (item.style & DIS_NUMBER)
            edit->setValidator(
                new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        return edit;
    }
    case DlgItemKind::PushButton:
    case DlgItemKind::DefPushButton: {
        auto* button = new QPushButton(Text(item), parent);
        button->setAutoDefault(false);
        button->setDefault(item.kind == DlgItemKind::DefPushButton);
        return button;
    }
    case DlgItemKind::GlyphButton: {
        auto* button = new QToolButton(parent);
        button->setText(Text(item));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setFocusPolicy(Qt::TabFocus);
        return button;
    }
    case DlgItemKind::RadioButton:
        return new QRadioButton(Text(item), parent);
    case DlgItemKind::DropDownList: {
        auto* combo = new QComboBox(parent);
        combo->setEditable(false);
        return combo;
    }
    case DlgItemKind::DatePicker:
        return new CDateTimePicker(CDateTimePicker::Date, item.style & DIS_SHOWNONE, parent);
    case DlgItemKind::TimePicker:
        return new CDateTimePicker(CDateTimePicker::Time, item.style & DIS_SHOWNONE, parent);
    case DlgItemKind::UpDown: {
        auto* updown = new CUpDownCtrl(parent);
        updown->SetBuddy(qobject_cast<QLineEdit*>(previous));
        return updown;
    }
    case DlgItemKind::MultiLineText: {
        auto* text = new QPlainTextEdit(Text(item), parent);
        text->setReadOnly(item.style & DIS_READONLY);
        text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        text->setTabChangesFocus(true);
        new CCtrlTabInserter(text);
        return text;
    }
    case DlgItemKind::Placeholder:
        return new QWidget(parent);
    case DlgItemKind::CheckBox:
        return new QCheckBox(Text(item), parent);
    case DlgItemKind::GroupBox:
        return new QGroupBox(Text(item), parent);
    case DlgItemKind::ListBox: {
        auto* list = new QListWidget(parent);
        list->setTabKeyNavigation(false);
        list->setSelectionMode((item.style & DIS_MULTISEL) ? QAbstractItemView::MultiSelection
                                                           : QAbstractItemView::SingleSelection);
        list->setSortingEnabled(item.style & DIS_SORT);
        list->setUniformItemSizes(true);
        return list;
    }
    case DlgItemKind::ListView: {
        auto* view = new CReportView(parent);
        // Tab leaves the table; the arrow keys move among its cells.
        view->setTabKeyNavigation(false);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setShowGrid(true);
        view->setWordWrap(false);
        view->setSortingEnabled(false);
        view->verticalHeader()->hide();
        view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
        view->horizontalHeader()->setSectionsClickable(false);
        view->horizontalHeader()->setHighlightSections(false);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        return view;
    }
    }
    return nullptr;
}

// A static that holds a word; a unit sign ("°", "/") is no label.
bool IsLabel(const DlgItemTemplate& item)
{
    if (item.kind != DlgItemKind::Static)
        return false;
    const QString text = Text(item);
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetterOrNumber(); });
}

// The controls that show no text of their own, which a label before them names.
bool TakesLabel(DlgItemKind kind)
{
    switch (kind) {
    case DlgItemKind::Edit:
    case DlgItemKind::DropDownList:
    case DlgItemKind::DatePicker:
    case DlgItemKind::TimePicker:
    case DlgItemKind::MultiLineText:
    case DlgItemKind::ListBox:
    case DlgItemKind::ListView:
        return true;
    default:
        return false;
    }
}

// The label whose buddy the control is.
QLabel* FindBuddyLabel(const QWidget* control)
{
    const QWidget* parent = control->parentWidget();
    if (!parent)
        return nullptr;
    for (QLabel* label : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (label->buddy() == control)
            return label;
    }
    return nullptr;
}

} // namespace

QString DlgLabelText(const QString& label)
{
    QString text;
    text.reserve(label.size());
    for (qsizetype i = 0; i < label.size(); ++i) {
        // "&x" is x with its mnemonic, "&&" an ampersand.
        if (label[i] == u'&' && i + 1 < label.size())
            ++i;
        text += label[i];
    }
    text = text.trimmed();
    if (text.endsWith(u':'))
        text.chop(1);
    return text.trimmed();
}

void SetDlgItemAccessibleName(QWidget* control, const QString& name)
{
    if (!control)
        return;
    control->setAccessibleName(name);
    // The picker hands its focus on to its edit; its check box takes the focus itself.
    if (auto* picker = qobject_cast<CDateTimePicker*>(control)) {
        picker->GetEdit()->setAccessibleName(name);
        if (QCheckBox* check = picker->GetCheck())
            check->setAccessibleName(name);
    }
    // Here a drop-down list tells screen readers its selected text as its
    // name; what it is for comes from the label it is tied to. One without a
    // label shown gets a hidden one.
    if (qobject_cast<QComboBox*>(control) && !FindBuddyLabel(control)) {
        auto* label = new QLabel(name, control->parentWidget());
        label->setObjectName(QStringLiteral("accessibleLabel"));
        label->hide();
        label->setBuddy(control);
    }
}

void SetDlgItemAccessibleNames(const QWidget* parent, std::span<const DlgItemAccessibleName> names)
{
    for (const DlgItemAccessibleName& entry : names)
        SetDlgItemAccessibleName(FindDlgItem(parent, entry.id), QString::fromUtf8(entry.name));
}

void CreateDlgItems(QWidget* parent, QGridLayout* grid, std::span<const DlgItemTemplate> items)
{
    QButtonGroup* radios = nullptr;
    QWidget* previous = nullptr;
    QLabel* label = nullptr; // the label just made, for the control after it
    for (const DlgItemTemplate& item : items) {
        QWidget* widget = CreateItem(parent, item, previous);
        if (!widget) {
            label = nullptr;
            continue;
        }
        if (label && TakesLabel(item.kind)) {
            label->setBuddy(widget);
            SetDlgItemAccessibleName(widget, DlgLabelText(label->text()));
        }
        label = IsLabel(item) ? qobject_cast<QLabel*>(widget) : nullptr;
        widget->setObjectName(item.id == IDC_STATIC ? QStringLiteral("idc_static") : DlgItemName(item.id));
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            if ((item.style & DIS_GROUP) || !radios) {
                radios = new QButtonGroup(parent);
                radios->setExclusive(true);
            }
            radios->addButton(radio);
        } else if (item.style & DIS_GROUP) {
            radios = nullptr;
        }
        if (item.style & DIS_DISABLED)
            widget->setEnabled(false);
        if (grid)
            grid->addWidget(widget, item.row, item.column, item.rowSpan, item.columnSpan);
        if (item.style & DIS_HIDDEN)
            widget->hide();
        previous = widget;
    }
}

void CenterWindow(QWidget* window, const QWidget* owner)
{
    if (!window)
        return;
    window->adjustSize();
    QRect area;
    if (owner && owner->isVisible())
        area = owner->window()->frameGeometry();
    else if (const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isEmpty())
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(area.center());
    window->move(frame.topLeft());
}

namespace {

QPointer<QWidget>& MainWindow()
{
    static QPointer<QWidget> window;
    return window;
}

} // namespace

void SetDialogMainWindow(QWidget* window)
{
    MainWindow() = window;
}

void ShowMainWindowNoActivate()
{
    QWidget* frame = MainWindow().data();
    if (!frame || frame->isVisible())
        return;
    const bool had = frame->testAttribute(Qt::WA_ShowWithoutActivating);
    frame->setAttribute(Qt::WA_ShowWithoutActivating, true);
    frame->show();
    frame->setAttribute(Qt::WA_ShowWithoutActivating, had);
}

QWidget* GetDialogOwner(QWidget* fallback)
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    return fallback;
}

// ---- CDlgPage ----------------------------------------------------------------------------------

CDlgPage::CDlgPage(int resourceId) : m_resourceId(resourceId)
{
    setObjectName(QStringLiteral("IDD_%1").arg(resourceId));
}

CDlgPage::~CDlgPage() = default;

bool CDlgPage::Create(QWidget* parent)
{
    if (m_created)
        return true;
    setParent(parent);
    auto* grid = new QGridLayout(this);
    BuildControls(grid);
    m_created = true;
    OnInitDialog();
    return true;
}

QWidget* CDlgPage::GetDlgItem(int id) const
{
    return FindDlgItem(this, id);
}

// ---- CAppDialog -------------------------------------------------------------------------------

CAppDialog::CAppDialog(int resourceId, QWidget* parent) : QDialog(parent), m_resourceId(resourceId)
{
    setObjectName(QStringLiteral("IDD_%1").arg(resourceId));
}

void CAppDialog::CreateDialog(QWidget* owner)
{
    if (m_created)
        return;
    m_created = true;
    if (owner && owner != parentWidget())
        setParent(owner, windowFlags());
    BuildControls();
    if (auto* ok = qobject_cast<QAbstractButton*>(GetDlgItem(1)))
        connect(ok, &QAbstractButton::clicked, this, [this] { OnOK(); });
    if (auto* cancel = qobject_cast<QAbstractButton*>(GetDlgItem(2)))
        connect(cancel, &QAbstractButton::clicked, this, [this] { OnCancel(); });
    OnInitDialog();
}

int CAppDialog::DoModal(QWidget* owner)
{
    m_ended = false;
    CreateDialog(GetDialogOwner(owner));
    if (m_ended)
        return result();
    return exec();
}

void CAppDialog::EndDialog(int result)
{
    m_ended = true;
    done(result);
}

QWidget* CAppDialog::GetDlgItem(int id) const
{
    return FindDlgItem(this, id);
}

void CAppDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_focusPlaced)
        return;
    m_focusPlaced = true;
    GotoDlgCtrl(focusWidget() ? focusWidget() : FirstTabStop(this));
}

QWidget* FirstTabStop(QWidget* parent)
{
    if (!parent)
        return nullptr;
    for (QWidget* w = parent->nextInFocusChain(); w && w != parent; w = w->nextInFocusChain()) {
        if (!parent->isAncestorOf(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(parent) && !w->focusProxy())
            return w;
    }
    return nullptr;
}

void GotoDlgCtrl(QWidget* control)
{
    if (!control)
        return;
    control->setFocus(Qt::TabFocusReason);
    while (control->focusProxy())
        control = control->focusProxy();
    // Selected here as well: a window that is not active yet gets the focus
    // event only once it is, and then for no reason that selects.
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control))
        spin->selectAll();
}

void CAppDialog::changeEvent(QEvent* event)
{
    if (m_showsMainWindow && event->type() == QEvent::ActivationChange && isActiveWindow())
        ShowMainWindowNoActivate();
    QDialog::changeEvent(event);
}
