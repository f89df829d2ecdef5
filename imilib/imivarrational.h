// Fractions and the rational value kinds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imilib/imivar.h"

namespace IMILib {

// An unsigned 32-bit fraction. A denominator of 0 is allowed and means an
// infinite or undefined fraction (shown as "<infinite>").
struct CImiRational {
    std::uint32_t numerator = 0;
    std::uint32_t denominator = 1;

    constexpr CImiRational() = default;
    constexpr CImiRational(std::uint32_t n, std::uint32_t d) : numerator(n), denominator(d) {}
    constexpr bool operator==(const CImiRational&) const = default;

    // 0 when the numerator is 0, else numerator / denominator (+infinity for x/0).
    double ToDouble() const;
    float ToFloat() const;
    // Divides both by their greatest common divisor; nothing for x/0.
    void Reduce();
    // x with a power-of-ten denominator, reduced. False, leaving the fraction
    // as it was, when x is not finite or its magnitude does not fit in 32 bits;
    // the denominator stops at 10^9. A negative x gives the two's complement of
    // the magnitude in the numerator.
    bool SetFromFloat(float x);
};

// A signed 32-bit fraction.
struct CImiSRational {
    std::int32_t numerator = 0;
    std::int32_t denominator = 1;

    constexpr CImiSRational() = default;
    constexpr CImiSRational(std::int32_t n, std::int32_t d) : numerator(n), denominator(d) {}
    constexpr bool operator==(const CImiSRational&) const = default;

    double ToDouble() const;
    float ToFloat() const;
    // Each of numerator and denominator keeps its sign (6/-4 becomes 3/-2).
    void Reduce();
};

// x as a fraction with the denominator 10^decimals, rounded (exact halves
// down), not reduced. decimals is taken in 0-9. False, leaving result alone,
// when x is not finite or the rounded numerator does not fit in 32 bits; a
// negative numerator is kept as its two's complement.
bool DoubleToRational(double x, int decimals, CImiRational& result);
// The same, answering 0/1 when the conversion fails.
CImiRational DoubleToRational(double x, int decimals);

// Order of two fractions by their value: every fraction with denominator 0
// sorts after all others and equals the other such fractions.
int ImiCompareRationals(const CImiRational& a, const CImiRational& b);
int ImiCompareRationals(const CImiSRational& a, const CImiSRational& b);

// The text of one fraction: reduced "n/d", or "<infinite>".
std::string ImiRationalToText(const CImiRational& r);
std::string ImiRationalToText(const CImiSRational& r);
// One "n/d" token ("<infinite>" reads as 0/0); the rest of the token is ignored.
bool ImiRationalFromText(std::string_view token, CImiRational& r);
bool ImiRationalFromText(std::string_view token, CImiSRational& r);

// The two rational kinds share this implementation.
template <class Derived, class R, ImiTypeCode Code>
class CImiVarRationalT : public CImiVar {
public:
    using ElementType = R;

    CImiVarRationalT() : CImiVar(CImiType(Code)) {}
    // count copies of numerator/denominator; none when count is 0 or below.
    CImiVarRationalT(int count, decltype(R::numerator) numerator, decltype(R::denominator) denominator)
        : CImiVar(CImiType(Code)),
          m_values(count > 0 ? static_cast<size_t>(count) : 0, R(numerator, denominator))
    {}

    // False (fraction untouched) outside the array.
    bool GetRational(int index, R& fraction) const;
    // The fraction at index; 0/1 outside the array.
    R GetRational(int index) const;
    bool SetRational(const R& fraction, int index);
    // Replaces the elements by count copies of the fraction.
    void Fill(int count, const R& fraction);
    const std::vector<R>& GetValues() const { return m_values; }
    void SetValues(std::vector<R> values) { m_values = std::move(values); }

    bool IsValid() const override { return !m_values.empty(); }
    CImiRef<CImiVar> Clone() const override;
    void CopyTo(CImiRef<CImiVar>& target) const override;
    int GetCount() const override { return static_cast<int>(m_values.size()); }
    int GetSize() const override;
    int Compare(const CImiVar* other) const override;
    bool GetElement(int*, int) const override { return false; }
    bool SetElement(int, int) override { return false; }
    bool SetRaw(const std::uint8_t* data, int length, int count, ImiByteOrder order) override;
    bool GetRaw(std::uint8_t* buffer, int length, ImiByteOrder order) const override;
    bool ToString(std::string& text, int maxCount) const override;
    bool FromString(const std::string& text, int maxCount) override;
    bool ToDisplayString(std::string& text) const override { return ToString(text, 16); }

protected:
    std::vector<R> m_values;
};

class CImiVarRational : public CImiVarRationalT<CImiVarRational, CImiRational, IMI_TYPE_URATIONAL> {
    IMI_DECLARE_RUNTIME_CLASS(CImiVarRational, CImiVar)
public:
    using CImiVarRationalT::CImiVarRationalT;
    CImiVarRational() = default;
};

class CImiVarSRational : public CImiVarRationalT<CImiVarSRational, CImiSRational, IMI_TYPE_SRATIONAL> {
    IMI_DECLARE_RUNTIME_CLASS(CImiVarSRational, CImiVar)
public:
    using CImiVarRationalT::CImiVarRationalT;
    CImiVarSRational() = default;
};

// Raw form of fractions: numerator then denominator, 4 bytes each in the order.
void ImiReadRationals(const std::uint8_t* data, int count, ImiByteOrder order,
                      std::vector<CImiRational>& out);
void ImiWriteRationals(std::uint8_t* buffer, const std::vector<CImiRational>& values, ImiByteOrder order);

extern template class CImiVarRationalT<CImiVarRational, CImiRational, IMI_TYPE_URATIONAL>;
extern template class CImiVarRationalT<CImiVarSRational, CImiSRational, IMI_TYPE_SRATIONAL>;

} // namespace IMILib
