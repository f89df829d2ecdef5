/*
 * Exercises the date and time variants: the EXIF date-time with its shift form, the IPTC date, the
 * IPTC time with its zone, and the system date-time. Each is driven through its raw byte form via
 * the test helpers, its text form (ToString and FromString), and, where it applies, CopyTo and
 * Compare. A recurring rule is that a refused input leaves the value as it was. An impossible
 * date, by contrast, is stored as invalid and then never written back, which Raw reports as
 * {0xEE}. Every case builds fresh values, so no state passes from one row to the next.
 */
#include <gtest/gtest.h>

#include "imilib/imivars.h"
#include "tests/support/imivar_testutil.h"

using namespace IMILib;
using namespace ImiVarTest;

namespace {

// Gives a fixed numeric rendering, so the checks do not depend on the locale the text forms use.
std::string Fields(const CImiDateTime& d)
{
    return d.Format("%Y-%m-%d %H:%M:%S");
}

// Builds a value holding a plain date, with no shift, for use as a target or a comparand.
CImiVarExifDateTime ExifDate(int y, int mo, int d, int h, int mi, int s)
{
    CImiVarExifDateTime v;
    v.SetDateTime(CImiDateTime(y, mo, d, h, mi, s));
    return v;
}

TEST(ImiVarExifDateTimeTest, RawForm)
{
    CImiVarExifDateTime v;
    // Twenty bytes: the 19 characters plus a terminator, while the value reports size and count
    // 19.
    const Bytes raw = Cat(B("2008:07:15 10:20:30"), B({0}));
    ASSERT_TRUE(SetRaw(v, raw, 20));
    EXPECT_EQ(Fields(v.GetDateTime()), "2008-07-15 10:20:30");
    EXPECT_EQ(Raw(v), B("2008:07:15 10:20:30"));
    EXPECT_EQ(v.GetSize(), 19);
    EXPECT_EQ(v.GetCount(), 19);

    // Fails: too few bytes, count below 19, no numbers; nothing changes.
    EXPECT_FALSE(SetRaw(v, B("2009:01:01 00:00:0"), 18));
    // Passes a byte count of 19 against a count of 20, which is refused.
    EXPECT_FALSE(v.SetRaw(raw.data(), 19, 20, IMI_LITTLE_ENDIAN));
    EXPECT_FALSE(SetRaw(v, B("    :  :     :  :  "), 19));
    // A null buffer is refused as well.
    EXPECT_FALSE(v.SetRaw(nullptr, 20, 20, IMI_LITTLE_ENDIAN));
    // None of the refused inputs above changed the stored date.
    EXPECT_EQ(Fields(v.GetDateTime()), "2008-07-15 10:20:30");
    // The scan never reads beyond count, even without a terminator.
    EXPECT_FALSE(SetRaw(v, B("2008:07:15 10:20:3"), 18));

    // The all-zero date of cameras without a clock: an invalid date that is
    // never written back.
    ASSERT_FALSE(SetRaw(v, B("0000:00:00 00:00:00"), 19));
    // The variable stays valid while the date inside it is invalid, so it shows as "Invalid
    // DateTime" and yields nothing to write.
    EXPECT_TRUE(v.IsValid());
    EXPECT_FALSE(v.GetDateTime().IsValid());
    EXPECT_EQ(Raw(v), B({0xEE}));
    EXPECT_EQ(Text(v), "Invalid DateTime");

    // Years below 1000 still give 19 characters.
    EXPECT_EQ(Raw(ExifDate(999, 1, 2, 3, 4, 5)), B("0999:01:02 03:04:05"));
    // A buffer of 18 bytes is one short of the 19 characters. GetRaw fails and leaves every byte
    // untouched.
    Bytes small(18, 0xEE);
    EXPECT_FALSE(ExifDate(2008, 1, 1, 0, 0, 0).GetRaw(small.data(), 18, IMI_LITTLE_ENDIAN));
    EXPECT_EQ(small, Bytes(18, 0xEE));
}

TEST(ImiVarExifDateTimeTest, ExifTextToDateTime)
{
    // The EXIF text form; a text that does not read, or a date that does not
    // exist, leaves the date as it was.
    const struct {
        const char* text;
        const char* fields; // nullptr: refused
    } cases[] = {
        {"2008:07:15 10:20:30", "2008-07-15 10:20:30"},
        {"2008:07:15   10:20:30", "2008-07-15 10:20:30"}, // a run of blanks for the space
        {"2008:07:1510:20:30", "2008-07-15 10:20:30"},    // or none
        {"0000:00:00 00:00:00", nullptr},
        {"2008:02:30 00:00:00", nullptr},
        {"2008:07:15", nullptr},
        {"2008-07-15 10:20:30", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        // Seeded with a known date so that a refusal can be told apart from a parse: the seed must
        // survive every nullptr row.
        CImiDateTime date(1999, 1, 2, 3, 4, 5);
        EXPECT_EQ(ExifTextToDateTime(c.text, date), c.fields != nullptr) << c.text;
        EXPECT_EQ(Fields(date), c.fields ? c.fields : "1999-01-02 03:04:05") << c.text;
    }
}

TEST(ImiVarExifDateTimeTest, ShiftIsAppliedByCopyTo)
{
    CImiVarExifDateTime shift;
    // The span is read as days, hours, minutes, seconds, so (1, 2, 0, 0) prints as "+ 1 /
    // 02:00:00".
    shift.SetShift('+', CImiDateTimeSpan(1, 2, 0, 0));
    EXPECT_EQ(Text(shift), "+ 1 / 02:00:00");
    // A shift is no date: nothing to write.
    EXPECT_EQ(Raw(shift), B({0xEE}));

    CImiRef<CImiVar> target(new CImiVarExifDateTime(ExifDate(2008, 7, 15, 10, 20, 30)));
    // Copying a shift onto a date adds it to the target, turning 2008-07-15 10:20:30 into
    // 2008-07-16 12:20:30. The target keeps operation '=', so it writes as a plain date.
    shift.CopyTo(target);
    const auto* t = static_cast<const CImiVarExifDateTime*>(target.Get());
    EXPECT_EQ(Fields(t->GetDateTime()), "2008-07-16 12:20:30");
    EXPECT_EQ(t->GetOperation(), '=');
    EXPECT_EQ(Raw(*target), B("2008:07:16 12:20:30"));

    CImiRef<CImiVar> empty;
    // With an empty target, CopyTo creates a new variable that is still a '+' shift rather than a
    // date.
    shift.CopyTo(empty);
    ASSERT_TRUE(empty);
    EXPECT_EQ(static_cast<const CImiVarExifDateTime*>(empty.Get())->GetOperation(), '+');

    CImiVarExifDateTime other;
    // An operation other than '=', '+' or '-' makes the value invalid. ToString then fails and
    // leaves the caller's string as it was.
    other.SetShift('x', CImiDateTimeSpan());
    EXPECT_FALSE(other.IsValid());
    std::string text = "kept";
    EXPECT_FALSE(other.ToString(text, 0));
    EXPECT_EQ(text, "kept");
}

TEST(ImiVarExifDateTimeTest, ShiftsAcrossLeapDaysAndYearEnds)
{
    struct Case {
        CImiDateTime date;
        const char* shift;
        const char* result;
    };
    // Worked edges: 2008 is a leap year, so 02-28 plus one day is 02-29, while in 2009 it is
    // 03-01. A "+" with a negative day count moves backwards. 2008-02-29 plus 365 days lands on
    // 2009-02-28.
    const Case cases[] = {
        {{2008, 2, 28, 12, 0, 0}, "+ 1 / 00:00:00", "2008:02:29 12:00:00"},
        {{2009, 2, 28, 12, 0, 0}, "+ 1 / 00:00:00", "2009:03:01 12:00:00"},
        {{2008, 3, 1, 1, 0, 0}, "- 0 / 02:00:00", "2008:02:29 23:00:00"},
        {{2009, 3, 1, 1, 0, 0}, "- 0 / 02:00:00", "2009:02:28 23:00:00"},
        {{2008, 12, 31, 22, 0, 0}, "+ 0 / 03:00:00", "2009:01:01 01:00:00"},
        {{2009, 1, 1, 0, 0, 0}, "- 1 / 00:00:01", "2008:12:30 23:59:59"},
        {{2008, 2, 29, 0, 0, 0}, "+ 365 / 00:00:00", "2009:02:28 00:00:00"},
        {{2000, 2, 29, 8, 0, 0}, "- 366 / 00:00:00", "1999:02:28 08:00:00"},
        {{2008, 7, 15, 10, 0, 0}, "+ -1 / 00:00:00", "2008:07:14 10:00:00"},
    };
    for (const Case& c : cases) {
        CImiVarExifDateTime shift;
        // Each shift text must print back exactly as written, which the next check enforces.
        ASSERT_TRUE(shift.FromString(c.shift, 0)) << c.shift;
        EXPECT_EQ(Text(shift), c.shift);
        // A fresh target per row, so one shift is never applied on top of another.
        CImiRef<CImiVar> target(new CImiVarExifDateTime);
        static_cast<CImiVarExifDateTime*>(target.Get())->SetDateTime(c.date);
        shift.CopyTo(target);
        EXPECT_EQ(Raw(*target), B(c.result)) << Fields(c.date) << " " << c.shift;
    }
}

TEST(ImiVarExifDateTimeTest, FromString)
{
    struct Case {
        const char* text;
        bool ok;
        int operation;
        const char* shown; // ToString afterwards
    };
    CImiVarExifDateTime sample;
    sample.SetShift('-', CImiDateTimeSpan(0, 0, 30, 0));
    // The first rows show that blanks around the text and missing zero padding are accepted, and
    // that the printed form is normalised. A shift without seconds, a lone sign, or blank text is
    // refused. A plain EXIF date is accepted as operation '='.
    const Case cases[] = {
        {"- 0 / 00:30:00", true, '-', "- 0 / 00:30:00"},
        {"  +1/2:3:4  ", true, '+', "+ 1 / 02:03:04"},
        {"+ 1 / 02:00", false, '=', nullptr},
        {"+", false, '=', nullptr},
        {"x", false, '=', nullptr},
        {"", false, '=', nullptr},
        {"   ", false, '=', nullptr},
        {"Invalid DateTime", false, '=', nullptr},
        {"2008:07:15 10:20:30", true, '=', nullptr},
    };
    for (const Case& c : cases) {
        // Every row starts from the same plain date, so operation '=' and an unchanged text show
        // that nothing was taken over.
        CImiVarExifDateTime v = ExifDate(2001, 1, 1, 1, 1, 1);
        const std::string before = Text(v);
        EXPECT_EQ(v.FromString(c.text, 0), c.ok) << c.text;
        EXPECT_EQ(v.GetOperation(), c.operation) << c.text;
        if (c.shown) {
            EXPECT_EQ(Text(v), c.shown);
        }
        if (!c.ok) {
            EXPECT_EQ(Text(v), before) << c.text;
        }
    }
    CImiVarExifDateTime v;
    ASSERT_TRUE(v.FromString("2008:07:15 10:20:30", 0));
    EXPECT_EQ(Fields(v.GetDateTime()), "2008-07-15 10:20:30");
    // What ToString writes reads back (in the user's locale).
    CImiVarExifDateTime back;
    // Round trip: whatever ToString writes in the current locale must parse back to an equal
    // value.
    ASSERT_TRUE(back.FromString(Text(v), 0)) << Text(v);
    EXPECT_EQ(back.Compare(&v), 0);
}

TEST(ImiVarIptcDateTest, RawAndText)
{
    CImiVarIptcDate v;
    // The IPTC date raw form is exactly 8 digits. The 9-byte, 7-byte and non-digit inputs below
    // are refused and the stored date remains.
    ASSERT_TRUE(SetRaw(v, B("20080715"), 8));
    EXPECT_EQ(Fields(v.GetDate()), "2008-07-15 00:00:00");
    EXPECT_EQ(Raw(v), B("20080715"));
    EXPECT_FALSE(SetRaw(v, B("200807150"), 9));
    EXPECT_FALSE(SetRaw(v, B("2008071"), 7));
    EXPECT_FALSE(SetRaw(v, B("abcdefgh"), 8));
    EXPECT_EQ(Fields(v.GetDate()), "2008-07-15 00:00:00");

    EXPECT_EQ(Text(v), v.GetDate().FormatText(CImiDateTime::DateValueOnly));
    CImiVarIptcDate back;
    ASSERT_TRUE(back.FromString(Text(v), 0));
    EXPECT_EQ(back.Compare(&v), 0);
    EXPECT_FALSE(back.FromString("not a date", 0));
    EXPECT_EQ(back.Compare(&v), 0);
    // A full ISO date-time is accepted, but only its date part is kept.
    ASSERT_TRUE(back.FromString("2009-02-03T04:05:06", 0));
    EXPECT_EQ(Fields(back.GetDate()), "2009-02-03 00:00:00");

    // An impossible date is read as invalid and never written.
    ASSERT_FALSE(SetRaw(v, B("00000000"), 8));
    EXPECT_FALSE(v.GetDate().IsValid());
    EXPECT_EQ(Raw(v), B({0xEE}));
    Bytes small(7, 0xEE);
    // back holds a valid date, so this fails only because 7 bytes cannot hold the 8 characters.
    EXPECT_FALSE(back.GetRaw(small.data(), 7, IMI_LITTLE_ENDIAN));
}

// Parses an 11-byte time-with-zone. The EXPECT inside reports a bad fixture at the call site's
// test.
CImiVarIptcTime IptcTime(const char* raw)
{
    CImiVarIptcTime v;
    EXPECT_TRUE(SetRaw(v, B(raw), 11)) << raw;
    return v;
}

TEST(ImiVarIptcTimeTest, RawWithZone)
{
    CImiVarIptcTime v = IptcTime("102030+0200");
    EXPECT_TRUE(v.IsValid());
    EXPECT_EQ(v.GetZoneSign(), '+');
    EXPECT_EQ(v.GetZoneOffset().GetHours(), 2);
    // A time-only value carries the date 1899-12-30 in its date part.
    EXPECT_EQ(Fields(v.GetTime()), "1899-12-30 10:20:30");
    EXPECT_EQ(Raw(v), B("102030+0200"));
    EXPECT_EQ(Text(v), v.GetTime().FormatText(CImiDateTime::TimeValueOnly) + " + 02:00");

    CImiVarIptcTime west;
    west.SetTime(CImiDateTime(1899, 12, 30, 23, 59, 59));
    // A negative zone of 5 h 30 is written as "-0530" after the six time digits.
    west.SetZone('-', CImiDateTimeSpan(0, 5, 30, 0));
    EXPECT_EQ(Raw(west), B("235959-0530"));

    EXPECT_FALSE(SetRaw(v, B("102030+020"), 10));
    EXPECT_FALSE(SetRaw(v, B("102030+02000"), 12));
    EXPECT_FALSE(SetRaw(v, B("1020x0+0200"), 11));
    EXPECT_EQ(Raw(v), B("102030+0200"));

    // A time that does not exist is stored invalid and never written.
    CImiVarIptcTime bad;
    // Hour 25 does not exist, so the time is stored invalid and yields nothing to write.
    EXPECT_FALSE(SetRaw(bad, B("250000+0100"), 11));
    EXPECT_EQ(Raw(bad), B({0xEE}));
}

TEST(ImiVarIptcTimeTest, CloneAndCopyCarryTheTimeOnly)
{
    const CImiVarIptcTime v = IptcTime("102030+0200");
    CImiRef<CImiVar> clone = v.Clone();
    // The clone carries the time but not the zone sign, so it is invalid and writes nothing.
    EXPECT_FALSE(clone->IsValid());
    EXPECT_EQ(Raw(*clone), B({0xEE})); // no sign: nothing is written

    // A time parsed from text keeps the file's zone when copied in.
    CImiVarIptcTime parsed;
    // Text without a zone sets the time only, leaving the value invalid until a zone is known.
    ASSERT_TRUE(parsed.FromString("11:00:00", 0));
    EXPECT_FALSE(parsed.IsValid());
    CImiRef<CImiVar> target(new CImiVarIptcTime(v));
    static_cast<CImiVarIptcTime*>(target.Get())->SetZone('+', CImiDateTimeSpan(0, 2, 0, 0));
    // CopyTo keeps the target's zone, +0200, and takes over only the time, 11:00:00, giving
    // "110000+0200".
    parsed.CopyTo(target);
    EXPECT_TRUE(target->IsValid());
    EXPECT_EQ(Raw(*target), B("110000+0200"));
}

TEST(ImiVarIptcTimeTest, FromString)
{
    CImiVarIptcTime v = IptcTime("102030+0200");
    ASSERT_TRUE(v.FromString("11:00:00", 0));
    EXPECT_EQ(Raw(v), B("110000+0200"));
    // Both the spaced form " - 05:30" and the compact "+0100" are accepted for the zone. Text
    // without a zone keeps the zone already stored.
    ASSERT_TRUE(v.FromString("12:00:00 - 05:30", 0));
    EXPECT_EQ(Raw(v), B("120000-0530"));
    ASSERT_TRUE(v.FromString("13:14:15+0100", 0));
    EXPECT_EQ(Raw(v), B("131415+0100"));
    EXPECT_FALSE(v.FromString("nonsense + 01:00", 0));
    EXPECT_FALSE(v.FromString("", 0));
    EXPECT_EQ(Raw(v), B("131415+0100"));

    // Its own text reads back, zone included.
    CImiVarIptcTime back;
    ASSERT_TRUE(back.FromString(Text(v), 0)) << Text(v);
    EXPECT_EQ(Raw(back), Raw(v));
}

TEST(ImiVarSysDateTimeTest, TextAndNoRawForm)
{
    CImiVarSysDateTime v(CImiDateTime(2024, 12, 13, 18, 30, 5));
    // The text form is day.month.year with a 24-hour time.
    EXPECT_EQ(Text(v), "13.12.2024 18:30:05");
    CImiVarSysDateTime back;
    ASSERT_TRUE(back.FromString(Text(v), 0));
    EXPECT_EQ(Fields(back.GetDateTime()), "2024-12-13 18:30:05");
    // Day 32 is refused and the earlier value is kept.
    EXPECT_FALSE(back.FromString("32.12.2024 18:30:05", 0));
    EXPECT_EQ(Fields(back.GetDateTime()), "2024-12-13 18:30:05");
    std::uint8_t buffer[8];
    // This type has no raw form in either direction, yet GetSize still reports 8.
    EXPECT_FALSE(v.GetRaw(buffer, 8, IMI_LITTLE_ENDIAN));
    EXPECT_FALSE(v.SetRaw(buffer, 8, 1, IMI_LITTLE_ENDIAN));
    EXPECT_EQ(v.GetSize(), 8);
}

TEST(ImiVarDateTest, Compare)
{
    CImiVarSysDateTime sys(CImiDateTime(2008, 1, 1, 0, 0, 0));
    CImiVarIptcDate date;
    date.SetDate(CImiDateTime(2008, 1, 1, 0, 0, 0));
    // The same instant held in two different date types does not compare equal. The result is
    // antisymmetric, 1 one way and -1 the other.
    EXPECT_EQ(sys.Compare(&date), 1);
    EXPECT_EQ(date.Compare(&sys), -1);

    CImiVarExifDateTime a = ExifDate(2008, 1, 1, 0, 0, 0), b = ExifDate(2008, 1, 1, 0, 0, 1);
    EXPECT_EQ(a.Compare(&b), -1);
    EXPECT_EQ(b.Compare(&a), 1);
    CImiVarAscii ascii("x", 0);
    // Against a non-date variable the order is nonzero and flips sign when the operands swap.
    EXPECT_EQ(Sign(a.Compare(&ascii)), -Sign(ascii.Compare(&a)));
    EXPECT_NE(a.Compare(&ascii), 0);

    // An invalid date sorts first, whatever the order of the question.
    CImiVarExifDateTime invalid;
    ASSERT_FALSE(SetRaw(invalid, B("0000:00:00 00:00:00"), 19));
    // The invalid date sorts before a valid one from either side of the comparison.
    EXPECT_EQ(invalid.Compare(&a), -1);
    EXPECT_EQ(a.Compare(&invalid), 1);

    CImiVarIptcTime t1 = IptcTime("100000+0200"), t2 = IptcTime("090000-0500");
    // Only clock times are compared: 10:00 is after 09:00, even though with the zones applied
    // 10:00+0200 is 08:00 UTC and 09:00-0500 is 14:00 UTC.
    EXPECT_EQ(t1.Compare(&t2), 1); // zones are not considered
}

} // namespace
