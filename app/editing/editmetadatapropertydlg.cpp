/*
 * Runs the tabbed edit dialog on a metadata object it does not own. The constructor hands that
 * metadata to each page, and each page loads its values at that point. OnInitDialog clears the
 * modified marks and then creates the general and GPS pages under the tab control. OnOK saves the
 * pages in order; on a failure it selects that page's tab and focuses the field that failed.
 * RunEditMetadataDialog fills the edit metadata before it builds the dialog.
 */
#include "app/editing/editmetadatapropertydlg.h"

#include <QLineEdit>

#include "app/messagebox.h"
#include "res/resource.h"
#include "res/stringtable.h"

using namespace IMILib;

CEditMetadataPropertyDlg::CEditMetadataPropertyDlg(CImiMetadata* metadata, QWidget* parent)
    : CTabbedDialog(IDD_EDIT_PROPERTIES, "Edit Properties", parent), m_metadata(metadata),
      m_generalPage(metadata), m_gpsPage(metadata), m_iptcGeneralPage(metadata), m_iptcImagePage(metadata)
{}

CEditMetadataPropertyDlg::~CEditMetadataPropertyDlg() = default;

bool CEditMetadataPropertyDlg::OnInitDialog()
{
    // From here on only what the dialog writes is marked modified.
    if (m_metadata)
        m_metadata->SetAllModified(false);
    AttachTabCtrl();
    int added = 0;
    const struct {
        CEditMetaDlgPage* page;
        int title;
    } pages[] = {
        {&m_generalPage, IDS_EDIT_PAGE_GENERAL},
        {&m_gpsPage, IDS_EDIT_PAGE_GPS},
    };
    // A page counts only when both its creation and its tab insertion succeed. One that fails is
    // skipped, and the first tab is selected only when at least one page was added.
    for (const auto& p : pages) {
        if (p.page->Create(this) &&
            m_tabCtrl.AddPage(m_tabCtrl.GetItemCount(), LoadResQString(p.title), p.page))
            ++added;
    }
    if (added > 0)
        m_tabCtrl.SelectPage(0);
    FinishLayout();
    return true;
}

void CEditMetadataPropertyDlg::FocusFailedControl(CEditMetaDlgPage& page)
{
    const int failed = page.GetFailedControl();
    // 0 means the page recorded no failed control.
    if (failed == 0)
        return;
    QWidget* control = page.GetDlgItem(failed);
    if (!control)
        return;
    control->setFocus(Qt::OtherFocusReason);
    // Selecting the whole text lets the user type a replacement straight away.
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
    // The copy is made before the dialog is built, because the page constructors read the values
    // from it.
    if (current)
        edit = *current;
    else
        edit.RemoveAll();
    CEditMetadataPropertyDlg dialog(&edit);
    return dialog.DoModal(owner);
}
