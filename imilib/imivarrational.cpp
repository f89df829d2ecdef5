/*
 * Implements 32-bit unsigned and signed fractions: conversion from floating values, conversion to
 * and from text, their order, and the CImiVarRationalT code shared by the two rational value
 * kinds. Fractions are kept as given by SetRaw and DoubleToRational. Reduce runs only in
 * SetFromFloat, and on a copy when text is written. The raw form is eight bytes per element,
 * numerator then denominator, each in the requested order. The signed kind passes its parts
 * through the same unsigned 32-bit readers and writers. Text goes through ImiWriteNumberList and
 * ImiReadNumberList, with one "n/d" token per element.
 */
#include "imilib/imivarrational.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "imilib/imiconvert.h"
#include "imilib/imitextscanner.h"
#include "imilib/imivarorder.h"

namespace IMILib {

namespace {

// Ten characters long, which ReadFraction's prefix test depends on.
constexpr const char* kInfiniteText = "<infinite>";

// Euclid's algorithm by remainders, ending when one side reaches zero so the other holds the
// divisor. Gcd(12, 18): b becomes 6, then a becomes 0, answering 6. Gcd(0, d) answers d, and
// Gcd(0, 0) answers 0.
std::uint32_t Gcd(std::uint32_t a, std::uint32_t b)
{
    while (a != 0 && b != 0) {
        if (a >= b)
            a %= b;
        else
            b %= a;
    }
    return a + b;
}

// The negation is done in 64 bits, so INT32_MIN gives 2147483648 instead of overflowing.
std::uint32_t Magnitude(std::int32_t v)
{
    return v < 0 ? static_cast<std::uint32_t>(-(static_cast<std::int64_t>(v)))
                 : static_cast<std::uint32_t>(v);
}

} // namespace

// ---- Fractions ----------------------------------------------------------------------

double CImiRational::ToDouble() const
{
    // The zero-numerator check makes 0/0 answer 0.
    if (numerator == 0)
        return 0;
    return static_cast<double>(numerator) / static_cast<double>(denominator);
}

float CImiRational::ToFloat() const
{
    if (numerator == 0)
        return 0;
    return static_cast<float>(static_cast<double>(numerator) / static_cast<double>(denominator));
}

void CImiRational::Reduce()
{
    // x/0 is left alone. With a non-zero denominator, Gcd answers at least 1, so both divisions
    // are defined: 6/4 becomes 3/2.
    if (denominator == 0)
        return;
    const std::uint32_t g = Gcd(numerator, denominator);
    numerator /= g;
    denominator /= g;
}

bool CImiRational::SetFromFloat(float x)
{
    constexpr float kLimit = 4294967295.0f;
    // Infinities, NaN and magnitudes from 2^32 up are refused before any member changes.
    if (!std::isfinite(x) || std::fabs(x) >= kLimit)
        return false;
    // Single precision as the editors have always computed it: 0.1f times 10
    // is within 1e-6 of 1 and gives 1/10, 1/3 gives 16666667/50000000. The
    // scale stops at 10^9 so that neither part outgrows 32 bits.
    float scale = 1.0f;
    float v = x;
    // The loop scales by ten while v still has a fractional part of at least 1e-6. For 2.5f, scale
    // 10 gives v = 25 with no fraction, so the result is 25/10, reduced to 5/2.
    while (std::fabs(v) - std::floor(std::fabs(v)) >= 1e-6f) {
        const float next = scale * 10.0f;
        // The loop stops before the scale would pass 10^9 or the scaled value would reach 2^32,
        // keeping the last scale that fits; v is then truncated.
        if (next > 1e9f || std::fabs(x * next) >= kLimit)
            break;
        scale = next;
        v = x * scale;
    }
    // Truncation goes toward zero. A negative whole passes through 64-bit unsigned, so -5 lands as
    // 4294967291 in the numerator.
    const auto whole = static_cast<std::int64_t>(v);
    numerator = static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole));
    denominator = static_cast<std::uint32_t>(static_cast<std::int64_t>(scale));
    Reduce();
    return true;
}

double CImiSRational::ToDouble() const
{
    if (numerator == 0)
        return 0;
    return static_cast<double>(numerator) / static_cast<double>(denominator);
}

float CImiSRational::ToFloat() const
{
    if (numerator == 0)
        return 0;
    return static_cast<float>(static_cast<double>(numerator) / static_cast<double>(denominator));
}

void CImiSRational::Reduce()
{
    if (denominator == 0)
        return;
    // The divisor comes from the magnitudes, so each part keeps its sign: 6/-4 gives g = 2 and
    // 3/-2.
    const std::int64_t g = Gcd(Magnitude(numerator), Magnitude(denominator));
    numerator = static_cast<std::int32_t>(static_cast<std::int64_t>(numerator) / g);
    denominator = static_cast<std::int32_t>(static_cast<std::int64_t>(denominator) / g);
}

bool DoubleToRational(double x, int decimals, CImiRational& result)
{
    if (!std::isfinite(x))
        return false;
    // Clamping to 0-9 keeps 10^decimals within 32 bits; 12 becomes 9 and -1 becomes 0.
    decimals = decimals < 0 ? 0 : (decimals > 9 ? 9 : decimals);
    std::uint32_t scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const double y = x * scale;
    // One is added only when the excess over the floor is strictly above 0.5. For x = 1.25 with
    // one decimal: y = 12.5, floor 12, excess 0.5, so 12/10. For x = -1.25: floor -13, excess 0.5,
    // so -13, and halves go toward negative infinity.
    const double f = std::floor(y);
    double n = f;
    if (y - f > 0.5)
        n += 1;
    // A rounded magnitude above 4294967295 is refused before result is assigned.
    if (!(std::fabs(n) <= 4294967295.0))
        return false;
    const auto whole = static_cast<std::int64_t>(n);
    // A negative n is kept as its two's complement: -13 becomes 4294967283.
    result = CImiRational(static_cast<std::uint32_t>(static_cast<std::uint64_t>(whole)), scale);
    return true;
}

CImiRational DoubleToRational(double x, int decimals)
{
    CImiRational r;
    // A failed conversion leaves r untouched, so the 0/1 fallback has to be built here.
    if (!DoubleToRational(x, decimals, r))
        return CImiRational(0, 1);
    return r;
}

int ImiCompareRationals(const CImiRational& a, const CImiRational& b)
{
    // A zero denominator sorts last: x/0 against any other fraction answers 1, and two
    // zero-denominator fractions are equal whatever their numerators.
    if (a.denominator == 0 || b.denominator == 0)
        return a.denominator == b.denominator ? 0 : (a.denominator == 0 ? 1 : -1);
    // Cross-multiplying in 64 bits needs no division and cannot overflow. 1/3 against 2/6 gives 6
    // and 6, so they are equal.
    const std::uint64_t l = static_cast<std::uint64_t>(a.numerator) * b.denominator;
    const std::uint64_t r = static_cast<std::uint64_t>(b.numerator) * a.denominator;
    return l < r ? -1 : (l > r ? 1 : 0);
}

int ImiCompareRationals(const CImiSRational& a, const CImiSRational& b)
{
    if (a.denominator == 0 || b.denominator == 0)
        return a.denominator == b.denominator ? 0 : (a.denominator == 0 ? 1 : -1);
    // Bring both denominators positive; the products fit in 64 bits.
    std::int64_t an = a.numerator, ad = a.denominator, bn = b.numerator, bd = b.denominator;
    // Moving a negative sign from the denominator to the numerator keeps the cross-multiplied
    // comparison correct: 1/-2 becomes -1/2.
    if (ad < 0) {
        an = -an;
        ad = -ad;
    }
    if (bd < 0) {
        bn = -bn;
        bd = -bd;
    }
    // Each product of two 32-bit magnitudes is at most 2^31 times 2^31, which fits in signed 64
    // bits.
    const std::int64_t l = an * bd;
    const std::int64_t r = bn * ad;
    return l < r ? -1 : (l > r ? 1 : 0);
}

std::string ImiRationalToText(const CImiRational& r)
{
    // Any zero denominator is written as "<infinite>", whatever the numerator, so 5/0 reads back
    // as 0/0.
    if (r.denominator == 0)
        return kInfiniteText;
    CImiRational c = r;
    // A copy is reduced so the stored fraction stays as it was; 6/4 is written "3/2".
    c.Reduce();
    return ImiFormatUnsigned(c.numerator) + "/" + ImiFormatUnsigned(c.denominator);
}

std::string ImiRationalToText(const CImiSRational& r)
{
    if (r.denominator == 0)
        return kInfiniteText;
    CImiSRational c = r;
    c.Reduce();
    return ImiFormatSigned(c.numerator) + "/" + ImiFormatSigned(c.denominator);
}

namespace {

// "%u/%u" or "%d/%d" over one token: both numbers must be there.
bool ReadFraction(std::string_view token, std::uint64_t& n, std::uint64_t& d)
{
    // A token starting with "<infinite>" reads as 0/0, and anything after those ten characters is
    // ignored.
    if (token.substr(0, 10) == kInfiniteText) {
        n = 0;
        d = 0;
        return true;
    }
    bool negN = false, negD = false;
    std::uint64_t mn = 0, md = 0;
    size_t used = 0;
    // used marks where the numerator's text ends; the character there must be the slash.
    if (!ImiReadDecimal(token, negN, mn, &used))
        return false;
    if (used >= token.size() || token[used] != '/')
        return false;
    // The denominator is read from just past the slash, and no end position is requested for it.
    if (!ImiReadDecimal(token.substr(used + 1), negD, md))
        return false;
    // ImiWrapSigned combines each sign flag with its magnitude; both callers keep only the low 32
    // bits.
    n = ImiWrapSigned(negN, mn);
    d = ImiWrapSigned(negD, md);
    return true;
}

} // namespace

bool ImiRationalFromText(std::string_view token, CImiRational& r)
{
    std::uint64_t n = 0, d = 0;
    if (!ReadFraction(token, n, d))
        return false;
    // Only the low 32 bits of each part are stored.
    r = CImiRational(static_cast<std::uint32_t>(n), static_cast<std::uint32_t>(d));
    return true;
}

bool ImiRationalFromText(std::string_view token, CImiSRational& r)
{
    std::uint64_t n = 0, d = 0;
    if (!ReadFraction(token, n, d))
        return false;
    // The low 32 bits are reinterpreted as signed, so both signs survive the unsigned transport.
    r = CImiSRational(static_cast<std::int32_t>(static_cast<std::uint32_t>(n)),
                      static_cast<std::int32_t>(static_cast<std::uint32_t>(d)));
    return true;
}

void ImiReadRationals(const std::uint8_t* data, int count, ImiByteOrder order, std::vector<CImiRational>& out)
{
    // A count of 0 or below gives an empty vector; otherwise data must hold 8 bytes per element.
    out.resize(count > 0 ? static_cast<size_t>(count) : 0);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = CImiRational(ReadU32(data + 8 * i, order), ReadU32(data + 8 * i + 4, order));
}

// buffer must hold 8 bytes per value; no length is checked here.
void ImiWriteRationals(std::uint8_t* buffer, const std::vector<CImiRational>& values, ImiByteOrder order)
{
    for (size_t i = 0; i < values.size(); ++i) {
        WriteU32(buffer + 8 * i, values[i].numerator, order);
        WriteU32(buffer + 8 * i + 4, values[i].denominator, order);
    }
}

// ---- The rational kinds ---------------------------------------------------------------

template <class Derived, class R, ImiTypeCode Code>
bool CImiVarRationalT<Derived, R, Code>::GetRational(int index, R& fraction) const
{
    // An index outside the array answers false and leaves fraction untouched.
    if (index < 0 || index >= GetCount())
        return false;
    fraction = m_values[static_cast<size_t>(index)];
    return true;
}

template <class Derived, class R, ImiTypeCode Code>
R CImiVarRationalT<Derived, R, Code>::GetRational(int index) const
{
    // 0/1 is what this answers when the index is outside the array.
    R r(0, 1);
    GetRational(index, r);
    return r;
}

template <class Derived, class R, ImiTypeCode Code>
bool CImiVarRationalT<Derived, R, Code>::SetRational(const R& fraction, int index)
{
    if (index < 0 || index >= GetCount())
        return false;
    m_values[static_cast<size_t>(index)] = fraction;
    return true;
}

template <class Derived, class R, ImiTypeCode Code>
void CImiVarRationalT<Derived, R, Code>::Fill(int count, const R& fraction)
{
    // A count of 0 or below empties the array.
    m_values.assign(count > 0 ? static_cast<size_t>(count) : 0, fraction);
}

template <class Derived, class R, ImiTypeCode Code>
CImiRef<CImiVar> CImiVarRationalT<Derived, R, Code>::Clone() const
{
    // The copy is built as Derived, so the clone keeps the concrete kind's runtime class.
    return CImiRef<CImiVar>(new Derived(static_cast<const Derived&>(*this)));
}

template <class Derived, class R, ImiTypeCode Code>
void CImiVarRationalT<Derived, R, Code>::CopyTo(CImiRef<CImiVar>& target) const
{
    // Copying onto itself does nothing.
    if (target.Get() == this)
        return;
    // A target of the same class keeps its object and only has its elements replaced; a null
    // target or one of another class is replaced by a fresh clone.
    if (target && target->IsClass(GetRuntimeClass()))
        static_cast<CImiVarRationalT&>(*target).m_values = m_values;
    else
        target = Clone();
}

template <class Derived, class R, ImiTypeCode Code>
int CImiVarRationalT<Derived, R, Code>::GetSize() const
{
    // Eight bytes per element, computed in long long and capped at INT_MAX so a huge array cannot
    // overflow int.
    const long long size = static_cast<long long>(m_values.size()) * 8;
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

template <class Derived, class R, ImiTypeCode Code>
int CImiVarRationalT<Derived, R, Code>::Compare(const CImiVar* other) const
{
    int result = 0;
    // ImiVarPreCompare has already answered for empty values, so both arrays hold an element 0
    // below.
    if (ImiVarPreCompare(this, other, result))
        return result;
    // If the ranks match but the class differs, the content is not compared and the two count as
    // equal.
    if (!other->IsClass(GetRuntimeClass()))
        return 0;
    const auto* o = static_cast<const CImiVarRationalT*>(other);
    // Only the first elements take part in the order.
    return ImiCompareRationals(m_values[0], o->m_values[0]);
}

template <class Derived, class R, ImiTypeCode Code>
bool CImiVarRationalT<Derived, R, Code>::SetRaw(const std::uint8_t* data, int length, int count,
                                                ImiByteOrder order)
{
    // The length is checked in 64 bits against 8 bytes per element, so a count like 300000000
    // cannot wrap the product. A failed check leaves the elements as they were.
    if (!data || count < 0 || length < 0 ||
        static_cast<long long>(length) < static_cast<long long>(count) * 8)
        return false;
    std::vector<R> values(static_cast<size_t>(count));
    for (size_t i = 0; i < values.size(); ++i) {
        using N = decltype(R::numerator);
        // For the signed kind each 32-bit part is cast to int32, so 0xFFFFFFFD becomes -3.
        values[i] =
            R(static_cast<N>(ReadU32(data + 8 * i, order)), static_cast<N>(ReadU32(data + 8 * i + 4, order)));
    }
    m_values = std::move(values);
    return true;
}

template <class Derived, class R, ImiTypeCode Code>
bool CImiVarRationalT<Derived, R, Code>::GetRaw(std::uint8_t* buffer, int length, ImiByteOrder order) const
{
    // buffer must hold 8 bytes per element; a shorter length writes nothing.
    if (!buffer || static_cast<long long>(length) < static_cast<long long>(m_values.size()) * 8)
        return false;
    for (size_t i = 0; i < m_values.size(); ++i) {
        // Signed parts are written as their 32-bit pattern, so -3 goes out as 0xFFFFFFFD in the
        // requested order.
        WriteU32(buffer + 8 * i, static_cast<std::uint32_t>(m_values[i].numerator), order);
        WriteU32(buffer + 8 * i + 4, static_cast<std::uint32_t>(m_values[i].denominator), order);
    }
    return true;
}

template <class Derived, class R, ImiTypeCode Code>
bool CImiVarRationalT<Derived, R, Code>::ToString(std::string& text, int maxCount) const
{
    // An empty array has no text form; this answers false and leaves text unchanged.
    if (!IsValid())
        return false;
    // Each element goes through ImiRationalToText, so it appears reduced, or as "<infinite>" for a
    // zero denominator.
    text = ImiWriteNumberList(m_values, maxCount, [](const R& r) { return ImiRationalToText(r); });
    return true;
}

template <class Derived, class R, ImiTypeCode Code>
bool CImiVarRationalT<Derived, R, Code>::FromString(const std::string& text, int maxCount)
{
    return ImiReadNumberList(text, maxCount, m_values,
                             [](std::string_view token, R& r) { return ImiRationalFromText(token, r); });
}

// These explicit instantiations match the extern template declarations, so the members of both
// rational kinds are compiled here.
template class CImiVarRationalT<CImiVarRational, CImiRational, IMI_TYPE_URATIONAL>;
template class CImiVarRationalT<CImiVarSRational, CImiSRational, IMI_TYPE_SRATIONAL>;

} // namespace IMILib
