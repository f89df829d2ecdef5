// The integer value kinds: byte, short, long, signed long and undefined.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imilib/imivar.h"

namespace IMILib {

// How an integer kind writes and reads its elements as text.
enum class ImiIntText {
    Hex,      // bytes: "%2X" out, hexadecimal in
    Unsigned, // "%u"
    Signed,   // "%d"
};

// The implementation that the five integer kinds share. Elements are held in a
// vector; every access is bounds-checked and answers failure outside it.
template <class Derived, class T, ImiTypeCode Code, ImiIntText Text, bool FixedCount>
class CImiVarIntegerT : public CImiVar {
public:
    using ElementType = T;

    CImiVarIntegerT() : CImiVar(CImiType(Code)) {}
    // count copies of value; none when count is 0 or below.
    CImiVarIntegerT(int count, T value)
        : CImiVar(CImiType(Code)), m_values(count > 0 ? static_cast<size_t>(count) : 0, value)
    {}

    // Element access; false (value untouched) outside the array.
    bool GetAt(int index, T& value) const;
    bool SetAt(int index, T value);
    const std::vector<T>& GetValues() const { return m_values; }
    void SetValues(std::vector<T> values) { m_values = std::move(values); }

    bool IsValid() const override;
    CImiRef<CImiVar> Clone() const override;
    void CopyTo(CImiRef<CImiVar>& target) const override;
    int GetCount() const override { return static_cast<int>(m_values.size()); }
    int GetSize() const override;
    int Compare(const CImiVar* other) const override;
    bool GetElement(int* value, int index) const override;
    bool SetElement(int value, int index) override;
    bool SetRaw(const std::uint8_t* data, int length, int count, ImiByteOrder order) override;
    bool GetRaw(std::uint8_t* buffer, int length, ImiByteOrder order) const override;
    bool ToString(std::string& text, int maxCount) const override;
    bool FromString(const std::string& text, int maxCount) override;
    bool ToDisplayString(std::string& text) const override { return ToString(text, 16); }

protected:
    std::vector<T> m_values;
};

class CImiVarByte : public CImiVarIntegerT<CImiVarByte, std::uint8_t, IMI_TYPE_BYTE, ImiIntText::Hex, false> {
    IMI_DECLARE_RUNTIME_CLASS(CImiVarByte, CImiVar)
public:
    using CImiVarIntegerT::CImiVarIntegerT;
    CImiVarByte() = default;
    // n bytes copied from data, or n zero bytes when data is null.
    CImiVarByte(const std::uint8_t* data, int n);

    const std::uint8_t* GetData() const { return m_values.data(); }
};

class CImiVarShort
    : public CImiVarIntegerT<CImiVarShort, std::uint16_t, IMI_TYPE_USHORT, ImiIntText::Unsigned, false> {
    IMI_DECLARE_RUNTIME_CLASS(CImiVarShort, CImiVar)
public:
    using CImiVarIntegerT::CImiVarIntegerT;
    CImiVarShort() = default;
};

class CImiVarLong
    : public CImiVarIntegerT<CImiVarLong, std::uint32_t, IMI_TYPE_ULONG, ImiIntText::Unsigned, false> {
    IMI_DECLARE_RUNTIME_CLASS(CImiVarLong, CImiVar)
public:
    using CImiVarIntegerT::CImiVarIntegerT;
    CImiVarLong() = default;
};

class CImiVarSLong
    : public CImiVarIntegerT<CImiVarSLong, std::int32_t, IMI_TYPE_SLONG, ImiIntText::Signed, false> {
    IMI_DECLARE_RUNTIME_CLASS(CImiVarSLong, CImiVar)
public:
    using CImiVarIntegerT::CImiVarIntegerT;
    CImiVarSLong() = default;
};

// Opaque bytes. Its text form never changes the number of bytes.
class CImiVarUndefined
    : public CImiVarIntegerT<CImiVarUndefined, std::uint8_t, IMI_TYPE_UNDEFINED, ImiIntText::Hex, true> {
    IMI_DECLARE_RUNTIME_CLASS(CImiVarUndefined, CImiVar)
public:
    using CImiVarIntegerT::CImiVarIntegerT;
    CImiVarUndefined() = default;
    // n bytes copied from data, or n zero bytes when data is null.
    CImiVarUndefined(const std::uint8_t* data, int n);

    const std::uint8_t* GetData() const { return m_values.data(); }
    void SetData(const std::uint8_t* data, int n);
};

// Element 0 of any integer kind as a 64-bit number (signed for CImiVarSLong);
// false for other kinds and for values without elements.
bool ImiGetIntegerElement0(const CImiVar* value, std::int64_t& element);

extern template class CImiVarIntegerT<CImiVarByte, std::uint8_t, IMI_TYPE_BYTE, ImiIntText::Hex, false>;
extern template class CImiVarIntegerT<CImiVarShort, std::uint16_t, IMI_TYPE_USHORT, ImiIntText::Unsigned,
                                      false>;
extern template class CImiVarIntegerT<CImiVarLong, std::uint32_t, IMI_TYPE_ULONG, ImiIntText::Unsigned,
                                      false>;
extern template class CImiVarIntegerT<CImiVarSLong, std::int32_t, IMI_TYPE_SLONG, ImiIntText::Signed, false>;
extern template class CImiVarIntegerT<CImiVarUndefined, std::uint8_t, IMI_TYPE_UNDEFINED, ImiIntText::Hex,
                                      true>;

} // namespace IMILib
