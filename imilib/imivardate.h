// The date and time value kinds and the date-text functions.
#pragma once

#include <cstdint>
#include <string>

#include "imilib/imidatetime.h"
#include "imilib/imivar.h"

namespace IMILib {

// ---- Date texts ---------------------------------------------------------------------

// The date as the user's locale shows it (seconds and a four-digit year).
bool DateTimeToText(const CImiDateTime& date, std::string& text);
// Reads what DateTimeToText writes, the EXIF form, ISO 8601, a date or a time
// alone. On failure date is left as it was.
bool TextToDateTime(const std::string& text, CImiDateTime& date);
// "+ %D / %H:%M:%S" for '+', "- %D / %H:%M:%S" for '-'; any other operation
// leaves text as it was.
bool DateShiftToText(const CImiDateTimeSpan& shift, int operation, std::string& text);
// Reads "±days / hh:mm:ss" (blanks around the parts are free). The operation
// is the first character after leading blanks and must be '+' or '-'. On
// failure shift and operation are left as they were.
bool TextToDateShift(const std::string& text, CImiDateTimeSpan& shift, int& operation);
// "YYYY:MM:DD HH:MM:SS"; false (date unchanged) unless all six numbers are
// there and make a valid date.
bool ExifTextToDateTime(const std::string& text, CImiDateTime& date);
// The EXIF form of a valid date (19 characters); false for a date that is not valid.
bool DateTimeToExifText(const CImiDateTime& date, std::string& text);

// ---- Kinds ----------------------------------------------------------------------------

// One of the three EXIF date-time tags. The value is a date (operation '=')
// or a shift to apply to another value's date ('+' or '-'): copying it into a
// file's value with CopyTo applies the shift there.
class CImiVarExifDateTime : public CImiVar {
    IMI_DECLARE_RUNTIME_CLASS(CImiVarExifDateTime, CImiVar)
public:
    static constexpr int kRawSize = 19;

    CImiVarExifDateTime() : CImiVar(CImiType(IMI_TYPE_ASCII)) {}

    const CImiDateTime& GetDateTime() const { return m_date; }
    const CImiDateTimeSpan& GetShift() const { return m_shift; }
    int GetOperation() const { return m_operation; }
    // Stores the date; the operation becomes '='.
    void SetDateTime(const CImiDateTime& date);
    void SetShift(int operation, const CImiDateTimeSpan& shift);

    bool IsValid() const override;
    CImiRef<CImiVar> Clone() const override;
    // Into another EXIF date-time: '=' sets its date, '+' and '-' shift its
    // own date; it then says '='. Otherwise the target receives a clone.
    void CopyTo(CImiRef<CImiVar>& target) const override;
    int GetCount() const override { return kRawSize; }
    int GetSize() const override { return kRawSize; }
    int Compare(const CImiVar* other) const override;
    bool GetElement(int*, int) const override { return false; }
    bool SetElement(int, int) override { return false; }
    // "YYYY:MM:DD HH:MM:SS" in the first count bytes (count at least 19). A
    // date that does not exist (the all-zero date) leaves the date invalid and
    // answers false.
    bool SetRaw(const std::uint8_t* data, int length, int count, ImiByteOrder order) override;
    // The 19 characters; false for a shift or a date that is not valid, so
    // that nothing is written for them.
    bool GetRaw(std::uint8_t* buffer, int length, ImiByteOrder order) const override;
    bool ToString(std::string& text, int maxCount) const override;
    // A text starting with '+' or '-' is a shift, any other a date.
    bool FromString(const std::string& text, int maxCount) override;
    bool ToDisplayString(std::string& text) const override { return ToString(text, 0); }

private:
    CImiDateTime m_date;
    int m_operation = '=';
    CImiDateTimeSpan m_shift;
};

// A file-system date of the File pseudo-tags. It has no raw form.
class CImiVarSysDateTime : public CImiVar {
    IMI_DECLARE_RUNTIME_CLASS(CImiVarSysDateTime, CImiVar)
public:
    CImiVarSysDateTime() : CImiVar(CImiType(IMI_TYPE_SYSDATETIME)) {}
    explicit CImiVarSysDateTime(const CImiDateTime& date)
        : CImiVar(CImiType(IMI_TYPE_SYSDATETIME)), m_date(date)
    {}

    const CImiDateTime& GetDateTime() const { return m_date; }
    void SetDateTime(const CImiDateTime& date) { m_date = date; }

    bool IsValid() const override { return true; }
    CImiRef<CImiVar> Clone() const override;
    void CopyTo(CImiRef<CImiVar>& target) const override;
    int GetCount() const override { return 1; }
    int GetSize() const override { return 8; }
    int Compare(const CImiVar* other) const override;
    bool GetElement(int*, int) const override { return false; }
    bool SetElement(int, int) override { return false; }
    bool SetRaw(const std::uint8_t*, int, int, ImiByteOrder) override { return false; }
    bool GetRaw(std::uint8_t*, int, ImiByteOrder) const override { return false; }
    // "%d.%m.%Y %H:%M:%S" in every locale.
    bool ToString(std::string& text, int maxCount) const override;
    // Reads that form (or any date text); the value is unchanged on failure.
    bool FromString(const std::string& text, int maxCount) override;
    bool ToDisplayString(std::string& text) const override { return ToString(text, 0); }

private:
    CImiDateTime m_date;
};

// An IPTC date: raw form CCYYMMDD.
class CImiVarIptcDate : public CImiVar {
    IMI_DECLARE_RUNTIME_CLASS(CImiVarIptcDate, CImiVar)
public:
    static constexpr int kRawSize = 8;

    CImiVarIptcDate() : CImiVar(CImiType(IMI_TYPE_IPTCDATE)) {}

    const CImiDateTime& GetDate() const { return m_date; }
    void SetDate(const CImiDateTime& date) { m_date = date.IsValid() ? date.GetDatePart() : date; }

    bool IsValid() const override { return true; }
    CImiRef<CImiVar> Clone() const override;
    void CopyTo(CImiRef<CImiVar>& target) const override;
    int GetCount() const override { return 1; }
    int GetSize() const override { return kRawSize; }
    int Compare(const CImiVar* other) const override;
    bool GetElement(int*, int) const override { return false; }
    bool SetElement(int, int) override { return false; }
    // Exactly 8 bytes; a date that does not exist leaves the date invalid and answers false.
    bool SetRaw(const std::uint8_t* data, int length, int count, ImiByteOrder order) override;
    // False for a date that is not valid.
    bool GetRaw(std::uint8_t* buffer, int length, ImiByteOrder order) const override;
    // The date alone in the user's locale.
    bool ToString(std::string& text, int maxCount) const override;
    bool FromString(const std::string& text, int maxCount) override;
    bool ToDisplayString(std::string& text) const override { return ToString(text, 0); }

private:
    CImiDateTime m_date;
};

// An IPTC time: raw form HHMMSS±HHMM. A new value has no sign ('+' or '-')
// and is not valid. Clone and CopyTo carry the time of day only, so that a
// time parsed from text keeps the zone of the file's value it is copied into.
class CImiVarIptcTime : public CImiVar {
    IMI_DECLARE_RUNTIME_CLASS(CImiVarIptcTime, CImiVar)
public:
    static constexpr int kRawSize = 11;

    CImiVarIptcTime() : CImiVar(CImiType(IMI_TYPE_IPTCTIME)) {}
    // The time of day only: no sign, zero offset.
    CImiVarIptcTime(const CImiVarIptcTime& other);
    CImiVarIptcTime& operator=(const CImiVarIptcTime&) = default;

    const CImiDateTime& GetTime() const { return m_time; }
    // The time of day of date (on day 0).
    void SetTime(const CImiDateTime& time) { m_time = time.IsValid() ? time.GetTimePart() : time; }
    int GetZoneSign() const { return m_sign; }
    const CImiDateTimeSpan& GetZoneOffset() const { return m_offset; }
    void SetZone(int sign, const CImiDateTimeSpan& offset)
    {
        m_sign = sign;
        m_offset = offset;
    }

    bool IsValid() const override { return m_sign == '+' || m_sign == '-'; }
    CImiRef<CImiVar> Clone() const override;
    void CopyTo(CImiRef<CImiVar>& target) const override;
    int GetCount() const override { return 1; }
    int GetSize() const override { return kRawSize; }
    int Compare(const CImiVar* other) const override;
    bool GetElement(int*, int) const override { return false; }
    bool SetElement(int, int) override { return false; }
    bool SetRaw(const std::uint8_t* data, int length, int count, ImiByteOrder order) override;
    // False when the value is not valid or its time is not.
    bool GetRaw(std::uint8_t* buffer, int length, ImiByteOrder order) const override;
    // The time in the user's locale, then " + " or " - " and the offset as HH:MM.
    bool ToString(std::string& text, int maxCount) const override;
    // A time, optionally followed by a zone "±HH:MM" that then replaces the
    // value's zone; without one the zone stays as it was.
    bool FromString(const std::string& text, int maxCount) override;
    bool ToDisplayString(std::string& text) const override { return ToString(text, 0); }

private:
    CImiDateTime m_time;
    int m_sign = 0;
    CImiDateTimeSpan m_offset;
};

} // namespace IMILib
