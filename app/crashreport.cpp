/*
 * Writes a crash report from inside a signal handler. InitCrashDump runs while ordinary calls are
 * still allowed and gathers into g_state the paths, user and system facts, and an open descriptor
 * of the temporary folder. It then opens the memory probe and installs OnCrash as the crash
 * handler. On a crash, OnCrash names the thread and calls WriteCrashReport, which lets only the
 * first call through, makes the private folder, reads the process mappings into g_maps, and
 * streams errlog.txt through a CReportBuffer section by section in WriteReport. It then writes
 * crash.dmp and forks the reporter, and FreeCrashDump undoes the installation.
 */
#include "app/crashreport.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/platform/memoryprobe.h"
#include "app/platform/minidumpwriter.h"
#include "app/platform/privatefolder.h"
#include "app/platform/procmaps.h"
#include "app/platform/safeformat.h"
#include "imilib/imifilereplace.h"

// The environment that execve in StartReporter passes on unchanged to the reporter.
extern char** environ;

using Platform::SafeFormat;
using Platform::SafeStrCopy;
using Platform::SafeStrLen;

namespace {

// The report and dump names live inside the private folder, the reporter's name is looked up
// beside the executable, and the folder name is the prefix followed by the effective user id.
constexpr const char* kReportName = "errlog.txt";
constexpr const char* kDumpName = "crash.dmp";
constexpr const char* kReporterName = "CrashReport";
constexpr const char* kFolderPrefix = "orvella-crash-";

// 7168 plus one 1024-byte piece makes the 8192-byte buffer of CReportBuffer: the buffer is flushed
// once it holds more than 7168 bytes, so at least 1024 bytes of room remain for the next piece.
constexpr std::size_t kBufferFlushAt = 7168;
constexpr std::size_t kPieceMax = 1024;
// 3072 eight-byte words, or 24576 bytes: the most of the stack above RSP that WriteReport and
// DumpStack show.
constexpr std::size_t kStackWords = 3072;
// The processor type that Windows gives x64 machines.
constexpr int kProcessorTypeAmd64 = 8664;
// Bytes of user address space of an x86-64 process (47 bits).
constexpr std::uint64_t kUserAddressSpace = 1ull << 47;
// uc_flags: the kernel saved ss in the context.
constexpr unsigned long kSigcontextSs = 0x2;

// Everything the report needs that is not async-signal-safe to find out,
// gathered by InitCrashDump.
struct CrashState {
    // Set only at the end of a successful InitCrashDump and cleared by FreeCrashDump;
    // WriteCrashReport does nothing while it is false.
    bool available = false;
    char programPath[PATH_MAX + 1] = {};
    // The executable's file name with its last extension removed; the report's headline names the
    // program by it.
    char programBase[NAME_MAX + 1] = {};
    // Stays empty when the executable's path has no slash, so StartReporter's access check fails
    // and no reporter is started.
    char reporterPath[PATH_MAX + 1] = {};
    // The private folder is made only when a crash is reported: the base
    // folder is opened at start, the folder made in it by the handler.
    int baseFd = -1;
    char base[PATH_MAX + 1] = {}; // ends in "/"
    // The folder name asked for; OpenReportFolder may get a different name and then rebuilds
    // folder from that one.
    char folderName[NAME_MAX + 1] = {};
    char folder[PATH_MAX + 2] = {}; // ends in "/"
    // Descriptor of the private folder once OpenReportFolder has made it, else -1; the report
    // files are created relative to it.
    int folderFd = -1;
    char userName[200] = {};
    char osName[65] = {};
    char osVersion[65] = {};
    int processors = 0;
    // Seconds east of UTC, fixed at InitCrashDump time, so report times are shifted without asking
    // the time zone inside the handler.
    long utcOffset = 0;
    Platform::MiniDumpSystem system;
};

// Filled at start; during a report only the folder fields change, through OpenReportFolder and
// CloseReportFolder.
CrashState g_state;
// The first WriteCrashReport exchanges this to false, so when several threads crash at once only
// one of them writes the report.
std::atomic<bool> g_firstReport{true};
Platform::CMemoryProbe g_probe;
// Large: kept out of the signal handler's stack.
Platform::CProcMaps g_maps;

// Writes at most 1024 characters to standard error and ignores failure.
void DebugOutput(const char* text)
{
    (void)IMILib::WriteAll(STDERR_FILENO, text, SafeStrLen(text, 1024));
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t days, int& year, int& month, int& day)
{
    // Counts from 0000-03-01 so that each year ends with February and its leap day; era counts
    // 400-year cycles of 146097 days, floored for negative input. Traced for days 0: days becomes
    // 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, giving day 1, month 1 and year 369 +
    // 1600 + 1 = 1970.
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t doe = days - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// A saved general register of the interrupted thread as an unsigned 64-bit value; every register
// reads 0 from the zeroed context that WriteReport uses when none was passed.
std::uint64_t Greg(const ucontext_t& uc, int index)
{
    return static_cast<std::uint64_t>(uc.uc_mcontext.gregs[index]);
}

// Values in kB of a few /proc/meminfo lines.
struct MemoryStatus {
    std::uint64_t total = 0;
    std::uint64_t available = 0;
    std::uint64_t commitLimit = 0;
    std::uint64_t committed = 0;
};

// A key missing from the file, or a file that cannot be opened, leaves its field at 0; the callers
// guard against a total of 0.
MemoryStatus ReadMemoryStatus()
{
    MemoryStatus status;
    const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return status;
    char text[8192];
    std::size_t len = 0;
    for (;;) {
        // Reads until end of file, an error or a full buffer, and retries reads cut short by a
        // signal; one byte is kept for the terminator, so text past 8191 bytes is ignored.
        const ssize_t n = ::read(fd, text + len, sizeof(text) - 1 - len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        len += static_cast<std::size_t>(n);
        if (len == sizeof(text) - 1)
            break;
    }
    ::close(fd);
    text[len] = '\0';
    struct Key {
        const char* name;
        std::uint64_t* value;
    } keys[] = {{"MemTotal:", &status.total},
                {"MemAvailable:", &status.available},
                {"CommitLimit:", &status.commitLimit},
                {"Committed_AS:", &status.committed}};
    // Tests each key against the start of every line; the digits after the blanks are the value in
    // kB. For example, "MemTotal:       16000000 kB" sets total to 16000000.
    for (const char* line = text; *line != '\0';) {
        for (const Key& key : keys) {
            const std::size_t keyLen = SafeStrLen(key.name, 32);
            if (std::strncmp(line, key.name, keyLen) == 0) {
                const char* p = line + keyLen;
                while (*p == ' ')
                    ++p;
                std::uint64_t v = 0;
                // Stops taking digits once the value reaches 2^50, which keeps v * 10 within 64
                // bits.
                while (*p >= '0' && *p <= '9' && v < (1ull << 50))
                    v = v * 10 + static_cast<std::uint64_t>(*p++ - '0');
                *key.value = v;
            }
        }
        const char* next = std::strchr(line, '\n');
        if (next == nullptr)
            break;
        line = next + 1;
    }
    return status;
}

// Bytes to megabytes, a started megabyte counting whole.
long MBytes(std::uint64_t bytes)
{
    // Adding 0xFFFFF before the 20-bit shift rounds up: 1 byte gives 1, and 16384000000 bytes
    // gives 15625.
    return static_cast<long>((bytes + 0xFFFFF) >> 20);
}

// Writes the time, program, user, system and memory lines; the meminfo values are in kB, hence the
// * 1024 before each MBytes.
void DumpSystemInfo(CReportBuffer& report)
{
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    char when[64];
    FormatFileTime(now.tv_sec, g_state.utcOffset, when, sizeof(when));
    report.ReportPrintf("Error occurred at %s.\r\n", when);
    report.Print(g_state.programPath);
    report.ReportPrintf(", run by %s.\r\n", g_state.userName);
    report.ReportPrintf("Operating system:  %s (%s).\r\n", g_state.osName, g_state.osVersion);
    report.ReportPrintf("%d processor(s), type %d.\r\n", g_state.processors, kProcessorTypeAmd64);

    const MemoryStatus mem = ReadMemoryStatus();
    const std::uint64_t used = mem.total > mem.available ? mem.total - mem.available : 0;
    // The percentage of physical memory that is not available: a total of 16000000 kB with 4000000
    // available gives 75.
    const int load = mem.total > 0 ? static_cast<int>(used * 100 / mem.total) : 0;
    const std::uint64_t commitFree = mem.commitLimit > mem.committed ? mem.commitLimit - mem.committed : 0;
    // WriteCrashReport reads g_maps before this runs. Free address space is the 47-bit space minus
    // the mapped bytes, and never goes below 0.
    const std::uint64_t mapped = g_maps.MappedBytes();
    report.ReportPrintf("%d%% memory in use.\r\n", load);
    report.ReportPrintf("%ld MBytes physical memory.\r\n", MBytes(mem.total * 1024));
    report.ReportPrintf("%ld MBytes physical memory free.\r\n", MBytes(mem.available * 1024));
    report.ReportPrintf("%ld MBytes paging file.\r\n", MBytes(mem.commitLimit * 1024));
    report.ReportPrintf("%ld MBytes paging file free.\r\n", MBytes(commitFree * 1024));
    report.ReportPrintf("%ld MBytes user address space.\r\n", MBytes(kUserAddressSpace));
    report.ReportPrintf("%ld MBytes user address space free.\r\n",
                        MBytes(mapped < kUserAddressSpace ? kUserAddressSpace - mapped : 0));
}

// One module's entry; false (nothing written) when the module has no path.
bool DumpModuleInfo(CReportBuffer& report, const Platform::ProcModule& module, int number)
{
    // Mappings without a file path are skipped and do not take a module number.
    if (module.pathLen == 0)
        return false;
    long fileSize = 0;
    char fileTime[64] = {};
    // O_NONBLOCK keeps the open from waiting on a special file. When open or fstat fails, the size
    // stays 0 and the time stays empty.
    const int fd = ::open(module.path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        struct stat st;
        if (::fstat(fd, &st) == 0) {
            fileSize = static_cast<long>(st.st_size);
            FormatFileTime(st.st_mtime, g_state.utcOffset, fileTime, sizeof(fileTime));
        }
        ::close(fd);
    }
    // The version numbers come from the module's file name alone, and the three text fields are
    // always empty.
    const CModuleVersionInfo info(module.path);
    std::uint16_t fileVersion[4];
    std::uint16_t productVersion[4];
    info.GetFileVersion(fileVersion);
    info.GetProductVersion(productVersion);
    char company[200];
    char product[200];
    char description[200];
    info.GetCompanyName(company, sizeof(company));
    info.GetProductName(product, sizeof(product));
    info.GetFileDescription(description, sizeof(description));
    report.ReportPrintf("Module %d\r\n", number);
    report.Print(module.path);
    report.ReportPrintf("\r\n");
    report.ReportPrintf("Image Base: 0x%08lx  Image Size: 0x%08lx\r\n",
                        static_cast<unsigned long>(module.base),
                        static_cast<unsigned long>(module.end - module.base));
    // ELF files carry no checksum or link time.
    report.ReportPrintf("Checksum:   0x%08x  Time Stamp: 0x%08x\r\n", 0u, 0u);
    // fileTime is empty when the file could not be examined or its date lies outside 1980 to 2107.
    report.ReportPrintf("File Size:  %-10ld  File Time:  %s\r\n", fileSize, fileTime);
    report.ReportPrintf("Version Information:\r\n");
    report.ReportPrintf("   Company:    %s\r\n", company);
    report.ReportPrintf("   Product:    %s\r\n", product);
    report.ReportPrintf("   FileDesc:   %s\r\n", description);
    report.ReportPrintf("   FileVer:    %d.%d.%d.%d\r\n", fileVersion[0], fileVersion[1], fileVersion[2],
                        fileVersion[3]);
    report.ReportPrintf("   ProdVer:    %d.%d.%d.%d\r\n", productVersion[0], productVersion[1],
                        productVersion[2], productVersion[3]);
    report.ReportPrintf("\r\n");
    return true;
}

void DumpModuleList(CReportBuffer& report)
{
    // Counts only the modules that were written, so there are no gaps: of three mappings where the
    // second has no path, the others are numbered 1 and 2.
    int number = 1;
    for (std::size_t i = 0; i < g_maps.ModuleCount(); ++i) {
        if (DumpModuleInfo(report, g_maps.Module(i), number))
            ++number;
    }
}

// Opens a new report file in the private folder. A file left there by an
// earlier crash is removed first; O_EXCL and O_NOFOLLOW make sure that the
// name is a new file of ours and not, say, a planted link.
int CreateReportFile(const char* name)
{
    ::unlinkat(g_state.folderFd, name, 0);
    int fd;
    do {
        // Retries only on EINTR; any other failure returns -1, and the caller then writes no file
        // of that name.
        fd = ::openat(g_state.folderFd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Closes every descriptor from first on except keep.
void CloseDescriptorsFrom(int first, int keep)
{
    // Closes from..to with close_range, falling back to one close call per descriptor when that
    // fails; a range with from greater than to does nothing.
    const auto closeRange = [](unsigned from, unsigned to) {
        if (from > to)
            return;
        if (::syscall(SYS_close_range, from, to, 0) == 0)
            return;
        // Kernels before 5.9: one by one, as far as descriptors usually go.
        for (unsigned fd = from; fd <= to && fd < 65536; ++fd)
            ::close(static_cast<int>(fd));
    };
    // Two ranges leave keep open: first..keep-1 and keep+1 up to the highest value. When keep
    // equals first, the first range is empty. The fallback's bound of 65536 is also what ends the
    // loop for the open-ended range, where fd would otherwise wrap around.
    closeRange(static_cast<unsigned>(first), static_cast<unsigned>(keep) - 1);
    closeRange(static_cast<unsigned>(keep) + 1, ~0u);
}

// Starts the reporter; true when its program is running. A pipe that closes
// on exec tells whether the exec worked.
bool StartReporter()
{
    // No fork happens when the reporter cannot be executed, which includes an empty reporterPath.
    if (::access(g_state.reporterPath, X_OK) != 0)
        return false;
    // The reporter receives the program's file name and the folder path with its trailing slash.
    char* const argv[] = {g_state.reporterPath, const_cast<char*>(GetFileNamePart(g_state.programPath)),
                          g_state.folder, nullptr};
    int status[2];
    if (::pipe2(status, O_CLOEXEC) != 0)
        return false;
    // _Fork runs no fork handlers: safe in a signal handler, and no lock
    // that the crashed code may hold is taken.
    const pid_t pid = ::_Fork();
    // In the child, only the write end of the pipe stays open, and a successful execve closes it.
    if (pid == 0) {
        ::close(status[0]);
        // The reporter inherits no descriptor of ours but the standard ones
        // (and the status pipe, which closes on exec).
        CloseDescriptorsFrom(3, status[1]);
        // The child inherits the signals blocked while the handler runs, and execve keeps that
        // mask, so it is emptied for the reporter.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(argv[0], argv, environ);
        // Reached only when execve failed: errno goes down the pipe and the child exits with 127.
        const int error = errno;
        (void)IMILib::WriteAll(status[1], &error, sizeof(error));
        ::_exit(127);
    }
    ::close(status[1]);
    if (pid < 0) {
        ::close(status[0]);
        return false;
    }
    // Blocks until a successful exec closes the pipe (0 bytes read) or the child writes its errno
    // (failure). End of file can only arrive because the parent closed its own write end above.
    int error = 0;
    ssize_t n;
    do {
        n = ::read(status[0], &error, sizeof(error));
    } while (n < 0 && errno == EINTR);
    ::close(status[0]);
    // After a failure the exited child is reaped; after a success the reporter is left running and
    // is not waited for.
    if (n > 0) {
        ::waitpid(pid, nullptr, 0);
        return false;
    }
    return true;
}

void OnCrash(const Platform::CrashInfo& info)
{
    char context[32];
    // On Linux the main thread's id equals the process id, so it is called "main"; any other
    // thread is named by its tid, for example "thread 1234".
    if (info.tid == info.pid)
        SafeStrCopy(context, sizeof(context), "main");
    else
        SafeFormat(context, sizeof(context), "thread %d", static_cast<int>(info.tid));
    WriteCrashReport(info, context);
}

// Writes the sections in order: headline, system, fault address, registers, code bytes, stack and
// modules. Every read of the crashed process's memory goes through g_probe.
void WriteReport(CReportBuffer& report, const Platform::CrashInfo& info, const char* context)
{
    // Without a context a zeroed one is used, so every register prints as 0 and a RIP of 0 finds
    // no module.
    static const ucontext_t kNoContext = {};
    const ucontext_t& uc = info.context != nullptr ? *info.context : kNoContext;
    const std::uint64_t rip = Greg(uc, REG_RIP);
    const std::uint64_t rsp = Greg(uc, REG_RSP);

    report.ReportPrintf("Application %s %u.%02u.%02u\r\n\r\n", "Orvella2", 4u, 1u, 0u);

    // A RIP outside every mapped file gives the module name Unknown; the CS printed beside it is
    // the low 16 bits of REG_CSGSFS.
    const Platform::ProcModule* module = g_maps.FindModule(rip);
    const char* moduleName = module != nullptr ? GetFileNamePart(module->path) : "Unknown";
    report.ReportPrintf("%s caused %s (signal %d %s, code %d) \r\nin module %s at %04x:%016lx.\r\n\r\n",
                        g_state.programBase, GetExceptionName(info.signal, info.code, info.cxxException),
                        info.signal, Platform::CrashSignalName(info.signal), info.code, moduleName,
                        static_cast<unsigned>(Greg(uc, REG_CSGSFS) & 0xFFFF),
                        static_cast<unsigned long>(rip));
    report.ReportPrintf("Exception handler called in %s.\r\n", context);
    if (info.cxxException)
        report.ReportPrintf("Uncaught exception of type %s: %s\r\n", info.cxxType, info.cxxWhat);

    DumpSystemInfo(report);

    // Trap number 14 is the x86 page fault, whose error code has bit 1 set for a write; every
    // other case is reported as a read.
    if (info.signal == SIGSEGV) {
        // A page fault's error code says whether it was a write.
        constexpr std::uint64_t kPageFault = 14;
        const bool write = Greg(uc, REG_TRAPNO) == kPageFault && (Greg(uc, REG_ERR) & 0x2) != 0;
        report.ReportPrintf("%s location %08lx caused an access violation.\r\n",
                            write ? "Write to" : "Read from", static_cast<unsigned long>(info.faultAddress));
    }

    DumpRegisters(report, uc);

    report.ReportPrintf("\r\nBytes at CS:RIP:\r\n");
    for (int i = 0; i < 16; ++i) {
        unsigned char byte;
        if (g_probe.Read(&byte, rip + static_cast<std::uint64_t>(i), 1))
            report.ReportPrintf("%02x ", byte);
        else
            report.ReportPrintf("?? ");
    }

    // The dump stops at the end of the mapping that holds RSP when that comes before 24576 bytes.
    // When no mapping holds RSP, all 3072 words are tried and the dump ends at the first
    // unreadable one.
    const Platform::ProcRegion* stack = g_maps.FindRegion(rsp);
    std::uint64_t stackEnd = rsp + kStackWords * 8;
    if (stack != nullptr && stack->end < stackEnd)
        stackEnd = stack->end;
    DumpStack(report, g_probe, rsp, stackEnd);

    DumpModuleList(report);

    report.ReportPrintf("\r\n===== [end of %s] =====\r\n", kReportName);
}

} // namespace

// Flushes first when more than 7168 bytes are held, leaving at least 1024 bytes of room. Room is
// capped at one piece plus one byte, and the count grows by what SafeFormatV answers.
std::size_t CReportBuffer::ReportPrintf(const char* format, ...)
{
    if (m_count > kBufferFlushAt)
        FlushReport();
    std::size_t room = sizeof(m_buffer) - m_count;
    if (room > kPieceMax + 1)
        room = kPieceMax + 1;
    va_list args;
    va_start(args, format);
    m_count += Platform::SafeFormatV(m_buffer + m_count, room, format, args);
    va_end(args);
    return m_count;
}

std::size_t CReportBuffer::Print(const char* text)
{
    // Copies without a terminator in pieces of up to 1024 bytes, checking for a flush before each
    // piece, so a path of any length fits. Empty text copies nothing but still runs the flush
    // check once.
    std::size_t left = SafeStrLen(text, SIZE_MAX);
    do {
        if (m_count > kBufferFlushAt)
            FlushReport();
        const std::size_t n = left < kPieceMax ? left : kPieceMax;
        std::memcpy(m_buffer + m_count, text, n);
        m_count += n;
        text += n;
        left -= n;
    } while (left > 0);
    return m_count;
}

void CReportBuffer::FlushReport()
{
    // Write errors are ignored: the buffer is emptied either way and the report goes on.
    if (m_count > 0)
        (void)IMILib::WriteAll(m_fd, m_buffer, m_count);
    m_count = 0;
}

// Prints the interrupted thread's saved registers, three to a line.
void DumpRegisters(CReportBuffer& report, const ucontext_t& uc)
{
    using UL = unsigned long;
    // REG_CSGSFS packs the 16-bit selectors: CS is in bits 0-15 and SS in bits 48-63. SS is
    // printed only when uc_flags says it was saved, else 0 is printed.
    const std::uint64_t segs = Greg(uc, REG_CSGSFS);
    report.ReportPrintf("\r\n");
    report.ReportPrintf("Context:\r\n");
    report.ReportPrintf("RDI:    0x%016lx  RSI: 0x%016lx  RAX:   0x%016lx\r\n", UL(Greg(uc, REG_RDI)),
                        UL(Greg(uc, REG_RSI)), UL(Greg(uc, REG_RAX)));
    report.ReportPrintf("RBX:    0x%016lx  RCX: 0x%016lx  RDX:   0x%016lx\r\n", UL(Greg(uc, REG_RBX)),
                        UL(Greg(uc, REG_RCX)), UL(Greg(uc, REG_RDX)));
    report.ReportPrintf("RIP:    0x%016lx  RBP: 0x%016lx  SegCs: 0x%08x\r\n", UL(Greg(uc, REG_RIP)),
                        UL(Greg(uc, REG_RBP)), static_cast<unsigned>(segs & 0xFFFF));
    report.ReportPrintf(
        "EFlags: 0x%08x  RSP: 0x%016lx  SegSs: 0x%08x\r\n", static_cast<unsigned>(Greg(uc, REG_EFL)),
        UL(Greg(uc, REG_RSP)),
        static_cast<unsigned>((uc.uc_flags & kSigcontextSs) != 0 ? (segs >> 48) & 0xFFFF : 0));
    report.ReportPrintf("R8:     0x%016lx  R9:  0x%016lx  R10:   0x%016lx\r\n", UL(Greg(uc, REG_R8)),
                        UL(Greg(uc, REG_R9)), UL(Greg(uc, REG_R10)));
    report.ReportPrintf("R11:    0x%016lx  R12: 0x%016lx  R13:   0x%016lx\r\n", UL(Greg(uc, REG_R11)),
                        UL(Greg(uc, REG_R12)), UL(Greg(uc, REG_R13)));
    report.ReportPrintf("R14:    0x%016lx  R15: 0x%016lx\r\n", UL(Greg(uc, REG_R14)), UL(Greg(uc, REG_R15)));
}

void DumpStack(CReportBuffer& report, const Platform::CMemoryProbe& probe, std::uint64_t sp,
               std::uint64_t stackEnd)
{
    report.ReportPrintf("\r\n\r\nStack:\r\n");
    // sp plus 24576 can wrap near the top of the address space, in which case the limit becomes
    // UINT64_MAX; the end used is the lower of stackEnd and that limit.
    const std::uint64_t limit = sp + kStackWords * 8 < sp ? UINT64_MAX : sp + kStackWords * 8;
    const std::uint64_t end = stackEnd < limit ? stackEnd : limit;
    std::uint64_t line[4];
    int inLine = 0;
    std::uint64_t at = sp;
    // Only whole words are dumped. With sp 0x1000 and end 0x1014 there are two words, at 0x1000
    // and 0x1008, on one line padded with two blank word slots.
    while (at <= end && end - at >= 8) {
        std::uint64_t word;
        // A failed read ends the section mid-line with a message and skips the closing blank line.
        if (!probe.Read(&word, at, sizeof(word))) {
            report.ReportPrintf("Exception encountered during stack dump.\r\n");
            return;
        }
        if (inLine == 0)
            report.ReportPrintf("0x%016lx: ", static_cast<unsigned long>(at));
        report.ReportPrintf("%016lx ", static_cast<unsigned long>(word));
        line[inLine++] = word;
        at += 8;
        // A line ends after four words or when no whole word is left.
        if (inLine == 4 || end - at < 8) {
            for (int i = inLine; i < 4; ++i)
                report.ReportPrintf("                 "); // a missing word: 16 digits and a blank
            char chars[33];
            int n = 0;
            for (int w = 0; w < inLine; ++w) {
                for (int b = 0; b < 8; ++b) {
                    // Bytes appear in memory order, low byte first, so the word 0x41424344 shows
                    // as DCBA.... ; bytes 32 to 126 appear as themselves and all others as dots.
                    const auto c = static_cast<unsigned char>(line[w] >> (8 * b));
                    chars[n++] = c >= 32 && c <= 126 ? static_cast<char>(c) : '.';
                }
            }
            chars[n] = '\0';
            report.ReportPrintf("%s\r\n", chars);
            inLine = 0;
        }
    }
    report.ReportPrintf("\r\n");
}

// "/usr/bin/app" gives "app", "app" gives itself, a path ending in "/" gives empty text, and null
// gives empty text.
const char* GetFileNamePart(const char* path)
{
    if (path == nullptr)
        return "";
    const char* slash = FindLastChar(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// Stops at the terminator, so a c of '\0' is never found; null text gives null.
const char* FindLastChar(const char* text, char c)
{
    const char* found = nullptr;
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        if (*p == c)
            found = p;
    }
    return found;
}

std::size_t FormatFileTime(std::int64_t seconds, long utcOffset, char* out, std::size_t cap)
{
    if (cap > 0)
        out[0] = '\0';
    // Splits local seconds into whole days and seconds of the day, floored so that rest stays
    // within 0..86399: -1 gives days -1 and rest 86399.
    const std::int64_t local = seconds + utcOffset;
    std::int64_t days = local / 86400;
    std::int64_t rest = local % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    int year, month, day;
    CivilFromDays(days, year, month, day);
    // A DOS date holds the years 1980 to 2107, a DOS time whole two seconds.
    if (year < 1980 || year > 2107)
        return 0;
    const int hour = static_cast<int>(rest / 3600);
    const int minute = static_cast<int>(rest / 60 % 60);
    // Clearing bit 0 rounds the seconds down to an even number: 13:45:37 prints as 13:45:36.
    const int second = static_cast<int>(rest % 60) & ~1;
    // Month comes first and without leading zeros: 315532800 seconds at offset 0 gives "1/1/1980
    // 00:00:00".
    return SafeFormat(out, cap, "%d/%d/%d %02d:%02d:%02d", month, day, year, hour, minute, second);
}

const char* GetExceptionName(int signal, int code, bool cxxException)
{
    // Maps the signal and its si_code to a text; an unlisted signal or SIGFPE code gives the
    // unknown text.
    switch (signal) {
    case SIGSEGV:
        return "an Access Violation";
    case SIGBUS:
        return code == BUS_ADRALN ? "a Datatype Misalignment" : "an In Page Error";
    case SIGILL:
        return code == ILL_PRVOPC || code == ILL_PRVREG ? "a Privileged Instruction"
                                                        : "an Illegal Instruction";
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return "an Integer Divide by Zero";
        case FPE_INTOVF:
            return "an Integer Overflow";
        case FPE_FLTDIV:
            return "a Float Divide by Zero";
        case FPE_FLTOVF:
            return "a Float Overflow";
        case FPE_FLTUND:
            return "a Float Underflow";
        case FPE_FLTRES:
            return "a Float Inexact Result";
        case FPE_FLTINV:
            return "a Float Invalid Operation";
        case FPE_FLTSUB:
            return "a Array Bounds Exceeded";
        default:
            return "an Unknown exception type";
        }
    case SIGABRT:
        // An abort is called a C++ Exception when the crash info marks an uncaught exception.
        return cxxException ? "a C++ Exception" : "an Abort";
    case SIGTRAP:
        return "a Breakpoint";
    case SIGINT:
        return "a Control-C";
    default:
        return "an Unknown exception type";
    }
}

// Makes the private folder, or the fresh one when the name is taken by
// something that is not ours; the folder's path follows the name it got.
bool OpenReportFolder()
{
    // Once the folder has been made, later calls reuse it.
    if (g_state.folderFd >= 0)
        return true;
    char made[NAME_MAX + 1];
    const int fd = Platform::OpenPrivateFolderAt(g_state.baseFd, g_state.folderName, made, sizeof(made));
    if (fd < 0)
        return false;
    // folder is rebuilt from the name actually made, and GetCrashReportFolder returns that path
    // from then on.
    SafeFormat(g_state.folder, sizeof(g_state.folder), "%s%s/", g_state.base, made);
    g_state.folderFd = fd;
    return true;
}

// Closes both descriptors and clears the path, so a second call closes nothing and
// GetCrashReportFolder answers empty text.
void CloseReportFolder()
{
    if (g_state.folderFd >= 0)
        ::close(g_state.folderFd);
    if (g_state.baseFd >= 0)
        ::close(g_state.baseFd);
    g_state.folderFd = -1;
    g_state.baseFd = -1;
    g_state.folder[0] = '\0';
}

int WriteCrashReport(const Platform::CrashInfo& info, const char* context)
{
    // The flag is spent even when the folder or report file cannot be made next, so every later
    // call returns 0 at once.
    if (!g_state.available || !g_firstReport.exchange(false))
        return 0;
    if (!OpenReportFolder())
        return 0;

    const int reportFd = CreateReportFile(kReportName);
    if (reportFd < 0) {
        DebugOutput("Error creating exception report\r\n");
        return 0;
    }
    // The mappings are read now, at crash time, before WriteReport looks up modules, regions and
    // mapped bytes in them.
    g_maps.Read(&g_probe);
    {
        CReportBuffer report(reportFd);
        WriteReport(report, info, context != nullptr ? context : "");
        // Flushed explicitly, because CReportBuffer writes only when told to or when it fills up.
        report.FlushReport();
    }
    ::fsync(reportFd);
    ::close(reportFd);

    // A dump file that cannot be created does not stop the reporter from being started.
    const int dumpFd = CreateReportFile(kDumpName);
    if (dumpFd >= 0) {
        DebugOutput("writing minidump\r\n");
        Platform::MiniDumpCrash crash;
        crash.signal = info.signal;
        crash.code = info.code;
        crash.faultAddress = info.faultAddress;
        crash.pid = info.pid;
        crash.tid = info.tid;
        // Copies the crash facts into the dump's own struct; the dump also uses the system facts
        // gathered at start, the mappings and the probe.
        crash.context = info.context;
        Platform::WriteMiniDump(dumpFd, crash, g_state.system, g_maps, g_probe);
        ::fsync(dumpFd);
        ::close(dumpFd);
    }

    return StartReporter() ? 1 : 0;
}

bool InitCrashDump(const char* argv0)
{
    // A second call changes nothing and answers true.
    if (g_state.available)
        return true;

    // The executable: what the system says, else argv[0].
    const ssize_t n = ::readlink("/proc/self/exe", g_state.programPath, sizeof(g_state.programPath) - 1);
    // readlink adds no terminator; n is at most the buffer size minus one, so the terminator fits.
    if (n > 0) {
        g_state.programPath[n] = '\0';
    } else if (argv0 != nullptr && argv0[0] != '\0') {
        char resolved[PATH_MAX];
        SafeStrCopy(g_state.programPath, sizeof(g_state.programPath),
                    ::realpath(argv0, resolved) != nullptr ? resolved : argv0);
    } else {
        SafeStrCopy(g_state.programPath, sizeof(g_state.programPath), "Unknown");
    }
    SafeStrCopy(g_state.programBase, sizeof(g_state.programBase), GetFileNamePart(g_state.programPath));
    // Drops the last extension of the file name: "app.bin" gives "app", and a name whose only dot
    // is the leading one becomes empty.
    if (char* dot = const_cast<char*>(FindLastChar(g_state.programBase, '.')))
        *dot = '\0';
    const char* slash = FindLastChar(g_state.programPath, '/');
    if (slash != nullptr) {
        // The reporter lives beside the executable.
        const std::string dir(g_state.programPath, static_cast<std::size_t>(slash - g_state.programPath));
        SafeFormat(g_state.reporterPath, sizeof(g_state.reporterPath), "%s/%s", dir.c_str(), kReporterName);
    }

    // The temporary folder, which the private folder will be made in.
    const std::string base = Platform::PrivateFolderBase(QFile::encodeName(QDir::tempPath()).toStdString());
    // The prefix followed by the effective uid, so uid 1000 gives a name ending in "-1000".
    const std::string name = kFolderPrefix + std::to_string(::geteuid());
    // Room for the base, the name with a fresh suffix, and the "/" between and after.
    const std::string prefix = base == "/" ? base : base + "/";
    // For example, base /tmp gives the prefix "/tmp/" of 5 characters, and an 18-character name
    // then needs 5 + 18 + 9 = 32 bytes of folder; folderName needs the name's length plus 8.
    if (prefix.size() + name.size() + 9 > sizeof(g_state.folder) ||
        name.size() + 8 > sizeof(g_state.folderName))
        return false;
    // Opened now, so that at crash time the private folder is made relative to this descriptor
    // without looking up the base path.
    g_state.baseFd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (g_state.baseFd < 0)
        return false;
    SafeStrCopy(g_state.base, sizeof(g_state.base), prefix.c_str());
    SafeStrCopy(g_state.folderName, sizeof(g_state.folderName), name.c_str());
    SafeFormat(g_state.folder, sizeof(g_state.folder), "%s%s/", g_state.base, g_state.folderName);

    // The user, the system and the time zone.
    SafeStrCopy(g_state.userName, sizeof(g_state.userName), "Unknown");
    struct passwd pw;
    struct passwd* found = nullptr;
    char pwBuffer[4096];
    // Looks up the effective user's name with the reentrant call into a 4096-byte buffer; on any
    // failure "Unknown" stays.
    if (::getpwuid_r(::geteuid(), &pw, pwBuffer, sizeof(pwBuffer), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr)
        SafeStrCopy(g_state.userName, sizeof(g_state.userName), found->pw_name);
    GetWindowsVersionName(g_state.osName, sizeof(g_state.osName), g_state.osVersion,
                          sizeof(g_state.osVersion));
    const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    // At least 1, even when sysconf fails.
    g_state.processors = cpus > 0 ? static_cast<int>(cpus) : 1;
    const std::time_t now = std::time(nullptr);
    struct tm local;
    // The offset in force at start; a later change of daylight saving time is not followed.
    g_state.utcOffset = ::localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
    Platform::CollectMiniDumpSystem(g_state.system);

    // The probe is opened before the handlers are installed, so the handler never runs without it.
    // If either step fails, the probe and folder descriptors are released and nothing is marked
    // available.
    if (!g_probe.Open() || !Platform::InstallCrashSignals(OnCrash)) {
        g_probe.Close();
        CloseReportFolder();
        return false;
    }
    g_state.available = true;
    return true;
}

bool GetWindowsVersionName(char* name, std::size_t nameCap, char* version, std::size_t versionCap)
{
    struct utsname names;
    if (::uname(&names) != 0) {
        // When uname fails, the name is a fixed text and the version is empty.
        SafeStrCopy(name, nameCap, "unknown Linux version");
        SafeStrCopy(version, versionCap, "");
        return false;
    }
    SafeStrCopy(name, nameCap, names.sysname);
    SafeStrCopy(version, versionCap, names.release);
    return true;
}

// VersionFromSoName fills the numbers from the path; m_version starts at zero.
CModuleVersionInfo::CModuleVersionInfo(const char* path)
{
    Platform::VersionFromSoName(path, m_version);
}

void CModuleVersionInfo::GetCompanyName(char* text, std::size_t cap) const
{
    // All three text getters always give empty text.
    SafeStrCopy(text, cap, "");
}

void CModuleVersionInfo::GetProductName(char* text, std::size_t cap) const
{
    SafeStrCopy(text, cap, "");
}

void CModuleVersionInfo::GetFileDescription(char* text, std::size_t cap) const
{
    SafeStrCopy(text, cap, "");
}

void CModuleVersionInfo::GetFileVersion(std::uint16_t (&version)[4]) const
{
    for (int i = 0; i < 4; ++i)
        version[i] = m_version[i];
}

void CModuleVersionInfo::GetProductVersion(std::uint16_t (&version)[4]) const
{
    // The product version is the same four numbers as the file version.
    GetFileVersion(version);
}

void FreeCrashDump()
{
    if (!g_state.available)
        return;
    // The handlers come off first, so no crash can run the report while the probe and folder are
    // being closed.
    Platform::RemoveCrashSignals();
    g_state.available = false;
    g_probe.Close();
    CloseReportFolder();
}

const char* GetCrashReportFolder()
{
    // Points into g_state: the text changes when a report makes the folder and is emptied by
    // FreeCrashDump.
    return g_state.folder;
}
