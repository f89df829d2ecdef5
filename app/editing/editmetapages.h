// The pages of the edit dialog: "EXIF General" (texts and dates) and "EXIF
// GPS" (references, coordinates, altitude, time stamp), which it shows, and
// the two IPTC pages, which it makes but never shows.
#pragma once

#include "app/editing/editmetadlgpage.h"

class CEditMetaGeneralDlgPage : public CEditMetaDlgPage {
    Q_OBJECT
public:
    explicit CEditMetaGeneralDlgPage(IMILib::CImiMetadata* metadata);

    // A date button: the date/time dialog for the field (1025, 1026 or 1027).
    void OnDateButton(int fieldId);

protected:
    void OnFieldDialog(int fieldId) override { OnDateButton(fieldId); }
};

class CEditMetaExifGpsDlgPage : public CEditMetaDlgPage {
    Q_OBJECT
public:
    explicit CEditMetaExifGpsDlgPage(IMILib::CImiMetadata* metadata);

    // A coordinate button: the coordinate dialog for the field (1060 or 1061).
    void OnCoordinateButton(int fieldId);

protected:
    void OnFieldDialog(int fieldId) override { OnCoordinateButton(fieldId); }
};

// Ten IPTC texts. The edit dialog makes this page with the others but never
// creates its window nor saves it, so it changes nothing.
class CEditMetaIptcGeneralDlgPage : public CEditMetaDlgPage {
    Q_OBJECT
public:
    explicit CEditMetaIptcGeneralDlgPage(IMILib::CImiMetadata* metadata);
};

// A page without fields, made and never shown as the IPTC general page.
class CEditMetaIptcImageDlgPage : public CEditMetaDlgPage {
    Q_OBJECT
public:
    explicit CEditMetaIptcImageDlgPage(IMILib::CImiMetadata* metadata);
};
