/*
 * Edits one GPS coordinate in three notations at once, each kept in its own member fields.
 * SetValue fills the notation that matches the stored value and converts it into the other two.
 * The constructor registers one exchange step per control, so DoDataExchange moves numbers between
 * the boxes and the fields and checks their ranges. While m_ready is set, typing in a box stores
 * only that box, runs the chosen mode's conversion and reloads the other boxes. OnInitDialog loads
 * the boxes from the fields, so SetValue must come before it; GetValue builds a new coordinate
 * from the chosen mode.
 */
#include "app/editing/editgpscoorddlg.h"

#include <cmath>

#include <QAbstractButton>
#include <QGridLayout>
#include <QLineEdit>

#include "app/messagebox.h"
#include "imilib/imivargps.h"
#include "res/resource.h"

using namespace IMILib;

namespace {

using K = DlgItemKind;

// Dialog 239, "Edit Coordinates".
constexpr DlgItemTemplate kCoordinateItems[] = {
    {IDC_COORD_NONE, K::RadioButton, "None", 0, 0, 1, 6, DIS_GROUP},
    {IDC_COORD_DMS, K::RadioButton, "Degrees/Minutes/Seconds", 1, 0, 1, 6, 0},
    {IDC_COORD_DMS_DEGREES, K::Edit, nullptr, 2, 0, 1, 1, 0},
    {IDC_STATIC, K::Static, "\xC2\xB0", 2, 1, 1, 1, 0},
    {IDC_COORD_DMS_MINUTES, K::Edit, nullptr, 2, 2, 1, 1, 0},
    {IDC_STATIC, K::Static, "'", 2, 3, 1, 1, 0},
    {IDC_COORD_DMS_SECONDS, K::Edit, nullptr, 2, 4, 1, 1, 0},
    {IDC_STATIC, K::Static, "\"", 2, 5, 1, 1, 0},
    {IDC_COORD_DM, K::RadioButton, "GPS Coordinates", 3, 0, 1, 6, 0},
    {IDC_COORD_DM_DEGREES, K::Edit, nullptr, 4, 0, 1, 1, 0},
    {IDC_STATIC, K::Static, "\xC2\xB0", 4, 1, 1, 1, 0},
    {IDC_COORD_DM_MINUTES, K::Edit, nullptr, 4, 2, 1, 1, 0},
    {IDC_STATIC, K::Static, "'", 4, 3, 1, 1, 0},
    {IDC_COORD_DECIMAL, K::RadioButton, "Decimal Degrees", 5, 0, 1, 6, 0},
    {IDC_COORD_DEGREES, K::Edit, nullptr, 6, 0, 1, 3, 0},
    {IDC_STATIC, K::Static, "\xC2\xB0", 6, 3, 1, 1, 0},
    {IDOK, K::DefPushButton, "OK", 0, 7, 1, 1, 0},
    {IDCANCEL, K::PushButton, "Cancel", 1, 7, 1, 1, 0},
};

// The boxes stand between unit signs under their notation's radio button.
constexpr DlgItemAccessibleName kCoordinateNames[] = {
    {IDC_COORD_DMS_DEGREES, "Degrees"},        {IDC_COORD_DMS_MINUTES, "Minutes"},
    {IDC_COORD_DMS_SECONDS, "Seconds"},        {IDC_COORD_DM_DEGREES, "Degrees"},
    {IDC_COORD_DM_MINUTES, "Decimal minutes"}, {IDC_COORD_DEGREES, "Decimal degrees"},
};

// The order follows the Mode values: OnRadioClicked turns a button's position in this array
// straight into m_mode.
constexpr int kRadios[] = {IDC_COORD_NONE, IDC_COORD_DMS, IDC_COORD_DM, IDC_COORD_DECIMAL};
// The six boxes that EnableByMode switches by mode and that a live conversion reloads, except for
// the box being typed in.
constexpr int kEdits[] = {IDC_COORD_DMS_DEGREES, IDC_COORD_DMS_MINUTES, IDC_COORD_DMS_SECONDS,
                          IDC_COORD_DM_DEGREES,  IDC_COORD_DM_MINUTES,  IDC_COORD_DEGREES};

// Whole degrees or minutes of a stored fraction, taken in single precision as
// the notation has always read them. A fraction beyond 32 bits (x/0) gives
// the largest number, which the range checks then refuse.
std::uint32_t FloorOf(const CImiRational& r)
{
    // The single-precision value is widened before the floor; for example 1/3 gives
    // floor(0.333...) = 0 and 12/1 gives 12.
    const double f = std::floor(static_cast<double>(r.ToFloat()));
    // Anything at or above 4294967295 is pinned to the largest value, which lies above both the
    // 180 and the 60 limits.
    if (!std::isfinite(f) || f >= 4294967295.0)
        return 0xFFFFFFFFu;
    // Zero and negative values give 0; for example -2.5 floors to -3 and is stored as 0.
    return f <= 0 ? 0u : static_cast<std::uint32_t>(f);
}

} // namespace

CEditGpsCoordDlg::CEditGpsCoordDlg(QWidget* parent) : CAppDialog(IDD_EDIT_GPS_COORD, parent)
{
    // One step serves all four buttons and is keyed by the first one's id; the list is in Mode
    // order, so the checked button maps to m_mode.
    m_exchange.Add(IDC_COORD_NONE, [this](bool save) {
        return DDX_Radio({IDC_COORD_NONE, IDC_COORD_DMS, IDC_COORD_DM, IDC_COORD_DECIMAL}, m_mode, save);
    });
    // Both degree fields accept 0 to 180 and both minute fields accept 0 to 60, inclusive.
    // Seconds, decimal minutes and decimal degrees go through the floating-point exchange.
    m_exchange.Add(IDC_COORD_DMS_DEGREES, [this](bool save) {
        return DDX_UInt(IDC_COORD_DMS_DEGREES, m_dmsDegrees, save, true, 0, 180);
    });
    m_exchange.Add(IDC_COORD_DMS_MINUTES, [this](bool save) {
        return DDX_UInt(IDC_COORD_DMS_MINUTES, m_dmsMinutes, save, true, 0, 60);
    });
    m_exchange.Add(IDC_COORD_DMS_SECONDS, [this](bool save) {
        return DDX_Float(IDC_COORD_DMS_SECONDS, m_dmsSeconds, save, true, 0, 60);
    });
    m_exchange.Add(IDC_COORD_DM_DEGREES, [this](bool save) {
        return DDX_UInt(IDC_COORD_DM_DEGREES, m_dmDegrees, save, true, 0, 180);
    });
    m_exchange.Add(IDC_COORD_DM_MINUTES, [this](bool save) {
        return DDX_Float(IDC_COORD_DM_MINUTES, m_dmMinutes, save, true, 0, 60);
    });
    m_exchange.Add(IDC_COORD_DEGREES,
                   [this](bool save) { return DDX_Float(IDC_COORD_DEGREES, m_degrees, save, true, 0, 180); });
}

bool CEditGpsCoordDlg::SetValue(const CImiRef<CImiVar>& value)
{
    // A null value, or one of another class, returns false and leaves every field as it was.
    if (!value || !value->IsClass(IMI_RUNTIME_CLASS(CImiVarExifGpsCoord)))
        return false;
    const auto& coord = static_cast<const CImiVarExifGpsCoord&>(*value);
    const CImiRational degrees = coord.GetRational(0);
    const CImiRational minutes = coord.GetRational(1);
    const CImiRational seconds = coord.GetRational(2);
    // Nonzero seconds open the dialog in degrees, minutes and seconds; for example 48/1, 51/1 and
    // 30/1 show 48° 51' 30". Zero seconds open it in degrees and decimal minutes, where minutes
    // such as 103/2 show as 51.5.
    if (seconds.numerator != 0) {
        m_mode = ModeDegMinSec;
        m_dmsDegrees = FloorOf(degrees);
        m_dmsMinutes = FloorOf(minutes);
        m_dmsSeconds = seconds.ToDouble();
        // The mode is already set when the conversion refuses an out-of-range number; the other
        // notations then keep their old values.
        return ConvertFromDegMinSec();
    }
    m_mode = ModeDegMin;
    m_dmDegrees = FloorOf(degrees);
    m_dmMinutes = minutes.ToDouble();
    return ConvertFromDegMin();
}

void CEditGpsCoordDlg::GetValue(CImiRef<CImiVar>& out) const
{
    // A fresh object is built on each call, so the value given to SetValue is never changed here.
    CImiRef<CImiVarExifGpsCoord> value(new CImiVarExifGpsCoord());
    bool ok = false;
    switch (m_mode) {
    case ModeDegMinSec:
        ok = value->SetDegMinSec(m_dmsDegrees, m_dmsMinutes, m_dmsSeconds);
        break;
    case ModeDegMin:
        ok = value->SetDegMin(m_dmDegrees, m_dmMinutes);
        break;
    case ModeDegrees:
        ok = value->SetDegrees(m_degrees);
        break;
    default:
        break;
    }
    // ok stays false for ModeNone, so "None" gives an empty reference, just as a refused notation
    // does.
    if (ok)
        out = value;
    else
        out.Reset();
}

// ---- Conversions ------------------------------------------------------------------------------

bool CEditGpsCoordDlg::ConvertFromDegMinSec()
{
    // The negated test on the seconds also refuses NaN, because every comparison with NaN is
    // false.
    if (m_dmsDegrees > 180 || m_dmsMinutes > 60 || !(m_dmsSeconds >= 0 && m_dmsSeconds <= 60))
        return false;
    m_dmDegrees = m_dmsDegrees;
    // Example: 48° 51' 30" gives 51 + 30/60 = 51.5 minutes, then 48 + 51.5/60 = 48.858333 degrees.
    m_dmMinutes = m_dmsMinutes + m_dmsSeconds / 60;
    m_degrees = m_dmsDegrees + m_dmMinutes / 60;
    return true;
}

bool CEditGpsCoordDlg::ConvertFromDegMin()
{
    if (m_dmDegrees > 180 || !(m_dmMinutes >= 0 && m_dmMinutes <= 60))
        return false;
    m_degrees = m_dmDegrees + m_dmMinutes / 60;
    m_dmsDegrees = m_dmDegrees;
    // Example: 48° 51.5' gives 48.858333 degrees; the whole minutes are floor(51.5) = 51 and the
    // seconds are 0.5 * 60 = 30.
    const double wholeMinutes = std::floor(m_dmMinutes);
    m_dmsMinutes = static_cast<std::uint32_t>(wholeMinutes);
    m_dmsSeconds = (m_dmMinutes - wholeMinutes) * 60;
    return true;
}

bool CEditGpsCoordDlg::ConvertFromDegrees()
{
    if (!(m_degrees >= 0 && m_degrees <= 180))
        return false;
    // Example: 48.858333 gives 48 whole degrees and 0.858333 * 60 = 51.5 minutes, which then split
    // into 51' and 30". The seconds can carry floating-point rounding.
    const double wholeDegrees = std::floor(m_degrees);
    m_dmDegrees = static_cast<std::uint32_t>(wholeDegrees);
    m_dmMinutes = (m_degrees - wholeDegrees) * 60;
    m_dmsDegrees = m_dmDegrees;
    const double wholeMinutes = std::floor(m_dmMinutes);
    m_dmsMinutes = static_cast<std::uint32_t>(wholeMinutes);
    m_dmsSeconds = (m_dmMinutes - wholeMinutes) * 60;
    return true;
}

// ---- Dialog -----------------------------------------------------------------------------------

void CEditGpsCoordDlg::BuildControls()
{
    setWindowTitle(QStringLiteral("Edit Coordinates"));
    // The radio buttons span columns 0 to 5. The three edit columns 0, 2 and 4 stretch, column 6
    // is an empty gap before the OK and Cancel column 7, and row 7 below the last row takes any
    // extra height.
    auto* grid = new QGridLayout(this);
    CreateDlgItems(this, grid, kCoordinateItems);
    SetDlgItemAccessibleNames(this, kCoordinateNames);
    for (int column : {0, 2, 4}) {
        grid->setColumnStretch(column, 1);
        grid->setColumnMinimumWidth(column, 130);
    }
    grid->setColumnMinimumWidth(6, 12);
    grid->setRowStretch(7, 1);
    // Each radio click re-reads the mode from the buttons. Each box reports its own id on every
    // text change.
    for (int id : kRadios) {
        if (auto* radio = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
            connect(radio, &QAbstractButton::clicked, this, [this] { OnRadioClicked(); });
    }
    for (int id : kEdits) {
        if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(id)))
            connect(edit, &QLineEdit::textChanged, this, [this, id] { OnEditChange(id); });
    }
}

bool CEditGpsCoordDlg::DoDataExchange(bool save, int controlId)
{
    // The flag stays cleared while boxes are written, so their textChanged signals skip the live
    // conversion. After a failed exchange it stays cleared, which stops live conversion until a
    // later exchange succeeds.
    m_ready = false;
    if (!m_exchange.Run(save, controlId))
        return false;
    m_ready = true;
    return true;
}

void CEditGpsCoordDlg::OnDataValidateError(int controlId, bool save, const DdxValidateData& check)
{
    // The warning text comes from the failed check; the base handler then does the rest for the
    // control.
    AppMessageBox(this, FormatValidateMessage(check), QString(), MB_ICONWARNING);
    CWinDataExchange::OnDataExchangeError(controlId, save);
}

bool CEditGpsCoordDlg::OnInitDialog()
{
    // Loads every box from the fields SetValue filled and, on success, sets m_ready so typing
    // converts live.
    DoDataExchange(false);
    EnableByMode();
    CenterWindow(this, parentWidget());
    return true;
}

void CEditGpsCoordDlg::EnableByMode()
{
    for (int id : kEdits) {
        bool enabled = false;
        // Only the boxes of the chosen notation can be typed in; "None" disables all six.
        switch (m_mode) {
        case ModeDegMinSec:
            enabled =
                id == IDC_COORD_DMS_DEGREES || id == IDC_COORD_DMS_MINUTES || id == IDC_COORD_DMS_SECONDS;
            break;
        case ModeDegMin:
            enabled = id == IDC_COORD_DM_DEGREES || id == IDC_COORD_DM_MINUTES;
            break;
        case ModeDegrees:
            enabled = id == IDC_COORD_DEGREES;
            break;
        default:
            break;
        }
        if (QWidget* w = GetDlgItem(id))
            w->setEnabled(enabled);
    }
}

void CEditGpsCoordDlg::OnRadioClicked()
{
    // Read straight from the buttons: the ready flag is left alone.
    for (int i = 0; i < static_cast<int>(std::size(kRadios)); ++i) {
        // When several buttons read as checked the last one wins; when none does, m_mode stays as
        // it was.
        auto* radio = qobject_cast<QAbstractButton*>(GetDlgItem(kRadios[i]));
        if (radio && radio->isChecked())
            m_mode = i;
    }
    EnableByMode();
}

void CEditGpsCoordDlg::OnEditChange(int controlId)
{
    // Ignores changes made before OnInitDialog and those made by the exchange itself.
    if (!m_ready)
        return;
    m_ready = false;
    // Only the box that changed is stored. When that fails, nothing is converted and the other
    // boxes keep their text.
    const bool stored = m_exchange.Run(true, controlId);
    m_ready = true;
    if (!stored)
        return;
    // The box that changed belongs to the chosen mode, because EnableByMode leaves only that
    // mode's boxes enabled.
    switch (m_mode) {
    case ModeDegMinSec:
        ConvertFromDegMinSec();
        break;
    case ModeDegMin:
        ConvertFromDegMin();
        break;
    case ModeDegrees:
        ConvertFromDegrees();
        break;
    default:
        break;
    }
    // Every other box is reloaded from the converted fields. The box being typed in is skipped, so
    // its text and cursor stay put. The flag is cleared so these writes return early in this
    // handler.
    m_ready = false;
    for (int id : kEdits) {
        if (id != controlId)
            m_exchange.Run(false, id);
    }
    m_ready = true;
}

void CEditGpsCoordDlg::OnOK()
{
    // Stores every box with range checks; on a failure the dialog stays open.
    if (DoDataExchange(true))
        EndDialog(IDOK);
}
