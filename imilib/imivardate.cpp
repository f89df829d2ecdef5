/*
 * Converts the date and time tag values between their raw bytes in a file, their texts and each
 * other. The free functions read and write the EXIF form, the locale text and the shift text, and
 * the four value kinds build on them. Each kind's CopyTo writes in place into a target of exactly
 * its class and otherwise replaces the target by a clone. Each Compare lets ImiVarPreCompare
 * decide first and answers 0 against another class. An EXIF date-time that holds a shift applies
 * it to the target's own date when copied, so one shift value moves each file's date by the same
 * amount.
 */
#include "imilib/imivardate.h"

#include <cstring>

#include "imilib/imitextscanner.h"
#include "imilib/imivarorder.h"

namespace IMILib {

namespace {

std::string Pad2(std::int64_t v)
{
    return ImiFormatPadded(v, 2);
}

// Separators must match exactly, but nothing after the seconds is checked, so bytes past the 19
// characters do not matter. The ranges of the numbers are left to SetDateTime.
bool ReadExifForm(std::string_view text, int& y, int& mo, int& d, int& h, int& mi, int& s)
{
    CImiTextScanner sc(text);
    return sc.ReadInt(4, y) && sc.Expect(':') && sc.ReadInt(2, mo) && sc.Expect(':') && sc.ReadInt(2, d) &&
           sc.Expect(' ') && sc.ReadInt(2, h) && sc.Expect(':') && sc.ReadInt(2, mi) && sc.Expect(':') &&
           sc.ReadInt(2, s);
}

bool IsDateDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A zone "±HH:MM" (or ±HHMM, ±H:MM) at the end of text; rest receives what
// comes before it.
bool SplitZone(std::string_view text, std::string_view& rest, int& sign, int& hours, int& minutes)
{
    // Works from the end of the text. For "10:30:00 +02:00" the minutes are 00, the colon is
    // skipped, the hours are 02, the blank is skipped and '+' is the sign, which leaves
    // "10:30:00".
    size_t e = text.size();
    if (e < 3 || !IsDateDigit(text[e - 1]) || !IsDateDigit(text[e - 2]))
        return false;
    minutes = (text[e - 2] - '0') * 10 + (text[e - 1] - '0');
    e -= 2;
    if (e > 0 && text[e - 1] == ':')
        --e;
    size_t digits = 0;
    hours = 0;
    int scale = 1;
    // At most two hour digits, read right to left with a growing scale, so "+930" gives 9 hours
    // and 30 minutes.
    while (e > 0 && digits < 2 && IsDateDigit(text[e - 1])) {
        hours += (text[e - 1] - '0') * scale;
        scale *= 10;
        --e;
        ++digits;
    }
    if (digits == 0)
        return false;
    while (e > 0 && ImiIsBlank(text[e - 1]))
        --e;
    // A time with no zone fails here. In "10:30:00" the minutes are 00, the hours are 30, and then
    // ':' is not a sign.
    if (e == 0 || (text[e - 1] != '+' && text[e - 1] != '-'))
        return false;
    sign = text[e - 1];
    rest = ImiTrim(text.substr(0, e - 1));
    // The outputs may already be written when this answers false; FromString only uses them on
    // true.
    return !rest.empty() && hours <= 23 && minutes <= 59;
}

} // namespace

// ---- Date texts ---------------------------------------------------------------------

bool DateTimeToText(const CImiDateTime& date, std::string& text)
{
    text = date.FormatText(0);
    return true;
}

bool TextToDateTime(const std::string& text, CImiDateTime& date)
{
    CImiDateTime parsed;
    // Parsing into a local leaves date untouched when the text is rejected.
    if (!parsed.ParseDateTime(text, 0))
        return false;
    date = parsed;
    return true;
}

bool DateShiftToText(const CImiDateTimeSpan& shift, int operation, std::string& text)
{
    // Any other operation still answers true.
    if (operation == '+')
        text = shift.Format("+ %D / %H:%M:%S");
    else if (operation == '-')
        text = shift.Format("- %D / %H:%M:%S");
    return true;
}

bool TextToDateShift(const std::string& text, CImiDateTimeSpan& shift, int& operation)
{
    const std::string_view t = ImiTrim(text);
    if (t.empty() || (t[0] != '+' && t[0] != '-'))
        return false;
    CImiTextScanner sc(t.substr(1));
    int days = 0, h = 0, m = 0, s = 0;
    // For "+ 3 / 01:00:00" this reads days 3 and 1 hour. The direction lives in operation, not in
    // the span.
    if (!sc.ReadInt(11, days) || !sc.Expect(' ') || !sc.Expect('/') || !sc.ReadInt(2, h) || !sc.Expect(':') ||
        !sc.ReadInt(2, m) || !sc.Expect(':') || !sc.ReadInt(2, s))
        return false;
    shift = CImiDateTimeSpan(days, h, m, s);
    operation = t[0];
    return true;
}

bool ExifTextToDateTime(const std::string& text, CImiDateTime& date)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!ReadExifForm(text, y, mo, d, h, mi, s))
        return false;
    CImiDateTime parsed;
    // SetDateTime rejects numbers that make no date, such as month 13.
    if (!parsed.SetDateTime(y, mo, d, h, mi, s))
        return false;
    date = parsed;
    return true;
}

bool DateTimeToExifText(const CImiDateTime& date, std::string& text)
{
    if (!date.IsValid())
        return false;
    // A four-digit year gives the 19 characters that GetRaw checks for.
    text = date.Format("%Y:%m:%d %H:%M:%S");
    return true;
}

// ---- CImiVarExifDateTime ------------------------------------------------------------

void CImiVarExifDateTime::SetDateTime(const CImiDateTime& date)
{
    m_date = date;
    // A shift set earlier stops applying; m_shift is kept but unused while the operation is '='.
    m_operation = '=';
}

void CImiVarExifDateTime::SetShift(int operation, const CImiDateTimeSpan& shift)
{
    // The operation is not checked here; IsValid reports one that is not '=', '+' or '-'.
    m_operation = operation;
    m_shift = shift;
}

bool CImiVarExifDateTime::IsValid() const
{
    return m_operation == '=' || m_operation == '+' || m_operation == '-';
}

CImiRef<CImiVar> CImiVarExifDateTime::Clone() const
{
    return CImiRef<CImiVar>(new CImiVarExifDateTime(*this));
}

void CImiVarExifDateTime::CopyTo(CImiRef<CImiVar>& target) const
{
    // Without this, a shift copied into itself would move its own date and turn itself into '='.
    if (target.Get() == this)
        return;
    // A null target or one of another kind receives the shift itself, unapplied.
    if (!target || !target->IsClass(GetRuntimeClass())) {
        target = Clone();
        return;
    }
    auto& t = static_cast<CImiVarExifDateTime&>(*target);
    switch (m_operation) {
    case '=':
        t.SetDateTime(m_date);
        break;
    case '+':
        // A target at 10:00:00 with a shift of + 0 / 02:00:00 becomes 12:00:00, and its operation
        // becomes '='.
        t.SetDateTime(t.m_date + m_shift);
        break;
    case '-':
        t.SetDateTime(t.m_date - m_shift);
        break;
    // An invalid operation leaves the target unchanged.
    default:
        break;
    }
}

int CImiVarExifDateTime::Compare(const CImiVar* other) const
{
    int result = 0;
    if (ImiVarPreCompare(this, other, result))
        return result;
    if (!other->IsClass(GetRuntimeClass()))
        return 0;
    // Only the dates are compared: the operation and shift play no part.
    return m_date.CompareTo(static_cast<const CImiVarExifDateTime*>(other)->m_date);
}

bool CImiVarExifDateTime::SetRaw(const std::uint8_t* data, int length, int count, ImiByteOrder)
{
    // The text form needs no byte order; length must cover count, and count must cover the 19
    // characters.
    if (!data || length < count || count < kRawSize)
        return false;
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // m_operation is not touched, so a value holding a shift stays a shift.
    if (!ReadExifForm(std::string_view(reinterpret_cast<const char*>(data), static_cast<size_t>(count)), y,
                      mo, d, h, mi, s))
        return false;
    // A date that does not exist (cameras without a clock write all zeros)
    // leaves the date invalid, so that it is never written back as a real date.
    return m_date.SetDateTime(y, mo, d, h, mi, s);
}

bool CImiVarExifDateTime::GetRaw(std::uint8_t* buffer, int length, ImiByteOrder) const
{
    std::string text;
    if (!buffer || length < kRawSize || m_operation != '=' || !DateTimeToExifText(m_date, text) ||
        text.size() != static_cast<size_t>(kRawSize))
        return false;
    // Exactly 19 bytes and no terminating zero; the rest of the buffer is not written.
    std::memcpy(buffer, text.data(), text.size());
    return true;
}

bool CImiVarExifDateTime::ToString(std::string& text, int) const
{
    if (m_operation == '+' || m_operation == '-')
        return DateShiftToText(m_shift, m_operation, text);
    if (m_operation == '=')
        return DateTimeToText(m_date, text);
    return false;
}

bool CImiVarExifDateTime::FromString(const std::string& text, int)
{
    const std::string_view t = ImiTrim(text);
    if (t.empty())
        return false;
    if (t[0] == '+' || t[0] == '-')
        return TextToDateShift(text, m_shift, m_operation);
    return TextToDateTime(text, m_date);
}

// ---- CImiVarSysDateTime -------------------------------------------------------------

CImiRef<CImiVar> CImiVarSysDateTime::Clone() const
{
    return CImiRef<CImiVar>(new CImiVarSysDateTime(*this));
}

void CImiVarSysDateTime::CopyTo(CImiRef<CImiVar>& target) const
{
    if (target.Get() == this)
        return;
    if (target && target->IsClass(GetRuntimeClass()))
        static_cast<CImiVarSysDateTime&>(*target).m_date = m_date;
    else
        target = Clone();
}

int CImiVarSysDateTime::Compare(const CImiVar* other) const
{
    int result = 0;
    if (ImiVarPreCompare(this, other, result))
        return result;
    if (!other->IsClass(GetRuntimeClass()))
        return 0;
    return m_date.CompareTo(static_cast<const CImiVarSysDateTime*>(other)->m_date);
}

bool CImiVarSysDateTime::ToString(std::string& text, int) const
{
    // Day first, for example "05.03.2021 14:07:09".
    text = m_date.Format("%d.%m.%Y %H:%M:%S");
    return true;
}

bool CImiVarSysDateTime::FromString(const std::string& text, int)
{
    const std::string_view t = ImiTrim(text);
    CImiTextScanner sc(t);
    int d = 0, mo = 0, y = 0, h = 0, mi = 0, s = 0;
    CImiDateTime parsed;
    // The fixed form must fill the whole text, or the text falls back to TextToDateTime. A
    // well-formed text whose numbers make no date fails without that fallback.
    if (sc.ReadInt(2, d) && sc.Expect('.') && sc.ReadInt(2, mo) && sc.Expect('.') && sc.ReadInt(4, y) &&
        sc.Expect(' ') && sc.ReadInt(2, h) && sc.Expect(':') && sc.ReadInt(2, mi) && sc.Expect(':') &&
        sc.ReadInt(2, s) && sc.AtEnd()) {
        if (!parsed.SetDateTime(y, mo, d, h, mi, s))
            return false;
    } else if (!TextToDateTime(text, parsed)) {
        return false;
    }
    m_date = parsed;
    return true;
}

// ---- CImiVarIptcDate ----------------------------------------------------------------

CImiRef<CImiVar> CImiVarIptcDate::Clone() const
{
    return CImiRef<CImiVar>(new CImiVarIptcDate(*this));
}

void CImiVarIptcDate::CopyTo(CImiRef<CImiVar>& target) const
{
    if (target.Get() == this)
        return;
    if (target && target->IsClass(GetRuntimeClass()))
        static_cast<CImiVarIptcDate&>(*target).m_date = m_date;
    else
        target = Clone();
}

int CImiVarIptcDate::Compare(const CImiVar* other) const
{
    int result = 0;
    if (ImiVarPreCompare(this, other, result))
        return result;
    if (!other->IsClass(GetRuntimeClass()))
        return 0;
    return m_date.CompareTo(static_cast<const CImiVarIptcDate*>(other)->m_date);
}

bool CImiVarIptcDate::SetRaw(const std::uint8_t* data, int length, int, ImiByteOrder)
{
    // count is not used; only exactly 8 bytes are accepted.
    if (!data || length != kRawSize)
        return false;
    CImiTextScanner sc(std::string_view(reinterpret_cast<const char*>(data), kRawSize));
    int y = 0, mo = 0, d = 0;
    // The digits run without separators: "20210305" gives 2021, 3 and 5.
    if (!sc.ReadInt(4, y) || !sc.ReadInt(2, mo) || !sc.ReadInt(2, d))
        return false;
    return m_date.SetDate(y, mo, d);
}

bool CImiVarIptcDate::GetRaw(std::uint8_t* buffer, int length, ImiByteOrder) const
{
    if (!buffer || length < kRawSize || !m_date.IsValid())
        return false;
    // 5 March 2021 gives "20210305"; the size check refuses years that do not fit in four digits.
    const std::string text = m_date.Format("%Y%m%d");
    if (text.size() != static_cast<size_t>(kRawSize))
        return false;
    std::memcpy(buffer, text.data(), text.size());
    return true;
}

bool CImiVarIptcDate::ToString(std::string& text, int) const
{
    text = m_date.FormatText(CImiDateTime::DateValueOnly);
    return true;
}

bool CImiVarIptcDate::FromString(const std::string& text, int)
{
    CImiDateTime parsed;
    if (!parsed.ParseDateTime(text, CImiDateTime::DateValueOnly))
        return false;
    m_date = parsed;
    return true;
}

// ---- CImiVarIptcTime ----------------------------------------------------------------

CImiVarIptcTime::CImiVarIptcTime(const CImiVarIptcTime& other) : CImiVar(other), m_time(other.m_time) {}

CImiRef<CImiVar> CImiVarIptcTime::Clone() const
{
    // The copy constructor drops the sign, so a clone is not valid and GetRaw refuses it until a
    // zone is set.
    return CImiRef<CImiVar>(new CImiVarIptcTime(*this));
}

void CImiVarIptcTime::CopyTo(CImiRef<CImiVar>& target) const
{
    if (target.Get() == this)
        return;
    if (target && target->IsClass(GetRuntimeClass()))
        static_cast<CImiVarIptcTime&>(*target).m_time = m_time;
    else
        target = Clone();
}

int CImiVarIptcTime::Compare(const CImiVar* other) const
{
    int result = 0;
    if (ImiVarPreCompare(this, other, result))
        return result;
    if (!other->IsClass(GetRuntimeClass()))
        return 0;
    // Only the times of day are compared, so 10:00:00 + 01:00 and 10:00:00 - 05:00 compare equal.
    return m_time.CompareTo(static_cast<const CImiVarIptcTime*>(other)->m_time);
}

bool CImiVarIptcTime::SetRaw(const std::uint8_t* data, int length, int, ImiByteOrder)
{
    if (!data || length != kRawSize)
        return false;
    CImiTextScanner sc(std::string_view(reinterpret_cast<const char*>(data), kRawSize));
    int h = 0, m = 0, s = 0, oh = 0, om = 0;
    char sign = 0;
    // "143000+0100" gives 14:30:00, sign '+' and an offset of one hour. The sign byte is not
    // checked; anything other than '+' or '-' makes IsValid false.
    if (!sc.ReadInt(2, h) || !sc.ReadInt(2, m) || !sc.ReadInt(2, s) || !sc.ReadChar(sign) ||
        !sc.ReadInt(2, oh) || !sc.ReadInt(2, om))
        return false;
    // The zone is stored before the time is checked, so a time that does not exist still replaces
    // the zone.
    m_offset = CImiDateTimeSpan(0, oh, om, 0);
    m_sign = static_cast<unsigned char>(sign);
    return m_time.SetTime(h, m, s);
}

bool CImiVarIptcTime::GetRaw(std::uint8_t* buffer, int length, ImiByteOrder) const
{
    if (!buffer || length < kRawSize || !IsValid() || !m_time.IsValid() || !m_offset.IsValid())
        return false;
    // The offset counts in whole minutes and must not be negative, since the sign carries the
    // direction; hours up to 99 keep the field at two digits.
    const std::int64_t offsetMinutes = m_offset.GetSecondsRounded() / 60;
    if (offsetMinutes < 0 || offsetMinutes / 60 > 99)
        return false;
    // A '+' sign with 90 minutes at 14:30:00 writes "143000+0130".
    const std::string text = m_time.Format("%H%M%S") + static_cast<char>(m_sign == '+' ? '+' : '-') +
                             Pad2(offsetMinutes / 60) + Pad2(offsetMinutes % 60);
    if (text.size() != static_cast<size_t>(kRawSize))
        return false;
    std::memcpy(buffer, text.data(), text.size());
    return true;
}

bool CImiVarIptcTime::ToString(std::string& text, int) const
{
    std::string out = m_time.FormatText(CImiDateTime::TimeValueOnly);
    // A value without a sign has no zone to show.
    if (m_sign == '+' || m_sign == '-') {
        // Only the magnitude is shown: a '-' sign with 330 minutes shows " - 05:30".
        std::int64_t minutes = m_offset.GetSecondsRounded() / 60;
        if (minutes < 0)
            minutes = -minutes;
        out += m_sign == '+' ? " + " : " - ";
        out += Pad2(minutes / 60) + ":" + Pad2(minutes % 60);
    }
    text = std::move(out);
    return true;
}

bool CImiVarIptcTime::FromString(const std::string& text, int)
{
    const std::string_view t = ImiTrim(text);
    std::string_view rest;
    int sign = 0, oh = 0, om = 0;
    CImiDateTime parsed;
    // A trailing zone is tried first. If there is none, or what precedes it is not a time, the
    // whole text is read as a time and the zone stays as it was.
    if (SplitZone(t, rest, sign, oh, om) && parsed.ParseDateTime(rest, CImiDateTime::TimeValueOnly)) {
        m_time = parsed;
        m_sign = sign;
        m_offset = CImiDateTimeSpan(0, oh, om, 0);
        return true;
    }
    if (!parsed.ParseDateTime(t, CImiDateTime::TimeValueOnly))
        return false;
    m_time = parsed;
    return true;
}

} // namespace IMILib
