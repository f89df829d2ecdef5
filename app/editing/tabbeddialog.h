// The shell of the edit and options dialogs: pages under one tab control, with
// OK and Cancel keeping to the lower-right corner.
#pragma once

#include "app/editing/dialogtabctrl.h"
#include "app/editing/dialogtemplate.h"

class CTabbedDialog : public CAppDialog {
    Q_OBJECT
public:
    CDialogTabCtrl& GetTabCtrl() { return m_tabCtrl; }

protected:
    // title: the caption, a literal that outlives the dialog.
    CTabbedDialog(int resourceId, const char* title, QWidget* parent);

    void BuildControls() override;
    // The tab control takes its place; pages are added after this.
    void AttachTabCtrl();
    // After the pages: the focus in the current page's first field, a size
    // grip, the place over the owner, and the first size as the smallest the
    // dialog can be made.
    void FinishLayout();

    CDialogTabCtrl m_tabCtrl;

private:
    const char* m_title;
};
