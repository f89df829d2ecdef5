/*
 * Lays out a tabbed dialog's shell: the tab placeholder spans row 0, and OK and Cancel share row
 * 1. Row 0 and column 0 stretch, so the tabs take the extra space. Call BuildControls, then
 * AttachTabCtrl, then add the pages, then FinishLayout.
 */
#include "app/editing/tabbeddialog.h"

#include <QGridLayout>

#include "app/messagebox.h"
#include "res/resource.h"

namespace {

using K = DlgItemKind;

// The tab control over OK and Cancel.
constexpr DlgItemTemplate kTabbedDialogItems[] = {
    {IDC_DIALOG_TABS, K::Placeholder, nullptr, 0, 0, 1, 3, 0},
    {IDOK, K::DefPushButton, "OK", 1, 1, 1, 1, 0},
    {IDCANCEL, K::PushButton, "Cancel", 1, 2, 1, 1, 0},
};

} // namespace

CTabbedDialog::CTabbedDialog(int resourceId, const char* title, QWidget* parent)
    : CAppDialog(resourceId, parent), m_title(title)
{
    SetShowsMainWindow(true);
}

void CTabbedDialog::BuildControls()
{
    setWindowTitle(QString::fromUtf8(m_title));
    auto* grid = new QGridLayout(this);
    CreateDlgItems(this, grid, kTabbedDialogItems);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
}

void CTabbedDialog::AttachTabCtrl()
{
    // This needs the placeholder that BuildControls created.
    m_tabCtrl.SubclassWindow(GetDlgItem(IDC_DIALOG_TABS));
}

void CTabbedDialog::FinishLayout()
{
    // The dialog opens in the first field of its page, ready for typing.
    if (QWidget* first = FirstTabStop(m_tabCtrl.GetContainer()->GetCurrentPage()))
        first->setFocus(Qt::TabFocusReason);
    setSizeGripEnabled(true);
    CenterWindow(this, parentWidget());
    setMinimumSize(size());
}
