/*
 * Converts text between UTF-8, UTF-16 and Windows-1252, reads and writes 16- and 32-bit integers
 * in a chosen byte order, and splits '/'-separated paths. All UTF-8 input passes through
 * DecodeUtf8, which checks one sequence at a time, and all output through AppendUtf16 or
 * AppendUtf8. Text that fails the UTF-8 check is instead read byte by byte through the
 * Windows-1252 table. Most conversions to or from UTF-16 stop at the first zero character and
 * answer true; only Utf8ToCp1252 and the paths through Utf8ToWide can answer false.
 */
#include "imilib/imiconvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>

namespace IMILib {

namespace {

// Put in place of each malformed UTF-8 sequence and each lone UTF-16 surrogate.
constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252 bytes 0x80-0x9F; the five undefined ones map to themselves as C1 controls.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t Cp1252ToUnicode(unsigned char c)
{
    // Bytes below 0x80 and from 0xA0 up are their own code points, as in Latin-1; only 0x80 to
    // 0x9F need the table, indexed by the byte minus 0x80.
    if (c >= 0x80 && c < 0xA0)
        return kCp1252High[c - 0x80];
    return c;
}

// Decodes one UTF-8 sequence at s[i]; answers the code point or kReplacement and
// advances i past the bytes that were consumed (at least one).
char32_t DecodeUtf8(std::string_view s, size_t& i, bool& ok)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    ok = true;
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // The lead byte fixes the length and its payload bits: 110xxxxx starts two bytes, 1110xxxx
    // three, 11110xxx four. min is the smallest code point that length may carry, which is how
    // overlong forms are caught below.
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        // A stray continuation byte (10xxxxxx) or a byte from 0xF8 up cannot start a sequence.
        ++i;
        ok = false;
        return kReplacement;
    }
    // A sequence cut short by the end of the text consumes only its lead byte, like every other
    // failure here.
    if (i + len > s.size()) {
        ++i;
        ok = false;
        return kReplacement;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        // Each following byte must be 10xxxxxx. Only the lead byte is consumed on failure, so the
        // offending byte is decoded next as the start of its own sequence.
        if ((b & 0xC0) != 0x80) {
            ++i;
            ok = false;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms (C0 80 yields 0, below min 0x80), values past U+10FFFF and UTF-16
    // surrogate values.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        ok = false;
        return kReplacement;
    }
    i += len;
    return cp;
}

void AppendUtf16(std::u16string& out, char32_t cp)
{
    // Above U+FFFF the code point minus 0x10000 splits into two 10-bit halves: U+1F600 gives
    // 0xF600, so 0xD83D then 0xDE00.
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Writes the shortest form; every caller passes a code point no higher than U+10FFFF. U+00E9 gives
// 0xC3 0xA9. Out is anything with a push_back taking char, here std::string and std::vector<char>.
template <class Out>
void AppendUtf8(Out& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::string_view UpToZero(std::string_view s)
{
    // The whole view when it holds no zero byte.
    const size_t z = s.find('\0');
    return z == std::string_view::npos ? s : s.substr(0, z);
}

// UTF-8 (replacing invalid sequences with U+FFFD) into UTF-16, up to the first zero.
std::u16string DecodeUtf8ToWide(std::string_view s)
{
    // Cutting at the zero first keeps any zero out of the result.
    s = UpToZero(s);
    std::u16string out;
    // No UTF-8 sequence yields more UTF-16 units than it has bytes, so this reservation is always
    // enough.
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        bool ok;
        AppendUtf16(out, DecodeUtf8(s, i, ok));
    }
    return out;
}

// UTF-16 into UTF-8 up to the first zero unit; lone surrogates become U+FFFD.
template <class Out>
void EncodeWideToUtf8(const std::u16string& wide, Out& out)
{
    for (size_t i = 0; i < wide.size(); ++i) {
        char32_t cp = wide[i];
        if (cp == 0)
            break;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // A high surrogate followed by a low one combines: 0xD83D 0xDE00 gives 0x10000 + (0x3D
            // << 10) + 0x200 = U+1F600, and the low unit is skipped.
            if (i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
                ++i;
            } else {
                // A high surrogate at the end or before a non-low unit.
                cp = kReplacement;
            }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            // A low surrogate with no high one before it.
            cp = kReplacement;
        }
        AppendUtf8(out, cp);
    }
}

} // namespace

bool IsValidUtf8(std::string_view bytes)
{
    // Checks the whole view, zero bytes included; empty text is valid.
    for (size_t i = 0; i < bytes.size();) {
        bool ok;
        DecodeUtf8(bytes, i, ok);
        if (!ok)
            return false;
    }
    return true;
}

std::string ToValidUtf8(std::string_view bytes)
{
    // Valid text is answered as it stands. Otherwise every byte, even one inside a well-formed
    // multibyte sequence, is reread as Windows-1252.
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    // Only a starting capacity: each byte from 0x80 up becomes two or three bytes.
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char c : bytes)
        AppendUtf8(out, Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

bool Utf8ToCp1252(std::string_view text, std::string& bytes)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        bool ok;
        const char32_t cp = DecodeUtf8(text, i, ok);
        // Invalid UTF-8 fails at once; bytes is assigned only on success.
        if (!ok)
            return false;
        // Below 0x80 and from 0xA0 to 0xFF a code point is its own Windows-1252 byte; other
        // characters are searched for in the table, and their byte is 0x80 plus the table index.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out.push_back(static_cast<char>(cp));
            continue;
        }
        const char16_t* const end = std::end(kCp1252High);
        const char16_t* const at = std::find(std::begin(kCp1252High), end, cp);
        if (at == end)
            return false;
        out.push_back(static_cast<char>(0x80 + (at - std::begin(kCp1252High))));
    }
    bytes = std::move(out);
    return true;
}

bool AnsiToWide(const std::string& text, std::u16string& wide)
{
    const std::string_view s = UpToZero(text);
    // Always answers true; invalid text is widened byte by byte through the Windows-1252 table, so
    // it gets no U+FFFD.
    if (IsValidUtf8(s)) {
        wide = DecodeUtf8ToWide(s);
    } else {
        std::u16string out;
        out.reserve(s.size());
        for (char c : s)
            out.push_back(Cp1252ToUnicode(static_cast<unsigned char>(c)));
        wide = std::move(out);
    }
    return true;
}

bool Utf8ToWide(const char* bytes, int count, std::u16string& wide)
{
    // A null pointer or negative count fails and leaves wide unchanged; a count of 0 with a
    // pointer gives empty text.
    if (!bytes || count < 0)
        return false;
    wide = DecodeUtf8ToWide(std::string_view(bytes, static_cast<size_t>(count)));
    return true;
}

bool Utf8BufferToWide(const std::vector<char>& buffer, std::u16string& wide)
{
    return Utf8ToWide(buffer.data(), static_cast<int>(buffer.size()), wide);
}

bool WideToUtf8(const std::u16string& wide, std::vector<char>& buffer)
{
    std::vector<char> out;
    // One byte per unit plus the terminator; the vector grows when characters need more. Text
    // after a zero unit is dropped, so the buffer ends at exactly one zero.
    out.reserve(wide.size() + 1);
    EncodeWideToUtf8(wide, out);
    out.push_back('\0');
    buffer = std::move(out);
    return true;
}

bool WideToAnsi(const std::u16string& wide, std::string& text)
{
    std::string out;
    out.reserve(wide.size());
    // The program's ANSI text is UTF-8, so this is the UTF-8 encoding without the terminating
    // zero.
    EncodeWideToUtf8(wide, out);
    text = std::move(out);
    return true;
}

bool AnsiToUtf8(const std::string& text, std::vector<char>& buffer)
{
    // Cutting at the first zero before repairing means the UTF-8 check judges only the bytes that
    // are kept.
    const std::string utf8 = ToValidUtf8(UpToZero(text));
    std::vector<char> out(utf8.begin(), utf8.end());
    out.push_back('\0');
    buffer = std::move(out);
    return true;
}

bool Utf8BufferToAnsi(const std::vector<char>& buffer, std::string& text)
{
    return Utf8TextToAnsi(buffer.data(), static_cast<int>(buffer.size()), text);
}

bool Utf8TextToAnsi(const char* bytes, int count, std::string& text)
{
    // Going through UTF-16 turns malformed sequences into U+FFFD and stops at the first zero;
    // fails only when Utf8ToWide does.
    std::u16string wide;
    if (!Utf8ToWide(bytes, count, wide))
        return false;
    return WideToAnsi(wide, text);
}

double LogBase(double base, double x)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    if (!std::isfinite(base) || !std::isfinite(x) || base <= 0 || base == 1 || x <= 0)
        return nan;
    // LogBase(2, 8) gives 3, up to rounding of the two logarithms.
    return std::log(x) / std::log(base);
}

void Swap16(std::uint16_t& v)
{
    // The shifts happen in int and the cast drops bits above 16: 0x1234 becomes 0x3412.
    v = static_cast<std::uint16_t>((v >> 8) | (v << 8));
}

void Swap32(std::uint32_t& v)
{
    // 0x11223344 becomes 0x44332211.
    v = ((v & 0x000000FFu) << 24) | ((v & 0x0000FF00u) << 8) | ((v & 0x00FF0000u) >> 8) |
        ((v & 0xFF000000u) >> 24);
}

std::uint16_t ReadU16(const void* address, int order)
{
    // Reads byte by byte, so the address need not be aligned: bytes 12 34 read 0x1234 big-endian
    // and 0x3412 otherwise.
    const auto* p = static_cast<const unsigned char*>(address);
    if (order == IMI_BIG_ENDIAN)
        return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t ReadU32(const void* address, int order)
{
    const auto* p = static_cast<const unsigned char*>(address);
    if (order == IMI_BIG_ENDIAN)
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
               std::uint32_t(p[3]);
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

void WriteU16(void* address, std::uint16_t value, int order)
{
    auto* p = static_cast<unsigned char*>(address);
    if (order == IMI_BIG_ENDIAN) {
        p[0] = static_cast<unsigned char>(value >> 8);
        p[1] = static_cast<unsigned char>(value);
    } else {
        p[0] = static_cast<unsigned char>(value);
        p[1] = static_cast<unsigned char>(value >> 8);
    }
}

void WriteU32(void* address, std::uint32_t value, int order)
{
    auto* p = static_cast<unsigned char*>(address);
    for (int i = 0; i < 4; ++i) {
        // Byte i takes the bits at shift 24 - 8i big-endian or 8i otherwise: 0x11223344 big-endian
        // writes 11 22 33 44.
        const int shift = order == IMI_BIG_ENDIAN ? 8 * (3 - i) : 8 * i;
        p[i] = static_cast<unsigned char>(value >> shift);
    }
}

std::uint8_t GetByteOf(std::uint32_t value, int n)
{
    // Only the low two bits of n count, so n = 5 picks byte 1 (bits 8 to 15) and n = -1 picks byte
    // 3.
    return static_cast<std::uint8_t>(value >> (8 * (static_cast<unsigned>(n) & 3u)));
}

int FindLastOf(std::string_view text, std::string_view set)
{
    text = UpToZero(text);
    set = UpToZero(set);
    // i runs from the last index down to 1 and never reaches 0, so ".profile" finds no '.' and
    // GetPathExtension answers empty for it.
    for (size_t i = text.size(); i-- > 1;)
        if (set.find(text[i]) != std::string_view::npos)
            return static_cast<int>(i);
    return -1;
}

std::string GetPathFileName(const std::string& path)
{
    // Without a slash the whole path is the name; a trailing slash gives an empty name.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string GetPathFolder(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string GetPathExtension(const std::string& path)
{
    const std::string name = GetPathFileName(path);
    // "dir/photo.tar.gz" gives "gz"; in "dir.d/file" the name "file" has no '.', so empty.
    const int dot = FindLastOf(name, ".");
    return dot < 0 ? std::string() : name.substr(static_cast<size_t>(dot) + 1);
}

} // namespace IMILib
