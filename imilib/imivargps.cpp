/*
 * Stores a GPS coordinate as degree, minute and second fractions and converts it to and from
 * decimal degrees, raw EXIF bytes and display text. The setters first check the range, then
 * replace all three elements at once. ToString chooses its layout by checking which fractions are
 * whole and whether seconds are zero. FromString splits the text into tokens and sends one, two or
 * three numbers to the matching setter. Ordering uses SortKey, which also accepts values that do
 * not have exactly three elements.
 */
#include "imilib/imivargps.h"

#include <climits>
#include <cmath>

#include "imilib/imiconvert.h"
#include "imilib/imitextscanner.h"
#include "imilib/imivarorder.h"

namespace IMILib {

bool CImiVarExifGpsCoord::GetRational(int index, CImiRational& fraction) const
{
    if (index < 0 || index >= GetCount())
        return false;
    fraction = m_values[static_cast<size_t>(index)];
    return true;
}

// Starts from 0/1, so an index outside the array returns zero instead of an uninitialised
// fraction.
CImiRational CImiVarExifGpsCoord::GetRational(int index) const
{
    CImiRational r(0, 1);
    GetRational(index, r);
    return r;
}

bool CImiVarExifGpsCoord::SetRational(const CImiRational& fraction, int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    m_values[static_cast<size_t>(index)] = fraction;
    return true;
}

bool CImiVarExifGpsCoord::GetDegrees(double& degrees) const
{
    if (m_values.size() != 3)
        return false;
    // Example: 48/1, 51/1 and 2412/100 give 48 + (51 + 24.12/60)/60 = 48 + 51.402/60 = 48.8567.
    const double d = m_values[0].ToDouble() + (m_values[1].ToDouble() + m_values[2].ToDouble() / 60) / 60;
    if (!std::isfinite(d))
        return false;
    degrees = d;
    return true;
}

double CImiVarExifGpsCoord::GetDegrees() const
{
    double d = 0;
    return GetDegrees(d) ? d : 0.0;
}

double CImiVarExifGpsCoord::SortKey() const
{
    double parts[3] = {0, 0, 0};
    // Missing elements count as zero and any beyond the third are ignored, so two-element or
    // over-long values can still be ordered.
    for (size_t i = 0; i < 3 && i < m_values.size(); ++i)
        parts[i] = m_values[i].ToDouble();
    return parts[0] + (parts[1] + parts[2] / 60) / 60;
}

bool CImiVarExifGpsCoord::SetDegMinSec(unsigned degrees, unsigned minutes, double seconds)
{
    // Both limits are inclusive, so 60 minutes or 60 seconds are accepted as given and not carried
    // into the next unit.
    if (degrees > 180 || minutes > 60 || !std::isfinite(seconds) || seconds > 60 || seconds < 0)
        return false;
    CImiRational s;
    if (!DoubleToRational(seconds, 3, s))
        return false;
    // All three elements are replaced together, so a failed conversion above leaves the old value
    // untouched.
    m_values = {CImiRational(degrees, 1), CImiRational(minutes, 1), s};
    return true;
}

bool CImiVarExifGpsCoord::SetDegMin(unsigned degrees, double minutes)
{
    if (degrees > 180 || !std::isfinite(minutes) || minutes > 60 || minutes < 0)
        return false;
    CImiRational m;
    if (!DoubleToRational(minutes, 3, m))
        return false;
    // Seconds are stored as 0/1, so ToString later uses its degrees-and-decimal-minutes layout.
    m_values = {CImiRational(degrees, 1), m, CImiRational(0, 1)};
    return true;
}

bool CImiVarExifGpsCoord::SetDegrees(double degrees)
{
    if (!std::isfinite(degrees) || degrees > 180 || degrees < 0)
        return false;
    const double whole = std::floor(degrees);
    // Example: 48.5 splits into 48 whole degrees and 0.5 × 60 = 30 minutes.
    return SetDegMin(static_cast<unsigned>(whole), (degrees - whole) * 60);
}

CImiRef<CImiVar> CImiVarExifGpsCoord::Clone() const
{
    return CImiRef<CImiVar>(new CImiVarExifGpsCoord(*this));
}

void CImiVarExifGpsCoord::CopyTo(CImiRef<CImiVar>& target) const
{
    // Copying onto itself is a no-op; this also keeps the values from being assigned onto
    // themselves.
    if (target.Get() == this)
        return;
    // A target of the same class gets its values assigned in place, so other references to that
    // object see the new coordinate. Any other target is replaced with a fresh clone.
    if (target && target->IsClass(GetRuntimeClass()))
        static_cast<CImiVarExifGpsCoord&>(*target).m_values = m_values;
    else
        target = Clone();
}

int CImiVarExifGpsCoord::GetSize() const
{
    // Eight bytes per fraction, computed as long long and clamped so that a huge array cannot
    // overflow the int result.
    const long long size = static_cast<long long>(m_values.size()) * 8;
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

int CImiVarExifGpsCoord::Compare(const CImiVar* other) const
{
    int result = 0;
    if (ImiVarPreCompare(this, other, result))
        return result;
    // After the shared pre-check, a value of another class compares as equal.
    if (!other->IsClass(GetRuntimeClass()))
        return 0;
    return ImiCompareDoubles(SortKey(), static_cast<const CImiVarExifGpsCoord*>(other)->SortKey());
}

bool CImiVarExifGpsCoord::SetRaw(const std::uint8_t* data, int length, int count, ImiByteOrder order)
{
    // The length check is done in long long because count × 8 can overflow int.
    if (!data || count < 0 || length < 0 ||
        static_cast<long long>(length) < static_cast<long long>(count) * 8)
        return false;
    std::vector<CImiRational> values;
    ImiReadRationals(data, count, order, values);
    // Each fraction is reduced on read, so 4800/100 is stored as 48/1 and ToString can then treat
    // it as whole degrees.
    for (CImiRational& r : values)
        r.Reduce();
    m_values = std::move(values);
    return true;
}

bool CImiVarExifGpsCoord::GetRaw(std::uint8_t* buffer, int length, ImiByteOrder order) const
{
    if (!buffer || static_cast<long long>(length) < static_cast<long long>(m_values.size()) * 8)
        return false;
    ImiWriteRationals(buffer, m_values, order);
    return true;
}

bool CImiVarExifGpsCoord::ToString(std::string& text, int) const
{
    // The three elements are indexed below only after the count has been confirmed as three.
    if (!IsValid())
        return false;
    const CImiRational& d = m_values[0];
    const CImiRational& m = m_values[1];
    const CImiRational& s = m_values[2];
    const std::string deg = IMI_DEGREE_SIGN;
    // Whole degrees and minutes with nonzero seconds are shown as D° M' S.ssssss".
    if (d.denominator == 1 && m.denominator == 1 && s.numerator != 0 && std::isfinite(s.ToDouble())) {
        text = ImiFormatUnsigned(d.numerator) + deg + " " + ImiFormatUnsigned(m.numerator) + "' " +
               ImiFormatFixed(s.ToDouble(), 6) + "\"";
        return true;
    }
    // With zero seconds and whole degrees, minutes may be fractional and are shown with six
    // decimals.
    if (d.denominator == 1 && s.numerator == 0 && std::isfinite(m.ToDouble())) {
        text = ImiFormatUnsigned(d.numerator) + deg + " " + ImiFormatFixed(m.ToDouble(), 6) + "'";
        return true;
    }
    // Fractional degrees (or minutes beside seconds), as some files hold them:
    // shown as whole degrees and decimal minutes of the same angle, not as the
    // bare numerators.
    double total = 0;
    if (!GetDegrees(total))
        return false;
    // Example: 4885/100, 0/1, 0/1 gives 48.85, shown as 48° 51.000000'.
    const double whole = std::floor(total);
    text = ImiFormatUnsigned(static_cast<std::uint64_t>(whole)) + deg + " " +
           ImiFormatFixed((total - whole) * 60, 6) + "'";
    return true;
}

namespace {

// Tokens between blanks, quotes and degree signs. The degree sign is
// accepted in UTF-8 and, from old Windows-1252 texts, as the lone byte 0xB0.
std::vector<std::string_view> SplitCoordinate(std::string_view text)
{
    std::vector<std::string_view> tokens;
    size_t start = std::string_view::npos;
    // Running one step past the end treats the end of the text as a separator, so the last token
    // is still pushed.
    for (size_t i = 0; i <= text.size(); ++i) {
        size_t sepLen = 0;
        if (i == text.size()) {
            sepLen = 1;
        } else {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == ' ' || c == '\'' || c == '"' || c == '\t')
                sepLen = 1;
            else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xB0)
                sepLen = 2;
            else if (c == 0xB0)
                sepLen = 1;
        }
        if (sepLen > 0) {
            if (start != std::string_view::npos)
                tokens.push_back(text.substr(start, i - start));
            start = std::string_view::npos;
            // Skips the rest of a multi-byte separator. Example: "48°51" gives the tokens "48" and
            // "51".
            i += sepLen - 1;
        } else if (start == std::string_view::npos) {
            start = i;
        }
    }
    return tokens;
}

// A whole number of degrees or minutes, truncated; false when negative or too large.
bool Truncate(double v, unsigned& out)
{
    // Written as !(v >= 0) so that NaN is rejected along with negative values; values of 2^32 or
    // more are rejected too.
    if (!(v >= 0) || v >= 4294967296.0)
        return false;
    out = static_cast<unsigned>(v);
    return true;
}

} // namespace

bool CImiVarExifGpsCoord::FromString(const std::string& text, int)
{
    double numbers[3] = {0, 0, 0};
    int k = 0;
    for (std::string_view token : SplitCoordinate(text)) {
        // Reading stops at the first token that is not a number or after three numbers. The
        // numbers read so far are still used, and any later tokens are ignored.
        if (k == 3 || !ImiReadDouble(token, numbers[k]))
            break;
        ++k;
    }
    unsigned d = 0, m = 0;
    // Example: "48° 51' 24.12\"" gives three numbers, which are truncated to 48 and 51 and passed
    // to SetDegMinSec with 24.12.
    switch (k) {
    case 1:
        return SetDegrees(numbers[0]);
    case 2:
        return Truncate(numbers[0], d) && SetDegMin(d, numbers[1]);
    case 3:
        return Truncate(numbers[0], d) && Truncate(numbers[1], m) && SetDegMinSec(d, m, numbers[2]);
    default:
        return false;
    }
}

} // namespace IMILib
