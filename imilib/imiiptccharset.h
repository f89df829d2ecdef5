// The character set of IPTC text: dataset 1:90 (CodedCharacterSet) declares
// it; old files declare none and hold Windows-1252 (or Latin-1) text. The
// program holds text as UTF-8, so texts are converted when read and put back
// into the block's set when written, never mixing two sets in one block.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Exiv2 {
class IptcData;
}

namespace IMILib {

struct ImiDatumEdit;

enum class ImiIptcCharset {
    Undeclared, // no 1:90: a text is UTF-8 when it is valid UTF-8, else Windows-1252
    Utf8,       // 1:90 is ESC % G
    Other,      // 1:90 declares a set the program does not convert
};

// The value of 1:90 that declares UTF-8.
constexpr std::string_view IMI_IPTC_UTF8_DECLARATION{"\x1b%G", 3};

ImiIptcCharset ImiIptcCharsetOf(const Exiv2::IptcData& iptc);

// The set a 1:90 value declares, by name ("UTF-8", "ISO 8859-1" ...); a
// declaration of another set reads as its escape sequence with ESC spelled
// out ("ESC $ B"), as the standards write them. The value itself is not changed.
std::string ImiIptcCharsetName(std::string_view declaration);

// A text dataset's bytes as the text the program holds: UTF-8, or the bytes
// as they are where they cannot be decoded (a set declared other than UTF-8,
// or bytes that are not the UTF-8 they are declared to be).
std::string ImiDecodeIptcText(std::string_view bytes, ImiIptcCharset charset);

// Puts the texts of the IPTC edits (Exiv2 string values holding the
// program's texts) into the character set of the block they go into, as it
// is before they are applied:
// - a text equal to what the read made of the datum it replaces keeps that
//   datum's bytes;
// - UTF-8 block: UTF-8;
// - undeclared block without Windows-1252 text: UTF-8, and 1:90 = ESC % G is
//   added with the first text that is not ASCII;
// - undeclared block holding Windows-1252 text: Windows-1252 when every new
//   character has a byte there; otherwise the whole block becomes UTF-8 (its
//   Windows-1252 texts converted, which loses nothing) with 1:90 = ESC % G;
// - block declaring another set: ASCII texts only.
// False, with problem saying why, when the texts cannot be written without
// mixing two sets.
bool ImiEncodeIptcTexts(const Exiv2::IptcData& iptc, std::vector<ImiDatumEdit>& edits, std::string& problem);

} // namespace IMILib
