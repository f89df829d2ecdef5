// The edit dialog ("Edit Properties"): the general and GPS pages under one tab
// control, each field bound to one tag of the metadata being edited. OK writes
// the changed fields into that metadata as modified entries.
#pragma once

#include "app/editing/editmetapages.h"
#include "app/editing/tabbeddialog.h"
#include "imilib/imimetadata.h"

class CEditMetadataPropertyDlg : public CTabbedDialog {
    Q_OBJECT
public:
    // The pages load the metadata's values here, as they are before the dialog opens.
    explicit CEditMetadataPropertyDlg(IMILib::CImiMetadata* metadata, QWidget* parent = nullptr);
    ~CEditMetadataPropertyDlg() override;

    CEditMetaGeneralDlgPage& GetGeneralPage() { return m_generalPage; }
    CEditMetaExifGpsDlgPage& GetGpsPage() { return m_gpsPage; }
    CEditMetaIptcGeneralDlgPage& GetIptcGeneralPage() { return m_iptcGeneralPage; }

protected:
    bool OnInitDialog() override;
    // Saves the general page, then the GPS page; a page that fails is shown
    // with its failed field focused and the dialog stays open.
    void OnOK() override;

private:
    void FocusFailedControl(CEditMetaDlgPage& page);

    IMILib::CImiMetadata* m_metadata; // not owned: the frame's edit metadata
    CEditMetaGeneralDlgPage m_generalPage;
    CEditMetaExifGpsDlgPage m_gpsPage;
    // Made, never shown nor saved.
    CEditMetaIptcGeneralDlgPage m_iptcGeneralPage;
    CEditMetaIptcImageDlgPage m_iptcImagePage;
};

// The edit command: the edit metadata becomes a copy of the current image's
// metadata (empty without one), then the dialog runs on it. Answers IDOK or
// IDCANCEL; on IDOK the edit metadata holds the changes as modified entries.
int RunEditMetadataDialog(QWidget* owner, const IMILib::CImiMetadata* current, IMILib::CImiMetadata& edit);
