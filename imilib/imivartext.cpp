/*
 * Implements the text value kinds (plain text, XMP text, XMP arrays and EXIF user comments) and
 * the case-insensitive order they share. Plain and XMP text hold one string, and an XMP array
 * holds a list of item strings. The EXIF comment holds its decoded text and, when that decoding
 * would lose information, the original bytes with their byte order. Compare calls ImiVarPreCompare
 * first, then ImiCompareTextNoCase, which converts both sides to QString and compares them with a
 * single shared collator. For the comment, the 8-byte character-code prefix decides how SetRaw
 * reads the body, and GetRaw writes kept bytes or a fresh ASCII comment.
 */
#include "imilib/imivartext.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include <QCollator>
#include <QLocale>
#include <QString>

#include <exiv2/value.hpp>

#include "imilib/imiconvert.h"
#include "imilib/imivarorder.h"

namespace IMILib {

namespace {

// The part before the first zero character, or all of s when it holds none.
std::string_view TextUpToZero(std::string_view s)
{
    const size_t z = s.find('\0');
    return z == std::string_view::npos ? s : s.substr(0, z);
}

// At most maxCount bytes (all when maxCount is 0 or not below the size); a
// UTF-8 text is never cut inside a character.
size_t CutLength(std::string_view s, int maxCount)
{
    // A maxCount of 0 or less, or one at least the size, keeps the whole text.
    if (maxCount <= 0 || static_cast<size_t>(maxCount) >= s.size())
        return s.size();
    size_t n = static_cast<size_t>(maxCount);
    // For valid UTF-8 the cut steps back over continuation bytes (10xxxxxx) so it falls before a
    // lead byte. "aé" is 61 C3 A9; with maxCount 2 the byte at index 2 is A9, so the cut moves to
    // 1, giving "a". Other text is cut at the byte count.
    if (IsValidUtf8(s))
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
            --n;
    return n;
}

const QCollator& SharedCollator()
{
    // Made once: building a collator loads the locale's rules, far too slow
    // for every comparison of a sort.
    static const QCollator collator = [] {
        // The collator follows the system locale as found at first use, ignores letter case,
        // compares digits as characters and takes punctuation into account.
        QCollator c(QLocale::system());
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator;
}

QString ToQString(std::string_view text)
{
    // The text is cut at its first zero before conversion, so bytes after it play no part in the
    // order.
    std::u16string wide;
    AnsiToWide(std::string(TextUpToZero(text)), wide);
    return QString::fromStdU16String(wide);
}

} // namespace

int ImiCompareTextNoCase(std::string_view a, std::string_view b)
{
    // The collator's answer is folded to -1, 0 or 1.
    const int r = SharedCollator().compare(ToQString(a), ToQString(b));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// ---- ASCII and XMP text -------------------------------------------------------------

template <class Derived, ImiTypeCode Code>
CImiVarTextT<Derived, Code>::CImiVarTextT(const char* text, int length) : CImiVar(CImiType(Code))
{
    // A null text leaves m_text empty.
    if (!text)
        return;
    // The view runs to the terminating zero, so text must be zero-terminated even when length is
    // given. A length above zero and below that size cuts the text; 0 or less keeps all of it.
    const std::string_view s(text);
    m_text =
        length > 0 && static_cast<size_t>(length) < s.size() ? s.substr(0, static_cast<size_t>(length)) : s;
}

template <class Derived, ImiTypeCode Code>
bool CImiVarTextT<Derived, Code>::GetAt(int index, char& c) const
{
    // An index outside the text answers false and leaves c untouched.
    if (index < 0 || index >= GetCount())
        return false;
    c = m_text[static_cast<size_t>(index)];
    return true;
}

template <class Derived, ImiTypeCode Code>
bool CImiVarTextT<Derived, Code>::SetAt(int index, char c)
{
    if (index < 0 || index >= GetCount())
        return false;
    m_text[static_cast<size_t>(index)] = c;
    return true;
}

template <class Derived, ImiTypeCode Code>
CImiRef<CImiVar> CImiVarTextT<Derived, Code>::Clone() const
{
    // The copy is built as Derived, so the clone keeps the concrete kind.
    return CImiRef<CImiVar>(new Derived(static_cast<const Derived&>(*this)));
}

template <class Derived, ImiTypeCode Code>
void CImiVarTextT<Derived, Code>::CopyTo(CImiRef<CImiVar>& target) const
{
    // Copying onto itself does nothing. A target of the same class gets only its text replaced;
    // any other target is replaced by a clone.
    if (target.Get() == this)
        return;
    if (target && target->IsClass(GetRuntimeClass()))
        static_cast<CImiVarTextT&>(*target).m_text = m_text;
    else
        target = Clone();
}

template <class Derived, ImiTypeCode Code>
int CImiVarTextT<Derived, Code>::Compare(const CImiVar* other) const
{
    int result = 0;
    // Past this call both values are non-empty and in the same family.
    if (ImiVarPreCompare(this, other, result))
        return result;
    // If the ranks match but the class differs, the content is not compared and the two count as
    // equal.
    if (!other->IsClass(GetRuntimeClass()))
        return 0;
    // The order ignores letter case and stops at each text's first zero character.
    return ImiCompareTextNoCase(m_text, static_cast<const CImiVarTextT*>(other)->m_text);
}

template <class Derived, ImiTypeCode Code>
bool CImiVarTextT<Derived, Code>::GetElement(int* value, int index) const
{
    // The character is widened through signed char, so byte 0xE9 gives -23 whatever char's
    // signedness. A null value or an out-of-range index answers false.
    char c = 0;
    if (!value || !GetAt(index, c))
        return false;
    *value = static_cast<signed char>(c);
    return true;
}

template <class Derived, ImiTypeCode Code>
bool CImiVarTextT<Derived, Code>::SetElement(int value, int index)
{
    // Only the low 8 bits are kept, so 0x141 stores 'A'. An out-of-range index answers false.
    return SetAt(index, static_cast<char>(static_cast<unsigned char>(value & 0xFF)));
}

template <class Derived, ImiTypeCode Code>
bool CImiVarTextT<Derived, Code>::SetRaw(const std::uint8_t* data, int length, int count, ImiByteOrder)
{
    // Never read past length, whatever count claims (the XMP text's size is 0).
    if (!data || count < 0 || length < 0 ||
        static_cast<long long>(length) < static_cast<long long>(count) * CImiType::GetSize(Code) ||
        length < count)
        return false;
    // Takes count bytes and cuts them at the first zero; byte order does not apply to text.
    m_text.assign(
        TextUpToZero(std::string_view(reinterpret_cast<const char*>(data), static_cast<size_t>(count))));
    return true;
}

template <class Derived, ImiTypeCode Code>
bool CImiVarTextT<Derived, Code>::GetRaw(std::uint8_t* buffer, int length, ImiByteOrder) const
{
    // Copies GetSize bytes from the text; a buffer shorter than that answers false and nothing is
    // written.
    const int size = GetSize();
    if (!buffer || length < size)
        return false;
    if (size > 0)
        std::memcpy(buffer, m_text.data(), static_cast<size_t>(size));
    return true;
}

template <class Derived, ImiTypeCode Code>
bool CImiVarTextT<Derived, Code>::ToString(std::string& text, int maxCount) const
{
    // maxCount limits the byte count through CutLength, so UTF-8 is never cut inside a character;
    // 0 keeps everything.
    text = m_text.substr(0, CutLength(m_text, maxCount));
    return true;
}

template <class Derived, ImiTypeCode Code>
bool CImiVarTextT<Derived, Code>::FromString(const std::string& text, int maxCount)
{
    // The incoming text is cut the same way, and the call always succeeds.
    m_text = text.substr(0, CutLength(text, maxCount));
    return true;
}

template <class Derived, ImiTypeCode Code>
bool CImiVarTextT<Derived, Code>::ToDisplayString(std::string& text) const
{
    // The display form drops everything from the first zero on and passes the rest through
    // ToValidUtf8.
    text = ToValidUtf8(TextUpToZero(m_text));
    return true;
}

// These explicit instantiations compile the members for the plain and XMP text kinds.
template class CImiVarTextT<CImiVarAscii, IMI_TYPE_ASCII>;
template class CImiVarTextT<CImiVarXmpText, IMI_TYPE_XMPTEXT>;

// ---- XMP array --------------------------------------------------------------------

std::string CImiVarXmpArray::GetItem(int index) const
{
    // An index outside the list answers an empty string, which cannot be told apart from an empty
    // item.
    if (index < 0 || index >= GetCount())
        return std::string();
    return m_items[static_cast<size_t>(index)];
}

bool CImiVarXmpArray::SetItem(const std::string& text, int index)
{
    // An index outside the list answers false; SetItem never appends.
    if (index < 0 || index >= GetCount())
        return false;
    m_items[static_cast<size_t>(index)] = text;
    return true;
}

bool CImiVarXmpArray::SetItems(const Exiv2::Value& value)
{
    // Any exception while reading answers false. m_items stays as it was, because new items are
    // built in copies and moved in only at the end.
    try {
        std::vector<std::string> read;
        switch (value.typeId()) {
        case Exiv2::xmpBag:
        case Exiv2::xmpSeq:
        case Exiv2::xmpAlt: {
            // Each index's text is read with toString(i).
            const long count = value.count();
            for (long i = 0; i < count; ++i)
                read.push_back(value.toString(i));
            break;
        }
        case Exiv2::langAlt:
            // Exiv2 answers the default text for every index: the alternatives are walked.
            if (const auto* alt = dynamic_cast<const Exiv2::LangAltValue*>(&value)) {
                // The default-language alternative is kept as it is; each other one is prefixed
                // with its language, so ("de", "Hallo") gives lang="de" Hallo.
                for (const auto& [language, text] : alt->value_)
                    read.push_back(language == "x-default" ? text : "lang=\"" + language + "\" " + text);
                break;
            }
            // A langAlt value that is not an Exiv2::LangAltValue is read as one simple text.
            [[fallthrough]];
        default:
            // A simple text is one item, however long: Exiv2 counts its characters.
            read.push_back(value.toString());
            break;
        }
        // The read items overwrite the leading entries, and existing items beyond them are kept.
        // Items {a, b, c} with read {x, y} give {x, y, c}; read {x, y, z} over {a} gives three
        // items.
        std::vector<std::string> items = m_items;
        if (items.size() < read.size())
            items.resize(read.size());
        std::move(read.begin(), read.end(), items.begin());
        m_items = std::move(items);
        return true;
    } catch (const std::exception&) {
        return false;
    } catch (...) {
        return false;
    }
}

CImiRef<CImiVar> CImiVarXmpArray::Clone() const
{
    // A plain copy of the items.
    return CImiRef<CImiVar>(new CImiVarXmpArray(*this));
}

void CImiVarXmpArray::CopyTo(CImiRef<CImiVar>& target) const
{
    if (target.Get() == this)
        return;
    if (target && target->IsClass(GetRuntimeClass()))
        static_cast<CImiVarXmpArray&>(*target).m_items = m_items;
    else
        target = Clone();
}

int CImiVarXmpArray::Compare(const CImiVar* other) const
{
    int result = 0;
    // Two non-empty arrays always compare equal; only emptiness and family decide their order.
    if (ImiVarPreCompare(this, other, result))
        return result;
    return 0;
}

// data must be the address of an Exiv2::Value; length, count and byte order are not used.
bool CImiVarXmpArray::SetRaw(const std::uint8_t* data, int, int, ImiByteOrder)
{
    if (!data)
        return false;
    return SetItems(*reinterpret_cast<const Exiv2::Value*>(data));
}

bool CImiVarXmpArray::ToString(std::string& text, int) const
{
    // The items are joined with "; " and maxCount is not applied, so {a, b} gives "a; b".
    std::string out;
    for (size_t i = 0; i < m_items.size(); ++i) {
        out += m_items[i];
        if (i + 1 < m_items.size())
            out += "; ";
    }
    text = std::move(out);
    return true;
}

bool CImiVarXmpArray::FromString(const std::string& text, int maxCount)
{
    std::vector<std::string> items;
    // An empty text gives no items, rather than one empty item.
    if (!text.empty()) {
        size_t start = 0;
        while (true) {
            // With maxCount above 0, the last allowed item takes the rest unsplit: "a; b; c" with
            // maxCount 2 gives "a" and "b; c".
            if (maxCount > 0 && items.size() + 1 == static_cast<size_t>(maxCount)) {
                items.push_back(text.substr(start));
                break;
            }
            const size_t sep = text.find("; ", start);
            if (sep == std::string::npos) {
                items.push_back(text.substr(start));
                break;
            }
            items.push_back(text.substr(start, sep - start));
            // Skips the two separator characters.
            start = sep + 2;
        }
    }
    m_items = std::move(items);
    return true;
}

bool CImiVarXmpArray::ToDisplayString(std::string& text) const
{
    std::string joined;
    // maxCount 0 joins every item before the result is made valid UTF-8.
    ToString(joined, 0);
    text = ToValidUtf8(joined);
    return true;
}

// ---- EXIF user comment --------------------------------------------------------------

namespace {

// The eight-byte character-code prefixes that start an EXIF user comment body.
constexpr std::uint8_t kAsciiPrefix[8] = {'A', 'S', 'C', 'I', 'I', 0, 0, 0};
constexpr std::uint8_t kJisPrefix[8] = {'J', 'I', 'S', 0, 0, 0, 0, 0};
constexpr std::uint8_t kUnicodePrefix[8] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0};
// The Unicode prefix is accepted in both of these spellings.
constexpr std::uint8_t kUnicodePrefixMixed[8] = {'U', 'n', 'i', 'c', 'o', 'd', 'e', 0};

ImiByteOrder NormalOrder(ImiByteOrder order)
{
    // Any order other than big-endian counts as little-endian, so m_rawOrder holds one of just two
    // values.
    return order == IMI_BIG_ENDIAN ? IMI_BIG_ENDIAN : IMI_LITTLE_ENDIAN;
}

char16_t Unit(const std::uint8_t* p, ImiByteOrder order)
{
    // Builds one 16-bit unit from two bytes in the given order.
    return order == IMI_BIG_ENDIAN ? static_cast<char16_t>((p[0] << 8) | p[1])
                                   : static_cast<char16_t>(p[0] | (p[1] << 8));
}

// The decoded units, whether re-encoding them would give back the same bytes, and the order that
// was used.
struct DecodedUnicode {
    std::u16string text;
    bool lossless = true;
    ImiByteOrder order = IMI_LITTLE_ENDIAN;
};

// UTF-16 after the prefix. A byte-order mark decides the order; without one,
// the half of the units that holds zero bytes does (Latin text has a zero
// high byte), since files carry both orders whatever the standard says.
DecodedUnicode DecodeUnicode(const std::uint8_t* p, size_t n, ImiByteOrder given)
{
    DecodedUnicode d;
    d.order = NormalOrder(given);
    size_t start = 0;
    // A byte-order mark is consumed and overrides the order passed in.
    if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        d.order = IMI_LITTLE_ENDIAN;
        start = 2;
    } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        d.order = IMI_BIG_ENDIAN;
        start = 2;
    } else {
        size_t zeroEven = 0;
        size_t zeroOdd = 0;
        // Pairs that are both zero are skipped so padding does not vote. "Hi" stored as 00 48 00
        // 69 has two zeros at even positions and none at odd ones, so it reads big-endian. A tie
        // keeps the given order.
        for (size_t i = 0; i + 1 < n; i += 2) {
            if (p[i] == 0 && p[i + 1] == 0)
                continue;
            zeroEven += p[i] == 0;
            zeroOdd += p[i + 1] == 0;
        }
        if (zeroEven > zeroOdd)
            d.order = IMI_BIG_ENDIAN;
        else if (zeroOdd > zeroEven)
            d.order = IMI_LITTLE_ENDIAN;
    }
    // i carries past the loop, so the padding check starts where decoding stopped, a lone trailing
    // odd byte included.
    size_t i = start;
    // Decoding stops at the first zero unit or when fewer than two bytes remain.
    for (; i + 1 < n; i += 2) {
        const char16_t u = Unit(p + i, d.order);
        if (u == 0)
            break;
        d.text.push_back(u);
    }
    // What follows the end must be padding, and every surrogate must be paired.
    for (size_t k = i; k < n; ++k)
        if (p[k] != 0)
            d.lossless = false;
    // A matched high-low pair moves k past both units; a surrogate standing alone, such as a low
    // surrogate first, marks the text lossy.
    for (size_t k = 0; k < d.text.size(); ++k) {
        const char16_t u = d.text[k];
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < d.text.size() && d.text[k + 1] >= 0xDC00 &&
            d.text[k + 1] <= 0xDFFF) {
            ++k;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            d.lossless = false;
        }
    }
    return d;
}

} // namespace

CImiRef<CImiVar> CImiVarExifComment::Clone() const
{
    // A plain copy, including the kept bytes and their order.
    return CImiRef<CImiVar>(new CImiVarExifComment(*this));
}

void CImiVarExifComment::CopyTo(CImiRef<CImiVar>& target) const
{
    if (target.Get() == this)
        return;
    // A target of the same class gets all five members, so kept bytes, their order and the Unicode
    // flag travel with the text.
    if (target && target->IsClass(GetRuntimeClass())) {
        auto& t = static_cast<CImiVarExifComment&>(*target);
        t.m_text = m_text;
        t.m_raw = m_raw;
        t.m_rawText = m_rawText;
        t.m_rawOrder = m_rawOrder;
        t.m_rawUnicode = m_rawUnicode;
    } else {
        target = Clone();
    }
}

int CImiVarExifComment::GetSize() const
{
    // With original bytes kept, the size is theirs; otherwise it is 8 prefix bytes plus the text
    // with no terminator, so "Hi" gives 10. The result is capped at INT32_MAX.
    const size_t size = KeepsOriginalBytes() ? m_raw.size() : 8 + m_text.size();
    return size > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(size);
}

int CImiVarExifComment::Compare(const CImiVar* other) const
{
    int result = 0;
    if (ImiVarPreCompare(this, other, result))
        return result;
    // If the ranks match but the class differs, the two count as equal; otherwise the decoded
    // texts are compared ignoring case.
    if (!other->IsClass(GetRuntimeClass()))
        return 0;
    return ImiCompareTextNoCase(m_text, static_cast<const CImiVarExifComment*>(other)->m_text);
}

bool CImiVarExifComment::SetRaw(const std::uint8_t* data, int length, int count, ImiByteOrder order)
{
    // At least the 8-byte prefix must be present, and count may not exceed length.
    if (!data || count < 8 || length < count)
        return false;
    const size_t n = static_cast<size_t>(count) - 8;
    const std::uint8_t* body = data + 8;
    // Only the five letters of the ASCII prefix are compared, not its three padding bytes. The
    // text is cut at its first zero and any kept bytes are dropped.
    if (std::memcmp(data, kAsciiPrefix, 5) == 0) {
        m_text.assign(TextUpToZero(std::string_view(reinterpret_cast<const char*>(body), n)));
        m_raw.clear();
        m_rawText.clear();
        m_rawUnicode = false;
        return true;
    }
    // The JIS body is not decoded. The text becomes IMI_JIS_COMMENT_TEXT, and all count bytes,
    // prefix included, are kept with their order.
    if (std::memcmp(data, kJisPrefix, 8) == 0) {
        m_text = IMI_JIS_COMMENT_TEXT;
        m_raw.assign(data, data + count);
        m_rawText = m_text;
        m_rawOrder = NormalOrder(order);
        m_rawUnicode = false;
        return true;
    }
    // The body is decoded and converted with WideToAnsi. A lossless decode drops the original
    // bytes; otherwise they are kept. The order and the Unicode flag are recorded either way.
    if (std::memcmp(data, kUnicodePrefix, 8) == 0 || std::memcmp(data, kUnicodePrefixMixed, 8) == 0) {
        const DecodedUnicode d = DecodeUnicode(body, n, order);
        std::string text;
        WideToAnsi(d.text, text);
        m_text = std::move(text);
        if (d.lossless) {
            m_raw.clear();
            m_rawText.clear();
        } else {
            m_raw.assign(data, data + count);
            m_rawText = m_text;
        }
        m_rawOrder = NormalOrder(order);
        m_rawUnicode = true;
        return true;
    }
    // An unknown prefix answers false and leaves the value unchanged.
    return false;
}

bool CImiVarExifComment::GetRaw(std::uint8_t* buffer, int length, ImiByteOrder order) const
{
    // The size comes from GetSize, so buffer must hold as many bytes as it reports.
    const int size = GetSize();
    if (!buffer || length < size)
        return false;
    if (KeepsOriginalBytes()) {
        // The kept bytes are copied as they are, prefix included, before any swapping.
        std::memcpy(buffer, m_raw.data(), m_raw.size());
        // The units follow the order asked for, as every other raw value does.
        if (m_rawUnicode && NormalOrder(order) != m_rawOrder)
            for (size_t i = 8; i + 1 < m_raw.size(); i += 2)
                std::swap(buffer[i], buffer[i + 1]);
        return true;
    }
    // Otherwise an ASCII comment is written: the full 8-byte prefix, then the text bytes with no
    // terminator.
    std::memcpy(buffer, kAsciiPrefix, 8);
    if (!m_text.empty())
        std::memcpy(buffer + 8, m_text.data(), m_text.size());
    return true;
}

bool CImiVarExifComment::ToString(std::string& text, int maxCount) const
{
    // Cut by CutLength, so maxCount 0 keeps the whole text.
    text = m_text.substr(0, CutLength(m_text, maxCount));
    return true;
}

bool CImiVarExifComment::FromString(const std::string& text, int maxCount)
{
    // Only m_text is replaced; any kept original bytes stay as they were.
    m_text = text.substr(0, CutLength(text, maxCount));
    return true;
}

bool CImiVarExifComment::ToDisplayString(std::string& text) const
{
    // The display form stops at the first zero and is passed through ToValidUtf8.
    text = ToValidUtf8(TextUpToZero(m_text));
    return true;
}

} // namespace IMILib
