/*
 * Tests CImiDateTime and CImiDateTimeSpan: a value counts days from 1899-12-30 with the time of
 * day as a fraction, is built from or read as calendar fields, is shifted by spans, and is written
 * and parsed as text for a QLocale. Years run from 100 to 9999; a value outside that range or a
 * bad field makes it invalid, and an invalid value formats as "Invalid DateTime". Fields are
 * handled as plain calendar values, so the process time zone does not move them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <QLocale>

#include "imilib/imidatetime.h"

using namespace IMILib;

namespace {

// Gives every field as fixed-width text, so one string comparison checks the whole value, an
// invalid one included.
std::string Fields(const CImiDateTime& d)
{
    return d.Format("%Y-%m-%d %H:%M:%S");
}

TEST(ImiDateTimeTest, OleDaysOfFields)
{
    struct Case {
        int y, mo, d, h, mi, s;
        double ole;
    };
    // Before day 0, the whole part counts days back while the fraction still runs forward from
    // that day's midnight: -1.25 is 1899-12-29 06:00 and -1.75 is 18:00 on the same day. The range
    // ends at -657434 (year 100) and 2958465.
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},    {1899, 12, 31, 12, 0, 0, 1.5},      {1899, 12, 29, 6, 0, 0, -1.25},
        {1899, 12, 29, 18, 0, 0, -1.75}, {1900, 1, 1, 0, 0, 0, 2.0},         {2008, 7, 15, 0, 0, 0, 39644.0},
        {100, 1, 1, 0, 0, 0, -657434.0}, {9999, 12, 31, 0, 0, 0, 2958465.0},
    };
    for (const Case& c : cases) {
        CImiDateTime d(c.y, c.mo, c.d, c.h, c.mi, c.s);
        ASSERT_TRUE(d.IsValid());
        EXPECT_DOUBLE_EQ(d.GetOleDate(), c.ole) << Fields(d);
        const CImiDateTime back(c.ole);
        EXPECT_EQ(back.GetYear(), c.y);
        EXPECT_EQ(back.GetMonth(), c.mo);
        EXPECT_EQ(back.GetDay(), c.d);
        EXPECT_EQ(back.GetHour(), c.h);
    }
    // Friday is 6, so the days count from Sunday as 1.
    EXPECT_EQ(CImiDateTime(2024, 12, 13, 18, 30, 5).GetDayOfWeek(), 6); // a Friday
    EXPECT_EQ(Fields(CImiDateTime(9999, 12, 31, 23, 59, 59)), "9999-12-31 23:59:59");
    EXPECT_EQ(CImiDateTime(100, 1, 1, 0, 0, 0).Format("%Y%m%d"), "01000101");
}

TEST(ImiDateTimeTest, FieldValidation)
{
    struct Case {
        int y, mo, d, h, mi, s;
        bool valid;
    };
    // 2000 is a leap year and 1900 is not; years must be 100 to 9999, hours 0 to 23, and minutes
    // and seconds 0 to 59.
    const Case cases[] = {
        {2008, 2, 29, 0, 0, 0, true},  {2007, 2, 29, 0, 0, 0, false}, {1900, 2, 29, 0, 0, 0, false},
        {2000, 2, 29, 0, 0, 0, true},  {2008, 4, 31, 0, 0, 0, false}, {2008, 0, 1, 0, 0, 0, false},
        {2008, 13, 1, 0, 0, 0, false}, {2008, 1, 0, 0, 0, 0, false},  {99, 12, 31, 0, 0, 0, false},
        {10000, 1, 1, 0, 0, 0, false}, {2008, 1, 1, 24, 0, 0, false}, {2008, 1, 1, 0, 60, 0, false},
        {2008, 1, 1, 0, 0, 60, false}, {2008, 1, 1, -1, 0, 0, false}, {0, 0, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        CImiDateTime d;
        EXPECT_EQ(d.SetDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), c.valid)
            << c.y << "-" << c.mo << "-" << c.d << " " << c.h << ":" << c.mi << ":" << c.s;
        EXPECT_EQ(d.IsValid(), c.valid);
    }
    CImiDateTime bad;
    // A rejected SetDate leaves the value invalid, and its getters return -1.
    bad.SetDate(2008, 2, 30);
    EXPECT_EQ(bad.GetYear(), -1);
    EXPECT_EQ(bad.Format("%Y"), "Invalid DateTime");
    // A day count that is too large, one that is NaN, or one a day before 100-01-01 (-657435)
    // gives an invalid value.
    EXPECT_FALSE(CImiDateTime(1e300).IsValid());
    EXPECT_FALSE(CImiDateTime(std::numeric_limits<double>::quiet_NaN()).IsValid());
    EXPECT_FALSE(CImiDateTime(-657435.0).IsValid());
}

TEST(ImiDateTimeTest, ArithmeticWithSpans)
{
    struct Case {
        CImiDateTime start;
        CImiDateTimeSpan span;
        const char* result;
    };
    // Spans take days, hours, minutes and seconds, and each may be negative. Six hours before day
    // 0 midnight is 1899-12-29 18:00 because the fraction runs forward. Any step past either end
    // of the range gives an invalid value.
    const Case cases[] = {
        {{2008, 2, 28, 12, 0, 0}, {1, 0, 0, 0}, "2008-02-29 12:00:00"},
        {{2007, 2, 28, 12, 0, 0}, {1, 0, 0, 0}, "2007-03-01 12:00:00"},
        {{2008, 12, 31, 23, 0, 0}, {0, 2, 0, 0}, "2009-01-01 01:00:00"},
        {{2009, 1, 1, 0, 30, 0}, {0, -1, 0, 0}, "2008-12-31 23:30:00"},
        {{1899, 12, 30, 0, 0, 0}, {0, -6, 0, 0}, "1899-12-29 18:00:00"},
        {{1899, 12, 29, 18, 0, 0}, {1, 0, 0, 0}, "1899-12-30 18:00:00"},
        {{2008, 2, 29, 0, 0, 0}, {365, 0, 0, 0}, "2009-02-28 00:00:00"},
        {{9999, 12, 31, 23, 59, 59}, {0, 0, 0, 1}, "Invalid DateTime"},
        {{100, 1, 1, 0, 0, 0}, {0, 0, 0, -1}, "Invalid DateTime"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Fields(c.start + c.span), c.result) << Fields(c.start);

    // A third of a day three times is exactly one day: no drift.
    CImiDateTime d(2008, 7, 15, 10, 20, 30);
    for (int i = 0; i < 3; ++i)
        d += CImiDateTimeSpan(1.0 / 3);
    EXPECT_EQ(d, CImiDateTime(2008, 7, 16, 10, 20, 30));

    const CImiDateTimeSpan diff = CImiDateTime(2008, 3, 1, 0, 0, 0) - CImiDateTime(2008, 2, 28, 23, 0, 0);
    // From 2008-02-28 23:00 the span passes the leap day: one day to 02-29 23:00, then one hour
    // more.
    EXPECT_EQ(diff.GetDays(), 1);
    EXPECT_EQ(diff.GetHours(), 1);
    // %D has no padding, %H, %M and %S have two digits, and %% writes one percent sign.
    EXPECT_EQ(CImiDateTimeSpan(1, 2, 3, 4).Format("+ %D / %H:%M:%S"), "+ 1 / 02:03:04");
    EXPECT_EQ(CImiDateTimeSpan(0, 0, 30, 0).Format("%D %H:%M:%S %%"), "0 00:30:00 %");

    CImiDateTime invalid;
    invalid.SetStatus(CImiDateTime::invalid);
    // Arithmetic keeps an invalid value invalid. CompareTo puts it before any valid value and
    // equal to another invalid one, yet operator< is false both ways when either side is invalid.
    EXPECT_FALSE((invalid + CImiDateTimeSpan(1, 0, 0, 0)).IsValid());
    EXPECT_LT(invalid.CompareTo(d), 0);
    EXPECT_EQ(invalid.CompareTo(invalid), 0);
    EXPECT_TRUE(CImiDateTime(2008, 1, 1, 0, 0, 0) < CImiDateTime(2008, 1, 1, 0, 0, 1));
    EXPECT_FALSE(invalid < d);
    EXPECT_FALSE(d < invalid);
}

// What the formatter writes for a locale reads back as the same value.
TEST(ImiDateTimeTest, LocaleTextRoundTrip)
{
    const CImiDateTime samples[] = {
        {2008, 7, 15, 10, 20, 30}, {2008, 7, 15, 0, 0, 0},  {1899, 12, 30, 14, 5, 9},
        {1899, 12, 30, 0, 0, 0},   {105, 2, 3, 23, 59, 59}, {9999, 12, 31, 12, 0, 1},
    };
    for (const char* name : {"C", "en_US", "de_DE", "fr_FR", "ja_JP", "en_GB", "ko_KR", "ar_EG"}) {
        const QLocale locale(QString::fromLatin1(name));
        for (const CImiDateTime& d : samples) {
            for (unsigned flags :
                 {0u, unsigned(CImiDateTime::DateValueOnly), unsigned(CImiDateTime::TimeValueOnly)}) {
                const std::string text = d.FormatText(flags, locale);
                // Because the starting value matches neither the sample nor day 0, the check shows
                // that the parse sets every field from the text.
                CImiDateTime back(5.0);
                ASSERT_TRUE(back.ParseDateTime(text, flags, locale)) << name << ": " << text;
                CImiDateTime expected = d;
                // A date-only or time-only round trip brings back only that part.
                if (flags == CImiDateTime::DateValueOnly)
                    expected = d.GetDatePart();
                else if (flags == CImiDateTime::TimeValueOnly)
                    expected = d.GetTimePart();
                EXPECT_EQ(Fields(back), Fields(expected)) << name << ": " << text;
            }
        }
    }
}

TEST(ImiDateTimeTest, LocaleTextRules)
{
    const QLocale de(QStringLiteral("de_DE"));
    const QLocale us(QStringLiteral("en_US"));
    // Seconds and four-digit years even where the short patterns lack them.
    EXPECT_EQ(CImiDateTime(2008, 7, 15, 10, 20, 30).FormatText(0, de), "15.07.2008 10:20:30");
    EXPECT_EQ(CImiDateTime(2008, 7, 15, 22, 20, 30).FormatText(0, us), "7/15/2008 10:20:30 PM");
    // No time at midnight, no date on day 0.
    EXPECT_EQ(CImiDateTime(2008, 7, 15, 0, 0, 0).FormatText(0, de), "15.07.2008");
    // On day 0 only the time is written. At midnight on day 0 the time is still written, so the
    // text is never empty. DateValueOnly forces the date.
    EXPECT_EQ(CImiDateTime(1899, 12, 30, 10, 0, 0).FormatText(0, de), "10:00:00");
    EXPECT_EQ(CImiDateTime(1899, 12, 30, 0, 0, 0).FormatText(0, de), "00:00:00");
    EXPECT_EQ(CImiDateTime(1899, 12, 30, 0, 0, 0).FormatText(CImiDateTime::DateValueOnly, de), "30.12.1899");
    CImiDateTime invalid;
    invalid.SetStatus(CImiDateTime::invalid);
    EXPECT_EQ(invalid.FormatText(0, de), "Invalid DateTime");
}

TEST(ImiDateTimeTest, ParsesFixedAndLooseForms)
{
    const QLocale de(QStringLiteral("de_DE"));
    const QLocale us(QStringLiteral("en_US"));
    struct Case {
        const char* text;
        const QLocale* locale;
        std::optional<std::string> result;
    };
    // Besides the locale's forms, the parser also takes colon-separated dates, ISO 8601 with a T,
    // and the eight-digit form. In ISO text a fraction and an offset or Z are dropped, not
    // applied. A two-digit year lands in 2008 here, a lone time falls on day 0, and 12 AM is hour
    // 0. Trailing words, impossible fields and an all-zero date fail.
    const Case cases[] = {
        {"2008:07:15 10:20:30", &de, "2008-07-15 10:20:30"},
        {"2008-07-15T10:20:30", &us, "2008-07-15 10:20:30"},
        {"2008-07-15 10:20", &us, "2008-07-15 10:20:00"},
        {"2008-07-15T10:20:30.250+02:00", &us, "2008-07-15 10:20:30"},
        {"2008-07-15T10:20:30Z", &us, "2008-07-15 10:20:30"},
        {"2008-07-15", &de, "2008-07-15 00:00:00"},
        {"20080715", &de, "2008-07-15 00:00:00"},
        {"  15.07.2008 10:20:30  ", &de, "2008-07-15 10:20:30"},
        {"15.7.08", &de, "2008-07-15 00:00:00"},
        {"15.07.2008 10:20", &de, "2008-07-15 10:20:00"},
        {"10:20:30", &de, "1899-12-30 10:20:30"},
        {"10:20:30", &us, "1899-12-30 10:20:30"},
        {"7/15/2008 10:20:30 pm", &us, "2008-07-15 22:20:30"},
        {"7/15/2008 12:00:00 AM", &us, "2008-07-15 00:00:00"},
        {"Dienstag, 15. Juli 2008", &de, "2008-07-15 00:00:00"},
        {"31.02.2008", &de, std::nullopt},
        {"2008-13-01", &de, std::nullopt},
        {"25:00:00", &de, std::nullopt},
        {"0000:00:00 00:00:00", &de, std::nullopt},
        {"15.07.2008 10:20:30 extra", &de, std::nullopt},
        {"hello", &de, std::nullopt},
        {"", &de, std::nullopt},
    };
    for (const Case& c : cases) {
        // A failed parse must leave this starting value untouched, which the value_or below
        // checks.
        CImiDateTime d(2001, 1, 1, 1, 1, 1);
        const bool ok = d.ParseDateTime(c.text, 0, *c.locale);
        EXPECT_EQ(ok, c.result.has_value()) << c.text;
        EXPECT_EQ(Fields(d), c.result.value_or("2001-01-01 01:01:01")) << c.text;
    }
}

// Clock times that do not exist, or exist twice, in a zone with daylight
// saving stay as they are: nothing here goes through local time.
TEST(ImiDateTimeTest, DaylightSavingNeverMovesADate)
{
    const char* old = std::getenv("TZ");
    const std::string saved = old ? old : "";
    // A zone with daylight saving would reveal any use of local time: it skips 02:30 on 2021-03-28
    // and has 02:30 twice on 2021-10-31.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    const QLocale de(QStringLiteral("de_DE"));
    CImiDateTime d;
    ASSERT_TRUE(d.ParseDateTime("28.03.2021 02:30:00", 0, de));
    EXPECT_EQ(Fields(d), "2021-03-28 02:30:00");
    // Adding a day to the skipped time keeps 02:30, and adding an hour inside the repeated hour
    // gives 03:30, by plain field arithmetic.
    EXPECT_EQ(Fields(d + CImiDateTimeSpan(1, 0, 0, 0)), "2021-03-29 02:30:00");
    EXPECT_EQ(Fields(CImiDateTime(2021, 10, 31, 2, 30, 0) + CImiDateTimeSpan(0, 1, 0, 0)),
              "2021-10-31 03:30:00");
    EXPECT_EQ(d.FormatText(0, de), "28.03.2021 02:30:00");
    // The earlier TZ, or its absence, is restored and tzset is run again, so later tests see the
    // original zone.
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
