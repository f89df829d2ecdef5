// The options dialog: the columns, 35 mm, settings and export pages under one
// tab control. Each page edits a frame member through a pointer; OK commits
// the pages in tab order, Cancel commits nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "app/editing/customize35mmequivdlgpage.h"
#include "app/editing/customizecolumnsdlgpage.h"
#include "app/editing/customizeexportdlgpage.h"
#include "app/editing/settingsdlgpage.h"
#include "app/editing/tabbeddialog.h"

class COptionsPropertyDlg : public CTabbedDialog {
    Q_OBJECT
public:
    // The page indexes, in tab order.
    enum Page { kColumnsPage = 0, k35mmPage = 1, kSettingsPage = 2, kExportPage = 3 };

    COptionsPropertyDlg(std::vector<std::uint32_t>* columnIds, CEflTable* eflTable, AppOptions* options,
                        ExportTemplate* exportTemplate, int startPage, QWidget* parent = nullptr);
    ~COptionsPropertyDlg() override;

    CCustomizeColumnsDlgPage& GetColumnsPage() { return m_columnsPage; }
    CCustomize35mmEquivDlgPage& Get35mmPage() { return m_35mmPage; }
    CSettingsDlgPage& GetSettingsPage() { return m_settingsPage; }
    CCustomizeExportDlgPage& GetExportPage() { return m_exportPage; }

protected:
    bool OnInitDialog() override;
    // Commits columns, 35 mm, settings and export, in this order; always closes.
    void OnOK() override;

private:
    int m_startPage;
    // Constructed in this order, destroyed in the reverse one.
    CCustomizeColumnsDlgPage m_columnsPage;
    CCustomizeExportDlgPage m_exportPage;
    CCustomize35mmEquivDlgPage m_35mmPage;
    CSettingsDlgPage m_settingsPage;
};
