/*
 * Defines the field tables of the EXIF general, EXIF GPS and IPTC general pages and the page
 * classes that hand them to CEditMetaDlgPage, which binds, loads and writes the fields. Each row
 * gives a field's label, control, kind, style, tag path and revert button. The date and coordinate
 * rows also name a button that opens the field's own dialog. The base page reports that button
 * through OnFieldDialog: the general page sends it to the date/time dialog and the GPS page to the
 * coordinate dialog. Both handlers look the binding up again after the modal dialog, load the new
 * value into the control and refresh the revert buttons.
 */
#include "app/editing/editmetapages.h"

#include "app/editing/dialogtemplate.h"
#include "app/editing/editdatetimedlg.h"
#include "app/editing/editgpscoorddlg.h"
#include "app/messagebox.h"
#include "res/resource.h"

using namespace IMILib;

namespace {

using K = DlgItemKind;

// ---- General page (dialog 237) ----------------------------------------------------------------

// The date fields are read-only: their own dialog sets them. The hidden third
// row is bound to nothing.
constexpr EditPageField kGeneralFields[] = {
    {"Camera Model", IDC_GENERAL_MODEL, K::Edit, 0, "/Exif/Image/Model", IDC_GENERAL_MODEL_REVERT, 0, true},
    {"Camera Manufacturer", IDC_GENERAL_MAKE, K::Edit, 0, "/Exif/Image/Make", IDC_GENERAL_MAKE_REVERT, 0,
     true},
    {nullptr, IDC_GENERAL_UNUSED_EDIT, K::Edit, DIS_HIDDEN, nullptr, IDC_GENERAL_UNUSED_REVERT, 0, true},
    {"Artist", IDC_GENERAL_ARTIST, K::Edit, 0, "/Exif/Image/Artist", IDC_GENERAL_ARTIST_REVERT, 0, true},
    {"Copyright", IDC_GENERAL_COPYRIGHT, K::Edit, 0, "/Exif/Image/Copyright", IDC_GENERAL_COPYRIGHT_REVERT, 0,
     true},
    {"Image Description", IDC_GENERAL_DESCRIPTION, K::Edit, 0, "/Exif/Image/Description",
     IDC_GENERAL_DESCRIPTION_REVERT, 0, true},
    {"Comment", IDC_GENERAL_COMMENT, K::Edit, 0, "/Exif/Photo/UserComment", IDC_GENERAL_COMMENT_REVERT, 0,
     true},
    {"Date Time", IDC_GENERAL_DATETIME, K::Edit, DIS_READONLY, "/Exif/Image/DateTime",
     IDC_GENERAL_DATETIME_REVERT, IDC_GENERAL_DATETIME_BUTTON, false},
    {"Date Time Original", IDC_GENERAL_DATETIME_ORIGINAL, K::Edit, DIS_READONLY,
     "/Exif/Photo/DateTimeOriginal", IDC_GENERAL_DATETIME_ORIGINAL_REVERT,
     IDC_GENERAL_DATETIME_ORIGINAL_BUTTON, false},
    {"Date Time Digitized", IDC_GENERAL_DATETIME_DIGITIZED, K::Edit, DIS_READONLY,
     "/Exif/Photo/DateTimeDigitized", IDC_GENERAL_DATETIME_DIGITIZED_REVERT,
     IDC_GENERAL_DATETIME_DIGITIZED_BUTTON, false},
};

// ---- GPS page (dialog 238) --------------------------------------------------------------------

// The coordinates are read-only: their own dialog sets them, and setting the
// text marks them.
constexpr EditPageField kGpsFields[] = {
    {"LatitudeRef", IDC_GPS_LATITUDE_REF, K::DropDownList, DIS_SORT, "/Exif/Gps/LatitudeRef",
     IDC_GPS_LATITUDE_REF_REVERT, 0, true},
    {"Latitude", IDC_GPS_LATITUDE, K::Edit, DIS_READONLY, "/Exif/Gps/Latitude", IDC_GPS_LATITUDE_REVERT,
     IDC_GPS_LATITUDE_BUTTON, true},
    {"LongitudeRef", IDC_GPS_LONGITUDE_REF, K::DropDownList, DIS_SORT, "/Exif/Gps/LongitudeRef",
     IDC_GPS_LONGITUDE_REF_REVERT, 0, true},
    {"Longitude", IDC_GPS_LONGITUDE, K::Edit, DIS_READONLY, "/Exif/Gps/Longitude", IDC_GPS_LONGITUDE_REVERT,
     IDC_GPS_LONGITUDE_BUTTON, true},
    {"AltitudeRef", IDC_GPS_ALTITUDE_REF, K::DropDownList, DIS_SORT, "/Exif/Gps/AltitudeRef",
     IDC_GPS_ALTITUDE_REF_REVERT, 0, true},
    {"Altitude", IDC_GPS_ALTITUDE, K::Edit, 0, "/Exif/Gps/Altitude", IDC_GPS_ALTITUDE_REVERT, 0, true},
    {"Time Stamp", IDC_GPS_TIMESTAMP, K::TimePicker, DIS_SHOWNONE, "/Exif/Gps/TimeStamp",
     IDC_GPS_TIMESTAMP_REVERT, 0, true},
};

// ---- IPTC general page (dialog 241) -----------------------------------------------------------

constexpr EditPageField kIptcGeneralFields[] = {
    {"Object Name", IDC_IPTC_OBJECT_NAME, K::Edit, 0, "/Iptc/Application/ObjectName",
     IDC_IPTC_OBJECT_NAME_REVERT, 0, true},
    {"Headline", IDC_IPTC_HEADLINE, K::Edit, 0, "/Iptc/Application/Headline", IDC_IPTC_HEADLINE_REVERT, 0,
     true},
    {"Byline", IDC_IPTC_BYLINE, K::Edit, 0, "/Iptc/Application/Byline", IDC_IPTC_BYLINE_REVERT, 0, true},
    {"Byline Title", IDC_IPTC_BYLINE_TITLE, K::Edit, 0, "/Iptc/Application/BylineTitle",
     IDC_IPTC_BYLINE_TITLE_REVERT, 0, true},
    {"Credit", IDC_IPTC_CREDIT, K::Edit, 0, "/Iptc/Application/Credit", IDC_IPTC_CREDIT_REVERT, 0, true},
    {"Copyright", IDC_IPTC_COPYRIGHT, K::Edit, 0, "/Iptc/Application/Copyright", IDC_IPTC_COPYRIGHT_REVERT, 0,
     true},
    {"Writer", IDC_IPTC_WRITER, K::Edit, 0, "/Iptc/Application/Writer", IDC_IPTC_WRITER_REVERT, 0, true},
    {"Source", IDC_IPTC_SOURCE, K::Edit, 0, "/Iptc/Application/Source", IDC_IPTC_SOURCE_REVERT, 0, true},
    {"Caption", IDC_IPTC_CAPTION, K::Edit, 0, "/Iptc/Application/Caption", IDC_IPTC_CAPTION_REVERT, 0, true},
    {"Special Instructions", IDC_IPTC_SPECIAL_INSTRUCTIONS, K::Edit, 0,
     "/Iptc/Application/SpecialInstructions", IDC_IPTC_SPECIAL_INSTRUCTIONS_REVERT, 0, true},
};

} // namespace

// ---- CEditMetaGeneralDlgPage ------------------------------------------------------------------

CEditMetaGeneralDlgPage::CEditMetaGeneralDlgPage(CImiMetadata* metadata)
    : CEditMetaDlgPage(IDD_EDIT_GENERAL_PAGE, metadata, false, kGeneralFields, 0)
{}

// The dialog edits a clone of the field's value, or no value when the field is unbound or empty,
// so cancelling leaves the binding as it was.
void CEditMetaGeneralDlgPage::OnDateButton(int fieldId)
{
    TagBinding* binding = FindByControl(fieldId);
    CEditDateTimeDlg dialog;
    dialog.SetValue(binding && binding->value ? binding->value->Clone() : CImiRef<CImiVar>());
    // A cancel and an OK without a result both leave the field untouched.
    if (dialog.DoModal(GetDialogOwner(window())) != IDOK || !dialog.HasResult())
        return;
    // A pointer into the bindings is not held across the modal run: the binding is found again,
    // and without one there is nothing to store into.
    binding = FindByControl(fieldId);
    if (!binding)
        return;
    // The dialog's result goes straight into the binding's value, which Save later writes to the
    // metadata.
    dialog.GetValue(binding->value);
    // save is false, so this loads the control from the binding and the text shows the new date.
    ExchangeText(fieldId, false);
    // The date rows have marksOnChange false, so setting their read-only text marked nothing; the
    // field is marked here instead, and UpdateRevertButtons then enables its revert button.
    SetChanged(fieldId, true);
    UpdateRevertButtons();
}

// ---- CEditMetaExifGpsDlgPage ------------------------------------------------------------------

CEditMetaExifGpsDlgPage::CEditMetaExifGpsDlgPage(CImiMetadata* metadata)
    : CEditMetaDlgPage(IDD_EDIT_GPS_PAGE, metadata, true, kGpsFields, 3)
{}

// The same flow as the date button, but with the coordinate dialog, and OK alone takes the result
// because there is no HasResult check.
void CEditMetaExifGpsDlgPage::OnCoordinateButton(int fieldId)
{
    TagBinding* binding = FindByControl(fieldId);
    CEditGpsCoordDlg dialog;
    dialog.SetValue(binding && binding->value ? binding->value->Clone() : CImiRef<CImiVar>());
    if (dialog.DoModal(GetDialogOwner(window())) != IDOK)
        return;
    // As with the dates, the binding is looked up again after the dialog closes, and an unbound
    // field is left alone.
    binding = FindByControl(fieldId);
    if (!binding)
        return;
    dialog.GetValue(binding->value);
    // Loading the text marks the field through its own change notification.
    ExchangeText(fieldId, false);
    // Only the revert buttons are left to update, so the newly changed coordinate's revert button
    // becomes enabled.
    UpdateRevertButtons();
}

// ---- CEditMetaIptcGeneralDlgPage, CEditMetaIptcImageDlgPage -----------------------------------

CEditMetaIptcGeneralDlgPage::CEditMetaIptcGeneralDlgPage(CImiMetadata* metadata)
    : CEditMetaDlgPage(IDD_EDIT_IPTC_GENERAL_PAGE, metadata, false, kIptcGeneralFields, 0)
{}

// An empty field span: the page has no bindings, so loading and saving it reads and writes
// nothing.
CEditMetaIptcImageDlgPage::CEditMetaIptcImageDlgPage(CImiMetadata* metadata)
    : CEditMetaDlgPage(IDD_EDIT_IPTC_IMAGE_PAGE, metadata, false, {}, 0)
{}
