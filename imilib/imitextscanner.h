// Locale-independent reading and writing of numbers in stored text.
//
// Everything here works on a string_view and never looks past its end, and
// nothing follows the process's locale: a German LC_NUMERIC must not turn
// "30.45" into 30 or write "30,450000".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace IMILib {

// The delimiters between the elements of a number list (" ,\t\n").
constexpr std::string_view IMI_LIST_DELIMITERS = " ,\t\n";

// Tokens of text separated by runs of delimiter bytes; no empty tokens.
std::vector<std::string_view> ImiSplitTokens(std::string_view text, std::string_view delimiters);

// A number list's text read over values: each token that read(token, value)
// takes replaces the value at its place, or is added past the end. The first
// token it refuses ends the list, and so does the limit of maxCount values
// when maxCount is positive. False, values as they were, when that leaves no
// value at all.
template <class T, class Read>
bool ImiReadNumberList(std::string_view text, int maxCount, std::vector<T>& values, Read read)
{
    const std::vector<std::string_view> tokens = ImiSplitTokens(text, IMI_LIST_DELIMITERS);
    std::vector<T> result = values;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (maxCount > 0 && i >= static_cast<size_t>(maxCount))
            break;
        T value{};
        if (!read(tokens[i], value))
            break;
        if (i < result.size())
            result[i] = value;
        else
            result.push_back(value);
    }
    if (result.empty())
        return false;
    values = std::move(result);
    return true;
}

// A number list's text: the values, each but the last followed by a space,
// at most maxCount of them when maxCount is positive, then " ..." when some
// were left out.
template <class T, class Format>
std::string ImiWriteNumberList(const std::vector<T>& values, int maxCount, Format format)
{
    const size_t count = values.size();
    const size_t n =
        maxCount > 0 && static_cast<size_t>(maxCount) < count ? static_cast<size_t>(maxCount) : count;
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += format(values[i]);
        if (i + 1 < count)
            out += ' ';
    }
    if (n < count)
        out += " ...";
    return out;
}

// Text without leading and trailing blanks (space, tab, CR, LF, VT, FF).
std::string_view ImiTrim(std::string_view text);
bool ImiIsBlank(char c);

// An optional sign and digits at the start of text, the rest ignored (as "%u"
// and "%d" read a token). False when no digit follows or the magnitude does
// not fit in 64 bits. used receives the number of characters read.
bool ImiReadDecimal(std::string_view text, bool& negative, std::uint64_t& magnitude, size_t* used = nullptr);
// The same with hexadecimal digits and an optional "0x" after the sign.
bool ImiReadHex(std::string_view text, bool& negative, std::uint64_t& magnitude, size_t* used = nullptr);
// A finite decimal number at the start of text (an optional '+' or '-', digits,
// point, exponent); the rest ignored. NaN and infinities are refused.
bool ImiReadDouble(std::string_view text, double& value, size_t* used = nullptr);

// The low bits of a signed magnitude, as a C cast to an unsigned type would give.
constexpr std::uint64_t ImiWrapSigned(bool negative, std::uint64_t magnitude)
{
    return negative ? (~magnitude + 1u) : magnitude;
}

// Fixed notation with the given number of decimals ("%.*f" in the C locale).
std::string ImiFormatFixed(double value, int decimals);
std::string ImiFormatUnsigned(std::uint64_t value);
std::string ImiFormatSigned(std::int64_t value);
// Unsigned number with at least width digits, zero-padded ("%0*u").
std::string ImiFormatPadded(std::int64_t value, int width);

// A bounded scanf of the fixed formats that dates and times use.
class CImiTextScanner {
public:
    explicit CImiTextScanner(std::string_view text) : m_text(text) {}

    void SkipBlanks();
    // "%Nd": skips blanks, then an optional sign and digits, at most width
    // characters in all (the sign counts, as in scanf).
    bool ReadInt(int width, int& value);
    // "%c": the next character, blanks included.
    bool ReadChar(char& c);
    // A literal character of the format; a blank in the format is SkipBlanks.
    bool Expect(char c);
    bool AtEnd() const { return m_pos >= m_text.size(); }
    size_t Position() const { return m_pos; }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

} // namespace IMILib
