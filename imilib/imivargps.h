// The GPS coordinate kind: degrees, minutes and seconds as three fractions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imilib/imivar.h"
#include "imilib/imivarrational.h"

namespace IMILib {

// The degree sign of the coordinate texts (UTF-8).
constexpr const char* IMI_DEGREE_SIGN = "\xC2\xB0";

class CImiVarExifGpsCoord : public CImiVar {
    IMI_DECLARE_RUNTIME_CLASS(CImiVarExifGpsCoord, CImiVar)
public:
    CImiVarExifGpsCoord() : CImiVar(CImiType(IMI_TYPE_URATIONAL)) {}
    // Three copies of the fraction.
    explicit CImiVarExifGpsCoord(const CImiRational& fraction)
        : CImiVar(CImiType(IMI_TYPE_URATIONAL)), m_values(3, fraction)
    {}

    // False (fraction untouched) outside the array.
    bool GetRational(int index, CImiRational& fraction) const;
    // The fraction at index; 0/1 outside the array.
    CImiRational GetRational(int index) const;
    bool SetRational(const CImiRational& fraction, int index);
    const std::vector<CImiRational>& GetValues() const { return m_values; }
    void SetValues(std::vector<CImiRational> values) { m_values = std::move(values); }

    // degrees + (minutes + seconds / 60) / 60; false unless the value has
    // exactly three elements and the sum is finite.
    bool GetDegrees(double& degrees) const;
    // The same, 0 when it cannot be formed.
    double GetDegrees() const;
    // Each fails, leaving the value as it was, outside 0-180 degrees, 0-60
    // minutes and 0-60 seconds (inclusive) or for a number that is not finite.
    // Seconds and fractional minutes keep three decimals (denominator 1000).
    bool SetDegMinSec(unsigned degrees, unsigned minutes, double seconds);
    bool SetDegMin(unsigned degrees, double minutes);
    bool SetDegrees(double degrees);

    // Exactly three elements.
    bool IsValid() const override { return m_values.size() == 3; }
    CImiRef<CImiVar> Clone() const override;
    void CopyTo(CImiRef<CImiVar>& target) const override;
    int GetCount() const override { return static_cast<int>(m_values.size()); }
    int GetSize() const override;
    int Compare(const CImiVar* other) const override;
    bool GetElement(int*, int) const override { return false; }
    bool SetElement(int, int) override { return false; }
    // As the rational kind, each fraction reduced.
    bool SetRaw(const std::uint8_t* data, int length, int count, ImiByteOrder order) override;
    bool GetRaw(std::uint8_t* buffer, int length, ImiByteOrder order) const override;
    // 48° 51' 24.120000" when there are seconds, 48° 51.402000' otherwise.
    bool ToString(std::string& text, int maxCount) const override;
    // One number is degrees, two are degrees and minutes, three degrees,
    // minutes and seconds; separated by blanks, degree signs and quotes.
    bool FromString(const std::string& text, int maxCount) override;
    bool ToDisplayString(std::string& text) const override { return ToString(text, 16); }

private:
    // The sum of the elements present, for ordering values of any count.
    double SortKey() const;

    std::vector<CImiRational> m_values;
};

} // namespace IMILib
