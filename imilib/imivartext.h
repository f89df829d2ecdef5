// The text value kinds: ASCII, XMP text, XMP array and the EXIF user comment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imilib/imivar.h"

namespace Exiv2 {
class Value;
}

namespace IMILib {

// Compares two texts as the user expects them sorted: by the user's locale,
// ignoring case, up to the first zero character. One shared collator serves
// every call.
int ImiCompareTextNoCase(std::string_view a, std::string_view b);

// ASCII and XMP text share this implementation. The text is UTF-8 (or the
// bytes as they were read); a count is a byte count, as Exiv2 counts.
template <class Derived, ImiTypeCode Code>
class CImiVarTextT : public CImiVar {
public:
    CImiVarTextT() : CImiVar(CImiType(Code)) {}
    // count copies of c; empty when count is 0 or below.
    CImiVarTextT(int count, char c)
        : CImiVar(CImiType(Code)), m_text(count > 0 ? static_cast<size_t>(count) : 0, c)
    {}
    // The first length characters of a zero-terminated text (0: all of it).
    CImiVarTextT(const char* text, int length);

    const std::string& GetText() const { return m_text; }
    const char* GetData() const { return m_text.c_str(); }
    void SetText(std::string text) { m_text = std::move(text); }
    // False (c untouched) outside the text.
    bool GetAt(int index, char& c) const;
    bool SetAt(int index, char c);
    void Assign(const Derived& other) { m_text = other.m_text; }

    bool IsValid() const override { return !m_text.empty() && m_type.IsValid(); }
    CImiRef<CImiVar> Clone() const override;
    void CopyTo(CImiRef<CImiVar>& target) const override;
    int GetCount() const override { return static_cast<int>(m_text.size()); }
    int GetSize() const override { return GetCount() * CImiType::GetSize(Code); }
    int Compare(const CImiVar* other) const override;
    // The character as a signed 8-bit number.
    bool GetElement(int* value, int index) const override;
    bool SetElement(int value, int index) override;
    // The count bytes at data, cut at the first zero byte.
    bool SetRaw(const std::uint8_t* data, int length, int count, ImiByteOrder order) override;
    // The characters without a terminating zero (the XMP text writes nothing).
    bool GetRaw(std::uint8_t* buffer, int length, ImiByteOrder order) const override;
    bool ToString(std::string& text, int maxCount) const override;
    bool FromString(const std::string& text, int maxCount) override;
    // As ToString, with bytes that are not UTF-8 read as Windows-1252.
    bool ToDisplayString(std::string& text) const override;

protected:
    std::string m_text;
};

class CImiVarAscii : public CImiVarTextT<CImiVarAscii, IMI_TYPE_ASCII> {
    IMI_DECLARE_RUNTIME_CLASS(CImiVarAscii, CImiVar)
public:
    using CImiVarTextT::CImiVarTextT;
    CImiVarAscii() = default;
};

// A simple XMP property. Its type code has no size, so it is never valid and
// has no raw bytes; XMP is written back only as a whole block.
class CImiVarXmpText : public CImiVarTextT<CImiVarXmpText, IMI_TYPE_XMPTEXT> {
    IMI_DECLARE_RUNTIME_CLASS(CImiVarXmpText, CImiVar)
public:
    using CImiVarTextT::CImiVarTextT;
    CImiVarXmpText() = default;
};

// An XMP bag, sequence or alternative: a list of texts, shown joined by "; ".
class CImiVarXmpArray : public CImiVar {
    IMI_DECLARE_RUNTIME_CLASS(CImiVarXmpArray, CImiVar)
public:
    CImiVarXmpArray() : CImiVar(CImiType(IMI_TYPE_XMPARRAY)) {}

    // The item's text; empty outside the list.
    std::string GetItem(int index) const;
    bool SetItem(const std::string& text, int index);
    const std::vector<std::string>& GetItems() const { return m_items; }
    void SetItems(std::vector<std::string> items) { m_items = std::move(items); }
    // The items of the Exiv2 value as it is stored: a bag, sequence or
    // alternative gives its items, a language alternative its texts (the
    // default one plain, the others as lang="xx" text), a simple text or a
    // structure one item with its whole text. Items beyond keep their texts.
    // False when Exiv2 fails.
    bool SetItems(const Exiv2::Value& value);

    bool IsValid() const override { return !m_items.empty() && m_type.IsValid(); }
    CImiRef<CImiVar> Clone() const override;
    void CopyTo(CImiRef<CImiVar>& target) const override;
    int GetCount() const override { return static_cast<int>(m_items.size()); }
    int GetSize() const override { return GetCount() * 4; }
    int Compare(const CImiVar* other) const override;
    bool GetElement(int*, int) const override { return false; }
    bool SetElement(int, int) override { return false; }
    // data is the address of an Exiv2::Value (the XMP array), not bytes;
    // length and order are not used.
    bool SetRaw(const std::uint8_t* data, int length, int count, ImiByteOrder order) override;
    bool GetRaw(std::uint8_t*, int, ImiByteOrder) const override { return false; }
    bool ToString(std::string& text, int maxCount) const override;
    // Splits the text at "; " into items (at most maxCount when above 0).
    bool FromString(const std::string& text, int maxCount) override;
    bool ToDisplayString(std::string& text) const override;

private:
    std::vector<std::string> m_items;
};

// The EXIF user comment: an 8-byte character-code prefix, then the text.
//
// A comment read as JIS, or as Unicode that the text cannot carry whole,
// keeps its original bytes and writes them back as long as its text is not
// changed; a changed text is written with the ASCII prefix.
class CImiVarExifComment : public CImiVar {
    IMI_DECLARE_RUNTIME_CLASS(CImiVarExifComment, CImiVar)
public:
    CImiVarExifComment() : CImiVar(CImiType(IMI_TYPE_UNDEFINED)) {}

    const std::string& GetText() const { return m_text; }
    const char* GetData() const { return m_text.c_str(); }
    void SetText(std::string text) { m_text = std::move(text); }
    // True while GetRaw writes the bytes that SetRaw read, unchanged.
    bool KeepsOriginalBytes() const { return !m_raw.empty() && m_text == m_rawText; }

    bool IsValid() const override { return true; }
    CImiRef<CImiVar> Clone() const override;
    void CopyTo(CImiRef<CImiVar>& target) const override;
    // Bytes of the raw form: the prefix and the text.
    int GetCount() const override { return GetSize(); }
    int GetSize() const override;
    int Compare(const CImiVar* other) const override;
    bool GetElement(int*, int) const override { return false; }
    bool SetElement(int, int) override { return false; }
    bool SetRaw(const std::uint8_t* data, int length, int count, ImiByteOrder order) override;
    bool GetRaw(std::uint8_t* buffer, int length, ImiByteOrder order) const override;
    bool ToString(std::string& text, int maxCount) const override;
    bool FromString(const std::string& text, int maxCount) override;
    bool ToDisplayString(std::string& text) const override;

private:
    std::string m_text;
    // The bytes as read, kept for comments that must not be re-encoded.
    std::vector<std::uint8_t> m_raw;
    std::string m_rawText;
    ImiByteOrder m_rawOrder = IMI_LITTLE_ENDIAN; // of the UTF-16 units in m_raw
    bool m_rawUnicode = false;
};

// The text of the JIS comments that are not decoded.
constexpr const char* IMI_JIS_COMMENT_TEXT = "Unsupported JIS string";

extern template class CImiVarTextT<CImiVarAscii, IMI_TYPE_ASCII>;
extern template class CImiVarTextT<CImiVarXmpText, IMI_TYPE_XMPTEXT>;

} // namespace IMILib
