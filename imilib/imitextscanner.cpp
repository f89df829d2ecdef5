/*
 * Locale-independent text helpers: splitting and trimming that return views into the caller's
 * text, strict readers of decimal, hex and floating-point numbers, fixed and zero-padded
 * formatting through std::to_chars, and a scanner that walks a string by position. The free
 * readers refuse input with no digits or an overflowing value, and write their outputs only on
 * success; CImiTextScanner advances its position only past what it has read.
 */
#include "imilib/imitextscanner.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "imilib/imiconvert.h"

namespace IMILib {

// Runs of delimiters and leading or trailing ones yield no empty tokens: ",a,,b," split on ","
// gives "a" and "b". The views point into text, which must outlive them.
std::vector<std::string_view> ImiSplitTokens(std::string_view text, std::string_view delimiters)
{
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < text.size()) {
        const size_t start = text.find_first_not_of(delimiters, i);
        if (start == std::string_view::npos)
            break;
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::string_view::npos)
            end = text.size();
        tokens.push_back(text.substr(start, end - start));
        i = end;
    }
    return tokens;
}

bool ImiIsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view ImiTrim(std::string_view text)
{
    size_t b = 0;
    size_t e = text.size();
    while (b < e && ImiIsBlank(text[b]))
        ++b;
    while (e > b && ImiIsBlank(text[e - 1]))
        --e;
    return text.substr(b, e - b);
}

namespace {

int DigitValue(char c, int base)
{
    const int v = HexDigitValue(c);
    return v < base ? v : -1;
}

// Shared by the decimal and hex readers. The sign is only a flag beside an unsigned magnitude, so
// "-0" reads as negative with magnitude 0. *used counts the sign and any prefix.
bool ReadInBase(std::string_view text, int base, bool& negative, std::uint64_t& magnitude, size_t* used)
{
    size_t i = 0;
    bool neg = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        neg = text[i] == '-';
        ++i;
    }
    // "0x" is skipped only when a hex digit follows it, so "0x" alone reads as 0 with *used set to
    // 1.
    if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
        DigitValue(text[i + 2], 16) >= 0)
        i += 2;
    const size_t first = i;
    std::uint64_t v = 0;
    for (; i < text.size(); ++i) {
        const int d = DigitValue(text[i], base);
        if (d < 0)
            break;
        // Refuses before multiplying when v * base + d would pass the 64-bit maximum.
        if (v > (std::numeric_limits<std::uint64_t>::max() - static_cast<unsigned>(d)) /
                    static_cast<unsigned>(base))
            return false;
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    }
    if (i == first)
        return false;
    negative = neg;
    magnitude = v;
    if (used)
        *used = i;
    return true;
}

} // namespace

bool ImiReadDecimal(std::string_view text, bool& negative, std::uint64_t& magnitude, size_t* used)
{
    return ReadInBase(text, 10, negative, magnitude, used);
}

bool ImiReadHex(std::string_view text, bool& negative, std::uint64_t& magnitude, size_t* used)
{
    return ReadInBase(text, 16, negative, magnitude, used);
}

// The sign is taken by hand because from_chars does not accept a leading '+'; *used counts the
// sign too.
bool ImiReadDouble(std::string_view text, double& value, size_t* used)
{
    size_t i = 0;
    bool neg = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        neg = text[i] == '-';
        ++i;
    }
    // from_chars would also take "inf" and "nan"; only digits or a point may start a number.
    if (i >= text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.'))
        return false;
    double v = 0;
    const char* begin = text.data() + i;
    const auto [ptr, ec] = std::from_chars(begin, text.data() + text.size(), v, std::chars_format::general);
    // A lone "." fails here; an out-of-range or non-finite value is also refused.
    if (ec != std::errc() || !std::isfinite(v))
        return false;
    value = neg ? -v : v;
    if (used)
        *used = static_cast<size_t>(ptr - text.data());
    return true;
}

std::string ImiFormatFixed(double value, int decimals)
{
    // Fixed notation of the largest double needs over 300 digits before the point; a request that
    // still does not fit returns an empty string.
    char buf[400];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return std::string();
    return std::string(buf, ptr);
}

std::string ImiFormatUnsigned(std::uint64_t value)
{
    // 24 bytes hold the 20 digits of any 64-bit value and a minus sign.
    char buf[24];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, ptr);
}

std::string ImiFormatSigned(std::int64_t value)
{
    char buf[24];
    const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, ptr);
}

// The sign stays outside the width: -5 with width 3 gives "-005".
std::string ImiFormatPadded(std::int64_t value, int width)
{
    std::string digits = ImiFormatSigned(value < 0 ? -value : value);
    if (static_cast<int>(digits.size()) < width)
        digits.insert(0, static_cast<size_t>(width) - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

void CImiTextScanner::SkipBlanks()
{
    while (m_pos < m_text.size() && ImiIsBlank(m_text[m_pos]))
        ++m_pos;
}

// width caps the characters read after the skipped blanks, sign included: "2024-01" with width 4
// gives 2024 and leaves the position at the '-'. The blanks stay skipped even when no number
// follows.
bool CImiTextScanner::ReadInt(int width, int& value)
{
    SkipBlanks();
    size_t i = m_pos;
    const size_t limit = std::min(m_text.size(), m_pos + static_cast<size_t>(width));
    bool neg = false;
    if (i < limit && (m_text[i] == '+' || m_text[i] == '-')) {
        neg = m_text[i] == '-';
        ++i;
    }
    const size_t first = i;
    std::int64_t v = 0;
    while (i < limit && m_text[i] >= '0' && m_text[i] <= '9') {
        v = v * 10 + (m_text[i] - '0');
        // Checked after every digit, so the 64-bit accumulator never passes the int range.
        if (v > std::numeric_limits<int>::max())
            return false;
        ++i;
    }
    if (i == first)
        return false;
    value = static_cast<int>(neg ? -v : v);
    m_pos = i;
    return true;
}

bool CImiTextScanner::ReadChar(char& c)
{
    if (m_pos >= m_text.size())
        return false;
    c = m_text[m_pos++];
    return true;
}

// A blank in the pattern matches any run of blanks, even none, and never fails.
bool CImiTextScanner::Expect(char c)
{
    if (ImiIsBlank(c)) {
        SkipBlanks();
        return true;
    }
    if (m_pos >= m_text.size() || m_text[m_pos] != c)
        return false;
    ++m_pos;
    return true;
}

} // namespace IMILib
