// What the corpus tests of the edit flow share: the frame over copies of
// every corpus file, and a property pane row double-clicked as a user does it.
// An export imported again is in exchangeflow_testutil.h.
#pragma once

#include <cstdint>

#include "app/dotnetbuttontabctrl.h"
#include "app/propertydockview.h"
#include "app/propertylistctrl.h"
#include "res/resource.h"
#include "tests/support/app_testutil.h"
#include "tests/support/corpusflow_testutil.h"
#include "tests/support/editdialog_testutil.h"
#include "tests/support/files_testutil.h"

namespace editflow {

using namespace IMILib;
using namespace corpusflow;
using edittest::OnModal;
using testutil::ReadBytes;

class CorpusEditFlowTest : public corpusflow::CorpusFlowTest {
protected:
    // The property pane's tab of the family, then its row of the tag (the
    // occurrence-th one), double-clicked: the tag's value editor opens.
    bool DoubleClickProperty(ImiTagId id, int occurrence = 0)
    {
        CPropertyListDialog* pane =
            FindNamed<CPropertyDockView>(&*frame, "CPropertyDockViewContent")->GetDialog();
        CDotNetButtonTabCtrl* tabs = pane->GetTabCtrl();
        for (int i = 0; i < tabs->GetItemCount(); ++i)
            if (tabs->GetItem(i)->GetData() == static_cast<std::intptr_t>(GetTagIdFamily(id)))
                tabs->SetCurSel(i);
        CPropertyListCtrl* list = pane->GetPropertyList();
        for (int i = 0; i < list->GetCount(); ++i) {
            const IProperty* row = list->GetRowAt(i);
            if (row->GetRowKind() != ROWKIND_CATEGORY &&
                row->GetRowData() == static_cast<std::intptr_t>(id) && occurrence-- == 0) {
                list->SetCurSel(i);
                frame->OnCommand(IDC_PROPERTY_LIST, 2); // LBN_DBLCLK
                return true;
            }
        }
        return false;
    }
};

} // namespace editflow
