// A small printf-like formatter that is safe inside a signal handler: no
// allocation, no locale, no stdio. The crash report formats all its text with
// it, because snprintf may allocate or take locks.
//
// Conversions: %d %i %u %x %X %c %s %p %%, with the flags '-' and '0', a
// decimal field width, and the length modifiers l, ll and z. A null %s
// argument prints "(null)". Anything else is copied as it stands.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace Platform {

// Formats into out (capacity cap, always zero-terminated when cap > 0) and
// answers the number of characters stored, never more than cap - 1.
std::size_t SafeFormat(char* out, std::size_t cap, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
std::size_t SafeFormatV(char* out, std::size_t cap, const char* format, va_list args);

// strlen, bounded by max.
std::size_t SafeStrLen(const char* text, std::size_t max);

// Copies text into out (capacity cap), cut when it does not fit, and answers
// the number of characters stored. out is always zero-terminated when cap > 0.
std::size_t SafeStrCopy(char* out, std::size_t cap, const char* text);

// Whole writes go through IMILib::WriteAll (imifilereplace.h), which is
// async-signal-safe as well.

} // namespace Platform
