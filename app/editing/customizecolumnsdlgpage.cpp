/*
 * Lets the user pick and order the list view's columns from the tag registry. A group combo
 * filters the available tags, selecting tags there updates the chosen list, and the chosen list
 * can be reordered or trimmed by buttons or by Shift or Ctrl keys. The page edits only the list
 * widgets: *m_ids is read when the chosen list is filled and written by Commit and the Default
 * button. CSelectedListBox filters the chosen list's events and turns keys into the page's
 * commands. The TagLists helpers take the available and chosen lists together.
 */
#include "app/editing/customizecolumnsdlgpage.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QSignalBlocker>

#include "app/appmessages.h"
#include "app/editing/dialogtemplate.h"
#include "app/settingstypes.h"
#include "imilib/tagsregistry.h"
#include "res/resource.h"

using namespace IMILib;

namespace {

using K = DlgItemKind;

// Page 102: the group and its tags at the left, the chosen columns at the right.
constexpr DlgItemTemplate kColumnsPageItems[] = {
    {IDC_COLUMNS_GROUP, K::DropDownList, nullptr, 0, 0, 1, 3, 0},
    {IDC_COLUMNS_AVAILABLE, K::ListBox, nullptr, 1, 0, 1, 3, DIS_MULTISEL},
    {IDC_COLUMNS_SELECT_ALL, K::PushButton, "Select All", 2, 0, 1, 1, 0},
    {IDC_COLUMNS_DESELECT_ALL, K::PushButton, "Deselect All", 2, 1, 1, 1, 0},
    {IDC_COLUMNS_DEFAULT, K::PushButton, "Default", 2, 2, 1, 1, 0},
    {IDC_COLUMNS_CHOSEN, K::ListBox, nullptr, 0, 3, 2, 3, 0},
    {IDC_COLUMNS_MOVE_UP, K::PushButton, "Move Up", 2, 3, 1, 1, 0},
    {IDC_COLUMNS_MOVE_DOWN, K::PushButton, "Move Down", 2, 4, 1, 1, 0},
    {IDC_COLUMNS_DELETE, K::PushButton, "Delete", 2, 5, 1, 1, 0},
};

// The row of the first item selected in a list; -1 for none.
int FirstSelectedRow(const QListWidget& list)
{
    const QList<QListWidgetItem*> selected = list.selectedItems();
    // Row of the first entry in selectedItems; -1 when nothing is selected.
    return selected.isEmpty() ? -1 : list.row(selected.front());
}

// The lists stand without labels.
constexpr DlgItemAccessibleName kColumnsPageNames[] = {
    {IDC_COLUMNS_GROUP, "Tag group"},
    {IDC_COLUMNS_AVAILABLE, "Available tags"},
    {IDC_COLUMNS_CHOSEN, "Chosen columns"},
};

} // namespace

// ---- CSelectedListBox --------------------------------------------------------------------------

bool CSelectedListBox::SubclassWindow(QListWidget* list)
{
    // A null list is refused and no events are filtered.
    if (!list)
        return false;
    m_list = list;
    list->installEventFilter(this);
    return true;
}

bool CSelectedListBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_list)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift or Ctrl must be held; plain arrow keys keep moving the list's current row as
        // usual.
        if (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
            int command = 0;
            switch (key->key()) {
            case Qt::Key_Up:
                command = IDC_COLUMNS_MOVE_UP;
                break;
            case Qt::Key_Down:
                command = IDC_COLUMNS_MOVE_DOWN;
                break;
            case Qt::Key_Delete:
                command = IDC_COLUMNS_DELETE;
                break;
            default:
                break;
            }
            if (command != 0) {
                m_page->OnCommand(command);
                // Returning true consumes the key, so the list does not also act on it.
                return true;
            }
        }
    } else if (event->type() == QEvent::FocusIn) {
        // A list gaining focus with no selection selects its first row, so the move and delete
        // keys have a target.
        if (m_list->selectedItems().isEmpty() && m_list->count() > 0)
            m_list->setCurrentRow(0);
    }
    return QObject::eventFilter(watched, event);
}

// ---- CCustomizeColumnsDlgPage ------------------------------------------------------------------

CCustomizeColumnsDlgPage::CCustomizeColumnsDlgPage(std::vector<std::uint32_t>* ids)
    : COptionsDlgPage(IDD_COLUMNS_PAGE), m_ids(ids), m_chosen(this)
{}

CCustomizeColumnsDlgPage::~CCustomizeColumnsDlgPage() = default;

std::vector<std::uint32_t> CCustomizeColumnsDlgPage::GetDefaultColumnIds()
{
    std::vector<std::uint32_t> ids;
    const CTagsRegistry* registry = CTagsRegistry::GetInstance();
    for (const char* path : kDefaultColumnPaths)
        ids.push_back(registry ? registry->GetIdByPath(path) : 0);
    return ids;
}

void CCustomizeColumnsDlgPage::BuildControls(QGridLayout* grid)
{
    CreateDlgItems(this, grid, kColumnsPageItems);
    SetDlgItemAccessibleNames(this, kColumnsPageNames);
    grid->setRowStretch(1, 1);
    // The items span columns 0 to 5, which share the width equally.
    for (int column = 0; column < 6; ++column)
        grid->setColumnStretch(column, 1);
}

void CCustomizeColumnsDlgPage::OnInitDialog()
{
    m_groups = qobject_cast<QComboBox*>(GetDlgItem(IDC_COLUMNS_GROUP));
    m_available = qobject_cast<QListWidget*>(GetDlgItem(IDC_COLUMNS_AVAILABLE));
    // A null list makes SubclassWindow do nothing.
    m_chosen.SubclassWindow(qobject_cast<QListWidget*>(GetDlgItem(IDC_COLUMNS_CHOSEN)));
    const CTagsRegistry* registry = CTagsRegistry::GetInstance();
    TagLists::FillGroups(m_groups, registry);
    // The chosen list is filled first because FillAvailable reads it; group 0 is shown at start.
    FillChosen();
    FillAvailable(0);

    // The handlers are connected after the first fill, so that fill triggers none of them.
    if (m_groups)
        connect(m_groups, &QComboBox::currentIndexChanged, this,
                [this] { FillAvailable(TagLists::SelectedGroup(m_groups)); });
    if (m_available)
        connect(m_available, &QListWidget::itemSelectionChanged, this, [this] { Synchronise(); });
    ConnectButtons({IDC_COLUMNS_SELECT_ALL, IDC_COLUMNS_DESELECT_ALL, IDC_COLUMNS_DEFAULT,
                    IDC_COLUMNS_MOVE_UP, IDC_COLUMNS_MOVE_DOWN, IDC_COLUMNS_DELETE});
}

void CCustomizeColumnsDlgPage::FillChosen()
{
    QListWidget* chosen = GetChosenList();
    if (!chosen || !m_ids)
        return;
    // The blocker silences the chosen list's signals while it is cleared and refilled, and
    // releases them at the end of the scope.
    const QSignalBlocker block(chosen);
    chosen->clear();
    const CTagsRegistry* registry = CTagsRegistry::GetInstance();
    for (std::uint32_t id : *m_ids)
        TagLists::AddItem(chosen, registry, id);
}

void CCustomizeColumnsDlgPage::FillAvailable(std::uint32_t group)
{
    TagLists::FillAvailable(m_available, GetChosenList(), CTagsRegistry::GetInstance(), group);
}

void CCustomizeColumnsDlgPage::Synchronise()
{
    TagLists::Synchronise(m_available, GetChosenList(), CTagsRegistry::GetInstance());
}

void CCustomizeColumnsDlgPage::OnCommand(int id)
{
    switch (id) {
    case IDC_COLUMNS_SELECT_ALL:
    case IDC_COLUMNS_DESELECT_ALL:
        // One case serves both buttons; the id decides between select and deselect.
        TagLists::SelectAll(m_available, id == IDC_COLUMNS_SELECT_ALL);
        Synchronise();
        break;
    case IDC_COLUMNS_MOVE_UP:
        MoveChosen(-1);
        break;
    case IDC_COLUMNS_MOVE_DOWN:
        MoveChosen(1);
        break;
    case IDC_COLUMNS_DELETE:
        DeleteChosen();
        break;
    case IDC_COLUMNS_DEFAULT:
        SetDefault();
        break;
    default:
        break;
    }
}

void CCustomizeColumnsDlgPage::MoveChosen(int by)
{
    QListWidget* chosen = GetChosenList();
    if (!chosen)
        return;
    const int row = FirstSelectedRow(*chosen);
    if (row < 0)
        return;
    const int to = row + by;
    // Example: moving row 0 up gives -1 and moving the last row down gives the count; both are
    // ignored.
    if (to < 0 || to >= chosen->count())
        return;
    // takeItem removes the item without deleting it, so the same item is reinserted. It is made
    // current again so repeated moves keep acting on it.
    QListWidgetItem* item = chosen->takeItem(row);
    chosen->insertItem(to, item);
    chosen->setCurrentRow(to);
}

void CCustomizeColumnsDlgPage::DeleteChosen()
{
    QListWidget* chosen = GetChosenList();
    if (!chosen)
        return;
    const int row = FirstSelectedRow(*chosen);
    if (row < 0)
        return;
    // takeItem passes ownership to the caller, hence the delete.
    delete chosen->takeItem(row);
    chosen->clearSelection();
    // The deleted tag is no longer selected among the available ones either.
    TagLists::MatchSelection(m_available, chosen);
}

void CCustomizeColumnsDlgPage::SetDefault()
{
    // The default ids are written to *m_ids at once, because FillChosen fills the list from there.
    if (m_ids)
        *m_ids = GetDefaultColumnIds();
    FillChosen();
    // The group list keeps its selection.
    FillAvailable(0);
}

bool CCustomizeColumnsDlgPage::Commit()
{
    TraceMessage(WM_COMMAND, "CCustomizeColumnsDlgPage::Commit");
    if (m_ids)
        *m_ids = TagLists::Ids(GetChosenList());
    return true;
}
