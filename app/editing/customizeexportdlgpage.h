// The options page "Customize export": the export template's tags, comment and
// in-use flag, and the template file's save and load.
#pragma once

#include <set>
#include <string>

#include "app/editing/optionsdlgpage.h"
#include "app/settingstypes.h"

class QComboBox;
class QListWidget;

class CCustomizeExportDlgPage : public COptionsDlgPage {
    Q_OBJECT
public:
    // exportTemplate: the frame's template (not owned).
    explicit CCustomizeExportDlgPage(ExportTemplate* exportTemplate);
    ~CCustomizeExportDlgPage() override;

    // The frame's template takes the in-use box, the comment and the template
    // list's ids in list order.
    bool Commit() override;
    void OnCommand(int id) override;
    // Handles (load only), then 1092 with the edited comment, then 1087 with the in-use flag.
    bool DoDataExchange(bool save);

    const std::string& GetComment() const { return m_comment; }
    // The groups whose tags the page offers.

protected:
    void BuildControls(QGridLayout* grid) override;
    void OnInitDialog() override;

private:
    void FillAvailable(std::uint32_t group);
    void Synchronise();
    // FilePath heads the template list unless row 0 holds it already.
    void EnsureFilePathFirst();
    void OnSaveTemplate();
    void OnLoadTemplate();

    std::set<std::string> m_offered;
    ExportTemplate* m_template; // not owned
    QListWidget* m_available = nullptr;
    QListWidget* m_tags = nullptr;
    QComboBox* m_groups = nullptr;
    std::string m_comment; // the comment being edited
};
