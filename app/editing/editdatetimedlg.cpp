/*
 * Edits one EXIF date-time value, either as a new date and time or as a shift of days and hh:mm:ss
 * with a sign. SetValue fills m_mode and m_date or m_shift before the dialog runs. OnInitDialog
 * then copies them into the pickers, and through m_exchange into the radios and day boxes. A radio
 * click stores the mode and enables only that mode's controls. OnOK reads the chosen group back
 * into m_date or m_shift, marks a result and ends with IDOK, after which GetValue builds a fresh
 * value from the members.
 */
#include "app/editing/editdatetimedlg.h"

#include <cstdlib>

#include <QAbstractButton>
#include <QGridLayout>

#include "app/editing/datetimepicker.h"
#include "app/messagebox.h"
#include "imilib/imivardate.h"
#include "res/resource.h"

using namespace IMILib;

namespace {

using K = DlgItemKind;

// Dialog 208, "Edit Date and Time". OK and Cancel stand in a column at the right.
constexpr DlgItemTemplate kDateTimeItems[] = {
    {IDC_DATETIME_SET, K::RadioButton, "Set up new (date / time)", 0, 0, 1, 5, DIS_GROUP},
    {IDC_DATETIME_DATE, K::DatePicker, nullptr, 1, 0, 1, 3, 0},
    {IDC_DATETIME_TIME, K::TimePicker, nullptr, 1, 3, 1, 2, 0},
    {IDC_DATETIME_ADD, K::RadioButton, "Add to current time (days / hh:mm:ss)", 2, 0, 1, 5, 0},
    {IDC_DATETIME_ADD_DAYS, K::Edit, nullptr, 3, 0, 1, 1, DIS_NUMBER | DIS_DISABLED},
    {IDC_DATETIME_ADD_SPIN, K::UpDown, nullptr, 3, 1, 1, 1, 0},
    {IDC_STATIC, K::Static, "/", 3, 2, 1, 1, 0},
    {IDC_DATETIME_ADD_TIME, K::TimePicker, nullptr, 3, 3, 1, 2, DIS_DISABLED},
    {IDC_DATETIME_SUBTRACT, K::RadioButton, "Subtract from current time (days / hh:mm:ss)", 4, 0, 1, 5, 0},
    {IDC_DATETIME_SUBTRACT_DAYS, K::Edit, nullptr, 5, 0, 1, 1, DIS_NUMBER | DIS_DISABLED},
    {IDC_DATETIME_SUBTRACT_SPIN, K::UpDown, nullptr, 5, 1, 1, 1, 0},
    {IDC_STATIC, K::Static, "/", 5, 2, 1, 1, 0},
    {IDC_DATETIME_SUBTRACT_TIME, K::TimePicker, nullptr, 5, 3, 1, 2, DIS_DISABLED},
    {IDOK, K::DefPushButton, "OK", 0, 6, 1, 1, 0},
    {IDCANCEL, K::PushButton, "Cancel", 1, 6, 1, 1, 0},
};

// The boxes stand under their radio buttons without labels of their own.
constexpr DlgItemAccessibleName kDateTimeNames[] = {
    {IDC_DATETIME_DATE, "Date"},
    {IDC_DATETIME_TIME, "Time"},
    {IDC_DATETIME_ADD_DAYS, "Days to add"},
    {IDC_DATETIME_ADD_TIME, "Time to add"},
    {IDC_DATETIME_SUBTRACT_DAYS, "Days to subtract"},
    {IDC_DATETIME_SUBTRACT_TIME, "Time to subtract"},
};

constexpr int kTimePickers[] = {IDC_DATETIME_TIME, IDC_DATETIME_ADD_TIME, IDC_DATETIME_SUBTRACT_TIME};

// The shift pickers show a time of day on an arbitrary day.
const CImiDateTime kShiftDay(2000, 1, 1, 0, 0, 0);

// The time part of a shift as a time on the same day as kShiftDay, for a shift picker. Each part
// loses its sign and is wrapped into its range, so hours of -5 show as 05 and 26 would show as 02;
// the days go to the day box instead.
CImiDateTime ShiftTimeOfDay(const CImiDateTimeSpan& shift)
{
    CImiDateTime t(2000, 1, 1, std::abs(shift.GetHours()) % 24, std::abs(shift.GetMinutes()) % 60,
                   std::abs(shift.GetSeconds()) % 60);
    return t;
}

} // namespace

CEditDateTimeDlg::CEditDateTimeDlg(QWidget* parent) : CAppDialog(IDD_EDIT_DATETIME, parent)
{
    // The radio ids are listed in the order of the Mode values (set 0, add 1, subtract 2), so
    // m_mode follows the checked button's position; reordering either side breaks the mapping.
    m_exchange.Add(IDC_DATETIME_SET, [this](bool save) {
        return DDX_Radio({IDC_DATETIME_SET, IDC_DATETIME_ADD, IDC_DATETIME_SUBTRACT}, m_mode, save);
    });
    m_exchange.Add(IDC_DATETIME_ADD_DAYS,
                   [this](bool save) { return DDX_UInt(IDC_DATETIME_ADD_DAYS, m_addDays, save); });
    m_exchange.Add(IDC_DATETIME_SUBTRACT_DAYS,
                   [this](bool save) { return DDX_UInt(IDC_DATETIME_SUBTRACT_DAYS, m_subtractDays, save); });
}

int CEditDateTimeDlg::SetValue(const CImiRef<CImiVar>& value)
{
    if (!value || !value->IsClass(IMI_RUNTIME_CLASS(CImiVarExifDateTime)))
        return 0;
    const auto& date = static_cast<const CImiVarExifDateTime&>(*value);
    // Only the member of the chosen operation changes: after a '+' value m_date keeps its earlier
    // content, and an unknown operation leaves mode, date and shift as they were.
    switch (date.GetOperation()) {
    case '=':
        m_mode = ModeSet;
        m_date = date.GetDateTime();
        break;
    case '+':
        m_mode = ModeAdd;
        m_shift = date.GetShift();
        break;
    case '-':
        m_mode = ModeSubtract;
        m_shift = date.GetShift();
        break;
    default:
        break;
    }
    return 0;
}

void CEditDateTimeDlg::GetValue(CImiRef<CImiVar>& out) const
{
    // A new value on every call; a mode outside the three leaves it as constructed. The sign
    // travels as '+' or '-' beside the shift.
    CImiRef<CImiVarExifDateTime> value(new CImiVarExifDateTime());
    switch (m_mode) {
    case ModeSet:
        value->SetDateTime(m_date);
        break;
    case ModeAdd:
        value->SetShift('+', m_shift);
        break;
    case ModeSubtract:
        value->SetShift('-', m_shift);
        break;
    default:
        break;
    }
    out = value;
}

void CEditDateTimeDlg::BuildControls()
{
    setWindowTitle(QStringLiteral("Edit Date and Time"));
    auto* grid = new QGridLayout(this);
    CreateDlgItems(this, grid, kDateTimeItems);
    SetDlgItemAccessibleNames(this, kDateTimeNames);
    // Columns 0 and 3 (day boxes and pickers) take the spare width; empty column 5 keeps at least
    // 12 pixels before the OK and Cancel column; row 6, below the last used row, takes the spare
    // height so the rows stay at the top.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(5, 12);
    grid->setRowStretch(6, 1);
    for (int id : {IDC_DATETIME_SET, IDC_DATETIME_ADD, IDC_DATETIME_SUBTRACT}) {
        // clicked comes from the user or click(), not from setChecked, so the exchange writing the
        // radios does not call OnRadioClicked.
        if (auto* radio = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
            connect(radio, &QAbstractButton::clicked, this, [this] { OnRadioClicked(); });
    }
    setSizeGripEnabled(false);
}

bool CEditDateTimeDlg::DoDataExchange(bool save, int controlId)
{
    // Cleared first so that m_lastFailed names only a failure of this run; OnDataExchangeError
    // sets it.
    m_lastFailed = 0;
    return m_exchange.Run(save, controlId);
}

void CEditDateTimeDlg::OnDataExchangeError(int controlId, bool save)
{
    // Records the failing box so that OnOK can tell which day box failed.
    m_lastFailed = controlId;
    CWinDataExchange::OnDataExchangeError(controlId, save);
}

bool CEditDateTimeDlg::OnInitDialog()
{
    DoDataExchange(false);
    for (int id : kTimePickers) {
        if (auto* picker = qobject_cast<CDateTimePicker*>(GetDlgItem(id)))
            picker->SetFormat(QStringLiteral("HH:mm:ss"));
    }
    for (int id : {IDC_DATETIME_ADD_SPIN, IDC_DATETIME_SUBTRACT_SPIN}) {
        if (auto* updown = qobject_cast<CUpDownCtrl*>(GetDlgItem(id))) {
            updown->SetRange(0, 100);
            updown->SetPos(0);
        }
    }
    auto* addTime = qobject_cast<CDateTimePicker*>(GetDlgItem(IDC_DATETIME_ADD_TIME));
    auto* subtractTime = qobject_cast<CDateTimePicker*>(GetDlgItem(IDC_DATETIME_SUBTRACT_TIME));
    // Both shift pickers start at 00:00:00 on kShiftDay, so the group not in use shows a zero
    // shift.
    for (CDateTimePicker* picker : std::initializer_list<CDateTimePicker*>{addTime, subtractTime}) {
        if (picker)
            picker->SetSystemTime(kShiftDay);
    }
    // The shift's days as a count; its sign is the operation.
    const auto days = static_cast<std::uint32_t>(std::labs(m_shift.GetDays()));
    // Only the current mode's group gets the stored value. For example, a '-' value of 3 days
    // 04:00:00 puts 3 in the subtract box and 04:00:00 in its picker, while the add group keeps 0
    // and 00:00:00.
    switch (m_mode) {
    case ModeAdd:
        m_addDays = days;
        if (addTime)
            addTime->SetSystemTime(ShiftTimeOfDay(m_shift));
        break;
    case ModeSubtract:
        m_subtractDays = days;
        if (subtractTime)
            subtractTime->SetSystemTime(ShiftTimeOfDay(m_shift));
        break;
    case ModeSet:
        // An invalid m_date leaves both pickers at their start; a valid one goes to both, the date
        // picker showing its date and the time picker its time of day.
        if (m_date.IsValid()) {
            for (int id : {IDC_DATETIME_DATE, IDC_DATETIME_TIME}) {
                if (auto* picker = qobject_cast<CDateTimePicker*>(GetDlgItem(id)))
                    picker->SetSystemTime(m_date);
            }
        }
        break;
    default:
        break;
    }
    // This exchange writes the days just copied into m_addDays or m_subtractDays into their boxes.
    DoDataExchange(false);
    EnableByMode();
    CenterWindow(this, parentWidget());
    return true;
}

void CEditDateTimeDlg::EnableByMode()
{
    const struct {
        int id;
        int mode;
    } controls[] = {
        {IDC_DATETIME_DATE, ModeSet},
        {IDC_DATETIME_TIME, ModeSet},
        {IDC_DATETIME_ADD_DAYS, ModeAdd},
        {IDC_DATETIME_ADD_TIME, ModeAdd},
        {IDC_DATETIME_SUBTRACT_DAYS, ModeSubtract},
        {IDC_DATETIME_SUBTRACT_TIME, ModeSubtract},
    };
    // A mode outside the table leaves the states as created: both shift groups disabled by
    // DIS_DISABLED, the set pickers enabled.
    if (m_mode < ModeSet || m_mode > ModeSubtract)
        return;
    for (const auto& c : controls) {
        if (QWidget* w = GetDlgItem(c.id))
            w->setEnabled(c.mode == m_mode);
    }
}

void CEditDateTimeDlg::OnRadioClicked()
{
    // Storing reads the checked radio into m_mode before the enabled states follow it.
    DoDataExchange(true);
    EnableByMode();
}

void CEditDateTimeDlg::OnOK()
{
    const bool exchanged = DoDataExchange(true);
    // Copied now because the single-box exchange below clears m_lastFailed.
    const int failed = m_lastFailed;
    // The days the dialog shows for the chosen shift are the days it applies:
    // when that box holds no number the dialog stays open rather than shifting
    // by the days of an earlier state. A failure in the other group's box
    // stopped the exchange before this box, so it is stored on its own.
    if (!exchanged && (m_mode == ModeAdd || m_mode == ModeSubtract)) {
        const int box = m_mode == ModeAdd ? IDC_DATETIME_ADD_DAYS : IDC_DATETIME_SUBTRACT_DAYS;
        // For example, in subtract mode with letters in the add box, the full run stops at the add
        // box. failed names the add box, not the subtract box, so the subtract box is stored alone
        // and OK goes on if it holds a number.
        if (failed == box || !DoDataExchange(true, box))
            return;
    }
    const auto read = [this](int id, CImiDateTime& t) {
        auto* picker = qobject_cast<CDateTimePicker*>(GetDlgItem(id));
        return picker && picker->GetSystemTime(t);
    };
    CImiDateTime date;
    CImiDateTime time;
    switch (m_mode) {
    case ModeSet:
        if (read(IDC_DATETIME_DATE, date) && read(IDC_DATETIME_TIME, time)) {
            CImiDateTime combined;
            // Joins the date picker's date with the time picker's time; if SetDateTime refuses
            // them, m_date and m_hasResult stay unchanged.
            if (combined.SetDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), time.GetHour(),
                                     time.GetMinute(), time.GetSecond())) {
                m_date = combined;
                m_hasResult = true;
            }
        }
        break;
    case ModeAdd:
    case ModeSubtract:
        if (read(m_mode == ModeAdd ? IDC_DATETIME_ADD_TIME : IDC_DATETIME_SUBTRACT_TIME, time)) {
            const std::uint32_t days = m_mode == ModeAdd ? m_addDays : m_subtractDays;
            // The span holds days and time as positive parts, and GetValue adds the sign from the
            // mode. For example, 2 days and 01:30:00 in subtract mode give a span of 2 days
            // 1:30:00 and a '-' value.
            m_shift =
                CImiDateTimeSpan(static_cast<long>(days), time.GetHour(), time.GetMinute(), time.GetSecond());
            m_hasResult = true;
        }
        break;
    default:
        break;
    }
    // Ends with IDOK even when nothing was read, so callers check HasResult.
    EndDialog(IDOK);
}
