/*
 * Builds the options dialog's four pages into its tab control and commits them on OK. The pages
 * are members made from the frame's pointers. OnInitDialog creates each page's window and adds it
 * as a tab at its Page index. OnOK commits every page and then closes with IDOK.
 */
#include "app/editing/optionspropertydlg.h"

#include "app/messagebox.h"
#include "res/resource.h"
#include "res/stringtable.h"

COptionsPropertyDlg::COptionsPropertyDlg(std::vector<std::uint32_t>* columnIds, CEflTable* eflTable,
                                         AppOptions* options, ExportTemplate* exportTemplate, int startPage,
                                         QWidget* parent)
    : CTabbedDialog(IDD_OPTIONS, "Options", parent), m_startPage(startPage), m_columnsPage(columnIds),
      m_exportPage(exportTemplate), m_35mmPage(eflTable), m_settingsPage(options)
{}

COptionsPropertyDlg::~COptionsPropertyDlg() = default;

bool COptionsPropertyDlg::OnInitDialog()
{
    AttachTabCtrl();
    // Created in this order, added at their tab indexes.
    const struct {
        COptionsDlgPage* page;
        int title;
    } pages[] = {
        {&m_columnsPage, IDS_OPTIONS_PAGE_COLUMNS},
        {&m_35mmPage, IDS_OPTIONS_PAGE_35MM},
        {&m_settingsPage, IDS_OPTIONS_PAGE_SETTINGS},
        {&m_exportPage, IDS_OPTIONS_PAGE_EXPORT},
    };
    int index = 0;
    for (const auto& p : pages) {
        // A page that could not be made is added all the same; it shows nothing.
        QWidget* window = p.page->Create(this) ? p.page : nullptr;
        // index++ keeps each tab index equal to the page's place in the array, which matches the
        // Page enum.
        m_tabCtrl.AddPage(index++, LoadResQString(p.title), window);
    }
    m_tabCtrl.SelectPage(m_startPage);
    FinishLayout();
    return true;
}

void COptionsPropertyDlg::OnOK()
{
    // Commit results are not checked, so OK always closes the dialog.
    m_columnsPage.Commit();
    m_35mmPage.Commit();
    m_settingsPage.Commit();
    m_exportPage.Commit();
    EndDialog(IDOK);
}
