// Zone-less date-time and span types: days since 30 December 1899 as a double,
// as the OLE date is kept, with a validity status.
//
// These never go through the local time zone: a stored 02:30 on the day that
// daylight saving begins stays 02:30, and adding a day adds 86400 seconds.
// Only the text shown to the user follows the user's locale (QLocale patterns).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QLocale;

namespace IMILib {

class CImiDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    CImiDateTimeSpan() = default;
    explicit CImiDateTimeSpan(double days);
    CImiDateTimeSpan(long days, int hours, int minutes, int seconds);

    void SetStatus(DateTimeSpanStatus status) { m_status = status; }
    bool IsValid() const { return m_status == valid; }

    void SetDateTimeSpan(long days, int hours, int minutes, int seconds);

    // Whole days and the parts of the day, each truncated toward zero and with
    // the span's sign.
    long GetDays() const;
    int GetHours() const;
    int GetMinutes() const;
    int GetSeconds() const;
    // The span rounded to whole seconds.
    std::int64_t GetSecondsRounded() const;

    // %D whole days, %H %M %S two-digit hours, minutes and seconds, %% a percent sign.
    std::string Format(std::string_view format) const;

    CImiDateTimeSpan operator+(const CImiDateTimeSpan& other) const;
    CImiDateTimeSpan operator-(const CImiDateTimeSpan& other) const;
    CImiDateTimeSpan operator-() const;
    bool operator==(const CImiDateTimeSpan& other) const;
    bool operator<(const CImiDateTimeSpan& other) const;

private:
    double m_span = 0;
    DateTimeSpanStatus m_status = valid;
};

class CImiDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };
    // Flags of FormatText and ParseDateTime, numbered as the OLE variant flags.
    enum : unsigned { TimeValueOnly = 1, DateValueOnly = 2 };

    // 1 January 100 00:00:00 and 31 December 9999 23:59:59.
    static constexpr double kMinDate = -657434.0;
    static constexpr double kMaxDate = 2958465.99999;

    // 30 December 1899 00:00:00, valid.
    CImiDateTime() = default;
    // An OLE date; invalid when it is not finite or outside the years 100 to 9999.
    explicit CImiDateTime(double oleDate);
    CImiDateTime(int year, int month, int day, int hour, int minute, int second);

    void SetStatus(DateTimeStatus status) { m_status = status; }
    bool IsValid() const { return m_status == valid; }
    double GetOleDate() const { return m_dt; }

    // Each answers whether the fields make a date of the Gregorian calendar in
    // the years 100 to 9999 (month 1-12, day within the month, hour 0-23,
    // minute and second 0-59). On failure the status becomes invalid.
    bool SetDateTime(int year, int month, int day, int hour, int minute, int second);
    // The date at midnight.
    bool SetDate(int year, int month, int day);
    // The time of day on 30 December 1899 (day 0).
    bool SetTime(int hour, int minute, int second);

    // The fields; -1 when the date is not valid. Day of week 1 is Sunday.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;

    // Seconds since 30 December 1899 00:00:00, rounded; 0 when not valid.
    std::int64_t GetSerialSeconds() const;
    // The date part alone (midnight) and the time part alone (on day 0).
    CImiDateTime GetDatePart() const;
    CImiDateTime GetTimePart() const;

    // %Y four-digit year, %y two-digit year, %m %d %H %M %S two digits, %% a
    // percent sign; other characters are copied. "Invalid DateTime" when the
    // date is not valid.
    std::string Format(std::string_view format) const;

    // The text for the user, in the user's locale (QLocale::system()) or the
    // given one: date and time, the date alone at midnight, the time alone on
    // day 0; always with seconds and a four-digit year.
    std::string FormatText(unsigned flags = 0) const;
    std::string FormatText(unsigned flags, const QLocale& locale) const;

    // Reads what FormatText writes, the EXIF form "YYYY:MM:DD HH:MM:SS", ISO
    // 8601 ("YYYY-MM-DD", "YYYYMMDD", with "T" or a blank and a time, a zone
    // being ignored), and dates or times alone. A time alone lies on day 0, a
    // date alone at midnight. On failure the value is left as it was.
    bool ParseDateTime(std::string_view text, unsigned flags = 0);
    bool ParseDateTime(std::string_view text, unsigned flags, const QLocale& locale);

    // Total order: not-valid dates first (equal among themselves), then by
    // the instant rounded to seconds.
    int CompareTo(const CImiDateTime& other) const;

    CImiDateTime operator+(const CImiDateTimeSpan& span) const;
    CImiDateTime operator-(const CImiDateTimeSpan& span) const;
    CImiDateTime& operator+=(const CImiDateTimeSpan& span);
    CImiDateTime& operator-=(const CImiDateTimeSpan& span);
    CImiDateTimeSpan operator-(const CImiDateTime& other) const;
    // Comparisons of valid dates; false whenever either is not valid, as on the
    // platform, except that two dates of the same status and instant are equal.
    bool operator==(const CImiDateTime& other) const;
    bool operator!=(const CImiDateTime& other) const { return !(*this == other); }
    bool operator<(const CImiDateTime& other) const;
    bool operator>(const CImiDateTime& other) const { return other < *this; }
    bool operator<=(const CImiDateTime& other) const;
    bool operator>=(const CImiDateTime& other) const { return other <= *this; }

    // Sets the value from serial seconds; invalid outside the years 100-9999.
    void SetSerialSeconds(std::int64_t seconds);

private:
    double m_dt = 0;
    DateTimeStatus m_status = valid;
};

// The text of an invalid date.
constexpr const char* IMI_INVALID_DATETIME_TEXT = "Invalid DateTime";

// A date and time in a fixed form, its fields as written and not yet checked
// against the calendar.
struct ImiWrittenDateTime {
    int year = 0, month = 0, day = 0;
    bool hasTime = false;
    int hour = 0, minute = 0, second = 0;
    std::string fraction; // the digits after the seconds' point
};

// The fixed forms "YYYY-MM-DD" or "YYYY:MM:DD", then "T" or a blank and
// "hh:mm[:ss[.fff]]" and a zone, which is passed over. Text (what
// ParseDateTime reads) also takes "YYYYMMDD", blanks before the time and the
// zone, a comma before the fraction and only a well-formed zone; XMP, as
// programs write it, takes either separator at each place of the date and
// looks only at the first character of the zone.
enum class ImiDateForm { Text, Xmp };
std::optional<ImiWrittenDateTime> ImiParseWrittenDateTime(std::string_view text, ImiDateForm form);

} // namespace IMILib
