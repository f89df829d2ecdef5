/*
 * Implements the integer-array value kinds through one template. Derived lets Clone build the
 * most-derived type, T sets the element width, and Text chooses hexadecimal, signed or unsigned
 * text. FixedCount keeps the undefined kind's byte count fixed when text is parsed. Raw bytes are
 * read and written with the given byte order, one element per sizeof(T) bytes. Compare goes
 * through ImiGetIntegerElement0, which reads the first element of any of the five integer kinds.
 * The explicit instantiations at the end are needed because the member definitions live in this
 * source file.
 */
#include "imilib/imivarint.h"

#include <climits>

#include "imilib/imiconvert.h"
#include "imilib/imitextscanner.h"
#include "imilib/imivarorder.h"

namespace IMILib {

namespace {

template <class T>
T ReadElement(const std::uint8_t* p, ImiByteOrder order)
{
    // The element width alone chooses the reader; a signed 32-bit type reuses the unsigned 32-bit
    // read and is cast afterwards.
    if constexpr (sizeof(T) == 1)
        return static_cast<T>(*p);
    else if constexpr (sizeof(T) == 2)
        return static_cast<T>(ReadU16(p, order));
    else
        return static_cast<T>(ReadU32(p, order));
}

template <class T>
void WriteElement(std::uint8_t* p, T v, ImiByteOrder order)
{
    if constexpr (sizeof(T) == 1)
        *p = static_cast<std::uint8_t>(v);
    else if constexpr (sizeof(T) == 2)
        WriteU16(p, static_cast<std::uint16_t>(v), order);
    else
        WriteU32(p, static_cast<std::uint32_t>(v), order);
}

std::string HexByte(unsigned v)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string s;
    // Values below 16 get a leading blank instead of a zero. Example: 10 gives " A" and 63 gives
    // "3F".
    s += v >= 16 ? kDigits[(v >> 4) & 0xF] : ' ';
    s += kDigits[v & 0xF];
    return s;
}

// Reads one token as the kind's number, cut to the element's width. Byte
// kinds read hexadecimal, the form they are shown in, so that their text
// reads back; the other kinds read decimal only (never octal or "0x").
template <class T, ImiIntText Text>
bool ReadToken(std::string_view token, T& value)
{
    bool negative = false;
    std::uint64_t magnitude = 0;
    const bool ok = Text == ImiIntText::Hex ? ImiReadHex(token, negative, magnitude)
                                            : ImiReadDecimal(token, negative, magnitude);
    if (!ok)
        return false;
    // The static_cast cuts the parsed number to the element's width.
    value = static_cast<T>(ImiWrapSigned(negative, magnitude));
    return true;
}

} // namespace

template <class Derived, class T, ImiTypeCode Code, ImiIntText Text, bool FixedCount>
bool CImiVarIntegerT<Derived, T, Code, Text, FixedCount>::GetAt(int index, T& value) const
{
    if (index < 0 || index >= GetCount())
        return false;
    value = m_values[static_cast<size_t>(index)];
    return true;
}

template <class Derived, class T, ImiTypeCode Code, ImiIntText Text, bool FixedCount>
bool CImiVarIntegerT<Derived, T, Code, Text, FixedCount>::SetAt(int index, T value)
{
    if (index < 0 || index >= GetCount())
        return false;
    m_values[static_cast<size_t>(index)] = value;
    return true;
}

template <class Derived, class T, ImiTypeCode Code, ImiIntText Text, bool FixedCount>
bool CImiVarIntegerT<Derived, T, Code, Text, FixedCount>::IsValid() const
{
    // An empty array is invalid, so ToString fails on it.
    return GetCount() > 0 && m_type.IsValid();
}

template <class Derived, class T, ImiTypeCode Code, ImiIntText Text, bool FixedCount>
CImiRef<CImiVar> CImiVarIntegerT<Derived, T, Code, Text, FixedCount>::Clone() const
{
    return CImiRef<CImiVar>(new Derived(static_cast<const Derived&>(*this)));
}

template <class Derived, class T, ImiTypeCode Code, ImiIntText Text, bool FixedCount>
void CImiVarIntegerT<Derived, T, Code, Text, FixedCount>::CopyTo(CImiRef<CImiVar>& target) const
{
    // A same-class target other than this object gets its values assigned in place. A null or
    // different-class target is replaced by a clone, and a copy onto itself does nothing.
    if (target && target.Get() != this && target->IsClass(GetRuntimeClass()))
        static_cast<CImiVarIntegerT&>(*target).m_values = m_values;
    else if (!target || target.Get() != this)
        target = Clone();
}

template <class Derived, class T, ImiTypeCode Code, ImiIntText Text, bool FixedCount>
int CImiVarIntegerT<Derived, T, Code, Text, FixedCount>::GetSize() const
{
    // The multiplication is done in long long and the result clamped to INT_MAX, so a huge array
    // cannot overflow.
    const long long size = static_cast<long long>(m_values.size()) * static_cast<long long>(sizeof(T));
    return size > INT_MAX ? INT_MAX : static_cast<int>(size);
}

template <class Derived, class T, ImiTypeCode Code, ImiIntText Text, bool FixedCount>
int CImiVarIntegerT<Derived, T, Code, Text, FixedCount>::Compare(const CImiVar* other) const
{
    int result = 0;
    if (ImiVarPreCompare(this, other, result))
        return result;
    std::int64_t a = 0;
    std::int64_t b = 0;
    // Only first elements are compared, as 64-bit integers, so values of different integer kinds
    // can be ordered. Example: byte 200 against SLong -5 gives a difference of 205. If either side
    // is empty or not an integer kind, the values compare as equal.
    if (!ImiGetIntegerElement0(this, a) || !ImiGetIntegerElement0(other, b))
        return 0;
    return ImiClampCompare(a - b);
}

template <class Derived, class T, ImiTypeCode Code, ImiIntText Text, bool FixedCount>
bool CImiVarIntegerT<Derived, T, Code, Text, FixedCount>::GetElement(int* value, int index) const
{
    T v{};
    if (!value || !GetAt(index, v))
        return false;
    *value = static_cast<int>(v);
    return true;
}

template <class Derived, class T, ImiTypeCode Code, ImiIntText Text, bool FixedCount>
bool CImiVarIntegerT<Derived, T, Code, Text, FixedCount>::SetElement(int value, int index)
{
    // Conversion to an unsigned T wraps, so 300 stored in a byte becomes 44.
    return SetAt(index, static_cast<T>(value));
}

template <class Derived, class T, ImiTypeCode Code, ImiIntText Text, bool FixedCount>
bool CImiVarIntegerT<Derived, T, Code, Text, FixedCount>::SetRaw(const std::uint8_t* data, int length,
                                                                 int count, ImiByteOrder order)
{
    // The length has to cover count elements; the product is computed in long long to avoid int
    // overflow.
    if (!data || count < 0 || length < 0 ||
        static_cast<long long>(length) < static_cast<long long>(count) * static_cast<long long>(sizeof(T)))
        return false;
    std::vector<T> values(static_cast<size_t>(count));
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = ReadElement<T>(data + i * sizeof(T), order);
    m_values = std::move(values);
    return true;
}

template <class Derived, class T, ImiTypeCode Code, ImiIntText Text, bool FixedCount>
bool CImiVarIntegerT<Derived, T, Code, Text, FixedCount>::GetRaw(std::uint8_t* buffer, int length,
                                                                 ImiByteOrder order) const
{
    // GetSize is clamped at INT_MAX, so the second test refuses arrays whose true size is larger
    // than that.
    if (!buffer || length < GetSize() || static_cast<long long>(m_values.size()) * sizeof(T) > INT_MAX)
        return false;
    for (size_t i = 0; i < m_values.size(); ++i)
        WriteElement<T>(buffer + i * sizeof(T), m_values[i], order);
    return true;
}

template <class Derived, class T, ImiTypeCode Code, ImiIntText Text, bool FixedCount>
bool CImiVarIntegerT<Derived, T, Code, Text, FixedCount>::ToString(std::string& text, int maxCount) const
{
    if (!IsValid())
        return false;
    text = ImiWriteNumberList(m_values, maxCount, [](T value) {
        if constexpr (Text == ImiIntText::Hex)
            return HexByte(value);
        else if constexpr (Text == ImiIntText::Signed)
            return ImiFormatSigned(value);
        else
            return ImiFormatUnsigned(value);
    });
    return true;
}

template <class Derived, class T, ImiTypeCode Code, ImiIntText Text, bool FixedCount>
bool CImiVarIntegerT<Derived, T, Code, Text, FixedCount>::FromString(const std::string& text, int maxCount)
{
    if constexpr (FixedCount) {
        // The byte count never changes; a limit below it is a failure that
        // changes nothing.
        const std::vector<std::string_view> tokens = ImiSplitTokens(text, IMI_LIST_DELIMITERS);
        const size_t count = m_values.size();
        // A maxCount of zero or less means no limit.
        if (maxCount > 0 && static_cast<size_t>(maxCount) < count)
            return false;
        // Tokens past the byte count are ignored. Parsing stops at the first unreadable token, and
        // bytes that were not reached keep their old values.
        for (size_t i = 0; i < count && i < tokens.size(); ++i) {
            if (!ReadToken<T, Text>(tokens[i], m_values[i]))
                break;
        }
        return true;
    } else {
        // Arrays of variable size are rebuilt from the whole token list.
        return ImiReadNumberList(text, maxCount, m_values, ReadToken<T, Text>);
    }
}

CImiVarByte::CImiVarByte(const std::uint8_t* data, int n)
{
    // With a null pointer and a positive count, the bytes start as zeros.
    if (n > 0)
        m_values.assign(static_cast<size_t>(n), 0);
    if (data && n > 0)
        m_values.assign(data, data + n);
}

CImiVarUndefined::CImiVarUndefined(const std::uint8_t* data, int n)
{
    SetData(data, n);
}

void CImiVarUndefined::SetData(const std::uint8_t* data, int n)
{
    m_values.clear();
    // Clears first, so a count of zero or less leaves the data empty. A null pointer with a
    // positive count gives that many zero bytes.
    if (n > 0 && data)
        m_values.assign(data, data + n);
    else if (n > 0)
        m_values.assign(static_cast<size_t>(n), 0);
}

bool ImiGetIntegerElement0(const CImiVar* value, std::int64_t& element)
{
    if (!value)
        return false;
    // The generic lambda gives each kind's GetValues its own element type and widens it to 64
    // bits. An empty array reports failure.
    auto first = [&element](const auto* v) {
        if (v->GetValues().empty())
            return false;
        element = static_cast<std::int64_t>(v->GetValues()[0]);
        return true;
    };
    if (value->IsClass(IMI_RUNTIME_CLASS(CImiVarByte)))
        return first(static_cast<const CImiVarByte*>(value));
    if (value->IsClass(IMI_RUNTIME_CLASS(CImiVarShort)))
        return first(static_cast<const CImiVarShort*>(value));
    if (value->IsClass(IMI_RUNTIME_CLASS(CImiVarLong)))
        return first(static_cast<const CImiVarLong*>(value));
    if (value->IsClass(IMI_RUNTIME_CLASS(CImiVarSLong)))
        return first(static_cast<const CImiVarSLong*>(value));
    if (value->IsClass(IMI_RUNTIME_CLASS(CImiVarUndefined)))
        return first(static_cast<const CImiVarUndefined*>(value));
    return false;
}

// The byte and undefined kinds both read and write hexadecimal text. Only the undefined kind has a
// fixed count.
template class CImiVarIntegerT<CImiVarByte, std::uint8_t, IMI_TYPE_BYTE, ImiIntText::Hex, false>;
template class CImiVarIntegerT<CImiVarShort, std::uint16_t, IMI_TYPE_USHORT, ImiIntText::Unsigned, false>;
template class CImiVarIntegerT<CImiVarLong, std::uint32_t, IMI_TYPE_ULONG, ImiIntText::Unsigned, false>;
template class CImiVarIntegerT<CImiVarSLong, std::int32_t, IMI_TYPE_SLONG, ImiIntText::Signed, false>;
template class CImiVarIntegerT<CImiVarUndefined, std::uint8_t, IMI_TYPE_UNDEFINED, ImiIntText::Hex, true>;

} // namespace IMILib
