// Small helpers shared by the value tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "imilib/imivar.h"

namespace ImiVarTest {

using Bytes = std::vector<std::uint8_t>;

// Each value is cut to its low byte by the cast, so 256 gives 0 and -1 gives 0xFF.
inline Bytes B(std::initializer_list<int> values)
{
    Bytes b;
    for (int v : values)
        b.push_back(static_cast<std::uint8_t>(v));
    return b;
}

inline Bytes B(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

inline Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The raw form, or {0xEE} when GetRaw fails.
inline Bytes Raw(const IMILib::CImiVar& v, IMILib::ImiByteOrder order = IMILib::IMI_LITTLE_ENDIAN)
{
    // The buffer has four guard bytes past GetSize(), all 0xEE, so a write beyond the reported
    // size shows as a changed guard byte; {0xEF} reports that case, apart from {0xEE} for a failed
    // GetRaw.
    Bytes b(static_cast<size_t>(v.GetSize()) + 4, 0xEE);
    if (!v.GetRaw(b.data(), v.GetSize(), order))
        return {0xEE};
    // Nothing may be written past GetSize().
    for (size_t i = static_cast<size_t>(v.GetSize()); i < b.size(); ++i)
        if (b[i] != 0xEE)
            return {0xEF};
    // Drops the guard bytes, leaving exactly GetSize() bytes.
    b.resize(static_cast<size_t>(v.GetSize()));
    return b;
}

inline bool SetRaw(IMILib::CImiVar& v, const Bytes& b, int count,
                   IMILib::ImiByteOrder order = IMILib::IMI_LITTLE_ENDIAN)
{
    return v.SetRaw(b.data(), static_cast<int>(b.size()), count, order);
}

inline std::string Text(const IMILib::CImiVar& v, int maxCount = 0)
{
    // Preset so that a ToString that leaves the string alone shows as "<unchanged>".
    std::string s = "<unchanged>";
    v.ToString(s, maxCount);
    return s;
}

inline int Sign(int v)
{
    // Folds any int to -1, 0 or 1: Sign(-42) is -1.
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace ImiVarTest
