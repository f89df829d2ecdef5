/*
 * Formats printf-style text into a caller's fixed buffer without allocating. SafeFormatV walks the
 * format once, reads each conversion's flags, width and length modifiers, takes its argument from
 * the va_list, and hands it to PutSigned, PutUnsigned or PutField. These write through a CSink
 * that holds the buffer and the count so far.
 */
#include "app/platform/safeformat.h"

#include <cerrno>

#include <unistd.h>

namespace Platform {

namespace {

// Keeps one slot for the terminating zero: Put drops characters past cap - 1, so output is cut
// silently while formatting still runs to the format's end. With cap 0 nothing is written and
// Finish answers 0.
class CSink {
public:
    CSink(char* out, std::size_t cap) : m_out(out), m_cap(cap) {}

    void Put(char c)
    {
        if (m_cap > 0 && m_len + 1 < m_cap)
            m_out[m_len++] = c;
    }
    void PutRepeated(char c, int count)
    {
        for (int i = 0; i < count; ++i)
            Put(c);
    }
    std::size_t Finish()
    {
        if (m_cap > 0)
            m_out[m_len] = '\0';
        return m_len;
    }

private:
    char* m_out;
    std::size_t m_cap;
    std::size_t m_len = 0;
};

// The zero flag pads only numeric fields and has no effect when left is set, because left-aligned
// fields pad after the text with spaces.
struct Field {
    bool left = false;
    bool zero = false;
    int width = 0;
};

// pad is width minus length, never negative: width 5 and text "42" give three pad characters,
// placed before the text unless left-aligned.
void PutField(CSink& sink, const Field& field, const char* text, int len, bool numeric)
{
    const int pad = field.width > len ? field.width - len : 0;
    if (!field.left)
        sink.PutRepeated(field.zero && numeric ? '0' : ' ', pad);
    for (int i = 0; i < len; ++i)
        sink.Put(text[i]);
    if (field.left)
        sink.PutRepeated(' ', pad);
}

// Digits of value in the given base into buf (filled from its end); answers
// the first digit's position.
int Digits(char (&buf)[32], std::uint64_t value, unsigned base, bool upper)
{
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    // The do-while writes at least one digit, so zero prints as "0"; 255 in base 16 gives "ff" at
    // position 30. Stopping at position 1 keeps a slot in front for a sign.
    int pos = 32;
    do {
        buf[--pos] = digits[value % base];
        value /= base;
    } while (value != 0 && pos > 1);
    return pos;
}

void PutUnsigned(CSink& sink, const Field& field, std::uint64_t value, unsigned base, bool upper,
                 const char* prefix)
{
    char buf[32];
    int pos = Digits(buf, value, base, upper);
    const int prefixLen = static_cast<int>(SafeStrLen(prefix, 2));
    // The prefix goes in front of the digits, last character first. SafeStrLen caps it at two
    // characters, as in "0x".
    for (int i = prefixLen - 1; i >= 0 && pos > 0; --i)
        buf[--pos] = prefix[i];
    PutField(sink, field, buf + pos, 32 - pos, true);
}

void PutSigned(CSink& sink, const Field& field, std::int64_t value)
{
    // The magnitude of the most negative value does not fit a signed type.
    const std::uint64_t magnitude =
        value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    char buf[32];
    int pos = Digits(buf, magnitude, 10, false);
    if (value < 0) {
        // With '0' padding, -42 under "%05d" puts '-' first, then "42" padded to width 4, giving
        // "-0042".
        if (field.zero && !field.left) {
            // The sign goes before the zeros.
            sink.Put('-');
            Field rest = field;
            rest.width = field.width > 0 ? field.width - 1 : 0;
            PutField(sink, rest, buf + pos, 32 - pos, true);
            return;
        }
        buf[--pos] = '-';
    }
    PutField(sink, field, buf + pos, 32 - pos, true);
}

} // namespace

// Null gives 0, and at most max characters are read even when no zero comes.
std::size_t SafeStrLen(const char* text, std::size_t max)
{
    if (text == nullptr)
        return 0;
    std::size_t n = 0;
    while (n < max && text[n] != '\0')
        ++n;
    return n;
}

std::size_t SafeStrCopy(char* out, std::size_t cap, const char* text)
{
    if (cap == 0)
        return 0;
    std::size_t n = 0;
    if (text != nullptr) {
        // n + 1 < cap keeps room for the zero; null text stores an empty string.
        while (n + 1 < cap && text[n] != '\0') {
            out[n] = text[n];
            ++n;
        }
    }
    out[n] = '\0';
    return n;
}

std::size_t SafeFormat(char* out, std::size_t cap, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::size_t n = SafeFormatV(out, cap, format, args);
    va_end(args);
    return n;
}

std::size_t SafeFormatV(char* out, std::size_t cap, const char* format, va_list args)
{
    CSink sink(out, cap);
    if (format == nullptr)
        return sink.Finish();
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') {
            sink.Put(*p);
            continue;
        }
        // start keeps the '%' so an unknown conversion can be copied as written.
        const char* start = p;
        ++p;
        Field field;
        for (;; ++p) {
            if (*p == '-')
                field.left = true;
            else if (*p == '0')
                field.zero = true;
            else
                break;
        }
        while (*p >= '0' && *p <= '9') {
            // Digits after the width reaches 1000 are read but ignored, so "%12345d" gives width
            // 1234 and the int cannot overflow.
            if (field.width < 1000)
                field.width = field.width * 10 + (*p - '0');
            ++p;
        }
        // Two or more 'l' count as ll, and 'z' takes precedence over any 'l'.
        int longs = 0;
        bool size = false;
        for (;; ++p) {
            if (*p == 'l')
                ++longs;
            else if (*p == 'z')
                size = true;
            else
                break;
        }
        switch (*p) {
        case 'd':
        case 'i': {
            std::int64_t v;
            if (size)
                v = va_arg(args, long); // ssize_t
            else if (longs >= 2)
                v = va_arg(args, long long);
            else if (longs == 1)
                v = va_arg(args, long);
            else
                v = va_arg(args, int);
            PutSigned(sink, field, v);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            std::uint64_t v;
            if (size)
                v = va_arg(args, std::size_t);
            else if (longs >= 2)
                v = va_arg(args, unsigned long long);
            else if (longs == 1)
                v = va_arg(args, unsigned long);
            else
                v = va_arg(args, unsigned int);
            PutUnsigned(sink, field, v, *p == 'u' ? 10 : 16, *p == 'X', "");
            break;
        }
        case 'p':
            PutUnsigned(sink, field, reinterpret_cast<std::uintptr_t>(va_arg(args, void*)), 16, false, "0x");
            break;
        case 'c': {
            const char c = static_cast<char>(va_arg(args, int));
            PutField(sink, field, &c, 1, false);
            break;
        }
        case 's': {
            const char* s = va_arg(args, const char*);
            if (s == nullptr)
                s = "(null)";
            // The string's length is bounded at 1 MiB.
            PutField(sink, field, s, static_cast<int>(SafeStrLen(s, 1u << 20)), false);
            break;
        }
        case '%':
            sink.Put('%');
            break;
        default:
            // Unknown or cut-off conversion: copy it as it stands.
            for (const char* q = start; q <= p && *q != '\0'; ++q)
                sink.Put(*q);
            if (*p == '\0')
                return sink.Finish();
            break;
        }
    }
    return sink.Finish();
}

} // namespace Platform
