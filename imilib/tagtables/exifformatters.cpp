/*
 * Turns typed EXIF and IPTC tag values into display text and, for version bytes, GPS altitude and
 * GPS time stamp, turns edited text back into stored values. Each callback narrows the generic
 * value with Exactly, reads its first or a fixed number of elements, converts rationals to float
 * or double and rejects non-finite results before writing any output. FormatterOf and ParserOf map
 * a table row's ConverterId to these functions. The callbacks share no state.
 */
#include "imilib/tagtables/exifformatters.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string_view>
#include <vector>

#include "imilib/imiiptccharset.h"
#include "imilib/imitextscanner.h"
#include "imilib/imivarint.h"
#include "imilib/imivarrational.h"
#include "imilib/imivartext.h"

namespace IMILib {

namespace {

// The value when it is exactly of kind T (derived kinds are other kinds here).
template <class T>
T* Exactly(const CImiRef<CImiVar>& value)
{
    // The null check runs before the class test and the cast, so a missing value and a value of
    // the wrong kind both give null.
    return value && value->IsClass(IMI_RUNTIME_CLASS(T)) ? static_cast<T*>(value.Get()) : nullptr;
}

// Element 0 of a rational kind; false for a value without elements.
template <class T>
bool First(const T* value, typename T::ElementType& element)
{
    // A null from Exactly short-circuits here, so one condition in a caller rejects a wrong kind
    // and an empty value alike.
    return value && value->GetRational(0, element);
}

// "%0*.*f": fixed notation padded with zeros on the left to width characters.
std::string FixedPadded(double x, int decimals, int width)
{
    std::string text = ImiFormatFixed(x, decimals);
    // A width no larger than the text leaves it unchanged; 5.3 with one decimal and width 4
    // becomes 05.3.
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return text;
}

// "%lf" on a token: blanks skipped, one number read, the rest ignored.
bool ReadNumber(std::string_view text, double& value)
{
    while (!text.empty() && ImiIsBlank(text.front()))
        text.remove_prefix(1);
    return ImiReadDouble(text, value);
}

} // namespace

bool FormatExposureTime(CImiRef<CImiVar> value, std::string& text)
{
    CImiRational r;
    if (!First(Exactly<CImiVarRational>(value), r))
        return false;
    const float x = r.ToFloat();
    if (!std::isfinite(x))
        return false;
    // 0.25 itself prints as 1/4 sec; zero, negative and longer times use two decimals, so 0.5
    // gives 0.50 sec.
    if (x < 0.25001f && x > 0) {
        // Short exposures read as fractions of a second: 1/250 sec.
        const auto n = static_cast<std::int64_t>(1.0f / x + 0.5f);
        text = "1/" + ImiFormatSigned(n) + " sec";
    } else {
        text = ImiFormatFixed(x, 2) + " sec";
    }
    return true;
}

bool FormatFNumber(CImiRef<CImiVar> value, std::string& text)
{
    CImiRational r;
    if (!First(Exactly<CImiVarRational>(value), r) || !std::isfinite(r.ToFloat()))
        return false;
    text = "f/" + ImiFormatFixed(r.ToFloat(), 1);
    return true;
}

// Bytes are copied as characters up to the first zero byte; an empty field, or one that starts
// with a zero byte, yields empty text and still returns true.
bool FormatVersionBytes(CImiRef<CImiVar> value, std::string& text)
{
    const CImiVarUndefined* bytes = Exactly<CImiVarUndefined>(value);
    if (!bytes)
        return false;
    std::string out;
    for (std::uint8_t b : bytes->GetValues()) {
        if (b == 0)
            break;
        out += static_cast<char>(b);
    }
    text = std::move(out);
    return true;
}

// Exactly four characters are required because SetData writes four bytes; any other length returns
// false and leaves value unchanged.
bool ParseVersionBytes(CImiRef<CImiVar>& value, const std::string& text)
{
    CImiVarUndefined* bytes = Exactly<CImiVarUndefined>(value);
    if (!bytes || text.size() != 4)
        return false;
    bytes->SetData(reinterpret_cast<const std::uint8_t*>(text.data()), 4);
    return true;
}

// The count check guards the fixed indexes 0 to 3; bytes 2, 2, 0, 0 print as 2.2.0.0.
bool FormatGpsVersionId(CImiRef<CImiVar> value, std::string& text)
{
    const CImiVarByte* bytes = Exactly<CImiVarByte>(value);
    if (!bytes || bytes->GetCount() != 4)
        return false;
    const std::vector<std::uint8_t>& b = bytes->GetValues();
    text = ImiFormatUnsigned(b[0]) + "." + ImiFormatUnsigned(b[1]) + "." + ImiFormatUnsigned(b[2]) + "." +
           ImiFormatUnsigned(b[3]);
    return true;
}

bool FormatComponentsConfiguration(CImiRef<CImiVar> value, std::string& text)
{
    const CImiVarUndefined* bytes = Exactly<CImiVarUndefined>(value);
    if (!bytes)
        return false;
    static const char* const kComponents[] = {"", "Y", "Cb", "Cr", "R", "G", "B"};
    text.clear();
    for (std::uint8_t b : bytes->GetValues())
        text += b < std::size(kComponents) ? kComponents[b] : "?";
    return true;
}

bool FormatShutterSpeedValue(CImiRef<CImiVar> value, std::string& text)
{
    CImiSRational r;
    if (!First(Exactly<CImiVarSRational>(value), r))
        return false;
    // APEX time value: the exposure is 1 / 2^Tv seconds.
    const double d = std::exp(r.ToDouble() * std::numbers::ln2);
    // Tv = 8 gives d = 256, printed as 1/256 s, and Tv = -1 gives d = 0.5, printed as 2.0 s. A Tv
    // negative enough to underflow d to zero is rejected before 1 / d is taken.
    if (!std::isfinite(d) || d == 0)
        return false;
    if (d > 1)
        text = "1/" + ImiFormatFixed(d, 0) + " s";
    else
        text = ImiFormatFixed(1 / d, 1) + " s";
    return true;
}

bool FormatApertureValue(CImiRef<CImiVar> value, std::string& text)
{
    CImiRational r;
    if (!First(Exactly<CImiVarRational>(value), r))
        return false;
    // APEX aperture value: the f-number is 2^(Av/2).
    const double f = std::exp(r.ToDouble() * std::numbers::ln2 * 0.5);
    // Av = 5 gives 2^2.5, about 5.657, printed as f/5.7.
    if (!std::isfinite(f))
        return false;
    text = "f/" + ImiFormatFixed(f, 1);
    return true;
}

// A bias of -2/3 prints with one decimal as -0.7 EV.
bool FormatExposureBias(CImiRef<CImiVar> value, std::string& text)
{
    CImiSRational r;
    if (!First(Exactly<CImiVarSRational>(value), r) || !std::isfinite(r.ToFloat()))
        return false;
    text = ImiFormatFixed(r.ToFloat(), 1) + " EV";
    return true;
}

bool FormatFocalLength(CImiRef<CImiVar> value, std::string& text)
{
    CImiRational r;
    if (!First(Exactly<CImiVarRational>(value), r) || !std::isfinite(r.ToDouble()))
        return false;
    text = ImiFormatFixed(r.ToDouble(), 2) + " mm";
    return true;
}

bool FormatGpsAltitude(CImiRef<CImiVar> value, std::string& text)
{
    CImiRational r;
    if (!First(Exactly<CImiVarRational>(value), r) || !std::isfinite(r.ToFloat()))
        return false;
    text = ImiFormatFixed(r.ToFloat(), 2) + " m";
    return true;
}

// Nothing is written until the kind check, the scan, the sign check and the conversion all pass,
// so a failed parse leaves value as it was.
bool ParseGpsAltitude(CImiRef<CImiVar>& value, const std::string& text)
{
    CImiVarRational* rational = Exactly<CImiVarRational>(value);
    double x = 0;
    // The altitude is a magnitude; below sea level is the reference tag's business.
    if (!rational || !ReadNumber(text, x) || x < 0)
        return false;
    CImiRational r;
    if (!DoubleToRational(x, 2, r))
        return false;
    rational->Fill(1, r);
    return true;
}

bool FormatGpsTimeStamp(CImiRef<CImiVar> value, std::string& text)
{
    const CImiVarRational* rational = Exactly<CImiVarRational>(value);
    if (!rational || rational->GetCount() != 3)
        return false;
    const float h = rational->GetRational(0).ToFloat();
    const float m = rational->GetRational(1).ToFloat();
    const float s = rational->GetRational(2).ToFloat();
    // h = 12, m = 75, s = 30 gives t = 47730, which the split below turns into 13:15:30; hours are
    // not wrapped at 24.
    const float t = h * 3600 + m * 60 + s;
    if (!std::isfinite(t))
        return false;
    // Minutes and seconds beyond 59 carry into the larger units.
    const auto hours = static_cast<std::int64_t>(t / 3600);
    const float rest = t - static_cast<float>(hours) * 3600;
    const auto minutes = static_cast<std::int64_t>(rest / 60);
    float seconds = rest - static_cast<float>(minutes) * 60;
    if (seconds < 0) // rounding of single precision, never a real negative
        seconds = 0;
    // whole tests the total t rather than the remainder: 5.5 seconds prints as 05.5 in four
    // characters, while 30 seconds prints as 30.
    const bool whole = t == std::trunc(t);
    text = ImiFormatPadded(hours, 2) + ":" + ImiFormatPadded(minutes, 2) + ":" +
           (whole ? FixedPadded(seconds, 0, 2) : FixedPadded(seconds, 1, 4));
    return true;
}

bool ParseGpsTimeStamp(CImiRef<CImiVar>& value, const std::string& text)
{
    CImiVarRational* rational = Exactly<CImiVarRational>(value);
    if (!rational)
        return false;
    double numbers[3] = {};
    int read = 0;
    // A fourth token ends the loop without failing; a missing or unreadable token leaves read
    // below 3, so text such as 12:30 is rejected.
    for (std::string_view token : ImiSplitTokens(text, ":")) {
        if (read == 3 || !ReadNumber(token, numbers[read]))
            break;
        ++read;
    }
    if (read < 3)
        return false;
    // Fractions of hours and minutes are dropped, so 12.9:30:15.25 stores 12 and 30.
    const double hours = std::trunc(numbers[0]);
    const double minutes = std::trunc(numbers[1]);
    CImiRational seconds;
    // A time of day has no negative parts; each part must fit its 32-bit numerator.
    if (hours < 0 || minutes < 0 || numbers[2] < 0 || hours > 4294967295.0 || minutes > 4294967295.0 ||
        !DoubleToRational(numbers[2], 2, seconds))
        return false;
    // Fill makes room for three elements before indexes 0 to 2 are set, and it runs only after
    // every check has passed.
    rational->Fill(3, CImiRational(0, 1));
    rational->SetRational(CImiRational(static_cast<std::uint32_t>(hours), 1), 0);
    rational->SetRational(CImiRational(static_cast<std::uint32_t>(minutes), 1), 1);
    rational->SetRational(seconds, 2);
    return true;
}

bool FormatIptcCharacterSet(CImiRef<CImiVar> value, std::string& text)
{
    // Exiv2 reads the dataset as text; the registry's kind holds bytes.
    std::string declaration;
    // Either kind becomes the same declaration string for the charset lookup; any other kind
    // returns false.
    if (const auto* ascii = Exactly<CImiVarAscii>(value)) {
        declaration = ascii->GetText();
    } else if (const auto* bytes = Exactly<CImiVarUndefined>(value)) {
        declaration.assign(bytes->GetValues().begin(), bytes->GetValues().end());
    } else {
        return false;
    }
    text = ImiIptcCharsetName(declaration);
    return true;
}

namespace TagTables {

// A new Format id needs a case here, or rows naming it fall to default and get no formatter.
TagValueFormatter FormatterOf(ConverterId id)
{
    switch (id) {
    case ConverterId::FormatExposureTime:
        return FormatExposureTime;
    case ConverterId::FormatFNumber:
        return FormatFNumber;
    case ConverterId::FormatVersionBytes:
        return FormatVersionBytes;
    case ConverterId::FormatGpsVersionId:
        return FormatGpsVersionId;
    case ConverterId::FormatComponentsConfiguration:
        return FormatComponentsConfiguration;
    case ConverterId::FormatShutterSpeedValue:
        return FormatShutterSpeedValue;
    case ConverterId::FormatApertureValue:
        return FormatApertureValue;
    case ConverterId::FormatExposureBias:
        return FormatExposureBias;
    case ConverterId::FormatFocalLength:
        return FormatFocalLength;
    case ConverterId::FormatGpsAltitude:
        return FormatGpsAltitude;
    case ConverterId::FormatGpsTimeStamp:
        return FormatGpsTimeStamp;
    case ConverterId::FormatIptcCharacterSet:
        return FormatIptcCharacterSet;
    default:
        return nullptr;
    }
}

// Every formatter id falls to default here and gives null.
TagValueParser ParserOf(ConverterId id)
{
    switch (id) {
    case ConverterId::ParseVersionBytes:
        return ParseVersionBytes;
    case ConverterId::ParseGpsAltitude:
        return ParseGpsAltitude;
    case ConverterId::ParseGpsTimeStamp:
        return ParseGpsTimeStamp;
    default:
        return nullptr;
    }
}

} // namespace TagTables

} // namespace IMILib
