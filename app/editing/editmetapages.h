// The two pages of the edit dialog: "EXIF General" (texts and dates) and
// "EXIF GPS" (references, coordinates, altitude, time stamp).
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
