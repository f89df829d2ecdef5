#include "app/editing/editmetapages.h"

#include <functional>

#include <QAbstractButton>
#include <QGridLayout>

#include "app/editing/datetimepicker.h"
#include "app/editing/dialogtemplate.h"
#include "app/editing/editdatetimedlg.h"
#include "app/editing/editglyphs.h"
#include "app/editing/editgpscoorddlg.h"
#include "app/messagebox.h"
#include "res/resource.h"

using namespace IMILib;

namespace {

using K = DlgItemKind;

// ---- General page (dialog 237) ----------------------------------------------------------------

constexpr EditPageField kGeneralFields[] = {
    {IDC_GENERAL_MODEL, IDC_GENERAL_MODEL_REVERT, "/Exif/Image/Model"},
    {IDC_GENERAL_MAKE, IDC_GENERAL_MAKE_REVERT, "/Exif/Image/Make"},
    {IDC_GENERAL_ARTIST, IDC_GENERAL_ARTIST_REVERT, "/Exif/Image/Artist"},
    {IDC_GENERAL_COPYRIGHT, IDC_GENERAL_COPYRIGHT_REVERT, "/Exif/Image/Copyright"},
    {IDC_GENERAL_DESCRIPTION, IDC_GENERAL_DESCRIPTION_REVERT, "/Exif/Image/Description"},
    {IDC_GENERAL_COMMENT, IDC_GENERAL_COMMENT_REVERT, "/Exif/Photo/UserComment"},
    {IDC_GENERAL_DATETIME, IDC_GENERAL_DATETIME_REVERT, "/Exif/Image/DateTime"},
    {IDC_GENERAL_DATETIME_ORIGINAL, IDC_GENERAL_DATETIME_ORIGINAL_REVERT, "/Exif/Photo/DateTimeOriginal"},
    {IDC_GENERAL_DATETIME_DIGITIZED, IDC_GENERAL_DATETIME_DIGITIZED_REVERT, "/Exif/Photo/DateTimeDigitized"},
};

// Columns: label, value (the text fields span the button column), button, revert.
constexpr DlgItemTemplate kGeneralItems[] = {
    {IDC_STATIC, K::Static, "Camera Model", 0, 0, 1, 1, 0},
    {IDC_GENERAL_MODEL, K::Edit, nullptr, 0, 1, 1, 2, 0},
    {IDC_GENERAL_MODEL_REVERT, K::GlyphButton, "Button1", 0, 3, 1, 1, 0},
    {IDC_STATIC, K::Static, "Camera Manufacturer", 1, 0, 1, 1, 0},
    {IDC_GENERAL_MAKE, K::Edit, nullptr, 1, 1, 1, 2, 0},
    {IDC_GENERAL_MAKE_REVERT, K::GlyphButton, "Button1", 1, 3, 1, 1, 0},
    {IDC_GENERAL_UNUSED_EDIT, K::Edit, nullptr, 2, 1, 1, 2, DIS_HIDDEN},
    {IDC_GENERAL_UNUSED_REVERT, K::GlyphButton, "Button1", 2, 3, 1, 1, DIS_HIDDEN},
    {IDC_STATIC, K::Static, "Artist", 3, 0, 1, 1, 0},
    {IDC_GENERAL_ARTIST, K::Edit, nullptr, 3, 1, 1, 2, 0},
    {IDC_GENERAL_ARTIST_REVERT, K::GlyphButton, "Button1", 3, 3, 1, 1, 0},
    {IDC_STATIC, K::Static, "Copyright", 4, 0, 1, 1, 0},
    {IDC_GENERAL_COPYRIGHT, K::Edit, nullptr, 4, 1, 1, 2, 0},
    {IDC_GENERAL_COPYRIGHT_REVERT, K::GlyphButton, "Button1", 4, 3, 1, 1, 0},
    {IDC_STATIC, K::Static, "Image Description", 5, 0, 1, 1, 0},
    {IDC_GENERAL_DESCRIPTION, K::Edit, nullptr, 5, 1, 1, 2, 0},
    {IDC_GENERAL_DESCRIPTION_REVERT, K::GlyphButton, "Button1", 5, 3, 1, 1, 0},
    {IDC_STATIC, K::Static, "Comment", 6, 0, 1, 1, 0},
    {IDC_GENERAL_COMMENT, K::Edit, nullptr, 6, 1, 1, 2, 0},
    {IDC_GENERAL_COMMENT_REVERT, K::GlyphButton, "Button1", 6, 3, 1, 1, 0},
    {IDC_STATIC, K::Static, "Date Time", 7, 0, 1, 1, 0},
    {IDC_GENERAL_DATETIME, K::Edit, nullptr, 7, 1, 1, 1, DIS_READONLY},
    {IDC_GENERAL_DATETIME_BUTTON, K::GlyphButton, "...", 7, 2, 1, 1, 0},
    {IDC_GENERAL_DATETIME_REVERT, K::GlyphButton, "Button1", 7, 3, 1, 1, 0},
    {IDC_STATIC, K::Static, "Date Time Original", 8, 0, 1, 1, 0},
    {IDC_GENERAL_DATETIME_ORIGINAL, K::Edit, nullptr, 8, 1, 1, 1, DIS_READONLY},
    {IDC_GENERAL_DATETIME_ORIGINAL_BUTTON, K::GlyphButton, "...", 8, 2, 1, 1, 0},
    {IDC_GENERAL_DATETIME_ORIGINAL_REVERT, K::GlyphButton, "Button1", 8, 3, 1, 1, 0},
    {IDC_STATIC, K::Static, "Date Time Digitized", 9, 0, 1, 1, 0},
    {IDC_GENERAL_DATETIME_DIGITIZED, K::Edit, nullptr, 9, 1, 1, 1, DIS_READONLY},
    {IDC_GENERAL_DATETIME_DIGITIZED_BUTTON, K::GlyphButton, "...", 9, 2, 1, 1, 0},
    {IDC_GENERAL_DATETIME_DIGITIZED_REVERT, K::GlyphButton, "Button1", 9, 3, 1, 1, 0},
};

// Exchange order of the general page.
constexpr int kGeneralExchange[] = {
    IDC_GENERAL_MODEL,
    IDC_GENERAL_MAKE,
    IDC_GENERAL_ARTIST,
    IDC_GENERAL_COPYRIGHT,
    IDC_GENERAL_DESCRIPTION,
    IDC_GENERAL_COMMENT,
    IDC_GENERAL_DATETIME,
    IDC_GENERAL_DATETIME_ORIGINAL,
    IDC_GENERAL_DATETIME_DIGITIZED,
};

// ---- GPS page (dialog 238) --------------------------------------------------------------------

constexpr EditPageField kGpsFields[] = {
    {IDC_GPS_LATITUDE_REF, IDC_GPS_LATITUDE_REF_REVERT, "/Exif/Gps/LatitudeRef"},
    {IDC_GPS_LATITUDE, IDC_GPS_LATITUDE_REVERT, "/Exif/Gps/Latitude"},
    {IDC_GPS_LONGITUDE_REF, IDC_GPS_LONGITUDE_REF_REVERT, "/Exif/Gps/LongitudeRef"},
    {IDC_GPS_LONGITUDE, IDC_GPS_LONGITUDE_REVERT, "/Exif/Gps/Longitude"},
    {IDC_GPS_ALTITUDE_REF, IDC_GPS_ALTITUDE_REF_REVERT, "/Exif/Gps/AltitudeRef"},
    {IDC_GPS_ALTITUDE, IDC_GPS_ALTITUDE_REVERT, "/Exif/Gps/Altitude"},
    {IDC_GPS_TIMESTAMP, IDC_GPS_TIMESTAMP_REVERT, "/Exif/Gps/TimeStamp"},
};

constexpr DlgItemTemplate kGpsItems[] = {
    {IDC_STATIC, K::Static, "LatitudeRef", 0, 0, 1, 1, 0},
    {IDC_GPS_LATITUDE_REF, K::DropDownList, nullptr, 0, 1, 1, 2, DIS_SORT},
    {IDC_GPS_LATITUDE_REF_REVERT, K::GlyphButton, "Button1", 0, 3, 1, 1, 0},
    {IDC_STATIC, K::Static, "Latitude", 1, 0, 1, 1, 0},
    {IDC_GPS_LATITUDE, K::Edit, nullptr, 1, 1, 1, 1, DIS_READONLY},
    {IDC_GPS_LATITUDE_BUTTON, K::GlyphButton, "...", 1, 2, 1, 1, 0},
    {IDC_GPS_LATITUDE_REVERT, K::GlyphButton, "Button1", 1, 3, 1, 1, 0},
    {IDC_STATIC, K::Static, "LongitudeRef", 2, 0, 1, 1, 0},
    {IDC_GPS_LONGITUDE_REF, K::DropDownList, nullptr, 2, 1, 1, 2, DIS_SORT},
    {IDC_GPS_LONGITUDE_REF_REVERT, K::GlyphButton, "Button1", 2, 3, 1, 1, 0},
    {IDC_STATIC, K::Static, "Longitude", 3, 0, 1, 1, 0},
    {IDC_GPS_LONGITUDE, K::Edit, nullptr, 3, 1, 1, 1, DIS_READONLY},
    {IDC_GPS_LONGITUDE_BUTTON, K::GlyphButton, "...", 3, 2, 1, 1, 0},
    {IDC_GPS_LONGITUDE_REVERT, K::GlyphButton, "Button1", 3, 3, 1, 1, 0},
    {IDC_STATIC, K::Static, "AltitudeRef", 4, 0, 1, 1, 0},
    {IDC_GPS_ALTITUDE_REF, K::DropDownList, nullptr, 4, 1, 1, 2, DIS_SORT},
    {IDC_GPS_ALTITUDE_REF_REVERT, K::GlyphButton, "Button1", 4, 3, 1, 1, 0},
    {IDC_STATIC, K::Static, "Altitude", 5, 0, 1, 1, 0},
    {IDC_GPS_ALTITUDE, K::Edit, nullptr, 5, 1, 1, 2, 0},
    {IDC_GPS_ALTITUDE_REVERT, K::GlyphButton, "Button1", 5, 3, 1, 1, 0},
    {IDC_STATIC, K::Static, "Time Stamp", 6, 0, 1, 1, 0},
    {IDC_GPS_TIMESTAMP, K::TimePicker, nullptr, 6, 1, 1, 2, DIS_SHOWNONE},
    {IDC_GPS_TIMESTAMP_REVERT, K::GlyphButton, "Button1", 6, 3, 1, 1, 0},
};

void FinishGrid(QGridLayout* grid, int rows)
{
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(rows, 1);
    grid->setColumnMinimumWidth(1, 220);
}

// The page's glyph strips; a missing strip leaves its buttons without glyphs.
void SetGlyphs(const std::initializer_list<int>& buttons, int bitmap, int index,
               const std::function<void(int, const QIcon&)>& set)
{
    const QIcon icon = GetGlyphIcon(bitmap, index);
    for (int id : buttons)
        set(id, icon);
}

} // namespace

// ---- CEditMetaGeneralDlgPage ------------------------------------------------------------------

CEditMetaGeneralDlgPage::CEditMetaGeneralDlgPage(CImiMetadata* metadata)
    : CEditMetaDlgPage(IDD_EDIT_GENERAL_PAGE, metadata, false)
{
    BindFields(kGeneralFields);
    for (int id : kGeneralExchange)
        AddTextEntry(id);
}

void CEditMetaGeneralDlgPage::BuildControls(QGridLayout* grid)
{
    CreateDlgItems(this, grid, kGeneralItems);
    FinishGrid(grid, 10);
    for (int id = IDC_GENERAL_MODEL_REVERT; id <= IDC_GENERAL_DATETIME_DIGITIZED_REVERT; ++id)
        ConnectRevertButton(id);
    for (int id = IDC_GENERAL_MODEL; id <= IDC_GENERAL_COMMENT; ++id)
        NotifyChanges(id);
    const struct {
        int button;
        int field;
    } dates[] = {
        {IDC_GENERAL_DATETIME_BUTTON, IDC_GENERAL_DATETIME},
        {IDC_GENERAL_DATETIME_ORIGINAL_BUTTON, IDC_GENERAL_DATETIME_ORIGINAL},
        {IDC_GENERAL_DATETIME_DIGITIZED_BUTTON, IDC_GENERAL_DATETIME_DIGITIZED},
    };
    for (const auto& d : dates) {
        if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(d.button))) {
            const int field = d.field;
            connect(button, &QAbstractButton::clicked, this, [this, field] { OnDateButton(field); });
        }
    }
}

void CEditMetaGeneralDlgPage::OnInitDialog()
{
    DoDataExchange(false);
    const auto set = [this](int id, const QIcon& icon) { SetGlyph(id, icon); };
    SetGlyphs({IDC_GENERAL_DATETIME_BUTTON, IDC_GENERAL_DATETIME_ORIGINAL_BUTTON,
               IDC_GENERAL_DATETIME_DIGITIZED_BUTTON},
              IDB_GLYPHS, 0, set);
    SetGlyphs({IDC_GENERAL_MODEL_REVERT, IDC_GENERAL_MAKE_REVERT, IDC_GENERAL_ARTIST_REVERT,
               IDC_GENERAL_COPYRIGHT_REVERT, IDC_GENERAL_DESCRIPTION_REVERT, IDC_GENERAL_COMMENT_REVERT,
               IDC_GENERAL_DATETIME_REVERT, IDC_GENERAL_DATETIME_ORIGINAL_REVERT,
               IDC_GENERAL_DATETIME_DIGITIZED_REVERT},
              IDB_REVERT_GLYPHS, 0, set);
    UpdateRevertButtons();
}

void CEditMetaGeneralDlgPage::OnDateButton(int fieldId)
{
    TagBinding* binding = FindByControl(fieldId);
    CEditDateTimeDlg dialog;
    dialog.SetValue(binding && binding->value ? binding->value->Clone() : CImiRef<CImiVar>());
    if (dialog.DoModal(GetDialogOwner(window())) != IDOK || !dialog.HasResult())
        return;
    binding = FindByControl(fieldId);
    if (!binding)
        return;
    dialog.GetValue(binding->value);
    ExchangeText(fieldId, false);
    SetChanged(fieldId, true);
    UpdateRevertButtons();
}

// ---- CEditMetaExifGpsDlgPage ------------------------------------------------------------------

CEditMetaExifGpsDlgPage::CEditMetaExifGpsDlgPage(CImiMetadata* metadata)
    : CEditMetaDlgPage(IDD_EDIT_GPS_PAGE, metadata, true)
{
    BindFields(kGpsFields);
    AddComboEntry(IDC_GPS_LATITUDE_REF);
    AddTextEntry(IDC_GPS_LATITUDE);
    AddComboEntry(IDC_GPS_LONGITUDE_REF);
    AddTextEntry(IDC_GPS_LONGITUDE);
    AddComboEntry(IDC_GPS_ALTITUDE_REF);
    AddTextEntry(IDC_GPS_ALTITUDE);
    AddTimeEntry(IDC_GPS_TIMESTAMP);
}

void CEditMetaExifGpsDlgPage::BuildControls(QGridLayout* grid)
{
    CreateDlgItems(this, grid, kGpsItems);
    FinishGrid(grid, 7);
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_GPS_LATITUDE_BUTTON)))
        connect(button, &QAbstractButton::clicked, this, [this] { OnCoordinateButton(IDC_GPS_LATITUDE); });
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_GPS_LONGITUDE_BUTTON)))
        connect(button, &QAbstractButton::clicked, this, [this] { OnCoordinateButton(IDC_GPS_LONGITUDE); });
    for (int id = IDC_GPS_LATITUDE_REF_REVERT; id <= IDC_GPS_TIMESTAMP_REVERT; ++id)
        ConnectRevertButton(id);
    for (int id : {IDC_GPS_LATITUDE, IDC_GPS_LONGITUDE, IDC_GPS_ALTITUDE, IDC_GPS_LATITUDE_REF,
                   IDC_GPS_LONGITUDE_REF, IDC_GPS_ALTITUDE_REF, IDC_GPS_TIMESTAMP})
        NotifyChanges(id);
}

void CEditMetaExifGpsDlgPage::OnInitDialog()
{
    FillComboFromEnum(IDC_GPS_LATITUDE_REF);
    FillComboFromEnum(IDC_GPS_LONGITUDE_REF);
    FillComboFromEnum(IDC_GPS_ALTITUDE_REF);
    DoDataExchange(false);
    if (auto* picker = qobject_cast<CDateTimePicker*>(GetDlgItem(IDC_GPS_TIMESTAMP)))
        picker->SetFormat(QStringLiteral("HH:mm:ss"));
    const auto set = [this](int id, const QIcon& icon) { SetGlyph(id, icon); };
    SetGlyphs({IDC_GPS_LATITUDE_BUTTON, IDC_GPS_LONGITUDE_BUTTON}, IDB_GLYPHS, 3, set);
    SetGlyphs({IDC_GPS_LATITUDE_REF_REVERT, IDC_GPS_LATITUDE_REVERT, IDC_GPS_LONGITUDE_REF_REVERT,
               IDC_GPS_LONGITUDE_REVERT, IDC_GPS_ALTITUDE_REF_REVERT, IDC_GPS_ALTITUDE_REVERT,
               IDC_GPS_TIMESTAMP_REVERT},
              IDB_REVERT_GLYPHS, 0, set);
    UpdateRevertButtons();
}

void CEditMetaExifGpsDlgPage::OnCoordinateButton(int fieldId)
{
    TagBinding* binding = FindByControl(fieldId);
    CEditGpsCoordDlg dialog;
    dialog.SetValue(binding && binding->value ? binding->value->Clone() : CImiRef<CImiVar>());
    if (dialog.DoModal(GetDialogOwner(window())) != IDOK)
        return;
    binding = FindByControl(fieldId);
    if (!binding)
        return;
    dialog.GetValue(binding->value);
    // Loading the text marks the field through its own change notification.
    ExchangeText(fieldId, false);
    UpdateRevertButtons();
}
