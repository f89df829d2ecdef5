// The options page "Settings": five of the frame's option words as check boxes.
#pragma once

#include "app/editing/optionsdlgpage.h"
#include "app/settingstypes.h"

class CSettingsDlgPage : public COptionsDlgPage {
    Q_OBJECT
public:
    // options: the frame's option block (not owned).
    explicit CSettingsDlgPage(AppOptions* options);
    ~CSettingsDlgPage() override;

    // The words take the boxes' states.
    bool Commit() override;
    // Runs the exchange, in order 1041, 1042, 1043, 1050, 1044.
    bool DoDataExchange(bool save);

protected:
    void BuildControls(QGridLayout* grid) override;
    void OnInitDialog() override;

private:
    AppOptions* m_options; // not owned
};
