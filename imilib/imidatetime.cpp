/*
 * Converts between calendar fields, OLE automation dates (days counted from 30 December 1899, the
 * time of day as the fraction) and whole seconds from that same day, and turns dates into text and
 * back. CImiDateTime holds the OLE double. Its field reads, comparisons and arithmetic go through
 * GetSerialSeconds, which unfolds negative OLE values and rounds to the second, and its writes
 * through SetSerialSeconds, which checks the range. Parsing tries the fixed EXIF and ISO forms
 * first, then patterns built from the QLocale's formats, which are split into tokens, matched,
 * formatted and rejoined here. CImiDateTimeSpan holds a length in days and derives its parts from
 * the rounded seconds.
 */
#include "imilib/imidatetime.h"

#include <cmath>
#include <limits>
#include <vector>

#include <QLocale>
#include <QString>

#include "imilib/imitextscanner.h"

namespace IMILib {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Days from 1 January 1970 to 30 December 1899.
constexpr std::int64_t kOleEpochFromUnix = -25569;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March so that the leap day ends the year; January and February belong
    // to the year before.
    y -= m <= 2;
    // An era is 400 years, 146097 days (400 × 365 + 97 leap days); subtracting 399 first makes the
    // division round down for negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // doy is the day of the March-based year; (153 × index + 2) / 5 gives the days before each
    // month: 0 for March, 31 for April.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The final subtraction makes 1970-01-01 day 0. Traced: y 1969, era 4, yoe 369, doy 306, doe
    // 135080, and 4 × 146097 + 135080 − 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& year, int& month, int& day)
{
    // The inverse of DaysFromCivil, with the same March-based year and 400-year eras.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Removing the leap days counted so far within the era turns doe into a plain 365-day count
    // before the division.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Month index 0 is March and 10 and 11 are January and February, which also belong to the
    // following calendar year.
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

bool IsLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12; FieldsValid checks the month before it calls this, which keeps the index
    // in range.
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

bool FieldsValid(int y, int mo, int d, int h, int mi, int s)
{
    // Years 100 to 9999 only, and a second of 60 is refused.
    return y >= 100 && y <= 9999 && mo >= 1 && mo <= 12 && d >= 1 && d <= DaysInMonth(y, mo) && h >= 0 &&
           h <= 23 && mi >= 0 && mi <= 59 && s >= 0 && s <= 59;
}

// Negative OLE dates are not continuous: the fraction is the time of day
// counted forward from the day's start (-1.25 is 29 December 1899 06:00).
double OleToLinear(double dt)
{
    if (dt >= 0)
        return dt;
    // Unfolds a negative value onto a continuous line: -1.25 has whole -1 and gives -1 - (-0.25) =
    // -0.75, three quarters of a day before the epoch, that is 29 December 06:00.
    const double whole = std::ceil(dt);
    return whole - (dt - whole);
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    // Rounds toward minus infinity: FloorDiv(-1, 86400) is -1, where plain division gives 0.
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

const std::int64_t kMinSerial = static_cast<std::int64_t>(CImiDateTime::kMinDate) * kSecondsPerDay;
// The last second of the day before day 2958466, the first day that the OLE-date constructor
// refuses.
const std::int64_t kMaxSerial = 2958466 * kSecondsPerDay - 1;

struct Fields {
    // Defaults to the epoch day at midnight, day 0 of the serial count.
    int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};

bool SerialToFields(std::int64_t serial, Fields& f)
{
    // Flooring keeps the second of the day in 0 to 86399 even before the epoch: serial -1 is day
    // -1 at second 86399, 29 December 1899 23:59:59. Always answers true.
    const std::int64_t days = FloorDiv(serial, kSecondsPerDay);
    const std::int64_t sod = serial - days * kSecondsPerDay;
    CivilFromDays(days + kOleEpochFromUnix, f.year, f.month, f.day);
    f.hour = static_cast<int>(sod / 3600);
    f.minute = static_cast<int>(sod / 60 % 60);
    f.second = static_cast<int>(sod % 60);
    return true;
}

std::int64_t FieldsToSerial(int y, int mo, int d, int h, int mi, int s)
{
    // No range check here; its only caller, SetDateTime, runs FieldsValid first.
    const std::int64_t days =
        DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) - kOleEpochFromUnix;
    return days * kSecondsPerDay + h * 3600 + mi * 60 + s;
}

std::string Pad2(int v)
{
    return ImiFormatPadded(v, 2);
}

// ---- Locale patterns -----------------------------------------------------------

enum class TokenKind { Literal, Day, Month, Year, Hour12Able, Hour24, Minute, Second, Msec, AmPm, Zone };

// count is the length of the letter run ("yyyy" is 4); literal is used only by Literal tokens.
struct Token {
    TokenKind kind;
    int count = 0;
    QString literal;
};

bool IsPatternLetter(QChar c)
{
    const char16_t u = c.unicode();
    // Any other character, letters included, is literal text even when not quoted.
    return u == 'd' || u == 'M' || u == 'y' || u == 'h' || u == 'H' || u == 'm' || u == 's' || u == 'z' ||
           u == 'a' || u == 'A' || u == 't';
}

std::vector<Token> TokenizePattern(const QString& pattern)
{
    std::vector<Token> tokens;
    // Adjacent literal pieces merge, so a pattern never yields two Literal tokens in a row.
    auto addLiteral = [&tokens](const QString& s) {
        if (!tokens.empty() && tokens.back().kind == TokenKind::Literal)
            tokens.back().literal += s;
        else
            tokens.push_back({TokenKind::Literal, 0, s});
    };
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = pattern[i];
        if (c == u'\'') {
            // Two apostrophes stand for one, outside quotes and inside them; a quote left open
            // runs to the end of the pattern, and i = j + 1 then ends the loop.
            if (i + 1 < n && pattern[i + 1] == u'\'') {
                addLiteral(QStringLiteral("'"));
                i += 2;
                continue;
            }
            qsizetype j = i + 1;
            QString lit;
            while (j < n) {
                if (pattern[j] == u'\'') {
                    if (j + 1 < n && pattern[j + 1] == u'\'') {
                        lit += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                lit += pattern[j++];
            }
            addLiteral(lit);
            i = j + 1;
            continue;
        }
        if (!IsPatternLetter(c)) {
            addLiteral(QString(c));
            ++i;
            continue;
        }
        if (c == u'a' || c == u'A') {
            // "a", "A", "ap" and "AP" all become one AmPm token, the trailing p or P being
            // consumed.
            i += (i + 1 < n && (pattern[i + 1] == u'p' || pattern[i + 1] == u'P')) ? 2 : 1;
            tokens.push_back({TokenKind::AmPm, 1, {}});
            continue;
        }
        qsizetype j = i;
        // A run of one letter is one token: "MMM" is Month with count 3, "HH" Hour24 with count 2.
        while (j < n && pattern[j] == c)
            ++j;
        const int count = static_cast<int>(j - i);
        TokenKind kind = TokenKind::Literal;
        switch (c.unicode()) {
        case 'd':
            kind = TokenKind::Day;
            break;
        case 'M':
            kind = TokenKind::Month;
            break;
        case 'y':
            kind = TokenKind::Year;
            break;
        case 'h':
            kind = TokenKind::Hour12Able;
            break;
        case 'H':
            kind = TokenKind::Hour24;
            break;
        case 'm':
            kind = TokenKind::Minute;
            break;
        case 's':
            kind = TokenKind::Second;
            break;
        case 'z':
            kind = TokenKind::Msec;
            break;
        case 't':
            kind = TokenKind::Zone;
            break;
        }
        tokens.push_back({kind, count, {}});
        i = j;
    }
    return tokens;
}

bool HasToken(const std::vector<Token>& tokens, TokenKind kind)
{
    for (const Token& t : tokens)
        if (t.kind == kind)
            return true;
    return false;
}

// Rebuilds a pattern from tokens (quoting literals).
QString JoinPattern(const std::vector<Token>& tokens)
{
    QString out;
    for (const Token& t : tokens) {
        switch (t.kind) {
        case TokenKind::Literal: {
            QString lit = t.literal;
            // A literal is quoted when it holds a letter or an apostrophe, with each apostrophe
            // doubled inside: o'clock becomes 'o''clock', so retokenizing gives the same literal
            // back.
            bool plain = true;
            for (QChar c : lit)
                if (c.isLetter() || c == u'\'')
                    plain = false;
            if (plain) {
                out += lit;
            } else {
                lit.replace(QStringLiteral("'"), QStringLiteral("''"));
                out += u'\'' + lit + u'\'';
            }
            break;
        }
        case TokenKind::Day:
            out += QString(t.count, u'd');
            break;
        case TokenKind::Month:
            out += QString(t.count, u'M');
            break;
        case TokenKind::Year:
            out += QString(t.count, u'y');
            break;
        case TokenKind::Hour12Able:
            out += QString(t.count, u'h');
            break;
        case TokenKind::Hour24:
            out += QString(t.count, u'H');
            break;
        case TokenKind::Minute:
            out += QString(t.count, u'm');
            break;
        case TokenKind::Second:
            out += QString(t.count, u's');
            break;
        case TokenKind::Msec:
            out += QString(t.count, u'z');
            break;
        case TokenKind::AmPm:
            // Always written "AP", whichever of the accepted spellings the source pattern used.
            out += QStringLiteral("AP");
            break;
        case TokenKind::Zone:
            out += QString(t.count, u't');
            break;
        }
    }
    return out;
}

// Drops the zone fields (our dates have no zone) and the blanks they leave.
QString WithoutZone(const QString& pattern)
{
    std::vector<Token> tokens;
    for (Token& t : TokenizePattern(pattern))
        if (t.kind != TokenKind::Zone)
            tokens.push_back(std::move(t));
    // simplified() trims and collapses the blank runs that the dropped zone leaves: "HH:mm:ss t"
    // becomes "HH:mm:ss".
    return JoinPattern(tokens).simplified();
}

QString DisplayDatePattern(const QLocale& locale)
{
    std::vector<Token> tokens = TokenizePattern(locale.dateFormat(QLocale::ShortFormat));
    // Forces four-digit years: "d/M/yy" becomes "d/M/yyyy".
    for (Token& t : tokens)
        if (t.kind == TokenKind::Year)
            t.count = 4;
    // A short format that lacks a year, month or day is replaced by the ISO order.
    if (!HasToken(tokens, TokenKind::Year) || !HasToken(tokens, TokenKind::Month) ||
        !HasToken(tokens, TokenKind::Day))
        return QStringLiteral("yyyy-MM-dd");
    return JoinPattern(tokens);
}

QString DisplayTimePattern(const QLocale& locale)
{
    const QString p = WithoutZone(locale.timeFormat(QLocale::LongFormat));
    const std::vector<Token> tokens = TokenizePattern(p);
    // The locale's long time without its zone is used only when it shows hours, minutes and
    // seconds.
    if (HasToken(tokens, TokenKind::Second) && HasToken(tokens, TokenKind::Minute) &&
        (HasToken(tokens, TokenKind::Hour12Able) || HasToken(tokens, TokenKind::Hour24)))
        return p;
    return QStringLiteral("HH:mm:ss");
}

struct Parsed {
    int year = -1, month = -1, day = -1;
    // hour starts at -1 so that a pattern with minutes but no hour fails validation, while missing
    // minutes and seconds count as 0.
    int hour = -1, minute = 0, second = 0;
    int ampm = -1; // 0 AM, 1 PM
    bool hasDate = false, hasTime = false;
};

// Marks that some locales put into their patterns; they separate like blanks.
bool IsSoftBlank(QChar c)
{
    const char16_t u = c.unicode();
    return c.isSpace() || u == 0x200E || u == 0x200F || u == 0x061C || u == 0x202F || u == 0x00A0;
}

void SkipSoftBlanks(const QString& s, qsizetype& pos)
{
    while (pos < s.size() && IsSoftBlank(s[pos]))
        ++pos;
}

bool ReadNumber(const QString& s, qsizetype& pos, int maxDigits, int& value, int* digits = nullptr)
{
    // Takes digits greedily up to maxDigits, so with two digits allowed "2405" reads 24 and leaves
    // 05. QChar::digitValue also accepts the decimal digits of other scripts. pos moves only on
    // success.
    SkipSoftBlanks(s, pos);
    qsizetype i = pos;
    int v = 0;
    int n = 0;
    while (i < s.size() && n < maxDigits) {
        const int d = s[i].digitValue();
        if (d < 0)
            break;
        v = v * 10 + d;
        ++n;
        ++i;
    }
    if (n == 0)
        return false;
    value = v;
    if (digits)
        *digits = n;
    pos = i;
    return true;
}

// The longest of the candidate names that the text has at pos (case ignored).
int MatchName(const QString& s, qsizetype& pos, const QStringList& names, const std::vector<int>& values)
{
    SkipSoftBlanks(s, pos);
    qsizetype best = 0;
    int bestValue = -1;
    for (qsizetype k = 0; k < names.size(); ++k) {
        const QString& name = names[k];
        // A name no longer than the best match so far is skipped, so a full name beats its
        // abbreviation when both match; empty names from the locale never match.
        if (name.isEmpty() || name.size() <= best)
            continue;
        if (QStringView(s).mid(pos, name.size()).compare(name, Qt::CaseInsensitive) == 0) {
            best = name.size();
            bestValue = values[static_cast<size_t>(k)];
        }
    }
    // On failure the answer is -1 and pos stays past the skipped blanks; every caller then gives
    // up on the pattern.
    if (bestValue >= 0)
        pos += best;
    return bestValue;
}

bool MatchPattern(const QString& s, const std::vector<Token>& tokens, const QLocale& locale, Parsed& out)
{
    Parsed p;
    qsizetype pos = 0;
    const bool twelveHour = HasToken(tokens, TokenKind::AmPm);
    for (const Token& t : tokens) {
        switch (t.kind) {
        case TokenKind::Literal:
            for (QChar c : t.literal) {
                // A blank in the pattern matches any run of soft blanks in the text, none
                // included; other characters are compared case-folded, and blanks in the text may
                // precede them.
                if (IsSoftBlank(c)) {
                    SkipSoftBlanks(s, pos);
                    continue;
                }
                SkipSoftBlanks(s, pos);
                if (pos >= s.size() || s[pos].toCaseFolded() != c.toCaseFolded())
                    return false;
                ++pos;
            }
            break;
        case TokenKind::Day:
            if (t.count >= 3) {
                QStringList names;
                std::vector<int> values;
                for (int d = 1; d <= 7; ++d) {
                    // Long, short and narrow names, each in context and standalone form, all
                    // carrying the weekday number d. The name is consumed but sets no field, so
                    // the date must come from the other tokens.
                    for (auto f : {QLocale::LongFormat, QLocale::ShortFormat, QLocale::NarrowFormat}) {
                        names << locale.dayName(d, f) << locale.standaloneDayName(d, f);
                        values.push_back(d);
                        values.push_back(d);
                    }
                }
                if (MatchName(s, pos, names, values) < 0)
                    return false;
            } else if (!ReadNumber(s, pos, 2, p.day)) {
                return false;
            }
            p.hasDate = true;
            break;
        case TokenKind::Month:
            if (t.count >= 3) {
                QStringList names;
                std::vector<int> values;
                for (int m = 1; m <= 12; ++m) {
                    // Long and short month names in both forms; each pushes two values to stay
                    // aligned with the two names.
                    for (auto f : {QLocale::LongFormat, QLocale::ShortFormat}) {
                        names << locale.monthName(m, f) << locale.standaloneMonthName(m, f);
                        values.push_back(m);
                        values.push_back(m);
                    }
                }
                p.month = MatchName(s, pos, names, values);
                if (p.month < 0)
                    return false;
            } else if (!ReadNumber(s, pos, 2, p.month)) {
                return false;
            }
            p.hasDate = true;
            break;
        case TokenKind::Year: {
            int digits = 0;
            if (!ReadNumber(s, pos, 4, p.year, &digits))
                return false;
            // Two digits: the window of the platform, 1930 to 2029.
            if (digits <= 2)
                p.year += p.year < 30 ? 2000 : 1900;
            p.hasDate = true;
            break;
        }
        case TokenKind::Hour12Able:
        case TokenKind::Hour24:
            // Both hour kinds read up to two digits; the 12-hour conversion waits until the whole
            // text has matched.
            if (!ReadNumber(s, pos, 2, p.hour))
                return false;
            p.hasTime = true;
            break;
        case TokenKind::Minute:
            if (!ReadNumber(s, pos, 2, p.minute))
                return false;
            p.hasTime = true;
            break;
        case TokenKind::Second:
            if (!ReadNumber(s, pos, 2, p.second))
                return false;
            p.hasTime = true;
            break;
        case TokenKind::Msec: {
            int ignored = 0;
            // Milliseconds must be present when the pattern has them, but are dropped.
            if (!ReadNumber(s, pos, 3, ignored))
                return false;
            break;
        }
        case TokenKind::AmPm: {
            // The English markers are accepted beside the locale's, and matching ignores case, so
            // "pm" works in any locale.
            QStringList names{locale.amText(), locale.pmText(), QStringLiteral("AM"), QStringLiteral("PM")};
            p.ampm = MatchName(s, pos, names, {0, 1, 0, 1});
            if (p.ampm < 0)
                return false;
            break;
        }
        case TokenKind::Zone:
            break;
        }
    }
    SkipSoftBlanks(s, pos);
    // The whole text must be consumed; trailing soft blanks are allowed.
    if (pos != s.size())
        return false;
    if (twelveHour && p.hasTime) {
        const bool hasHour12 = HasToken(tokens, TokenKind::Hour12Able);
        // Only an 'h' hour is converted: 12 AM gives 0, 12 PM 12, 3 PM 15. An 'H' hour beside a
        // marker is kept as written.
        if (hasHour12) {
            if (p.hour < 1 || p.hour > 12)
                return false;
            p.hour = p.hour % 12 + (p.ampm == 1 ? 12 : 0);
        }
    }
    // out is written only when the whole pattern matched.
    out = p;
    return true;
}

QString FormatPattern(const std::vector<Token>& tokens, const Fields& f, const QLocale& locale, int dayOfWeek)
{
    QString out;
    const bool twelveHour = HasToken(tokens, TokenKind::AmPm);
    auto num = [](int v, int width) { return QString::fromStdString(ImiFormatPadded(v, width)); };
    for (const Token& t : tokens) {
        switch (t.kind) {
        case TokenKind::Literal:
            out += t.literal;
            break;
        case TokenKind::Day:
            // Three letters give the short weekday name, four or more the long one; one or two
            // give the day number with that width.
            if (t.count >= 4)
                out += locale.dayName(dayOfWeek, QLocale::LongFormat);
            else if (t.count == 3)
                out += locale.dayName(dayOfWeek, QLocale::ShortFormat);
            else
                out += num(f.day, t.count);
            break;
        case TokenKind::Month:
            if (t.count >= 4)
                out += locale.monthName(f.month, QLocale::LongFormat);
            else if (t.count == 3)
                out += locale.monthName(f.month, QLocale::ShortFormat);
            else
                out += num(f.month, t.count);
            break;
        case TokenKind::Year:
            // Up to two letters give the last two digits (2005 gives 05); three or more give four
            // digits.
            out += t.count <= 2 ? num(f.year % 100, 2) : num(f.year, 4);
            break;
        case TokenKind::Hour12Able:
            // With a marker the clock runs 12, 1 to 11: hour 0 shows 12 and hour 13 shows 1.
            if (twelveHour)
                out += num(f.hour % 12 == 0 ? 12 : f.hour % 12, t.count);
            else
                out += num(f.hour, t.count);
            break;
        case TokenKind::Hour24:
            out += num(f.hour, t.count);
            break;
        case TokenKind::Minute:
            out += num(f.minute, t.count);
            break;
        case TokenKind::Second:
            out += num(f.second, t.count);
            break;
        case TokenKind::Msec:
            // No fraction of a second is stored, so this is always zeros.
            out += num(0, t.count >= 3 ? 3 : 1);
            break;
        case TokenKind::AmPm:
            out += f.hour < 12 ? locale.amText() : locale.pmText();
            break;
        case TokenKind::Zone:
            break;
        }
    }
    return out;
}

void AddUnique(std::vector<QString>& list, const QString& p)
{
    // Keeps the first occurrence, so the list keeps the order of preference and each pattern is
    // tried once; empty locale formats are dropped.
    if (p.isEmpty())
        return;
    for (const QString& q : list)
        if (q == p)
            return;
    list.push_back(p);
}

// ---- Fixed forms (EXIF, ISO 8601) ------------------------------------------------

bool IsDigit(char c)
{
    // ASCII digits only, unlike ReadNumber for locale text.
    return c >= '0' && c <= '9';
}

// Exactly n digits at pos.
bool Digits(std::string_view s, size_t& pos, size_t n, int& value)
{
    // On failure neither pos nor value changes.
    if (pos + n > s.size())
        return false;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!IsDigit(s[pos + i]))
            return false;
        v = v * 10 + (s[pos + i] - '0');
    }
    value = v;
    pos += n;
    return true;
}

bool Char(std::string_view s, size_t& pos, char c)
{
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

void SkipBlanks(std::string_view s, size_t& pos)
{
    while (pos < s.size() && s[pos] == ' ')
        ++pos;
}

// After the time: nothing, "Z" or "z", or a sign with "hh", "hh:mm" or "hhmm".
bool ZoneToEnd(std::string_view s, size_t pos)
{
    SkipBlanks(s, pos);
    if (pos == s.size())
        return true;
    // A zone is accepted and ignored: the clock time is what we keep.
    if (s[pos] == 'Z' || s[pos] == 'z')
        return pos + 1 == s.size();
    if (s[pos] != '+' && s[pos] != '-')
        return false;
    ++pos;
    int zh = 0, zm = 0;
    if (!Digits(s, pos, 2, zh))
        return false;
    // The colon is optional: "+02", "+0200" and "+02:00" pass, as does "+02:" because no minutes
    // are required at the end; "+023" fails. The zone's value is never used.
    Char(s, pos, ':');
    if (pos < s.size() && !Digits(s, pos, 2, zm))
        return false;
    return pos == s.size();
}

bool ParseFixedForms(std::string_view s, Parsed& p)
{
    // The date is always copied; the time only when the text had one.
    const std::optional<ImiWrittenDateTime> w = ImiParseWrittenDateTime(s, ImiDateForm::Text);
    if (!w)
        return false;
    Parsed q;
    q.year = w->year;
    q.month = w->month;
    q.day = w->day;
    q.hasDate = true;
    if (w->hasTime) {
        q.hour = w->hour;
        q.minute = w->minute;
        q.second = w->second;
        q.hasTime = true;
    }
    p = q;
    return true;
}

bool ApplyParsed(const Parsed& p, unsigned flags, CImiDateTime& out)
{
    // The parts that the flags drop or the text lacks fall back to the epoch day and midnight, so
    // a time alone lands on 30 December 1899.
    int y = 1899, mo = 12, d = 30, h = 0, mi = 0, s = 0;
    if (p.hasDate && !(flags & CImiDateTime::TimeValueOnly)) {
        y = p.year;
        mo = p.month;
        d = p.day;
    }
    if (p.hasTime && !(flags & CImiDateTime::DateValueOnly)) {
        h = p.hour;
        mi = p.minute;
        s = p.second;
    }
    // A locale pattern that yields only part of a date, such as day and month, fails here.
    if (p.hasDate && (p.year < 0 || p.month < 0 || p.day < 0))
        return false;
    // The fields must be valid even when a part is dropped by the flags.
    if (p.hasDate && !FieldsValid(p.year, p.month, p.day, 0, 0, 0))
        return false;
    // The time is checked with a neutral date so only its own fields can fail.
    if (p.hasTime && !FieldsValid(2000, 1, 1, p.hour, p.minute, p.second))
        return false;
    CImiDateTime result;
    if (!result.SetDateTime(y, mo, d, h, mi, s))
        return false;
    // out changes only on success, so a failed parse leaves the caller's value as it was.
    out = result;
    return true;
}

} // namespace

// ---- Fixed forms ------------------------------------------------------------------

std::optional<ImiWrittenDateTime> ImiParseWrittenDateTime(std::string_view s, ImiDateForm form)
{
    const bool xmp = form == ImiDateForm::Xmp;
    ImiWrittenDateTime w;
    size_t pos = 0;
    // Exactly four year digits: "202-05-01" fails.
    if (!Digits(s, pos, 4, w.year))
        return std::nullopt;
    if (pos < s.size() && (s[pos] == ':' || s[pos] == '-')) {
        // "YYYY:MM:DD" or "YYYY-MM-DD". In Text form the second separator must repeat the first,
        // so "2024:05-01" fails; in XMP form either is taken.
        const char sep = s[pos++];
        if (!Digits(s, pos, 2, w.month))
            return std::nullopt;
        // Some programs write XMP dates with the colons of the EXIF form.
        if (!(xmp ? Char(s, pos, '-') || Char(s, pos, ':') : Char(s, pos, sep)) || !Digits(s, pos, 2, w.day))
            return std::nullopt;
    } else if (xmp || !Digits(s, pos, 2, w.month) || !Digits(s, pos, 2, w.day)) {
        // No separator: XMP fails, and Text reads the compact "YYYYMMDD".
        return std::nullopt;
    }
    // A date alone is complete, with hasTime left false.
    if (pos == s.size())
        return w;
    if (s[pos] != 'T' && s[pos] != ' ')
        return std::nullopt;
    ++pos;
    if (!xmp)
        SkipBlanks(s, pos);
    if (!Digits(s, pos, 2, w.hour) || !Char(s, pos, ':') || !Digits(s, pos, 2, w.minute))
        return std::nullopt;
    if (Char(s, pos, ':')) {
        if (!Digits(s, pos, 2, w.second))
            return std::nullopt;
        // A fraction is allowed only after seconds and kept as its digit text. Text form also
        // accepts a comma, and there a bare "10:00:00." fails, while XMP accepts it.
        if (Char(s, pos, '.') || (!xmp && Char(s, pos, ','))) {
            while (pos < s.size() && IsDigit(s[pos]))
                w.fraction += s[pos++];
            if (w.fraction.empty() && !xmp)
                return std::nullopt;
        }
    }
    w.hasTime = true;
    if (xmp)
        return pos == s.size() || s[pos] == 'Z' || s[pos] == '+' || s[pos] == '-' ? std::optional(w)
                                                                                  : std::nullopt;
    return ZoneToEnd(s, pos) ? std::optional(w) : std::nullopt;
}

// ---- CImiDateTimeSpan -------------------------------------------------------------

CImiDateTimeSpan::CImiDateTimeSpan(double days)
    : m_span(days), m_status(std::isfinite(days) ? valid : invalid)
{
    // A non-finite length is stored as 0 and marked invalid.
    if (!std::isfinite(days))
        m_span = 0;
}

CImiDateTimeSpan::CImiDateTimeSpan(long days, int hours, int minutes, int seconds)
{
    SetDateTimeSpan(days, hours, minutes, seconds);
}

void CImiDateTimeSpan::SetDateTimeSpan(long days, int hours, int minutes, int seconds)
{
    // Summed in 64-bit seconds so mixed signs fold: (1, -1, 0, 0) is 23 hours, stored as 23/24 of
    // a day.
    const std::int64_t total = static_cast<std::int64_t>(days) * kSecondsPerDay +
                               static_cast<std::int64_t>(hours) * 3600 +
                               static_cast<std::int64_t>(minutes) * 60 + seconds;
    m_span = static_cast<double>(total) / kSecondsPerDay;
    m_status = valid;
}

std::int64_t CImiDateTimeSpan::GetSecondsRounded() const
{
    // Rounds to the nearest second; a non-finite result or one beyond ±9e15 seconds answers 0.
    const double s = std::round(m_span * kSecondsPerDay);
    if (!std::isfinite(s) || std::fabs(s) > 9.0e15)
        return 0;
    return static_cast<std::int64_t>(s);
}

long CImiDateTimeSpan::GetDays() const
{
    // Parts come from the rounded total with truncating division, so a negative span has no
    // positive part: -1.5 days gives days -1, hours -12, minutes 0.
    return static_cast<long>(GetSecondsRounded() / kSecondsPerDay);
}
int CImiDateTimeSpan::GetHours() const
{
    return static_cast<int>(GetSecondsRounded() % kSecondsPerDay / 3600);
}
int CImiDateTimeSpan::GetMinutes() const
{
    return static_cast<int>(GetSecondsRounded() % 3600 / 60);
}
int CImiDateTimeSpan::GetSeconds() const
{
    return static_cast<int>(GetSecondsRounded() % 60);
}

std::string CImiDateTimeSpan::Format(std::string_view format) const
{
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        // A '%' as the last character is copied as it is.
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        const char c = format[++i];
        switch (c) {
        case 'D':
            out += ImiFormatSigned(GetDays());
            break;
        case 'H':
            out += Pad2(GetHours());
            break;
        case 'M':
            out += Pad2(GetMinutes());
            break;
        case 'S':
            out += Pad2(GetSeconds());
            break;
        case '%':
            out += '%';
            break;
        // An unknown directive is copied with its '%'.
        default:
            out += '%';
            out += c;
        }
    }
    return out;
}

CImiDateTimeSpan CImiDateTimeSpan::operator+(const CImiDateTimeSpan& other) const
{
    // The double constructor already marks an infinite sum invalid; this also spreads an operand's
    // invalid status.
    CImiDateTimeSpan r(m_span + other.m_span);
    if (!IsValid() || !other.IsValid())
        r.m_status = invalid;
    return r;
}

CImiDateTimeSpan CImiDateTimeSpan::operator-(const CImiDateTimeSpan& other) const
{
    return *this + (-other);
}

CImiDateTimeSpan CImiDateTimeSpan::operator-() const
{
    // Kept from the operand, since the constructor would call any finite value valid.
    CImiDateTimeSpan r(-m_span);
    r.m_status = m_status;
    return r;
}

bool CImiDateTimeSpan::operator==(const CImiDateTimeSpan& other) const
{
    // Compares rounded seconds, so spans within half a second of each other can be equal.
    return m_status == other.m_status && GetSecondsRounded() == other.GetSecondsRounded();
}

bool CImiDateTimeSpan::operator<(const CImiDateTimeSpan& other) const
{
    // False whenever either side is invalid, so neither a < b nor b < a holds then.
    return IsValid() && other.IsValid() && GetSecondsRounded() < other.GetSecondsRounded();
}

// ---- CImiDateTime -----------------------------------------------------------------

CImiDateTime::CImiDateTime(double oleDate) : m_dt(oleDate)
{
    // The range is judged on the unfolded value and also after rounding, so the last half second
    // before day 2958466 is refused too. m_dt keeps the OLE form; refused values are stored as 0
    // and marked invalid.
    const double linear = std::isfinite(oleDate) ? OleToLinear(oleDate) : 0;
    if (!std::isfinite(oleDate) || linear < kMinDate || linear >= 2958466.0 ||
        std::llround(linear * kSecondsPerDay) > kMaxSerial) {
        m_dt = 0;
        m_status = invalid;
    }
}

CImiDateTime::CImiDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

bool CImiDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // Bad fields mark the value invalid and leave m_dt as it was.
    if (!FieldsValid(year, month, day, hour, minute, second)) {
        m_status = invalid;
        return false;
    }
    SetSerialSeconds(FieldsToSerial(year, month, day, hour, minute, second));
    // SetSerialSeconds can still refuse fields that pass FieldsValid when they fall outside the
    // serial range.
    return m_status == valid;
}

bool CImiDateTime::SetDate(int year, int month, int day)
{
    return SetDateTime(year, month, day, 0, 0, 0);
}

bool CImiDateTime::SetTime(int hour, int minute, int second)
{
    // A time alone is placed on the epoch day, day 0.
    return SetDateTime(1899, 12, 30, hour, minute, second);
}

void CImiDateTime::SetSerialSeconds(std::int64_t seconds)
{
    if (seconds < kMinSerial || seconds > kMaxSerial) {
        // Out of range marks the value invalid and leaves m_dt as it was.
        m_status = invalid;
        return;
    }
    const std::int64_t days = FloorDiv(seconds, kSecondsPerDay);
    const std::int64_t sod = seconds - days * kSecondsPerDay;
    const double frac = static_cast<double>(sod) / kSecondsPerDay;
    // Before the epoch the fraction moves away from zero, in OLE form: serial -64800 is day -1 at
    // second 21600, stored as -1.25.
    m_dt = days >= 0 ? static_cast<double>(days) + frac : static_cast<double>(days) - frac;
    m_status = valid;
}

std::int64_t CImiDateTime::GetSerialSeconds() const
{
    if (!IsValid())
        return 0;
    // Invalid values answer 0. Unfolding and rounding give whole seconds: -1.25 becomes -0.75 day,
    // -64800.
    return static_cast<std::int64_t>(std::llround(OleToLinear(m_dt) * kSecondsPerDay));
}

namespace {
bool GetFields(const CImiDateTime& dt, Fields& f)
{
    if (!dt.IsValid())
        return false;
    return SerialToFields(dt.GetSerialSeconds(), f);
}

// One field of a valid date and time; -1 for an invalid one.
int FieldOf(const CImiDateTime& dt, int Fields::*field)
{
    Fields f;
    // An invalid value answers -1 for every field.
    return GetFields(dt, f) ? f.*field : -1;
}
} // namespace

int CImiDateTime::GetYear() const
{
    return FieldOf(*this, &Fields::year);
}
int CImiDateTime::GetMonth() const
{
    return FieldOf(*this, &Fields::month);
}
int CImiDateTime::GetDay() const
{
    return FieldOf(*this, &Fields::day);
}
int CImiDateTime::GetHour() const
{
    return FieldOf(*this, &Fields::hour);
}
int CImiDateTime::GetMinute() const
{
    return FieldOf(*this, &Fields::minute);
}
int CImiDateTime::GetSecond() const
{
    return FieldOf(*this, &Fields::second);
}

int CImiDateTime::GetDayOfWeek() const
{
    if (!IsValid())
        return -1;
    // 30 December 1899 was a Saturday (7).
    const std::int64_t days = FloorDiv(GetSerialSeconds(), kSecondsPerDay);
    // Adding 6 makes day 0 answer 7; the double modulo keeps negative days in range: day 1 gives 1
    // and day -1 gives 6.
    return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

CImiDateTime CImiDateTime::GetDatePart() const
{
    CImiDateTime r(*this);
    if (IsValid())
        r.SetSerialSeconds(FloorDiv(GetSerialSeconds(), kSecondsPerDay) * kSecondsPerDay);
    return r;
}

CImiDateTime CImiDateTime::GetTimePart() const
{
    CImiDateTime r(*this);
    if (IsValid()) {
        const std::int64_t s = GetSerialSeconds();
        // The second of the day, 0 to 86399, placed on the epoch day.
        r.SetSerialSeconds(s - FloorDiv(s, kSecondsPerDay) * kSecondsPerDay);
    }
    return r;
}

std::string CImiDateTime::Format(std::string_view format) const
{
    Fields f;
    // An invalid value formats as IMI_INVALID_DATETIME_TEXT whatever the pattern.
    if (!GetFields(*this, f))
        return IMI_INVALID_DATETIME_TEXT;
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 >= format.size()) {
            out += format[i];
            continue;
        }
        const char c = format[++i];
        switch (c) {
        case 'Y':
            out += ImiFormatPadded(f.year, 4);
            break;
        case 'y':
            out += Pad2(f.year % 100);
            break;
        case 'm':
            out += Pad2(f.month);
            break;
        case 'd':
            out += Pad2(f.day);
            break;
        case 'H':
            out += Pad2(f.hour);
            break;
        case 'M':
            out += Pad2(f.minute);
            break;
        case 'S':
            out += Pad2(f.second);
            break;
        case '%':
            out += '%';
            break;
        default:
            out += '%';
            out += c;
        }
    }
    return out;
}

std::string CImiDateTime::FormatText(unsigned flags) const
{
    return FormatText(flags, QLocale::system());
}

std::string CImiDateTime::FormatText(unsigned flags, const QLocale& locale) const
{
    Fields f;
    if (!GetFields(*this, f))
        return IMI_INVALID_DATETIME_TEXT;
    const std::int64_t serial = GetSerialSeconds();
    const std::int64_t days = FloorDiv(serial, kSecondsPerDay);
    // midnight is true when the value has no time of day; day 0 at midnight still shows its time.
    const bool midnight = serial == days * kSecondsPerDay;
    bool showDate = true;
    bool showTime = true;
    if (flags & DateValueOnly) {
        showTime = false;
    } else if (flags & TimeValueOnly) {
        showDate = false;
    } else if (days == 0) {
        // As the platform shows dates: day 0 is a time alone, midnight a date alone.
        showDate = false;
    } else if (midnight) {
        showTime = false;
    }
    QString text;
    // Date and time come from separate locale patterns and are joined with a single space.
    if (showDate)
        text = FormatPattern(TokenizePattern(DisplayDatePattern(locale)), f, locale, GetDayOfWeek());
    if (showTime) {
        if (!text.isEmpty())
            text += u' ';
        text += FormatPattern(TokenizePattern(DisplayTimePattern(locale)), f, locale, GetDayOfWeek());
    }
    return text.toStdString();
}

bool CImiDateTime::ParseDateTime(std::string_view text, unsigned flags)
{
    return ParseDateTime(text, flags, QLocale::system());
}

bool CImiDateTime::ParseDateTime(std::string_view text, unsigned flags, const QLocale& locale)
{
    // Blank or empty text fails and leaves the value unchanged.
    const std::string_view t = ImiTrim(text);
    if (t.empty())
        return false;
    Parsed p;
    // A text that has the fixed form is decided here: when its fields fail, the locale patterns
    // are not tried.
    if (ParseFixedForms(t, p))
        return ApplyParsed(p, flags, *this);

    // Candidates in order: the display date and the locale's short and long dates; the display
    // time, the locale's times and two loose forms. Each date paired with each time comes first,
    // then the locale's own date-and-time formats, then dates alone, then times alone.
    std::vector<QString> dates;
    AddUnique(dates, DisplayDatePattern(locale));
    AddUnique(dates, WithoutZone(locale.dateFormat(QLocale::ShortFormat)));
    AddUnique(dates, WithoutZone(locale.dateFormat(QLocale::LongFormat)));
    std::vector<QString> times;
    AddUnique(times, DisplayTimePattern(locale));
    AddUnique(times, WithoutZone(locale.timeFormat(QLocale::ShortFormat)));
    AddUnique(times, WithoutZone(locale.timeFormat(QLocale::LongFormat)));
    AddUnique(times, QStringLiteral("H:m:s"));
    AddUnique(times, QStringLiteral("H:m"));
    std::vector<QString> patterns;
    for (const QString& d : dates)
        for (const QString& tm : times)
            AddUnique(patterns, d + u' ' + tm);
    AddUnique(patterns, WithoutZone(locale.dateTimeFormat(QLocale::ShortFormat)));
    AddUnique(patterns, WithoutZone(locale.dateTimeFormat(QLocale::LongFormat)));
    for (const QString& d : dates)
        AddUnique(patterns, d);
    for (const QString& tm : times)
        AddUnique(patterns, tm);

    const QString s = QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
    for (const QString& pattern : patterns) {
        Parsed parsed;
        // The first pattern that matches and gives valid fields wins; a pattern that matched
        // nothing but literals is passed over.
        if (MatchPattern(s, TokenizePattern(pattern), locale, parsed) && (parsed.hasDate || parsed.hasTime))
            if (ApplyParsed(parsed, flags, *this))
                return true;
    }
    return false;
}

int CImiDateTime::CompareTo(const CImiDateTime& other) const
{
    if (!IsValid() || !other.IsValid())
        return IsValid() == other.IsValid() ? 0 : (IsValid() ? 1 : -1);
    const std::int64_t a = GetSerialSeconds();
    const std::int64_t b = other.GetSerialSeconds();
    return a < b ? -1 : (a > b ? 1 : 0);
}

CImiDateTime CImiDateTime::operator+(const CImiDateTimeSpan& span) const
{
    CImiDateTime r(*this);
    if (!IsValid() || !span.IsValid()) {
        r.m_status = invalid;
        return r;
    }
    // Summed in double so that a huge span cannot overflow before the range check; the span is
    // first rounded to whole seconds.
    const double total =
        static_cast<double>(GetSerialSeconds()) + static_cast<double>(span.GetSecondsRounded());
    if (total < static_cast<double>(kMinSerial) || total > static_cast<double>(kMaxSerial)) {
        r.m_status = invalid;
        return r;
    }
    r.SetSerialSeconds(static_cast<std::int64_t>(total));
    return r;
}

CImiDateTime CImiDateTime::operator-(const CImiDateTimeSpan& span) const
{
    return *this + (-span);
}

CImiDateTime& CImiDateTime::operator+=(const CImiDateTimeSpan& span)
{
    return *this = *this + span;
}

CImiDateTime& CImiDateTime::operator-=(const CImiDateTimeSpan& span)
{
    return *this = *this - span;
}

CImiDateTimeSpan CImiDateTime::operator-(const CImiDateTime& other) const
{
    if (!IsValid() || !other.IsValid()) {
        CImiDateTimeSpan r;
        r.SetStatus(CImiDateTimeSpan::invalid);
        return r;
    }
    // The exact difference in seconds, given back as a fraction of days.
    return CImiDateTimeSpan(static_cast<double>(GetSerialSeconds() - other.GetSerialSeconds()) /
                            kSecondsPerDay);
}

bool CImiDateTime::operator==(const CImiDateTime& other) const
{
    if (m_status != other.m_status)
        return false;
    // Two invalid values are equal whatever their m_dt holds.
    return !IsValid() || GetSerialSeconds() == other.GetSerialSeconds();
}

bool CImiDateTime::operator<(const CImiDateTime& other) const
{
    // False whenever either side is invalid, like operator<=.
    return IsValid() && other.IsValid() && GetSerialSeconds() < other.GetSerialSeconds();
}

bool CImiDateTime::operator<=(const CImiDateTime& other) const
{
    return IsValid() && other.IsValid() && GetSerialSeconds() <= other.GetSerialSeconds();
}

} // namespace IMILib
