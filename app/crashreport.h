// The crash report: when the program crashes (a fault, an abort, or a C++
// exception that nothing caught), a text report "errlog.txt" and a minidump
// "crash.dmp" are written into a private folder under the temporary folder,
// and the separate reporter program "CrashReport" beside the executable is
// started with the program's file name and that folder (ending in "/").
//
// InitCrashDump prepares everything the report needs (paths, user and
// system facts, the temporary folder) while that is still safe, because the
// report itself runs inside a signal handler and may only make
// async-signal-safe calls. The private folder is made only when a crash is
// reported, with plain system calls. It runs at most once per process. The process still ends by its
// signal afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/ucontext.h>

#include "app/platform/crashsignals.h"

namespace Platform {
class CMemoryProbe;
}

// First thing in main, before QApplication: installs the crash handlers.
// argv0 is used only when the executable's path cannot be read from the
// system. Answers whether reports can be written (false: no temporary
// folder, or the handlers could not be installed).
bool InitCrashDump(const char* argv0);

// Last thing in main: puts the previous handlers back.
void FreeCrashDump();

// The system's name and release (uname's); false, with a name saying it is
// unknown, when the system does not answer.
bool GetWindowsVersionName(char* name, std::size_t nameCap, char* version, std::size_t versionCap);

// The version facts of one loaded module for the module list. An ELF file
// has no version resource: the texts are empty and both versions are the
// numbers of a shared library's file name (libexiv2.so.0.27.6 gives
// 0.27.6.0). Safe inside the crash handler.
class CModuleVersionInfo {
public:
    explicit CModuleVersionInfo(const char* path);
    void GetCompanyName(char* text, std::size_t cap) const;
    void GetProductName(char* text, std::size_t cap) const;
    void GetFileDescription(char* text, std::size_t cap) const;
    void GetFileVersion(std::uint16_t (&version)[4]) const;
    void GetProductVersion(std::uint16_t (&version)[4]) const;

private:
    std::uint16_t m_version[4] = {};
};

// The folder the report goes to, ending in "/": the private folder's own
// name until a report has had to take a fresh one; empty when not installed.
const char* GetCrashReportFolder();

// Writes the report and the dump and starts the reporter; 1 when the reporter
// was started, else 0 (also for every report after the first). context names
// where the crash was caught.
int WriteCrashReport(const Platform::CrashInfo& info, const char* context);

// The text of a crash: "an Access Violation" and the like, from the signal
// and its si_code; "an Unknown exception type" for what has no name.
const char* GetExceptionName(int signal, int code, bool cxxException);

// "month/day/year hh:mm:ss" of a time in seconds since 1970 shifted by
// utcOffset seconds, in the two-second steps of a DOS time; empty text when
// the date lies outside 1980-2107. Answers the length.
std::size_t FormatFileTime(std::int64_t seconds, long utcOffset, char* out, std::size_t cap);

// The text after the last "/" of path (all of it when there is none).
const char* GetFileNamePart(const char* path);

// The last occurrence of c in text, or null.
const char* FindLastChar(const char* text, char c);

// The report text buffer: pieces of at most 1024 characters are formatted
// behind the buffered text, which goes to the file before a piece once more
// than 7168 bytes are buffered, and when flushed.
class CReportBuffer {
public:
    explicit CReportBuffer(int fd) : m_fd(fd) {}
    CReportBuffer(const CReportBuffer&) = delete;
    CReportBuffer& operator=(const CReportBuffer&) = delete;

    // Formats one piece behind the buffered text; answers the buffered count.
    std::size_t ReportPrintf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Text as it stands, in as many pieces as it takes (paths can be longer
    // than a piece).
    std::size_t Print(const char* text);
    // Writes the buffered text to the file and empties the buffer.
    void FlushReport();

private:
    int m_fd;
    std::size_t m_count = 0;
    char m_buffer[8192];
};

// The register section of the report.
void DumpRegisters(CReportBuffer& report, const ucontext_t& context);

// The stack section: words from sp up to stackEnd (at most 3072 of them), four
// to a line with their bytes as characters.
void DumpStack(CReportBuffer& report, const Platform::CMemoryProbe& probe, std::uint64_t sp,
               std::uint64_t stackEnd);
