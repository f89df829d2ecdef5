#include "app/editing/editmetadatapropertydlg.h"

#include <QGridLayout>
#include <QLineEdit>

#include "app/messagebox.h"
#include "res/resource.h"
#include "res/stringtable.h"

using namespace IMILib;

namespace {

using K = DlgItemKind;

// Dialog 236, "Edit Properties": the tab control over OK and Cancel, which
// keep to the lower-right corner.
constexpr DlgItemTemplate kItems[] = {
    {IDC_DIALOG_TABS, K::Placeholder, nullptr, 0, 0, 1, 3, 0},
    {IDOK, K::DefPushButton, "OK", 1, 1, 1, 1, 0},
    {IDCANCEL, K::PushButton, "Cancel", 1, 2, 1, 1, 0},
};

} // namespace

CEditMetadataPropertyDlg::CEditMetadataPropertyDlg(CImiMetadata* metadata, QWidget* parent)
    : CAppDialog(IDD_EDIT_PROPERTIES, parent), m_metadata(metadata), m_generalPage(metadata),
      m_gpsPage(metadata), m_iptcGeneralPage(metadata), m_iptcImagePage(metadata)
{
    SetShowsMainWindow(true);
}

CEditMetadataPropertyDlg::~CEditMetadataPropertyDlg() = default;

void CEditMetadataPropertyDlg::BuildControls()
{
    setWindowTitle(QStringLiteral("Edit Properties"));
    auto* grid = new QGridLayout(this);
    CreateDlgItems(this, grid, kItems);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
}

bool CEditMetadataPropertyDlg::OnInitDialog()
{
    // From here on only what the dialog writes is marked modified.
    if (m_metadata)
        m_metadata->SetAllModified(false);
    m_tabCtrl.SubclassWindow(GetDlgItem(IDC_DIALOG_TABS));
    int added = 0;
    const struct {
        CEditMetaDlgPage* page;
        int title;
    } pages[] = {
        {&m_generalPage, IDS_EDIT_PAGE_GENERAL},
        {&m_gpsPage, IDS_EDIT_PAGE_GPS},
    };
    for (const auto& p : pages) {
        if (p.page->Create(this) &&
            m_tabCtrl.AddPage(m_tabCtrl.GetItemCount(), LoadResQString(p.title), p.page))
            ++added;
    }
    if (added > 0)
        m_tabCtrl.SelectPage(0);
    setSizeGripEnabled(true);
    CenterWindow(this, parentWidget());
    // The first size is the smallest the dialog can be made.
    setMinimumSize(size());
    return true;
}

void CEditMetadataPropertyDlg::FocusFailedControl(CEditMetaDlgPage& page)
{
    const int failed = page.GetFailedControl();
    if (failed == 0)
        return;
    QWidget* control = page.GetDlgItem(failed);
    if (!control)
        return;
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->selectAll();
}

void CEditMetadataPropertyDlg::OnOK()
{
    if (!m_generalPage.Save()) {
        m_tabCtrl.SelectPage(0);
        FocusFailedControl(m_generalPage);
        return;
    }
    // The general page's fields are written already when this one fails;
    // saving again later writes the same values again.
    if (!m_gpsPage.Save()) {
        m_tabCtrl.SelectPage(1);
        FocusFailedControl(m_gpsPage);
        return;
    }
    EndDialog(IDOK);
}

int RunEditMetadataDialog(QWidget* owner, const CImiMetadata* current, CImiMetadata& edit)
{
    if (current)
        edit = *current;
    else
        edit.RemoveAll();
    CEditMetadataPropertyDlg dialog(&edit);
    return dialog.DoModal(owner);
}
