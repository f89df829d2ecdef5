// The crash report: its texts and sections in this process, and whole crashes
// in a child process (this test program run again with one child test) that
// installs the handler and then crashes on purpose.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include "app/crashreport.h"
#include "app/platform/memoryprobe.h"
#include "tests/support/files_testutil.h"

// The process environment, which CrashReportProcess::Run copies variable by variable before it
// builds the child's environment.
extern char** environ;

namespace {

// Reads the /proc/self/exe link. readlink does not end its result with a NUL, so the string is
// built from the returned length, and one byte of the buffer is held back. A failed or empty read
// gives an empty string.
std::string SelfExe()
{
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// compare clamps the length to the string, so a prefix longer than s simply fails to match rather
// than throwing.
bool StartsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The size check comes first because s.size() - suffix.size() would wrap around as an unsigned
// value when the suffix is longer.
bool EndsWith(const std::string& s, const std::string& suffix)
{
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool Contains(const std::string& s, const std::string& part)
{
    return s.find(part) != std::string::npos;
}

// Whether text matches pattern, where '#' stands for one or more decimal
// digits and '~' for one or more lower-case hexadecimal digits.
bool Matches(const std::string& text, const std::string& pattern)
{
    // t walks the text while the loop walks the pattern. Each digit run is taken greedily with no
    // backtracking, so a digit in the pattern right after '#' can never match. Example: '#/#'
    // against '12/3' takes '12', matches '/', takes '3', and ends with t equal to the size.
    std::size_t t = 0;
    for (const char p : pattern) {
        if (p == '#' || p == '~') {
            const char* digits = p == '#' ? "0123456789" : "0123456789abcdef";
            const std::size_t first = t;
            while (t < text.size() && std::strchr(digits, text[t]) != nullptr)
                ++t;
            if (t == first)
                return false;
        } else if (t >= text.size() || text[t++] != p) {
            return false;
        }
    }
    // Text left over after the pattern fails the match, so 'Module #' rejects 'Module 4x'.
    return t == text.size();
}

// The whole line of text (without its CR LF) around the first occurrence of part.
std::string LineContaining(const std::string& text, const std::string& part)
{
    // rfind searches from at - 1 so that a CR LF starting at at itself is not taken, and at 0 the
    // line starts at 0. Example: in 'ab\r\ncd\r\n' with part 'd', at is 5. The break found at 2
    // gives from = 4, the next break at 6 ends the line, and the result is 'cd'.
    const std::size_t at = text.find(part);
    if (at == std::string::npos)
        return "<no line with " + part + ">";
    const std::size_t start = at == 0 ? std::string::npos : text.rfind("\r\n", at - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 2;
    const std::size_t end = text.find("\r\n", at);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The first whole line of text (without its CR LF) that starts with prefix.
std::string LineStartingWith(const std::string& text, const std::string& prefix)
{
    // Each pass cuts the line between at and the next CR LF. A last line without CR LF is still
    // checked before the loop breaks.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (StartsWith(line, prefix))
            return line;
        if (end == std::string::npos)
            break;
        at = end + 2;
    }
    return "<no line starting with " + prefix + ">";
}

// What the report buffer wrote, read back through a file.
class CReportFile {
public:
    // std::tmpfile gives an anonymous file that is removed when closed, so each test gets a fresh
    // empty file and the destructor cleans up.
    CReportFile() : m_file(std::tmpfile()) {}
    ~CReportFile()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    int Fd() const { return ::fileno(m_file); }
    // pread reads at explicit offsets and leaves the descriptor's file position alone. Reading
    // what has been written so far therefore does not move where the report buffer's next writes
    // land, and Text can be called between writes.
    std::string Text() const
    {
        std::string text;
        char buf[4096];
        ssize_t n;
        off_t at = 0;
        // Reads 4096-byte chunks until pread returns 0 at the end of the file, or -1 on an error.
        while ((n = ::pread(Fd(), buf, sizeof(buf), at)) > 0) {
            text.append(buf, static_cast<std::size_t>(n));
            at += n;
        }
        return text;
    }

private:
    std::FILE* m_file;
};

} // namespace

// Each row maps a signal, its si_code and the C++ flag to the article-and-name text. The two
// SIGABRT rows differ only in the flag. An unknown code (999), an unlisted signal (SIGUSR1) and
// signal 0 all fall back to the unknown type.
TEST(CrashReport, ExceptionNames)
{
    const struct {
        int signal;
        int code;
        bool cxx;
        const char* name;
    } cases[] = {
        {SIGSEGV, SEGV_MAPERR, false, "an Access Violation"},
        {SIGSEGV, SEGV_ACCERR, false, "an Access Violation"},
        {SIGBUS, BUS_ADRALN, false, "a Datatype Misalignment"},
        {SIGBUS, BUS_ADRERR, false, "an In Page Error"},
        {SIGILL, ILL_ILLOPC, false, "an Illegal Instruction"},
        {SIGILL, ILL_PRVOPC, false, "a Privileged Instruction"},
        {SIGFPE, FPE_INTDIV, false, "an Integer Divide by Zero"},
        {SIGFPE, FPE_INTOVF, false, "an Integer Overflow"},
        {SIGFPE, FPE_FLTDIV, false, "a Float Divide by Zero"},
        {SIGFPE, FPE_FLTOVF, false, "a Float Overflow"},
        {SIGFPE, FPE_FLTUND, false, "a Float Underflow"},
        {SIGFPE, FPE_FLTRES, false, "a Float Inexact Result"},
        {SIGFPE, FPE_FLTINV, false, "a Float Invalid Operation"},
        {SIGFPE, FPE_FLTSUB, false, "a Array Bounds Exceeded"},
        {SIGFPE, 999, false, "an Unknown exception type"},
        {SIGABRT, SI_TKILL, false, "an Abort"},
        {SIGABRT, SI_TKILL, true, "a C++ Exception"},
        {SIGTRAP, 0, false, "a Breakpoint"},
        {SIGINT, 0, false, "a Control-C"},
        {SIGUSR1, 0, false, "an Unknown exception type"},
        {0, 0, false, "an Unknown exception type"},
    };
    // The streamed signal and code label the row that failed.
    for (const auto& c : cases)
        EXPECT_STREQ(GetExceptionName(c.signal, c.code, c.cxx), c.name) << c.signal << "/" << c.code;
}

// FormatFileTime returns the length it wrote and writes an empty string for times outside the DOS
// range. The offset in seconds is added before the date is worked out. Example: 1700000001 is
// 22:13:21 UTC, the odd second goes down to 20, and an offset of -82800 (23 hours west) gives
// 23:13:20 on the 13th.
TEST(CrashReport, FileTimeText)
{
    char text[64];
    const struct {
        std::int64_t seconds;
        long offset;
        const char* expected;
    } cases[] = {
        {315532800, 0, "1/1/1980 00:00:00"},         // the first DOS time
        {315532799, 0, ""},                          // one second before it
        {315532799, 1, "1/1/1980 00:00:00"},         // moved into it by the time zone
        {1700000001, 0, "11/14/2023 22:13:20"},      // odd seconds go down
        {1700000001, 3600, "11/14/2023 23:13:20"},   // east of Greenwich
        {1700000001, -82800, "11/13/2023 23:13:20"}, // west, the day before
        {1709208000, 0, "2/29/2024 12:00:00"},       // leap day
        {4354819199, 0, "12/31/2107 23:59:58"},      // the last DOS time
        {4354819200, 0, ""},
        {-1, 0, ""},
    };
    for (const auto& c : cases) {
        const std::size_t n = FormatFileTime(c.seconds, c.offset, text, sizeof(text));
        EXPECT_STREQ(text, c.expected) << c.seconds << " " << c.offset;
        // The returned length must match the expected text, so the out-of-range cases must also
        // return 0.
        EXPECT_EQ(n, std::strlen(c.expected));
    }
    // The C library's calendar as the oracle over many days.
    for (std::int64_t t = 315532800; t < 4354819200; t += 86400LL * 97 + 3671) {
        const std::time_t tt = static_cast<std::time_t>(t);
        struct tm tm;
        ASSERT_NE(::gmtime_r(&tt, &tm), nullptr);
        char expected[64];
        // tm_sec & ~1 clears the lowest bit. This is the same rounding of odd seconds down to even
        // ones that the cases above expect.
        std::snprintf(expected, sizeof(expected), "%d/%d/%d %02d:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
                      tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec & ~1);
        // ASSERT rather than EXPECT, so the first wrong date stops the loop instead of printing
        // hundreds of failures.
        FormatFileTime(t, 0, text, sizeof(text));
        ASSERT_STREQ(text, expected) << t;
    }
}

// GetFileNamePart returns what follows the last '/'. It returns the whole text when there is no
// '/', and an empty text for a trailing slash, an empty string or null. FindLastChar points into
// the given text at the last match, so for 'a.b.c' it answers text + 3. It gives null when the
// character or the text is missing.
TEST(CrashReport, FileNamePart)
{
    EXPECT_STREQ(GetFileNamePart("/usr/bin/orvella"), "orvella");
    EXPECT_STREQ(GetFileNamePart("orvella"), "orvella");
    EXPECT_STREQ(GetFileNamePart("/usr/bin/"), "");
    EXPECT_STREQ(GetFileNamePart(""), "");
    EXPECT_STREQ(GetFileNamePart(nullptr), "");
    const char* text = "a.b.c";
    EXPECT_EQ(FindLastChar(text, '.'), text + 3);
    EXPECT_EQ(FindLastChar(text, '/'), nullptr);
    EXPECT_EQ(FindLastChar("", '.'), nullptr);
    EXPECT_EQ(FindLastChar(nullptr, '.'), nullptr);
}

// Pieces go to the file only once more than 7168 bytes are waiting, and a
// piece is at most 1024 characters.
TEST(CrashReport, ReportBufferWritesInBlocks)
{
    CReportFile file;
    CReportBuffer report(file.Fd());
    const std::string piece(1000, 'p');
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(report.ReportPrintf("%s", piece.c_str()), static_cast<std::size_t>(1000 * (i + 1)));
    EXPECT_EQ(file.Text(), "");
    // The ninth call writes out the 8000 waiting bytes and keeps only its own piece, cut from 3000
    // to 1024 characters. So it returns 1024, and the file holds only the p's.
    EXPECT_EQ(report.ReportPrintf("%s", std::string(3000, 'q').c_str()), 1024u);
    EXPECT_EQ(file.Text(), std::string(8000, 'p'));
    report.FlushReport();
    EXPECT_EQ(file.Text(), std::string(8000, 'p') + std::string(1024, 'q'));
    // A flush with nothing waiting writes nothing, and the buffer is still usable after it: '%d%%'
    // with 5 gives the two bytes '5%'.
    report.FlushReport();
    EXPECT_EQ(report.ReportPrintf("%d%%", 5), 2u);
    report.FlushReport();
    EXPECT_EQ(file.Text(), std::string(8000, 'p') + std::string(1024, 'q') + "5%");

    // Long paths go whole, in pieces.
    CReportFile paths;
    CReportBuffer pathReport(paths.Fd());
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict" // GCC 12 warns falsely inside std::string here
    const std::string path = "/" + std::string(4000, 'd') + "/lib.so";
#pragma GCC diagnostic pop
    // The path is 1 + 4000 + 7 = 4008 characters, far beyond one formatted piece. The expected
    // text has both copies whole and nothing from the empty Print.
    pathReport.Print(path.c_str());
    pathReport.Print(path.c_str());
    pathReport.Print("");
    pathReport.ReportPrintf("\r\n");
    pathReport.FlushReport();
    EXPECT_EQ(paths.Text(), path + path + "\r\n");
}

TEST(CrashReport, RegisterSection)
{
    // Each register gets a distinct value so that the expected text proves which gregs slot lands
    // in which column. General registers print as 16 hex digits, and EFlags and the segments print
    // as 8.
    ucontext_t uc = {};
    greg_t* g = uc.uc_mcontext.gregs;
    g[REG_RDI] = 1;
    g[REG_RSI] = 2;
    g[REG_RAX] = 3;
    g[REG_RBX] = 4;
    g[REG_RCX] = 5;
    g[REG_RDX] = 6;
    g[REG_RIP] = 0x55d5c0a1b2c3;
    g[REG_RBP] = 0x7ffc00001000;
    g[REG_EFL] = 0x10246;
    g[REG_RSP] = 0x7ffc00000ff0;
    // REG_CSGSFS packs several 16-bit segment values into one greg. The low 16 bits (0x33) print
    // as SegCs and the top 16 bits (0x2b) as SegSs.
    g[REG_CSGSFS] = static_cast<greg_t>(0x002b000000000033ull);
    uc.uc_flags = 0x2;
    // R8 to R15 get 0x800 plus their index. The expected text shows R8 as 0x800, so REG_R8 is slot
    // 0 and R15 holds 0x807.
    for (int r = REG_R8; r <= REG_R15; ++r)
        g[r] = static_cast<greg_t>(0x800 + r);
    CReportFile file;
    CReportBuffer report(file.Fd());
    DumpRegisters(report, uc);
    report.FlushReport();
    // The section opens with an empty line, and each row ends with CR LF. Names such as 'RDI:' are
    // padded so the values start in a fixed column.
    EXPECT_EQ(file.Text(),
              "\r\nContext:\r\n"
              "RDI:    0x0000000000000001  RSI: 0x0000000000000002  RAX:   0x0000000000000003\r\n"
              "RBX:    0x0000000000000004  RCX: 0x0000000000000005  RDX:   0x0000000000000006\r\n"
              "RIP:    0x000055d5c0a1b2c3  RBP: 0x00007ffc00001000  SegCs: 0x00000033\r\n"
              "EFlags: 0x00010246  RSP: 0x00007ffc00000ff0  SegSs: 0x0000002b\r\n"
              "R8:     0x0000000000000800  R9:  0x0000000000000801  R10:   0x0000000000000802\r\n"
              "R11:    0x0000000000000803  R12: 0x0000000000000804  R13:   0x0000000000000805\r\n"
              "R14:    0x0000000000000806  R15: 0x0000000000000807\r\n");
}

// A stack shorter than 3072 words ends at its top; the last line is padded
// before its characters.
TEST(CrashReport, StackSectionEndsAtTheStackTop)
{
    // The probe is opened first because DumpStack reads each word through it, and the next test
    // shows the dump ending where such a read fails.
    Platform::CMemoryProbe probe;
    ASSERT_TRUE(probe.Open());
    std::uint64_t words[6];
    // The first word holds eight printable bytes. They appear as one little-endian hex word and,
    // unchanged, in the character column. Every byte of the other five words is below 0x20, so
    // those words show as dots.
    std::memcpy(&words[0], "Orvella!", 8);
    for (int i = 1; i < 6; ++i)
        words[i] = 0x0001020304050600ull + static_cast<std::uint64_t>(i);
    const auto sp = reinterpret_cast<std::uintptr_t>(words);
    CReportFile file;
    CReportBuffer report(file.Fd());
    // The stack top is six words above sp, so the dump ends after two lines: four words on the
    // first line and two on the second, whose address is sp + 32.
    DumpStack(report, probe, sp, sp + sizeof(words));
    report.FlushReport();
    char first[32], second[32];
    std::snprintf(first, sizeof(first), "0x%016lx: ", static_cast<unsigned long>(sp));
    std::snprintf(second, sizeof(second), "0x%016lx: ", static_cast<unsigned long>(sp + 32));
    // Each missing word is padded with 17 spaces, standing for its 16 hex digits and the space
    // after them. The second line's two missing words therefore take 34 spaces before its 16
    // characters.
    const std::string pad(17, ' ');
    EXPECT_EQ(file.Text(), std::string("\r\n\r\nStack:\r\n") + first + "21616c6c6576724f " +
                               "0001020304050601 0001020304050602 0001020304050603 " +
                               "Orvella!........................\r\n" + second +
                               "0001020304050604 0001020304050605 " + pad + pad + "................\r\n\r\n");
}

TEST(CrashReport, StackSectionStopsAtUnreadableMemoryAndAfter3072Words)
{
    Platform::CMemoryProbe probe;
    ASSERT_TRUE(probe.Open());
    // With 4096-byte pages, eight pages are 4096 words, more than the 3072 the dump shows. So the
    // first block ends on that cap rather than at the stack top.
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t size = 8 * page;
    auto* mem =
        static_cast<char*>(::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(mem, MAP_FAILED);
    std::memset(mem, 'x', size);
    const auto base = reinterpret_cast<std::uintptr_t>(mem);

    {
        // 3072 words fill 768 lines, whatever the stack top says.
        CReportFile file;
        CReportBuffer report(file.Fd());
        DumpStack(report, probe, base, base + size);
        report.FlushReport();
        const std::string text = file.Text();
        std::size_t lines = 0;
        // Each dump line begins with CR LF and a 0x address, so counting that pattern counts the
        // lines: 3072 words at four per line give 768.
        for (std::size_t at = text.find("\r\n0x"); at != std::string::npos; at = text.find("\r\n0x", at + 1))
            ++lines;
        EXPECT_EQ(lines, 768u);
        // The memory is all 'x', so the last line's character column is 32 x's.
        EXPECT_TRUE(EndsWith(text, std::string(32, 'x') + "\r\n\r\n"));
    }
    {
        // The second page is made unreadable and the dump starts 16 bytes before it, which leaves
        // two readable words. They print as 78-bytes, and then the failing read ends the dump with
        // its message on the same line.
        ASSERT_EQ(::mprotect(mem + page, page, PROT_NONE), 0);
        CReportFile file;
        CReportBuffer report(file.Fd());
        DumpStack(report, probe, base + page - 16, base + size);
        report.FlushReport();
        const std::string text = file.Text();
        EXPECT_TRUE(
            EndsWith(text, "7878787878787878 7878787878787878 Exception encountered during stack dump.\r\n"))
            << text;
    }
    ::munmap(mem, size);
}

TEST(CrashReport, NothingIsWrittenWithoutTheHandler)
{
    // In this process InitCrashDump never runs, because the child test skips before it when
    // ORVELLA_CRASH_CHILD is unset. So WriteCrashReport writes nothing and returns 0, and the
    // folder is empty.
    ucontext_t uc = {};
    Platform::CrashInfo info;
    info.signal = SIGSEGV;
    info.context = &uc;
    EXPECT_EQ(WriteCrashReport(info, "main"), 0);
    EXPECT_STREQ(GetCrashReportFolder(), "");
}

// ---------------------------------------------------------------------------
// Crashes in a child process.

namespace {

// Crashes that the sanitizers must not catch first: the handler is what is
// tested. The pointer comes through a volatile so that the compiler cannot
// turn the write into a trap instruction, and points to a volatile so that
// the write cannot be left out.
__attribute__((noinline, no_sanitize("address", "undefined"))) void WriteToNull()
{
    volatile int* volatile pointer = nullptr;
    *pointer = 42;
}

__attribute__((noinline, no_sanitize("undefined"))) int DivideByZero()
{
    // Not 1 / x, which compilers work out without dividing.
    volatile int seven = 7;
    volatile int zero = 0;
    return seven / zero;
}

// Read through a volatile, the limit cannot be known when compiling, so the recursion can be
// neither cut short nor proven endless. At INT_MAX it is not reached before the stack runs out.
volatile int g_recursionLimit = INT_MAX;

// Recurses until the stack is gone.
__attribute__((noinline)) int Recurse(int depth)
{
    // A 4096-byte volatile frame per call uses up the stack quickly. Adding frame[0] after the
    // inner call returns keeps the calls from being turned into a loop.
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth >= g_recursionLimit)
        return frame[0];
    return Recurse(depth + 1) + frame[0];
}

void WriteInfo(const std::string& text)
{
    // Each call overwrites the whole file, since ofstream truncates. Without the variable nothing
    // is written.
    const char* path = std::getenv("ORVELLA_CRASH_INFO");
    if (path != nullptr)
        std::ofstream(path) << text;
}

} // namespace

// Runs only as the child of the tests below, which set ORVELLA_CRASH_CHILD.
TEST(CrashReportChild, Run)
{
    // Without the variable the test is skipped, so in an ordinary run of the whole program it does
    // nothing.
    const char* modeText = std::getenv("ORVELLA_CRASH_CHILD");
    if (modeText == nullptr)
        GTEST_SKIP() << "the child of the crash report tests";
    const std::string mode = modeText;
    // The folder is read right after installing. It is known at this point although it is only
    // created on a crash, as NothingIsWrittenOnceUninstalled checks.
    ASSERT_TRUE(InitCrashDump("orvella-tests"));
    const std::string folder = GetCrashReportFolder();
    std::string info = folder + "\n";
    // A descriptor that would pass into started programs, unless closed.
    const int open = ::open("/dev/null", O_RDONLY);
    // Descriptor 100 is a dup2 copy, which carries no close-on-exec flag. The reporter script
    // looks for /proc/$$/fd/ followed by ORVELLA_TEST_LEAKED_FD to tell whether the descriptor
    // reached it.
    ASSERT_EQ(::dup2(open, 100), 100);
    ::close(open);
    ::setenv("ORVELLA_TEST_LEAKED_FD", "100", 1);

    // In 'twice' mode WriteCrashReport is called directly with the current registers from
    // getcontext. The first output is moved aside so a second write would be visible, then the
    // function is called again, both return values are recorded, and the process crashes for real.
    if (mode == "twice") {
        ucontext_t uc;
        ASSERT_EQ(::getcontext(&uc), 0);
        Platform::CrashInfo crash;
        crash.signal = SIGSEGV;
        crash.code = SEGV_MAPERR;
        crash.pid = ::getpid();
        crash.tid = static_cast<pid_t>(::syscall(SYS_gettid));
        crash.context = &uc;
        const int first = WriteCrashReport(crash, "main");
        std::rename((folder + "errlog.txt").c_str(), (folder + "first-errlog.txt").c_str());
        std::rename((folder + "crash.dmp").c_str(), (folder + "first-crash.dmp").c_str());
        const int second = WriteCrashReport(crash, "main");
        info += std::to_string(first) + " " + std::to_string(second) + "\n";
        WriteInfo(info);
        WriteToNull();
    }
    // The folder line is written before any crash, so the parent can read it whatever the mode
    // does.
    WriteInfo(info);
    if (mode == "segv") {
        WriteToNull();
    } else if (mode == "abort") {
        std::abort();
    } else if (mode == "throw") {
        // The parent passes --gtest_catch_exceptions=0, so this exception leaves the test body
        // uncaught and the runtime ends the process with SIGABRT.
        throw std::runtime_error("boom");
    } else if (mode == "fpe") {
        // Printing the result keeps the division from being dropped as unused.
        std::printf("%d\n", DivideByZero());
    } else if (mode == "overflow") {
        std::printf("%d\n", Recurse(0));
    } else if (mode == "uninstalled") {
        // After FreeCrashDump the crash goes to whatever handler was there before.
        FreeCrashDump();
        WriteToNull();
    } else if (mode == "thread") {
        // The crash happens on the worker, so the report must name the worker's thread id rather
        // than the main thread's.
        std::thread worker(WriteToNull);
        worker.join();
    }
    // Reached only when the mode did not end the process, or the mode is unknown.
    FAIL() << "the child is still alive after mode " << mode;
}

namespace {

// pid is what fork returned. The other fields keep their defaults when the wait fails, and
// exitCode stays -1 when a signal ended the child.
struct ChildResult {
    pid_t pid = 0;
    bool signaled = false;
    int signal = 0;
    int exitCode = -1;
};

// Little-endian reads from a minidump, with its streams by type; every read
// outside the file is noted and answers 0.
class CDumpReader {
public:
    // The header holds the stream count at offset 8 and the directory's offset at 12. Each
    // directory entry is 12 bytes: type, size and offset. A file under 32 bytes gets no streams,
    // and at most 64 entries are read, however large the count.
    explicit CDumpReader(std::string bytes) : m_bytes(std::move(bytes))
    {
        if (m_bytes.size() < 32)
            return;
        const std::uint32_t count = U32(8);
        const std::uint32_t dir = U32(12);
        for (std::uint32_t i = 0; i < count && i < 64; ++i) {
            const std::uint32_t at = dir + 12 * i;
            m_streams.push_back({U32(at), U32(at + 4), U32(at + 8)});
        }
    }
    struct Stream {
        std::uint32_t type, size, rva;
    };
    // Builds the value from the highest byte down, so bytes 01 02 read as 0x0201. A read past the
    // end sets m_outside and answers 0, so the checks that follow can go on.
    std::uint64_t Get(std::uint64_t offset, int bytes) const
    {
        if (offset + static_cast<std::uint64_t>(bytes) > m_bytes.size()) {
            m_outside = true;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | static_cast<std::uint8_t>(m_bytes[offset + static_cast<std::uint64_t>(i)]);
        return v;
    }
    std::uint16_t U16(std::uint64_t o) const { return static_cast<std::uint16_t>(Get(o, 2)); }
    std::uint32_t U32(std::uint64_t o) const { return static_cast<std::uint32_t>(Get(o, 4)); }
    std::uint64_t U64(std::uint64_t o) const { return Get(o, 8); }
    // The first stream of that type, or null.
    const Stream* Find(std::uint32_t type) const
    {
        for (const Stream& s : m_streams)
            if (s.type == type)
                return &s;
        return nullptr;
    }
    // A MINIDUMP_STRING as UTF-8.
    std::string String(std::uint32_t rva) const
    {
        const std::uint32_t bytes = U32(rva);
        if (bytes % 2 != 0 || rva + 4ull + bytes + 2 > m_bytes.size() || U16(rva + 4ull + bytes) != 0) {
            m_outside = true;
            return {};
        }
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(m_bytes.data() + rva + 4),
                                  static_cast<qsizetype>(bytes / 2))
            .toStdString();
    }
    std::string Bytes(std::uint64_t rva, std::uint64_t size) const
    {
        // rva + size beyond the end counts as outside and gives empty bytes, which then fail any
        // comparison.
        if (rva + size > m_bytes.size()) {
            m_outside = true;
            return {};
        }
        return m_bytes.substr(rva, size);
    }
    std::size_t Size() const { return m_bytes.size(); }
    const std::vector<Stream>& Streams() const { return m_streams; }
    bool ReadOutside() const { return m_outside; }

private:
    std::string m_bytes;
    std::vector<Stream> m_streams;
    // Mutable so the const readers can note an outside read. CheckDump fails the test when it is
    // set.
    mutable bool m_outside = false;
};

// Numbers from the published minidump format.
constexpr std::uint32_t kThreadListStream = 3;
constexpr std::uint32_t kModuleListStream = 4;
constexpr std::uint32_t kMemoryListStream = 5;
constexpr std::uint32_t kExceptionStream = 6;
constexpr std::uint32_t kSystemInfoStream = 7;
constexpr std::uint32_t kMiscInfoStream = 15;
constexpr std::uint32_t kLinuxMapsStream = 0x47670009;
constexpr std::uint32_t kLinuxProcStatusStream = 0x47670004;

// Values that CheckDump returns for comparison with the report, the process and lldb. Each stays 0
// when its stream is missing.
struct DumpFacts {
    std::uint64_t rip = 0;
    std::uint64_t rsp = 0;
    std::uint32_t threadId = 0;
    std::uint64_t exceptionAddress = 0;
};

// Checks the dump's structure as a reader of the format sees it.
// A stack overflow leaves the stack pointer below the stack: the dump then
// starts at the stack's lowest page, just above it.
DumpFacts CheckDump(const std::string& path, pid_t pid, int signal, const std::string& exe,
                    bool stackOverflow = false)
{
    // Each stream is checked with EXPECT_NE and then an if. EXPECT does not stop the function, and
    // the reads that follow need the stream.
    DumpFacts facts;
    const CDumpReader dump(testutil::ReadBytes(path));
    EXPECT_EQ(dump.Bytes(0, 4), "MDMP");
    EXPECT_EQ(dump.U32(4) & 0xFFFF, 0xA793u);
    // At least eight streams, each lying wholly inside the file at an offset that is a multiple of
    // 4.
    EXPECT_GE(dump.Streams().size(), 8u);
    for (const auto& s : dump.Streams()) {
        EXPECT_LE(static_cast<std::uint64_t>(s.rva) + s.size, dump.Size()) << "stream " << s.type;
        EXPECT_EQ(s.rva % 4, 0u) << "stream " << s.type;
    }

    const auto* sys = dump.Find(kSystemInfoStream);
    EXPECT_NE(sys, nullptr);
    if (sys != nullptr) {
        // The system info stream is 56 bytes, and the string whose offset sits at +24 must begin
        // with the running kernel's release.
        EXPECT_EQ(sys->size, 56u);
        EXPECT_EQ(dump.U16(sys->rva), 9u);           // AMD64
        EXPECT_EQ(dump.U32(sys->rva + 20), 0x8201u); // Linux
        struct utsname names;
        ::uname(&names);
        EXPECT_TRUE(StartsWith(dump.String(dump.U32(sys->rva + 24)), names.release));
    }
    const auto* misc = dump.Find(kMiscInfoStream);
    EXPECT_NE(misc, nullptr);
    if (misc != nullptr) {
        // Bit 0 of the word at +4 must be set, and the word at +8 must be the child's pid.
        EXPECT_EQ(dump.U32(misc->rva + 4) & 1u, 1u);
        EXPECT_EQ(dump.U32(misc->rva + 8), static_cast<std::uint32_t>(pid));
    }

    // Memory ranges: every one inside the file.
    struct Range {
        std::uint64_t start, size;
        std::uint32_t rva;
    };
    std::vector<Range> memory;
    const auto* mem = dump.Find(kMemoryListStream);
    EXPECT_NE(mem, nullptr);
    if (mem != nullptr) {
        // The memory list is a 4-byte count followed by 16-byte descriptors of start, size and
        // data offset. Its size is therefore 4 + 16 × count, so 3 ranges give 52.
        const std::uint32_t n = dump.U32(mem->rva);
        EXPECT_EQ(mem->size, 4 + 16 * n);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint64_t d = mem->rva + 4ull + 16 * i;
            memory.push_back({dump.U64(d), dump.U32(d + 8), dump.U32(d + 12)});
            EXPECT_GT(memory.back().size, 0u);
            EXPECT_LE(memory.back().rva + memory.back().size, dump.Size());
        }
    }

    // The thread and its registers.
    const auto* threads = dump.Find(kThreadListStream);
    EXPECT_NE(threads, nullptr);
    if (threads != nullptr) {
        // Exactly one thread: a 4-byte count and one 48-byte entry. The entry holds the thread id
        // at +0, the stack's start, size and data offset at +24, +32 and +36, and the context's
        // size and offset at +40 and +44.
        EXPECT_EQ(dump.U32(threads->rva), 1u);
        EXPECT_EQ(threads->size, 4u + 48u);
        const std::uint64_t t = threads->rva + 4ull;
        facts.threadId = dump.U32(t);
        const std::uint64_t stackStart = dump.U64(t + 24);
        const std::uint32_t stackSize = dump.U32(t + 32);
        const std::uint32_t stackRva = dump.U32(t + 36);
        const std::uint32_t contextSize = dump.U32(t + 40);
        const std::uint32_t context = dump.U32(t + 44);
        EXPECT_EQ(contextSize, 0x4D0u);
        EXPECT_EQ(dump.U32(context + 0x30) & 0x00100000u, 0x00100000u);
        // rsp and rip are read from the context at +0x98 and +0xF8, for the report, the exception
        // stream and lldb.
        facts.rsp = dump.U64(context + 0x98);
        facts.rip = dump.U64(context + 0xF8);
        // Example: with the stack's lowest page at 0x7ffd0000 and rsp at 0x7ffcfff8, stackStart -
        // rsp is 8, within the 64 KiB allowed. Without an overflow, rsp must lie in [stackStart,
        // stackStart + stackSize).
        if (stackOverflow) {
            // The fault may come with rsp just below the stack or on its first page.
            EXPECT_GE(stackStart, facts.rsp);
            EXPECT_LE(stackStart - facts.rsp, 64u * 1024);
        } else {
            EXPECT_LE(stackStart, facts.rsp);
            EXPECT_GT(stackStart + stackSize, facts.rsp);
        }
        EXPECT_GT(stackSize, 0u);
        EXPECT_LE(static_cast<std::uint64_t>(stackRva) + stackSize, dump.Size());
        // The stack bytes must also appear as one memory-list entry with the same start, size and
        // offset.
        bool listed = false;
        for (const Range& r : memory)
            listed = listed || (r.start == stackStart && r.size == stackSize && r.rva == stackRva);
        EXPECT_TRUE(listed) << "the stack is also in the memory list";
    }

    const auto* exc = dump.Find(kExceptionStream);
    EXPECT_NE(exc, nullptr);
    if (exc != nullptr) {
        // The stream is 168 bytes. The thread id at +0 must match the thread list, +8 holds the
        // signal number and +24 the faulting address, and +160/+164 point to a context whose rip
        // must equal the thread's.
        EXPECT_EQ(exc->size, 168u);
        EXPECT_EQ(dump.U32(exc->rva), facts.threadId);
        EXPECT_EQ(dump.U32(exc->rva + 8), static_cast<std::uint32_t>(signal));
        facts.exceptionAddress = dump.U64(exc->rva + 24);
        EXPECT_EQ(dump.U32(exc->rva + 160), 0x4D0u);
        EXPECT_EQ(dump.U64(dump.U32(exc->rva + 164) + 0xF8ull), facts.rip);
    }

    // Modules: the instruction pointer lies in one of them, this program is one.
    const auto* modules = dump.Find(kModuleListStream);
    EXPECT_NE(modules, nullptr);
    if (modules != nullptr) {
        // Module entries are 108 bytes each after a 4-byte count. There must be more than three
        // modules, each named by a path. rip must fall in [base, base + size) of one of them, and
        // this program's entry must carry a CodeView record.
        const std::uint32_t n = dump.U32(modules->rva);
        EXPECT_GT(n, 3u);
        EXPECT_EQ(modules->size, 4 + 108 * n);
        bool ripInModule = false, exeListed = false;
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint64_t m = modules->rva + 4ull + 108 * i;
            const std::uint64_t base = dump.U64(m);
            const std::uint32_t size = dump.U32(m + 8);
            const std::string name = dump.String(dump.U32(m + 20));
            EXPECT_TRUE(StartsWith(name, "/")) << name;
            ripInModule = ripInModule || (facts.rip >= base && facts.rip < base + size);
            if (name == exe) {
                exeListed = true;
                EXPECT_GT(dump.U32(m + 76), 4u);                    // CodeView record: signature and id
                EXPECT_EQ(dump.Bytes(dump.U32(m + 80), 4), "LEpB"); // an ELF build id
            }
        }
        EXPECT_TRUE(ripInModule);
        EXPECT_TRUE(exeListed) << exe;
    }

    const auto* maps = dump.Find(kLinuxMapsStream);
    EXPECT_NE(maps, nullptr);
    if (maps != nullptr) {
        // The maps stream is raw text that must name the executable, and the status stream must
        // hold the child's Pid line.
        EXPECT_TRUE(Contains(dump.Bytes(maps->rva, maps->size), exe));
    }
    const auto* status = dump.Find(kLinuxProcStatusStream);
    EXPECT_NE(status, nullptr);
    if (status != nullptr) {
        EXPECT_TRUE(Contains(dump.Bytes(status->rva, status->size), "\nPid:\t" + std::to_string(pid) + "\n"));
    }
    // Any read above that ran past the end fails here, so a short dump cannot pass on zeros.
    EXPECT_FALSE(dump.ReadOutside());
    return facts;
}

class CrashReportProcess : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The child gets TMPDIR set to this per-test folder, so its report folder is expected
        // directly under it, named with the effective user id. QTemporaryDir removes everything
        // after the test.
        ASSERT_TRUE(m_tmp.isValid());
        m_tmpPath = m_tmp.path().toStdString();
        m_expectedFolder = m_tmpPath + "/orvella-crash-" + std::to_string(::geteuid()) + "/";
    }

    // Runs this test program again as the child with the given mode; its
    // output goes to a log file that a failing test shows.
    ChildResult Run(const std::string& mode, const std::string& exe = SelfExe(),
                    const std::vector<std::string>& extraEnv = {})
    {
        std::vector<std::string> env;
        // The parent's gtest variables, TMPDIR, ORVELLA_CRASH_ settings and ASAN_OPTIONS are
        // dropped so they do not steer the child. The values the child needs are added back below.
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string var = *e;
            if (StartsWith(var, "GTEST_") || StartsWith(var, "TMPDIR=") ||
                StartsWith(var, "ORVELLA_CRASH_") || StartsWith(var, "ASAN_OPTIONS="))
                continue;
            env.push_back(var);
        }
        // Under AddressSanitizer our handlers replace its own, which it allows
        // by default; say so in case a default changes.
        const char* asan = std::getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") +
                      (asan != nullptr ? std::string(asan) + ":" : std::string()) +
                      "allow_user_segv_handler=1");
        env.push_back("TMPDIR=" + m_tmpPath);
        env.push_back("ORVELLA_CRASH_CHILD=" + mode);
        env.push_back("ORVELLA_CRASH_INFO=" + InfoPath());
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp;
        // envp and argv point into env and args, which stay alive until execve has run.
        for (std::string& v : env)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        // The filter runs only the child test, and with exception catching off the 'throw' mode's
        // exception escapes gtest.
        std::vector<std::string> args = {exe, "--gtest_filter=CrashReportChild.Run",
                                         "--gtest_catch_exceptions=0", "--gtest_brief=1"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        // O_CLOEXEC keeps this descriptor itself out of the started program. The dup2 copies on
        // stdout and stderr do not carry the flag and stay open.
        const int log = ::open(LogPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ChildResult result;
        result.pid = ::fork();
        // In the forked child only setrlimit, dup2, execve and _exit run. Exit code 127 marks a
        // failed execve.
        if (result.pid == 0) {
            // No core files from the crashes on purpose.
            struct rlimit none = {0, 0};
            ::setrlimit(RLIMIT_CORE, &none);
            if (log >= 0) {
                ::dup2(log, STDOUT_FILENO);
                ::dup2(log, STDERR_FILENO);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        // The parent closes its copy at once, so only the child holds the log.
        if (log >= 0)
            ::close(log);
        int status = 0;
        // A failed fork gives -1 and skips the wait. result then stays unsignaled, which fails the
        // callers' first assertion.
        if (result.pid > 0 && ::waitpid(result.pid, &status, 0) == result.pid) {
            result.signaled = WIFSIGNALED(status);
            result.signal = result.signaled ? WTERMSIG(status) : 0;
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return result;
    }

    std::string InfoPath() const { return m_tmpPath + "/child-info.txt"; }
    std::string LogPath() const { return m_tmpPath + "/child-log.txt"; }
    std::string ChildLog() const { return testutil::ReadBytes(LogPath()); }
    // The lines the child wrote: the report folder first.
    std::vector<std::string> InfoLines() const
    {
        std::vector<std::string> lines;
        std::ifstream in(InfoPath());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The report of a normal run lands in the expected folder. Tests that expect another folder
    // read the report themselves.
    std::string Report() const { return testutil::ReadBytes(m_expectedFolder + "errlog.txt"); }

    // What every report has, whatever the crash.
    void CheckReport(const std::string& report, const std::string& exe, const std::string& what,
                     const std::string& context, bool stackOverflow = false)
    {
        // rfind gives npos when exe has no '/', and npos + 1 wraps to 0, so then the whole name is
        // used.
        const std::string program = exe.substr(exe.rfind('/') + 1);
        EXPECT_TRUE(StartsWith(report, "Application Orvella2 4.01.00\r\n\r\n" + program + " caused " + what))
            << report.substr(0, 300);
        EXPECT_TRUE(Contains(report, "\r\nException handler called in " + context + ".\r\n"));
        EXPECT_TRUE(
            Matches(LineStartingWith(report, "Error occurred at "), "Error occurred at #/#/# #:#:#."));
        // The report must give the executable's full path and the name of the effective user.
        const struct passwd* pw = ::getpwuid(::geteuid());
        ASSERT_NE(pw, nullptr);
        EXPECT_TRUE(Contains(report, "\r\n" + exe + ", run by " + pw->pw_name + ".\r\n"));
        struct utsname names;
        ::uname(&names);
        EXPECT_EQ(LineStartingWith(report, "Operating system:"),
                  std::string("Operating system:  ") + names.sysname + " (" + names.release + ").");
        // Processor count, memory use and free address space differ by machine, so only their
        // shape is checked.
        EXPECT_TRUE(Matches(LineContaining(report, " processor(s), "), "# processor(s), type 8664."));
        EXPECT_TRUE(Matches(LineContaining(report, " memory in use."), "#% memory in use."));
        EXPECT_TRUE(Matches(LineContaining(report, " user address space free."),
                            "# MBytes user address space free."));
        EXPECT_TRUE(Contains(report, "\r\n\r\nContext:\r\nRDI:    0x"));
        const std::size_t bytesAt = report.find("\r\nBytes at CS:RIP:\r\n");
        EXPECT_NE(bytesAt, std::string::npos);
        if (bytesAt != std::string::npos) {
            // Offset 20 skips the heading with its line breaks: '\r\nBytes at CS:RIP:\r\n' is 2 +
            // 16 + 2 bytes. The 48 characters after it are 16 bytes, each two hex digits and a
            // space.
            const std::string bytes = report.substr(bytesAt + 20, 48);
            EXPECT_TRUE(Matches(bytes, "~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ~ ")) << bytes;
            // After a stack overflow the dump may stop at once or show the words
            // that are still mapped, depending on where rsp ended.
            const std::string stack = report.substr(bytesAt + 20 + 48);
            EXPECT_TRUE(
                StartsWith(stack, "\r\n\r\nStack:\r\n0x") ||
                (stackOverflow &&
                 StartsWith(stack, "\r\n\r\nStack:\r\nException encountered during stack dump.\r\n")));
        }
        // The line before the module's path must read 'Module N'. The moduleAt > 0 check keeps
        // moduleAt - 1 from wrapping.
        const std::size_t moduleAt = report.find("\r\n" + exe + "\r\nImage Base: 0x");
        EXPECT_NE(moduleAt, std::string::npos) << exe;
        if (moduleAt != std::string::npos && moduleAt > 0) {
            const std::size_t lineStart = report.rfind("\r\n", moduleAt - 1);
            EXPECT_TRUE(Matches(report.substr(lineStart + 2, moduleAt - lineStart - 2), "Module #"));
        }
        // The checksum and time stamp are expected to be zero, and the company field empty.
        EXPECT_EQ(LineStartingWith(report, "Checksum:"), "Checksum:   0x00000000  Time Stamp: 0x00000000");
        EXPECT_TRUE(Contains(report, "\r\nVersion Information:\r\n   Company:    \r\n"));
        EXPECT_TRUE(EndsWith(report, "\r\n\r\n===== [end of errlog.txt] =====\r\n"));
        // Every line ends with CR LF.
        for (std::size_t at = report.find('\n'); at != std::string::npos; at = report.find('\n', at + 1)) {
            // ASSERT stops at the first bare LF, so a stray line break is reported once, with its
            // offset.
            ASSERT_TRUE(at > 0 && report[at - 1] == '\r') << "at " << at;
        }
    }

    // The register text of the report and the dump's context agree.
    static void ExpectSameRip(const std::string& report, std::uint64_t rip)
    {
        char line[64];
        // Builds the RIP cell as the register section prints it: 16 hex digits followed by the two
        // spaces before RBP. A shorter address that only partly matches therefore cannot pass.
        std::snprintf(line, sizeof(line), "RIP:    0x%016lx  RBP:", static_cast<unsigned long>(rip));
        EXPECT_TRUE(Contains(report, line)) << line;
    }

    QTemporaryDir m_tmp;
    std::string m_tmpPath;
    std::string m_expectedFolder;
};

} // namespace

TEST_F(CrashReportProcess, AccessViolationWritesReportAndDumpIntoAPrivateFolder)
{
    const ChildResult run = Run("segv");
    ASSERT_TRUE(run.signaled) << ChildLog();
    EXPECT_EQ(run.signal, SIGSEGV);
    ASSERT_FALSE(InfoLines().empty()) << ChildLog();
    // The folder the child reported must equal the one worked out here from TMPDIR and the
    // effective uid.
    EXPECT_EQ(InfoLines()[0], m_expectedFolder);
    struct stat st;
    // lstat does not follow a link, so a link in the folder's place would show as a link. The
    // folder must be a real directory of mode 0700 owned by this user, and both files must be
    // regular with mode 0600.
    ASSERT_EQ(::lstat(m_expectedFolder.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    for (const char* name : {"errlog.txt", "crash.dmp"}) {
        ASSERT_EQ(::lstat((m_expectedFolder + name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }

    const std::string exe = SelfExe();
    const std::string report = Report();
    CheckReport(
        report, exe,
        "an Access Violation (signal 11 SIGSEGV, code 1) \r\nin module orvella-tests at 0033:", "main");
    // WriteToNull stores through null, so the line says Write and location 00000000.
    EXPECT_TRUE(Contains(report, "\r\nWrite to location 00000000 caused an access violation.\r\n"));
    // The child's redirected output must contain 'writing minidump'.
    EXPECT_TRUE(Contains(ChildLog(), "writing minidump"));

    const DumpFacts dump = CheckDump(m_expectedFolder + "crash.dmp", run.pid, SIGSEGV, exe);
    // The crash is on the main thread, whose id equals the process id on Linux.
    EXPECT_EQ(dump.threadId, static_cast<std::uint32_t>(run.pid));
    ExpectSameRip(report, dump.rip);

    // A debugger reads the dump: thread, signal, registers and modules.
    QString lldb = QStandardPaths::findExecutable(QStringLiteral("lldb"));
    if (lldb.isEmpty())
        lldb = QStandardPaths::findExecutable(QStringLiteral("lldb-14"));
    if (lldb.isEmpty())
        GTEST_SKIP() << "lldb is not installed: the dump was checked by structure only";
    QProcess debugger;
    debugger.setProcessChannelMode(QProcess::MergedChannels);
    debugger.start(lldb, {QStringLiteral("--batch"), QStringLiteral("--no-lldbinit"), QStringLiteral("-o"),
                          QStringLiteral("target create --core ") + QString::fromStdString(m_expectedFolder) +
                              QStringLiteral("crash.dmp"),
                          QStringLiteral("-o"), QStringLiteral("thread list"), QStringLiteral("-o"),
                          QStringLiteral("register read rip rsp"), QStringLiteral("-o"),
                          QStringLiteral("image list")});
    // The debugger gets up to 300000 ms, which is five minutes.
    ASSERT_TRUE(debugger.waitForFinished(300000));
    const std::string out = QString::fromUtf8(debugger.readAll()).toStdString();
    // lldb must report the child's thread, the SIGSEGV stop, the function by name, the dump's rip
    // and rsp, and this program among the images.
    EXPECT_TRUE(Contains(out, "tid = " + std::to_string(run.pid) + ", ")) << out;
    EXPECT_TRUE(Contains(out, "stop reason = signal SIGSEGV")) << out;
    EXPECT_TRUE(Contains(out, "WriteToNull")) << out;
    char rip[64], rsp[64];
    std::snprintf(rip, sizeof(rip), "rip = 0x%016lx", static_cast<unsigned long>(dump.rip));
    std::snprintf(rsp, sizeof(rsp), "rsp = 0x%016lx", static_cast<unsigned long>(dump.rsp));
    EXPECT_TRUE(Contains(out, rip)) << out;
    EXPECT_TRUE(Contains(out, rsp)) << out;
    EXPECT_TRUE(Contains(out, " " + exe)) << out;
}

TEST_F(CrashReportProcess, AbortIsReported)
{
    const ChildResult run = Run("abort");
    ASSERT_TRUE(run.signaled) << ChildLog();
    EXPECT_EQ(run.signal, SIGABRT);
    const std::string report = Report();
    // Code -6 is SI_TKILL, the same pair of signal and code as the Abort row of the ExceptionNames
    // table.
    CheckReport(report, SelfExe(), "an Abort (signal 6 SIGABRT, code -6) \r\nin module ", "main");
    EXPECT_FALSE(Contains(report, "access violation"));
    const DumpFacts dump = CheckDump(m_expectedFolder + "crash.dmp", run.pid, SIGABRT, SelfExe());
    ExpectSameRip(report, dump.rip);
    // A signal that a process sent has no faulting address.
    EXPECT_EQ(dump.exceptionAddress, 0u);
}

TEST_F(CrashReportProcess, EscapingExceptionIsReportedWithItsTypeAndMessage)
{
    const ChildResult run = Run("throw");
    ASSERT_TRUE(run.signaled) << ChildLog();
    EXPECT_EQ(run.signal, SIGABRT);
    const std::string report = Report();
    // The signal and code are the same as for an abort. The C++ flag makes the report name a C++
    // exception and add the type and the what() text.
    CheckReport(report, SelfExe(), "a C++ Exception (signal 6 SIGABRT, code -6) \r\nin module ", "main");
    EXPECT_TRUE(Contains(report, "\r\nUncaught exception of type std::runtime_error: boom\r\n"));
    // The runtime still tells on the terminal what escaped.
    EXPECT_TRUE(Contains(ChildLog(), "what():  boom"));
    CheckDump(m_expectedFolder + "crash.dmp", run.pid, SIGABRT, SelfExe());
}

TEST_F(CrashReportProcess, DivideByZeroIsReported)
{
    const ChildResult run = Run("fpe");
    ASSERT_TRUE(run.signaled) << ChildLog();
    EXPECT_EQ(run.signal, SIGFPE);
    const std::string report = Report();
    CheckReport(
        report, SelfExe(),
        "an Integer Divide by Zero (signal 8 SIGFPE, code 1) \r\nin module orvella-tests at 0033:", "main");
    const DumpFacts dump = CheckDump(m_expectedFolder + "crash.dmp", run.pid, SIGFPE, SelfExe());
    // The faulting address of an arithmetic fault is the instruction's.
    EXPECT_EQ(dump.exceptionAddress, dump.rip);
}

// The handler runs on a stack of its own when the thread's stack is used up.
TEST_F(CrashReportProcess, StackOverflowIsReported)
{
    const ChildResult run = Run("overflow");
    ASSERT_TRUE(run.signaled) << ChildLog();
    EXPECT_EQ(run.signal, SIGSEGV);
    const std::string report = Report();
    // The si_code of an overflow is not fixed, so the text is checked only up to 'code '.
    // stackOverflow lets the stack section start with the failure message.
    CheckReport(report, SelfExe(), "an Access Violation (signal 11 SIGSEGV, code ", "main", true);
    const DumpFacts dump = CheckDump(m_expectedFolder + "crash.dmp", run.pid, SIGSEGV, SelfExe(), true);
    ExpectSameRip(report, dump.rip);
}

TEST_F(CrashReportProcess, NothingIsWrittenOnceUninstalled)
{
    const ChildResult run = Run("uninstalled");
    // The handler that was there before takes the crash: the default one, or
    // a sanitizer's, which ends the process its own way.
    EXPECT_TRUE(run.signaled || run.exitCode != 0) << ChildLog();
    // The info line is written before the crash, so it shows that the child got that far even
    // though no report follows.
    ASSERT_FALSE(InfoLines().empty()) << ChildLog();
    // The folder is made when a crash is reported, not when the handler is installed.
    EXPECT_NE(::access(m_expectedFolder.c_str(), F_OK), 0);
}

TEST_F(CrashReportProcess, CrashOnAnotherThreadNamesThatThread)
{
    const ChildResult run = Run("thread");
    ASSERT_TRUE(run.signaled) << ChildLog();
    EXPECT_EQ(run.signal, SIGSEGV);
    const std::string report = Report();
    const std::string line = LineStartingWith(report, "Exception handler called in thread ");
    // The thread id is taken from the report, matched against the dump's thread, and required to
    // differ from the process id, which is the main thread's.
    ASSERT_TRUE(Matches(line, "Exception handler called in thread #.")) << report.substr(0, 400);
    const DumpFacts dump = CheckDump(m_expectedFolder + "crash.dmp", run.pid, SIGSEGV, SelfExe());
    EXPECT_EQ(line, "Exception handler called in thread " + std::to_string(dump.threadId) + ".");
    EXPECT_NE(dump.threadId, static_cast<std::uint32_t>(run.pid));
}

TEST_F(CrashReportProcess, OnlyTheFirstReportIsWritten)
{
    const ChildResult run = Run("twice");
    ASSERT_TRUE(run.signaled) << ChildLog();
    EXPECT_EQ(run.signal, SIGSEGV);
    const std::vector<std::string> lines = InfoLines();
    // Two lines: the folder, then the two values WriteCrashReport returned.
    ASSERT_EQ(lines.size(), 2u) << ChildLog();
    // No reporter beside the test program: nothing was started either time.
    EXPECT_EQ(lines[1], "0 0");
    const std::string first = testutil::ReadBytes(m_expectedFolder + "first-errlog.txt");
    // The renamed first files hold the direct call's full report and dump for SIGSEGV with
    // SEGV_MAPERR.
    CheckReport(first, SelfExe(), "an Access Violation (signal 11 SIGSEGV, code 1) \r\n", "main");
    EXPECT_TRUE(Contains(first, "\r\nRead from location 00000000 caused an access violation.\r\n"));
    CheckDump(m_expectedFolder + "first-crash.dmp", run.pid, SIGSEGV, SelfExe());
    // Neither the second call nor the crash after it wrote anything.
    EXPECT_NE(::access((m_expectedFolder + "errlog.txt").c_str(), F_OK), 0);
    EXPECT_NE(::access((m_expectedFolder + "crash.dmp").c_str(), F_OK), 0);
}

TEST_F(CrashReportProcess, PlantedLinksAreNotFollowed)
{
    // The folder is made beforehand with mode 0700 and this user as owner, and both file names are
    // planted as symbolic links: one to an existing file, one to a missing file.
    ASSERT_EQ(::mkdir(m_expectedFolder.c_str(), 0700), 0);
    const std::string victim = m_tmpPath + "/victim.txt";
    ASSERT_TRUE(testutil::WriteBytes(victim, "precious"));
    ASSERT_EQ(::symlink(victim.c_str(), (m_expectedFolder + "errlog.txt").c_str()), 0);
    ASSERT_EQ(::symlink((m_tmpPath + "/absent.dmp").c_str(), (m_expectedFolder + "crash.dmp").c_str()), 0);

    const ChildResult run = Run("segv");
    ASSERT_TRUE(run.signaled) << ChildLog();
    // The target keeps its text, the missing target is not created, and both names end up as
    // regular files with the new report.
    EXPECT_EQ(testutil::ReadBytes(victim), "precious");
    EXPECT_NE(::access((m_tmpPath + "/absent.dmp").c_str(), F_OK), 0);
    struct stat st;
    for (const char* name : {"errlog.txt", "crash.dmp"}) {
        ASSERT_EQ(::lstat((m_expectedFolder + name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    }
    EXPECT_TRUE(StartsWith(Report(), "Application Orvella2 4.01.00\r\n"));
}

TEST_F(CrashReportProcess, AFolderOfTheWrongModeIsLeftAlone)
{
    // mkdir's mode is cut by the umask, so chmod sets 0777 explicitly.
    ASSERT_EQ(::mkdir(m_expectedFolder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(m_expectedFolder.c_str(), 0777), 0);
    const ChildResult run = Run("segv");
    ASSERT_TRUE(run.signaled) << ChildLog();
    // A fresh folder beside it took the report.
    const std::string fixedName = "orvella-crash-" + std::to_string(::geteuid());
    std::string folder;
    for (const QString& entry : testutil::FolderEntries(QString::fromStdString(m_tmpPath))) {
        if (StartsWith(entry.toStdString(), fixedName + "-"))
            folder = m_tmpPath + "/" + entry.toStdString() + "/";
    }
    ASSERT_FALSE(folder.empty()) << ChildLog();
    EXPECT_EQ(folder.size(), m_expectedFolder.size() + 7) << folder;
    // Nothing is written into the folder of the wrong mode.
    EXPECT_TRUE(testutil::FolderEntries(QString::fromStdString(m_expectedFolder)).isEmpty());
    EXPECT_TRUE(StartsWith(testutil::ReadBytes(folder + "errlog.txt"), "Application Orvella2"));
}

namespace {

// The test program under another name in a folder of its own, with a
// reporter beside it that writes down how it was started.
class CReporterFolder {
public:
    // The folder is made next to the test program from a template whose XXXXXX is replaced. If
    // that or the link fails, Linked stays false and the tests that use it are skipped.
    CReporterFolder()
        : m_dir(QCoreApplication::applicationDirPath() + QStringLiteral("/crash-reporter-XXXXXX"))
    {
        if (!m_dir.isValid())
            return;
        m_exe = m_dir.filePath(QStringLiteral("orvella")).toStdString();
        // A hard link keeps the program's own path in /proc/self/exe.
        m_linked = ::link(SelfExe().c_str(), m_exe.c_str()) == 0;
    }
    bool Linked() const { return m_linked; }
    const std::string& Exe() const { return m_exe; }
    std::string Output() const { return m_dir.filePath(QStringLiteral("reporter-args.txt")).toStdString(); }
    bool WriteReporter(mode_t mode) const
    {
        // The script records its argument count, each argument, and whether the leaked descriptor
        // is open in it. It writes a .part file and renames it, so the parent, which waits for the
        // final name, never reads half a file. Mode 0755 lets the script run and 0644 does not.
        const std::string path = m_dir.filePath(QStringLiteral("CrashReport")).toStdString();
        return testutil::WriteBytes(path,
                                    "#!/bin/sh\n"
                                    "out=\"$ORVELLA_TEST_REPORTER_OUT\"\n"
                                    "{ printf '%s\\n' \"$#\" \"$@\"\n"
                                    "  if [ -e \"/proc/$$/fd/$ORVELLA_TEST_LEAKED_FD\" ]; then echo leaked;\n"
                                    "  else echo closed; fi; } > \"$out.part\"\n"
                                    "mv \"$out.part\" \"$out\"\n") &&
               ::chmod(path.c_str(), mode) == 0;
    }

private:
    // Removed with the link and the script when the object is destroyed.
    QTemporaryDir m_dir;
    std::string m_exe;
    bool m_linked = false;
};

} // namespace

TEST_F(CrashReportProcess, ReporterGetsTheProgramNameAndTheFolder)
{
    CReporterFolder program;
    if (!program.Linked())
        GTEST_SKIP() << "no hard link of the test program could be made";
    ASSERT_TRUE(program.WriteReporter(0755));
    // The child's environment passes ORVELLA_TEST_REPORTER_OUT on to the reporter, which writes to
    // that path.
    const ChildResult run = Run("segv", program.Exe(), {"ORVELLA_TEST_REPORTER_OUT=" + program.Output()});
    ASSERT_TRUE(run.signaled) << ChildLog();
    EXPECT_EQ(run.signal, SIGSEGV);
    // The reporter runs on after the crashed program has ended.
    for (int i = 0; i < 600 && ::access(program.Output().c_str(), F_OK) != 0; ++i)
        ::usleep(100 * 1000);
    // The wait above lasts at most 600 × 100 ms, 60 seconds. The expected text is two arguments,
    // the program's file name and the report folder, then 'closed' because descriptor 100 did not
    // reach the reporter.
    EXPECT_EQ(testutil::ReadBytes(program.Output()), "2\norvella\n" + m_expectedFolder + "\nclosed\n");
    // The report must name the link's path, since the child was started through it.
    CheckReport(Report(), program.Exe(), "an Access Violation", "main");
}

TEST_F(CrashReportProcess, ReporterThatCannotRunIsNotStarted)
{
    CReporterFolder program;
    if (!program.Linked())
        GTEST_SKIP() << "no hard link of the test program could be made";
    ASSERT_TRUE(program.WriteReporter(0644));
    // With a reporter that cannot be executed, the direct call in 'twice' mode starts nothing and
    // returns 0, and no output file appears.
    const ChildResult run = Run("twice", program.Exe(), {"ORVELLA_TEST_REPORTER_OUT=" + program.Output()});
    ASSERT_TRUE(run.signaled) << ChildLog();
    const std::vector<std::string> lines = InfoLines();
    ASSERT_EQ(lines.size(), 2u) << ChildLog();
    EXPECT_EQ(lines[1], "0 0");
    EXPECT_NE(::access(program.Output().c_str(), F_OK), 0);
}

TEST_F(CrashReportProcess, ReporterIsStartedByADirectCall)
{
    CReporterFolder program;
    if (!program.Linked())
        GTEST_SKIP() << "no hard link of the test program could be made";
    ASSERT_TRUE(program.WriteReporter(0755));
    const ChildResult run = Run("twice", program.Exe(), {"ORVELLA_TEST_REPORTER_OUT=" + program.Output()});
    ASSERT_TRUE(run.signaled) << ChildLog();
    const std::vector<std::string> lines = InfoLines();
    ASSERT_EQ(lines.size(), 2u) << ChildLog();
    // With a runnable reporter the first direct call starts it and returns 1, and the second call
    // writes nothing and returns 0.
    EXPECT_EQ(lines[1], "1 0");
}
