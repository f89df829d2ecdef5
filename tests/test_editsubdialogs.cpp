// The date/time dialog (set a date, or shift by days and a time of day) and
// the GPS coordinate dialog (three notations with their limits).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QTest>
#include <QTimeZone>
#include <QToolButton>

#include "app/editing/datetimepicker.h"
#include "app/editing/editdatetimedlg.h"
#include "app/editing/editgpscoorddlg.h"
#include "imilib/imivars.h"
#include "res/resource.h"
#include "tests/support/app_testutil.h"
#include "tests/support/editdialog_testutil.h"

using namespace IMILib;
using edittest::Control;

namespace {

// Fixture shared by the date/time and GPS tests. The tests also read beeps and boxes, which record
// the beeps and message boxes a dialog raises, to check how input is refused.
class SubDialogTest : public edittest::EditDialogTest {
protected:
    // CreateDialog runs before show so the controls exist before any test looks one up by id.
    // Every test calls Start before it touches a control.
    template <class D>
    void Start(D& dialog)
    {
        dialog.CreateDialog();
        dialog.show();
    }
    // Looks the button up by its resource id and clicks it. ASSERT_TRUE inside a void helper
    // returns only from the helper, so a missing id fails the test but the calling test body goes
    // on.
    static void Click(QWidget* root, int id)
    {
        auto* button = Control<QAbstractButton>(root, id);
        ASSERT_TRUE(button) << id;
        button->click();
    }
    // Text and Type expect the id to name a QLineEdit.
    static QString Text(QWidget* root, int id) { return Control<QLineEdit>(root, id)->text(); }
    // Replaces the whole text at once with setText rather than sending key presses, so an empty
    // string clears the box in one step.
    static void Type(QWidget* root, int id, const char* text)
    {
        Control<QLineEdit>(root, id)->setText(QString::fromUtf8(text));
    }
    // Returns "none" when GetSystemTime fails. Otherwise it returns the full date and time, so
    // date pickers and time pickers both report both parts.
    static std::string PickerText(QWidget* root, int id)
    {
        CImiDateTime t;
        if (!Control<CDateTimePicker>(root, id)->GetSystemTime(t))
            return "none";
        return t.Format("%Y-%m-%d %H:%M:%S");
    }
    // Writes straight into the picker's inner QDateTimeEdit. The tests pass UTC times, and for
    // time pickers they use 2000-01-01 as the date part, the same date the shift picker shows on
    // opening.
    static void SetPicker(QWidget* root, int id, const QDateTime& t)
    {
        Control<CDateTimePicker>(root, id)->GetEdit()->setDateTime(t);
    }
};

// ---- Date/time dialog --------------------------------------------------------------------------

using DateTimeDlgTest = SubDialogTest;

// A null value opens in "set" mode. Both set pickers show the zero date at midnight, both day
// boxes show 0, and the shift time picker starts at 2000-01-01 00:00:00.
TEST_F(DateTimeDlgTest, WithoutValueOpensOnSetWithTheZeroDate)
{
    CEditDateTimeDlg dialog;
    dialog.SetValue(CImiRef<CImiVar>());
    Start(dialog);
    edittest::MaybeGrab(&dialog, QStringLiteral("datetime"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Date and Time"));
    EXPECT_TRUE(Control<QRadioButton>(&dialog, IDC_DATETIME_SET)->isChecked());
    EXPECT_EQ(Control<QRadioButton>(&dialog, IDC_DATETIME_ADD)->text(),
              QStringLiteral("Add to current time (days / hh:mm:ss)"));
    EXPECT_EQ(PickerText(&dialog, IDC_DATETIME_DATE), "1899-12-30 00:00:00");
    EXPECT_EQ(PickerText(&dialog, IDC_DATETIME_TIME), "1899-12-30 00:00:00");
    EXPECT_EQ(Text(&dialog, IDC_DATETIME_ADD_DAYS), QStringLiteral("0"));
    EXPECT_EQ(Text(&dialog, IDC_DATETIME_SUBTRACT_DAYS), QStringLiteral("0"));
    EXPECT_EQ(PickerText(&dialog, IDC_DATETIME_ADD_TIME), "2000-01-01 00:00:00");
    // Only the set group's two pickers are enabled. The next loop checks that every control of
    // both shift groups is disabled.
    for (int id : {IDC_DATETIME_DATE, IDC_DATETIME_TIME})
        EXPECT_TRUE(dialog.GetDlgItem(id)->isEnabled()) << id;
    for (int id : {IDC_DATETIME_ADD_DAYS, IDC_DATETIME_ADD_TIME, IDC_DATETIME_SUBTRACT_DAYS,
                   IDC_DATETIME_SUBTRACT_TIME})
        EXPECT_FALSE(dialog.GetDlgItem(id)->isEnabled()) << id;
    // The shift picker shows only hours, minutes and seconds, because its date part carries no
    // meaning.
    EXPECT_EQ(Control<CDateTimePicker>(&dialog, IDC_DATETIME_ADD_TIME)->GetEdit()->displayFormat(),
              QStringLiteral("HH:mm:ss"));
}

// A value that holds a '+' shift opens on the add group. The span's days go to the days box and
// its time of day to the time picker, and the set group is disabled.
TEST_F(DateTimeDlgTest, OpensAnEarlierShiftInItsGroup)
{
    CImiRef<CImiVarExifDateTime> shift(new CImiVarExifDateTime());
    // The expectations below read CImiDateTimeSpan(2, 3, 4, 5) as 2 days, 3 hours, 4 minutes and 5
    // seconds.
    shift->SetShift('+', CImiDateTimeSpan(2, 3, 4, 5));
    CEditDateTimeDlg dialog;
    dialog.SetValue(shift);
    Start(dialog);
    EXPECT_TRUE(Control<QRadioButton>(&dialog, IDC_DATETIME_ADD)->isChecked());
    EXPECT_EQ(Text(&dialog, IDC_DATETIME_ADD_DAYS), QStringLiteral("2"));
    EXPECT_EQ(PickerText(&dialog, IDC_DATETIME_ADD_TIME), "2000-01-01 03:04:05");
    EXPECT_FALSE(dialog.GetDlgItem(IDC_DATETIME_DATE)->isEnabled());
    EXPECT_FALSE(dialog.GetDlgItem(IDC_DATETIME_TIME)->isEnabled());
    EXPECT_TRUE(dialog.GetDlgItem(IDC_DATETIME_ADD_DAYS)->isEnabled());

    // OK without a change gives the same shift back.
    Click(&dialog, IDOK);
    ASSERT_TRUE(dialog.HasResult());
    CImiRef<CImiVar> out;
    dialog.GetValue(out);
    std::string text;
    out->ToString(text, 0);
    // The text form of a shift is the sign, the days, a slash and hh:mm:ss.
    EXPECT_EQ(text, "+ 2 / 03:04:05");
}

// No SetValue is called here, so the dialog starts in its default group. Clicking subtract changes
// GetMode and enables the subtract group.
TEST_F(DateTimeDlgTest, SubtractReturnsAMinusShift)
{
    CEditDateTimeDlg dialog;
    Start(dialog);
    Click(&dialog, IDC_DATETIME_SUBTRACT);
    EXPECT_EQ(dialog.GetMode(), CEditDateTimeDlg::ModeSubtract);
    EXPECT_TRUE(dialog.GetDlgItem(IDC_DATETIME_SUBTRACT_DAYS)->isEnabled());
    EXPECT_FALSE(dialog.GetDlgItem(IDC_DATETIME_DATE)->isEnabled());
    Type(&dialog, IDC_DATETIME_SUBTRACT_DAYS, "1");
    SetPicker(&dialog, IDC_DATETIME_SUBTRACT_TIME,
              QDateTime(QDate(2000, 1, 1), QTime(0, 30, 0), QTimeZone::utc()));
    Click(&dialog, IDOK);
    EXPECT_EQ(dialog.result(), IDOK);
    ASSERT_TRUE(dialog.HasResult());
    CImiRef<CImiVar> out;
    dialog.GetValue(out);
    ASSERT_TRUE(out->IsClass(IMI_RUNTIME_CLASS(CImiVarExifDateTime)));
    const auto& value = static_cast<const CImiVarExifDateTime&>(*out);
    EXPECT_EQ(value.GetOperation(), '-');
    // 1 day plus 0:30:00 gives 86400 + 1800 = 88200 seconds. The sign lives in GetOperation and
    // the span itself stays positive.
    EXPECT_EQ(value.GetShift().GetSecondsRounded(), 86400 + 30 * 60);
}

TEST_F(DateTimeDlgTest, SetsADateAndTime)
{
    CImiRef<CImiVarExifDateTime> date(new CImiVarExifDateTime());
    date->SetDateTime(CImiDateTime(2020, 2, 29, 10, 0, 0));
    CEditDateTimeDlg dialog;
    dialog.SetValue(date);
    Start(dialog);
    // Only the date of the date picker and the time of the time picker are checked. OK combines
    // these two halves.
    EXPECT_EQ(PickerText(&dialog, IDC_DATETIME_DATE).substr(0, 10), "2020-02-29");
    EXPECT_EQ(PickerText(&dialog, IDC_DATETIME_TIME).substr(11), "10:00:00");
    // 1750 lies before the zero date. The result below shows that such a date is kept as it is.
    SetPicker(&dialog, IDC_DATETIME_DATE, QDateTime(QDate(1750, 3, 26), QTime(0, 0), QTimeZone::utc()));
    SetPicker(&dialog, IDC_DATETIME_TIME, QDateTime(QDate(2000, 1, 1), QTime(2, 30, 0), QTimeZone::utc()));
    Click(&dialog, IDOK);
    ASSERT_TRUE(dialog.HasResult());
    CImiRef<CImiVar> out;
    dialog.GetValue(out);
    const auto& value = static_cast<const CImiVarExifDateTime&>(*out);
    EXPECT_EQ(value.GetOperation(), '=');
    // "Set" gives operation '='. Here 1750-03-26 from one picker and 02:30:00 from the other
    // become 1750:03:26 02:30:00, with colons in the date part.
    EXPECT_EQ(value.GetDateTime().Format("%Y:%m:%d %H:%M:%S"), "1750:03:26 02:30:00");
}

TEST_F(DateTimeDlgTest, KeysTypedIntoThePickersGiveExactlyTheDateShown)
{
    // Keys into a picker that Tab has just reached (its first section
    // selected). A section that is full moves on by itself; the separator
    // typed then is the one shown and moves no further. A separator after a
    // section only begun moves on; a month's name takes its letters.
    struct Case {
        // A locale name for QLocale. "C" reads day, month name and year; en_US reads
        // month/day/year; de_DE reads day.month.year.
        const char* locale;
        CDateTimePicker::Kind kind;
        const char* typed;
        const char* want; // the picker's date, or its time
    };
    // Two traces: "103000" fills the two-digit hour and minute sections in turn, giving 10:30:00.
    // "1:2:3" moves on at each colon after one digit, giving 01:02:03.
    const Case cases[] = {
        {"C", CDateTimePicker::Time, "10:30:00", "10:30:00"},
        {"C", CDateTimePicker::Time, "103000", "10:30:00"},
        {"C", CDateTimePicker::Time, "1:2:3", "01:02:03"},
        {"C", CDateTimePicker::Time, "23:59:59", "23:59:59"},
        {"C", CDateTimePicker::Time, "7:08:9", "07:08:09"},
        {"C", CDateTimePicker::Date, "25 May 2024", "2024-05-25"},
        {"C", CDateTimePicker::Date, "25May2024", "2024-05-25"},
        {"C", CDateTimePicker::Date, "1Dec2021", "2021-12-01"},
        {"C", CDateTimePicker::Date, "3 March 2020", "2020-03-03"},
        {"C", CDateTimePicker::Date, "31 Jan 2000", "2000-01-31"},
        {"en_US", CDateTimePicker::Date, "5/25/2024", "2024-05-25"},
        {"en_US", CDateTimePicker::Date, "5252024", "2024-05-25"},
        {"en_US", CDateTimePicker::Date, "12/1/2024", "2024-12-01"},
        {"en_US", CDateTimePicker::Date, "1/5/2024", "2024-01-05"},
        {"en_US", CDateTimePicker::Date, "2/29/2024", "2024-02-29"},
        {"de_DE", CDateTimePicker::Date, "25.05.2024", "2024-05-25"},
        {"de_DE", CDateTimePicker::Date, "25052024", "2024-05-25"},
        {"de_DE", CDateTimePicker::Date, "1.5.2024", "2024-05-01"},
        // The day is kept while the month is typed after it.
        {"de_DE", CDateTimePicker::Date, "31.03.2023", "2023-03-31"},
        {"de_DE", CDateTimePicker::Time, "10:30:00", "10:30:00"},
    };
    // The default locale is saved here and restored at the end of each case, so later cases and
    // tests see the original default.
    const QLocale saved;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.typed);
        // The default locale is set before this iteration's widgets are built.
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        QWidget window;
        auto* before = new QLineEdit(&window);
        auto* picker = new CDateTimePicker(c.kind, false, &window);
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(picker);
        // The picker starts from another day and time than any typed.
        ASSERT_TRUE(picker->SetSystemTime(CImiDateTime(1999, 2, 28, 13, 14, 15)));
        window.show();
        // The window must be active so that focus and the synthetic key events reach the widgets.
        ASSERT_TRUE(ActivateWindow(&window));
        before->setFocus();
        // Tab from the line edit lands in the picker's editor with its first section selected, the
        // start state each case assumes.
        QTest::keyClick(before, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), picker->GetEdit());
        QTest::keyClicks(picker->GetEdit(), QString::fromUtf8(c.typed));
        CImiDateTime t;
        ASSERT_TRUE(picker->GetSystemTime(t));
        // Only the part that matches the picker's kind is compared. The editor's shown text goes
        // into the failure message.
        EXPECT_EQ(t.Format(c.kind == CDateTimePicker::Date ? "%Y-%m-%d" : "%H:%M:%S"), c.want)
            << picker->GetEdit()->text().toStdString();
        QLocale::setDefault(saved);
    }
}

// Each shift group keeps its own days box. Switching radio buttons leaves the other box's text
// alone, and OK takes the days of the chosen group only: 5, not 7.
TEST_F(DateTimeDlgTest, SwitchingGroupsKeepsWhatWasTyped)
{
    CEditDateTimeDlg dialog;
    Start(dialog);
    Click(&dialog, IDC_DATETIME_ADD);
    Type(&dialog, IDC_DATETIME_ADD_DAYS, "5");
    Click(&dialog, IDC_DATETIME_SUBTRACT);
    Type(&dialog, IDC_DATETIME_SUBTRACT_DAYS, "7");
    Click(&dialog, IDC_DATETIME_ADD);
    EXPECT_EQ(Text(&dialog, IDC_DATETIME_ADD_DAYS), QStringLiteral("5"));
    EXPECT_EQ(Text(&dialog, IDC_DATETIME_SUBTRACT_DAYS), QStringLiteral("7"));
    Click(&dialog, IDOK);
    CImiRef<CImiVar> out;
    dialog.GetValue(out);
    EXPECT_EQ(static_cast<const CImiVarExifDateTime&>(*out).GetShift().GetDays(), 5);
    // Neither switching groups nor OK raised a beep.
    EXPECT_EQ(beeps, 0);
}

TEST_F(DateTimeDlgTest, DaysBoxWithoutNumber)
{
    // In "set", an empty days box beeps and keeps its days; OK still sets the date.
    {
        CEditDateTimeDlg dialog;
        Start(dialog);
        Type(&dialog, IDC_DATETIME_ADD_DAYS, "");
        Click(&dialog, IDOK);
        // The one beep comes from the emptied days box of a group that is not chosen. It does not
        // stop OK.
        EXPECT_EQ(beeps, 1);
        EXPECT_EQ(dialog.result(), IDOK);
        EXPECT_TRUE(dialog.HasResult());
    }
    // The shift's own box without a number keeps the dialog open.
    beeps = 0;
    CEditDateTimeDlg dialog;
    Start(dialog);
    Click(&dialog, IDC_DATETIME_SUBTRACT);
    Type(&dialog, IDC_DATETIME_SUBTRACT_DAYS, "");
    Click(&dialog, IDOK);
    // The dialog is still open after OK, and no result has been stored.
    EXPECT_FALSE(dialog.IsEnded());
    EXPECT_FALSE(dialog.HasResult());
    EXPECT_EQ(beeps, 1);
    // A failure in the other group's box does not hide this group's days.
    Type(&dialog, IDC_DATETIME_ADD_DAYS, "");
    Type(&dialog, IDC_DATETIME_SUBTRACT_DAYS, "3");
    Click(&dialog, IDOK);
    EXPECT_TRUE(dialog.IsEnded());
    ASSERT_TRUE(dialog.HasResult());
    EXPECT_EQ(dialog.GetShift().GetDays(), 3);
}

// The up/down control's buddy is the add days box, and each click steps by one. Stepping stops at
// 0: two ups give 2, then three downs give 0, not -1. From 99, two ups stop at 100.
TEST_F(DateTimeDlgTest, ArrowsStepTheDaysUpToOneHundred)
{
    CEditDateTimeDlg dialog;
    Start(dialog);
    Click(&dialog, IDC_DATETIME_ADD);
    auto* updown = Control<CUpDownCtrl>(&dialog, IDC_DATETIME_ADD_SPIN);
    ASSERT_TRUE(updown);
    EXPECT_EQ(updown->GetBuddy(), Control<QLineEdit>(&dialog, IDC_DATETIME_ADD_DAYS));
    UpButton(*updown)->click();
    UpButton(*updown)->click();
    EXPECT_EQ(Text(&dialog, IDC_DATETIME_ADD_DAYS), QStringLiteral("2"));
    DownButton(*updown)->click();
    DownButton(*updown)->click();
    DownButton(*updown)->click();
    EXPECT_EQ(Text(&dialog, IDC_DATETIME_ADD_DAYS), QStringLiteral("0"));
    Type(&dialog, IDC_DATETIME_ADD_DAYS, "99");
    UpButton(*updown)->click();
    UpButton(*updown)->click();
    EXPECT_EQ(Text(&dialog, IDC_DATETIME_ADD_DAYS), QStringLiteral("100"));
    // Typed numbers above the arrows' range are taken as they are.
    Type(&dialog, IDC_DATETIME_ADD_DAYS, "365");
    Click(&dialog, IDOK);
    // OK keeps 365 days even though the arrows only reach 100.
    EXPECT_EQ(dialog.GetShift().GetDays(), 365);
}

// A shift made in the dialog, applied to each file's own date as the batch does.
TEST_F(DateTimeDlgTest, ShiftsAcrossMonthAndYearEnds)
{
    // Each case gives a file's stored date, the group to use, the days, the time of day, and the
    // date expected after the shift.
    const struct {
        const char* fileDate;
        int radio;
        const char* days;
        QTime time;
        const char* expected;
    } cases[] = {
        {"2023:12:31 23:30:00", IDC_DATETIME_ADD, "0", QTime(1, 0, 0), "2024:01:01 00:30:00"},
        {"2024:02:28 12:00:00", IDC_DATETIME_ADD, "1", QTime(0, 0, 0), "2024:02:29 12:00:00"},
        {"2023:02:28 12:00:00", IDC_DATETIME_ADD, "1", QTime(0, 0, 0), "2023:03:01 12:00:00"},
        {"2023:03:01 00:00:00", IDC_DATETIME_SUBTRACT, "1", QTime(0, 0, 1), "2023:02:27 23:59:59"},
        {"2024:01:01 00:10:00", IDC_DATETIME_SUBTRACT, "0", QTime(0, 20, 0), "2023:12:31 23:50:00"},
        {"2023:01:31 08:00:00", IDC_DATETIME_ADD, "31", QTime(16, 0, 0), "2023:03:04 00:00:00"},
        {"2000:03:01 00:00:00", IDC_DATETIME_SUBTRACT, "366", QTime(0, 0, 0), "1999:03:01 00:00:00"},
    };
    for (const auto& c : cases) {
        CEditDateTimeDlg dialog;
        Start(dialog);
        Click(&dialog, c.radio);
        // The add flag picks which group's days box and time picker receive the input.
        const bool add = c.radio == IDC_DATETIME_ADD;
        Type(&dialog, add ? IDC_DATETIME_ADD_DAYS : IDC_DATETIME_SUBTRACT_DAYS, c.days);
        SetPicker(&dialog, add ? IDC_DATETIME_ADD_TIME : IDC_DATETIME_SUBTRACT_TIME,
                  QDateTime(QDate(2000, 1, 1), c.time, QTimeZone::utc()));
        Click(&dialog, IDOK);
        ASSERT_TRUE(dialog.HasResult()) << c.fileDate;
        CImiRef<CImiVar> shift;
        dialog.GetValue(shift);

        CImiRef<CImiVarExifDateTime> file(new CImiVarExifDateTime());
        // The length 20 covers the 19 characters of the date text and its terminating NUL.
        ASSERT_TRUE(
            file->SetRaw(reinterpret_cast<const std::uint8_t*>(c.fileDate), 20, 20, IMI_LITTLE_ENDIAN));
        CImiMetadataItem item(Id("/Exif/Image/DateTime"), file);
        // Setting the dialog's shift on an item that holds a date applies the shift. The item is
        // left with a plain '=' date, as the checks show.
        item.SetValue(shift);
        const auto& result = static_cast<const CImiVarExifDateTime&>(*item.GetValue());
        EXPECT_EQ(result.GetOperation(), '=') << c.fileDate;
        EXPECT_EQ(result.GetDateTime().Format("%Y:%m:%d %H:%M:%S"), c.expected) << c.fileDate;
    }
}

// ---- GPS coordinate dialog ---------------------------------------------------------------------

using GpsCoordDlgTest = SubDialogTest;

// Builds a GPS coordinate from degree, minute and second rationals, each given as numerator and
// denominator.
CImiRef<CImiVar> Coord(CImiRational d, CImiRational m, CImiRational s)
{
    CImiRef<CImiVarExifGpsCoord> v(new CImiVarExifGpsCoord());
    v->SetValues({d, m, s});
    return v;
}

// 2600/100 is 26 seconds, and nonzero seconds open the DMS group. The minutes are 30 + 26/60 =
// 30.4333333333333, and the degrees are 51 + 30.4333/60 = 51.5072222222222.
TEST_F(GpsCoordDlgTest, OpensWithSecondsInDegreesMinutesSeconds)
{
    CEditGpsCoordDlg dialog;
    // SetValue returns true for a coordinate the dialog can show.
    EXPECT_TRUE(dialog.SetValue(Coord({51, 1}, {30, 1}, {2600, 100})));
    Start(dialog);
    edittest::MaybeGrab(&dialog, QStringLiteral("gpscoord"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Coordinates"));
    EXPECT_TRUE(Control<QRadioButton>(&dialog, IDC_COORD_DMS)->isChecked());
    EXPECT_EQ(Text(&dialog, IDC_COORD_DMS_DEGREES), QStringLiteral("51"));
    EXPECT_EQ(Text(&dialog, IDC_COORD_DMS_MINUTES), QStringLiteral("30"));
    EXPECT_EQ(Text(&dialog, IDC_COORD_DMS_SECONDS), QStringLiteral("26"));
    EXPECT_EQ(Text(&dialog, IDC_COORD_DM_DEGREES), QStringLiteral("51"));
    EXPECT_EQ(Text(&dialog, IDC_COORD_DM_MINUTES), QStringLiteral("30.4333333333333"));
    EXPECT_EQ(Text(&dialog, IDC_COORD_DEGREES), QStringLiteral("51.5072222222222"));
    for (int id : {IDC_COORD_DMS_DEGREES, IDC_COORD_DMS_MINUTES, IDC_COORD_DMS_SECONDS})
        EXPECT_TRUE(dialog.GetDlgItem(id)->isEnabled()) << id;
    for (int id : {IDC_COORD_DM_DEGREES, IDC_COORD_DM_MINUTES, IDC_COORD_DEGREES})
        EXPECT_FALSE(dialog.GetDlgItem(id)->isEnabled()) << id;
}

// Zero seconds open the degrees-and-minutes group. 3045/100 is 30.45 minutes, so the DMS seconds
// are 0.45 × 60 = 27 and the degrees are 51 + 30.45/60 = 51.5075.
TEST_F(GpsCoordDlgTest, OpensWithoutSecondsInDegreesAndDecimalMinutes)
{
    CEditGpsCoordDlg dialog;
    EXPECT_TRUE(dialog.SetValue(Coord({51, 1}, {3045, 100}, {0, 1})));
    Start(dialog);
    EXPECT_TRUE(Control<QRadioButton>(&dialog, IDC_COORD_DM)->isChecked());
    EXPECT_EQ(Text(&dialog, IDC_COORD_DM_DEGREES), QStringLiteral("51"));
    EXPECT_EQ(Text(&dialog, IDC_COORD_DM_MINUTES), QStringLiteral("30.45"));
    EXPECT_EQ(Text(&dialog, IDC_COORD_DMS_DEGREES), QStringLiteral("51"));
    EXPECT_EQ(Text(&dialog, IDC_COORD_DMS_MINUTES), QStringLiteral("30"));
    EXPECT_EQ(Text(&dialog, IDC_COORD_DMS_SECONDS), QStringLiteral("27"));
    EXPECT_EQ(Text(&dialog, IDC_COORD_DEGREES), QStringLiteral("51.5075"));
    for (int id : {IDC_COORD_DM_DEGREES, IDC_COORD_DM_MINUTES})
        EXPECT_TRUE(dialog.GetDlgItem(id)->isEnabled()) << id;
}

// A null value makes SetValue return false and opens on None with every box at 0 and disabled. OK
// then resets out to null even though it held an object.
TEST_F(GpsCoordDlgTest, EmptyValueOpensOnNoneAndReturnsNoValue)
{
    CEditGpsCoordDlg dialog;
    EXPECT_FALSE(dialog.SetValue(CImiRef<CImiVar>()));
    Start(dialog);
    EXPECT_TRUE(Control<QRadioButton>(&dialog, IDC_COORD_NONE)->isChecked());
    // The loop walks each id from IDC_COORD_DMS_DEGREES to IDC_COORD_DEGREES as the notation
    // boxes.
    for (int id = IDC_COORD_DMS_DEGREES; id <= IDC_COORD_DEGREES; ++id) {
        EXPECT_EQ(Text(&dialog, id), QStringLiteral("0")) << id;
        EXPECT_FALSE(dialog.GetDlgItem(id)->isEnabled()) << id;
    }
    Click(&dialog, IDOK);
    EXPECT_EQ(dialog.result(), IDOK);
    CImiRef<CImiVar> out(new CImiVarExifGpsCoord());
    dialog.GetValue(out);
    EXPECT_FALSE(out);
}

// 103/2 is 51.5 degrees, and GetDmDegrees returns 51, dropping the fraction. With zero seconds,
// the mode is ModeDegMin.
TEST_F(GpsCoordDlgTest, DegreesOfAStoredFractionBecomeWholeNumbers)
{
    CEditGpsCoordDlg dialog;
    dialog.SetValue(Coord({103, 2}, {30, 1}, {0, 1}));
    EXPECT_EQ(dialog.GetDmDegrees(), 51u);
    EXPECT_EQ(dialog.GetMode(), CEditGpsCoordDlg::ModeDegMin);
    // A fraction over zero cannot be shown: OK reports its range.
    CEditGpsCoordDlg broken;
    // A zero denominator makes SetValue fail. The dialog still opens, but OK refuses, and the
    // message quotes the degree value the dialog holds.
    EXPECT_FALSE(broken.SetValue(Coord({1, 0}, {30, 1}, {0, 1})));
    Start(broken);
    Click(&broken, IDOK);
    EXPECT_FALSE(broken.IsEnded());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Value:4294967295 should be greater than 0 and less than 180\n"));
}

// Decimal 48.8566 becomes 0.8566 × 60 = 51.396 minutes, so DMS shows 51 minutes and 0.396 × 60 =
// 23.76 seconds. Only six characters are compared, because of floating-point digits.
TEST_F(GpsCoordDlgTest, TypingInOneNotationUpdatesTheOthers)
{
    CEditGpsCoordDlg dialog;
    Start(dialog);
    Click(&dialog, IDC_COORD_DECIMAL);
    EXPECT_EQ(dialog.GetMode(), CEditGpsCoordDlg::ModeDegrees);
    Type(&dialog, IDC_COORD_DEGREES, "48.8566");
    EXPECT_EQ(Text(&dialog, IDC_COORD_DM_DEGREES), QStringLiteral("48"));
    EXPECT_EQ(Text(&dialog, IDC_COORD_DMS_MINUTES), QStringLiteral("51"));
    EXPECT_EQ(Text(&dialog, IDC_COORD_DMS_SECONDS).left(6), QStringLiteral("23.760"));
    EXPECT_EQ(Text(&dialog, IDC_COORD_DEGREES), QStringLiteral("48.8566"));

    // In degrees and minutes, the DM degrees still hold 48. With 15 minutes typed, the degrees
    // become 48.25 and the DMS boxes become 15 minutes and 0 seconds.
    Click(&dialog, IDC_COORD_DM);
    Type(&dialog, IDC_COORD_DM_MINUTES, "15");
    EXPECT_EQ(Text(&dialog, IDC_COORD_DEGREES), QStringLiteral("48.25"));
    EXPECT_EQ(Text(&dialog, IDC_COORD_DMS_MINUTES), QStringLiteral("15"));
    EXPECT_EQ(Text(&dialog, IDC_COORD_DMS_SECONDS), QStringLiteral("0"));
    Click(&dialog, IDOK);
    CImiRef<CImiVar> out;
    dialog.GetValue(out);
    ASSERT_TRUE(out);
    std::string text;
    out->ToString(text, 0);
    // The result's text shows the whole degrees, then the minutes with six decimals, and OK raised
    // no message or beep.
    EXPECT_EQ(text, "48\xC2\xB0 15.000000'");
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(beeps, 0);
}

// Each case types into one box of the chosen notation. The limits 180 and 60 are accepted.
// Whole-number boxes quote integers in the message, and decimal boxes quote six decimals.
TEST_F(GpsCoordDlgTest, LimitsAreInclusiveAndOutOfRangeIsRefusedWithTheMessage)
{
    const struct {
        int radio;
        int box;
        const char* text;
        const char* message; // null: accepted
    } cases[] = {
        {IDC_COORD_DMS, IDC_COORD_DMS_DEGREES, "180", nullptr},
        {IDC_COORD_DMS, IDC_COORD_DMS_DEGREES, "181",
         "Value:181 should be greater than 0 and less than 180\n"},
        {IDC_COORD_DMS, IDC_COORD_DMS_MINUTES, "60", nullptr},
        {IDC_COORD_DMS, IDC_COORD_DMS_MINUTES, "61", "Value:61 should be greater than 0 and less than 60\n"},
        {IDC_COORD_DMS, IDC_COORD_DMS_SECONDS, "60", nullptr},
        {IDC_COORD_DMS, IDC_COORD_DMS_SECONDS, "60.5",
         "Value:60.500000 should be greater than 0.000000 and less than 60.000000\n"},
        {IDC_COORD_DM, IDC_COORD_DM_DEGREES, "180", nullptr},
        {IDC_COORD_DM, IDC_COORD_DM_MINUTES, "60", nullptr},
        {IDC_COORD_DM, IDC_COORD_DM_MINUTES, "60.001",
         "Value:60.001000 should be greater than 0.000000 and less than 60.000000\n"},
        {IDC_COORD_DECIMAL, IDC_COORD_DEGREES, "180", nullptr},
        {IDC_COORD_DECIMAL, IDC_COORD_DEGREES, "180.1",
         "Value:180.100000 should be greater than 0.000000 and less than 180.000000\n"},
        {IDC_COORD_DECIMAL, IDC_COORD_DEGREES, "-1",
         "Value:-1.000000 should be greater than 0.000000 and less than 180.000000\n"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        beeps = 0;
        CEditGpsCoordDlg dialog;
        Start(dialog);
        Click(&dialog, c.radio);
        Type(&dialog, c.box, c.text);
        // An accepted value shows no message, OK closes the dialog, and a value comes back.
        if (!c.message) {
            EXPECT_TRUE(boxes.empty()) << c.text;
            Click(&dialog, IDOK);
            EXPECT_TRUE(dialog.IsEnded()) << c.text;
            CImiRef<CImiVar> out;
            dialog.GetValue(out);
            EXPECT_TRUE(out) << c.text;
            continue;
        }
        // Refused while typing: the message, a beep; the other notations keep their values.
        ASSERT_EQ(boxes.size(), 1u) << c.text;
        EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(boxes[0].type, MB_ICONWARNING);
        EXPECT_EQ(boxes[0].caption, QStringLiteral("Error"));
        EXPECT_EQ(beeps, 1);
        // A refused value is not passed on, so every other box keeps its starting 0.
        for (int id = IDC_COORD_DMS_DEGREES; id <= IDC_COORD_DEGREES; ++id) {
            if (id != c.box) {
                EXPECT_EQ(Text(&dialog, id), QStringLiteral("0")) << c.text << " " << id;
            }
        }
        // ... and again on OK, which keeps the dialog open.
        Click(&dialog, IDOK);
        EXPECT_FALSE(dialog.IsEnded()) << c.text;
        EXPECT_EQ(boxes.size(), 2u) << c.text;
    }
}

// 180° 0' 30" passes each box's own limit. The derived decimal, 180 + 30/3600 = 180.008333,
// exceeds 180, so OK refuses it and quotes that number.
TEST_F(GpsCoordDlgTest, DerivedNotationOutOfRangeBlocksOk)
{
    CEditGpsCoordDlg dialog;
    Start(dialog);
    Click(&dialog, IDC_COORD_DMS);
    Type(&dialog, IDC_COORD_DMS_DEGREES, "180");
    Type(&dialog, IDC_COORD_DMS_SECONDS, "30");
    EXPECT_TRUE(boxes.empty());
    Click(&dialog, IDOK);
    EXPECT_FALSE(dialog.IsEnded());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              QStringLiteral("Value:180.008333 should be greater than 0.000000 and less than 180.000000\n"));
    // A failed OK leaves the live conversion off.
    EXPECT_FALSE(dialog.IsReady());
    // After the failed OK, setting the seconds to 0 no longer updates the decimal box, which still
    // shows the old 180.008333333333.
    Type(&dialog, IDC_COORD_DMS_SECONDS, "0");
    EXPECT_EQ(Text(&dialog, IDC_COORD_DEGREES), QStringLiteral("180.008333333333"));
}

// Each of "", ".", "abc" and "-0" beeps once without a message box. The other notations keep the
// last number: 12 minutes gives 0.2 degrees.
TEST_F(GpsCoordDlgTest, TextThatIsNoNumberBeepsWithoutMessage)
{
    for (const char* text : {"", ".", "abc", "-0"}) {
        beeps = 0;
        CEditGpsCoordDlg dialog;
        Start(dialog);
        Click(&dialog, IDC_COORD_DM);
        Type(&dialog, IDC_COORD_DM_MINUTES, "12");
        Type(&dialog, IDC_COORD_DM_MINUTES, text);
        EXPECT_EQ(beeps, 1) << text;
        EXPECT_TRUE(boxes.empty()) << text;
        EXPECT_EQ(Text(&dialog, IDC_COORD_DEGREES), QStringLiteral("0.2")) << text;
    }
    beeps = 0;
    CEditGpsCoordDlg dialog;
    Start(dialog);
    Click(&dialog, IDC_COORD_DM);
    // A plain 0 counts as a number, so it is accepted without a beep.
    Type(&dialog, IDC_COORD_DM_MINUTES, "0");
    EXPECT_EQ(beeps, 0);
}

// Each notation returns degree, minute and second rationals in lowest terms. 24.12 seconds is
// 603/25, 51.402 minutes is 25701/500, and 0.5 decimal degrees become 0° 30' 0".
TEST_F(GpsCoordDlgTest, EachNotationMakesItsValue)
{
    const struct {
        int radio;
        std::vector<std::pair<int, const char*>> boxes;
        const char* expected;
    } cases[] = {
        {IDC_COORD_DMS,
         {{IDC_COORD_DMS_DEGREES, "48"}, {IDC_COORD_DMS_MINUTES, "51"}, {IDC_COORD_DMS_SECONDS, "24.12"}},
         "48/1 51/1 603/25"},
        {IDC_COORD_DM,
         {{IDC_COORD_DM_DEGREES, "48"}, {IDC_COORD_DM_MINUTES, "51.402"}},
         "48/1 25701/500 0/1"},
        {IDC_COORD_DECIMAL, {{IDC_COORD_DEGREES, "0.5"}}, "0/1 30/1 0/1"},
    };
    for (const auto& c : cases) {
        CEditGpsCoordDlg dialog;
        Start(dialog);
        Click(&dialog, c.radio);
        for (const auto& [id, text] : c.boxes)
            Type(&dialog, id, text);
        Click(&dialog, IDOK);
        ASSERT_TRUE(dialog.IsEnded()) << c.expected;
        CImiRef<CImiVar> out;
        dialog.GetValue(out);
        ASSERT_TRUE(out) << c.expected;
        std::string raw;
        // The three rationals are joined into one string, with a single space between them.
        for (const CImiRational& r : static_cast<const CImiVarExifGpsCoord&>(*out).GetValues())
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict" // GCC 12 warns falsely inside std::string here
            raw += (raw.empty() ? "" : " ") + ImiRationalToText(r);
#pragma GCC diagnostic pop
        EXPECT_EQ(raw, c.expected);
    }
}

} // namespace
