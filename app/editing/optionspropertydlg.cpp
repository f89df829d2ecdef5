#include "app/editing/optionspropertydlg.h"

#include <QGridLayout>

#include "app/messagebox.h"
#include "res/resource.h"
#include "res/stringtable.h"

namespace {

using K = DlgItemKind;

// Dialog 202, "Options": the tab control over OK and Cancel.
constexpr DlgItemTemplate kItems[] = {
    {IDC_DIALOG_TABS, K::Placeholder, nullptr, 0, 0, 1, 3, 0},
    {IDOK, K::DefPushButton, "OK", 1, 1, 1, 1, 0},
    {IDCANCEL, K::PushButton, "Cancel", 1, 2, 1, 1, 0},
};

} // namespace

COptionsPropertyDlg::COptionsPropertyDlg(std::vector<std::uint32_t>* columnIds, CEflTable* eflTable,
                                         AppOptions* options, ExportTemplate* exportTemplate, int startPage,
                                         QWidget* parent)
    : CAppDialog(IDD_OPTIONS, parent), m_startPage(startPage), m_columnsPage(columnIds),
      m_exportPage(exportTemplate), m_35mmPage(eflTable), m_settingsPage(options)
{
    SetShowsMainWindow(true);
}

COptionsPropertyDlg::~COptionsPropertyDlg() = default;

void COptionsPropertyDlg::BuildControls()
{
    setWindowTitle(QStringLiteral("Options"));
    auto* grid = new QGridLayout(this);
    CreateDlgItems(this, grid, kItems);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(0, 1);
}

bool COptionsPropertyDlg::OnInitDialog()
{
    m_tabCtrl.SubclassWindow(GetDlgItem(IDC_DIALOG_TABS));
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
        m_tabCtrl.AddPage(index++, LoadResQString(p.title), window);
    }
    m_tabCtrl.SelectPage(m_startPage);
    setSizeGripEnabled(true);
    CenterWindow(this, parentWidget());
    setMinimumSize(size());
    return true;
}

void COptionsPropertyDlg::OnOK()
{
    m_columnsPage.Commit();
    m_35mmPage.Commit();
    m_settingsPage.Commit();
    m_exportPage.Commit();
    EndDialog(IDOK);
}
