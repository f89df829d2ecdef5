// Text conversions, byte-ordered reads and writes, and path-text helpers.
//
// The 8-bit text of the program ("ANSI" text) is UTF-8 held in std::string.
// Text that is not valid UTF-8 (old software wrote Windows-1252 into EXIF) is
// decoded as Windows-1252 wherever it has to become Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "imilib/imitypes.h"

namespace IMILib {

// ---- Text ---------------------------------------------------------------------

bool IsValidUtf8(std::string_view bytes);
// UTF-8 when the bytes are valid UTF-8, otherwise Windows-1252 turned into UTF-8.
std::string ToValidUtf8(std::string_view bytes);
// UTF-8 text as Windows-1252 bytes, the inverse of ToValidUtf8's reading (its
// five unassigned bytes stand for themselves); false when a character has no
// byte there or the text is not valid UTF-8.
bool Utf8ToCp1252(std::string_view text, std::string& bytes);

bool AnsiToWide(const std::string& text, std::u16string& wide);
// Exactly count bytes; the result ends at the first zero character.
bool Utf8ToWide(const char* bytes, int count, std::u16string& wide);
bool Utf8BufferToWide(const std::vector<char>& buffer, std::u16string& wide);
// The buffer receives the bytes and a terminating zero.
bool WideToUtf8(const std::u16string& wide, std::vector<char>& buffer);
bool WideToAnsi(const std::u16string& wide, std::string& text);
bool AnsiToUtf8(const std::string& text, std::vector<char>& buffer);
bool Utf8BufferToAnsi(const std::vector<char>& buffer, std::string& text);
bool Utf8TextToAnsi(const char* bytes, int count, std::string& text);

// ---- Numbers --------------------------------------------------------------------

// ln x / ln base; NaN (never an infinity) when x or base is not a positive
// finite number or base is 1, so that callers can reject it with std::isfinite.
double LogBase(double base, double x);
// The value of a hexadecimal digit of either case; -1 for any other character.
constexpr int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// ---- Byte order -------------------------------------------------------------------
// Order 2 is big-endian; every other value is little-endian, the order in which
// the library exchanges raw bytes with Exiv2.

void Swap16(std::uint16_t& v);
void Swap32(std::uint32_t& v);
std::uint16_t ReadU16(const void* address, int order);
std::uint32_t ReadU32(const void* address, int order);
void WriteU16(void* address, std::uint16_t value, int order);
void WriteU32(void* address, std::uint32_t value, int order);
std::uint8_t GetByteOf(std::uint32_t value, int n);

// ---- Path text --------------------------------------------------------------------

// Only '/' separates folders here; '\' and ':' are ordinary characters of names.
constexpr const char* IMI_PATH_SEPARATORS = "/";

// Index of the last character of text that is in set, -1 when none; index 0 is
// never examined.
int FindLastOf(std::string_view text, std::string_view set);
// The file-name part of a path (after the last separator).
std::string GetPathFileName(const std::string& path);
// The folder part of a path, with its trailing separator; empty when none.
std::string GetPathFolder(const std::string& path);
// Text after the last '.' of the file-name part; empty when the name has no '.'
// or its only '.' is the name's first character.
std::string GetPathExtension(const std::string& path);

} // namespace IMILib
