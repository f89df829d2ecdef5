// The platform pieces under the crash report: the signal-safe formatter, the
// memory probe, the process map, the private folder and the CONTEXT record.
#include <gtest/gtest.h>

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include "app/platform/memoryprobe.h"
#include "app/platform/minidumpwriter.h"
#include "app/platform/privatefolder.h"
#include "app/platform/procmaps.h"
#include "app/platform/safeformat.h"
#include "tests/support/files_testutil.h"

using namespace Platform;

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    // Output goes through SafeFormatV into a 256-byte buffer, so a result longer than 255
    // characters comes back cut, as the capacity test shows for a smaller buffer.
    char buf[256];
    va_list args;
    va_start(args, format);
    SafeFormatV(buf, sizeof(buf), format, args);
    va_end(args);
    return buf;
}

// The same without the compiler's format check, for formats it would refuse.
std::string FormatUnchecked(const char* format, ...)
{
    char buf[256];
    va_list args;
    va_start(args, format);
    SafeFormatV(buf, sizeof(buf), format, args);
    va_end(args);
    return buf;
}

// The same 256-byte path through the C library's vsnprintf, used as the expected value in the
// number checks.
std::string CFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string CFormat(const char* format, ...)
{
    char buf[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof(buf), format, args);
    va_end(args);
    return buf;
}

// A page that cannot be read, for the probe and the stack dump.
struct Pages {
    explicit Pages(std::size_t count)
    {
        // Size is the page count times the system page size, so the tests can index whole pages as
        // base + n * (size / count).
        size = count * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        // Anonymous private mapping that starts readable and writable; it may be MAP_FAILED, which
        // each user checks before touching base.
        base = static_cast<char*>(
            ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    }
    ~Pages()
    {
        // Unmaps only a mapping that succeeded, so a failed constructor leaves nothing to release.
        if (base != MAP_FAILED)
            ::munmap(base, size);
    }
    char* base;
    std::size_t size;
};

std::string SelfExe()
{
    char path[PATH_MAX];
    // readlink does not add a terminator, so one byte is held back and the returned length n
    // builds the string; a failure or empty link gives an empty string.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
}

// Its address is taken below, so it exists as a real function in the executable's own code, and
// FindModule must map that address to the program file.
__attribute__((noinline)) int FunctionInThisProgram(int x)
{
    return x * 3 + 1;
}

} // namespace

// The C library's snprintf is the oracle for every number form the report uses.
TEST(SafeFormat, NumbersAsSnprintfWritesThem)
{
    EXPECT_EQ(Format("%d|%d|%d", 0, 42, -42), CFormat("%d|%d|%d", 0, 42, -42));
    EXPECT_EQ(Format("%i %u", INT_MIN, UINT_MAX), CFormat("%i %u", INT_MIN, UINT_MAX));
    EXPECT_EQ(Format("%ld %lld", LONG_MIN, LLONG_MAX), CFormat("%ld %lld", LONG_MIN, LLONG_MAX));
    EXPECT_EQ(Format("%08x %04x %02x", 0xBEEFu, 0x33u, 0x7u),
              CFormat("%08x %04x %02x", 0xBEEFu, 0x33u, 0x7u));
    EXPECT_EQ(Format("%016lx %08lx", 0x7ffc1234UL, 0x55d5c0a1b2c3UL),
              CFormat("%016lx %08lx", 0x7ffc1234UL, 0x55d5c0a1b2c3UL));
    EXPECT_EQ(Format("%X %x", 0xABCDEFu, 0u), CFormat("%X %x", 0xABCDEFu, 0u));
    EXPECT_EQ(Format("[%-10d] [%10d] [%-10ld]", 121280, -5, 7L),
              CFormat("[%-10d] [%10d] [%-10ld]", 121280, -5, 7L));
    EXPECT_EQ(Format("%05d %05d", -42, 42), CFormat("%05d %05d", -42, 42));
    EXPECT_EQ(Format("%zu %zd", static_cast<std::size_t>(12345), static_cast<ssize_t>(-3)),
              CFormat("%zu %zd", static_cast<std::size_t>(12345), static_cast<ssize_t>(-3)));
    // Zero padding to width 2: 1 becomes "01" and 0 becomes "00".
    EXPECT_EQ(Format("%02u.%02u", 1u, 0u), "01.00");
    // A pointer is written as 0x and lowercase hex with no padding, so 0x1234 stays "0x1234".
    EXPECT_EQ(Format("%p", reinterpret_cast<void*>(0x1234)), "0x1234");
}

TEST(SafeFormat, TextsAndOddFormats)
{
    EXPECT_EQ(Format("%s, run by %s.", "/usr/bin/orvella", "anna"), "/usr/bin/orvella, run by anna.");
    EXPECT_EQ(Format("[%5s][%-5s]", "ab", "ab"), "[   ab][ab   ]");
    EXPECT_EQ(Format("%c%c", 'o', 'k'), "ok");
    EXPECT_EQ(Format("100%%"), "100%");
    // A null string pointer is printed as "(null)"; the unchecked wrapper is needed because the
    // compiler would flag a null %s argument.
    EXPECT_EQ(FormatUnchecked("%s", static_cast<const char*>(nullptr)), "(null)");
    // What it does not know is copied as it stands, also at the end.
    EXPECT_EQ(FormatUnchecked("a%qb"), "a%qb");
    EXPECT_EQ(FormatUnchecked("end%"), "end%");
}

TEST(SafeFormat, CutsAtTheCapacityAndAlwaysTerminates)
{
    char buf[8];
    std::memset(buf, 'X', sizeof(buf));
    // An 8-byte buffer holds 7 characters plus the terminator, and the return is the 7 written,
    // not the full length of 10 as snprintf would report.
    EXPECT_EQ(SafeFormat(buf, sizeof(buf), "%s", "0123456789"), 7u);
    EXPECT_STREQ(buf, "0123456");
    // With capacity 1 only the terminator fits, so nothing is counted.
    EXPECT_EQ(SafeFormat(buf, 1, "%d", 5), 0u);
    EXPECT_STREQ(buf, "");
    // With capacity 0 nothing at all may be written, and the result is still 0.
    EXPECT_EQ(SafeFormat(buf, 0, "%d", 5), 0u);

    // Same cut as SafeFormat: 10 characters into 8 bytes keep "abcdefg".
    EXPECT_EQ(SafeStrCopy(buf, sizeof(buf), "abcdefghij"), 7u);
    EXPECT_STREQ(buf, "abcdefg");
    // A null source writes an empty string rather than leaving the old contents.
    EXPECT_EQ(SafeStrCopy(buf, sizeof(buf), nullptr), 0u);
    EXPECT_STREQ(buf, "");
    // The length stops at the given maximum, 2 of "abc", and a null string counts as 0.
    EXPECT_EQ(SafeStrLen("abc", 2), 2u);
    EXPECT_EQ(SafeStrLen(nullptr, 2), 0u);
}

TEST(MemoryProbe, ReadsWhatIsReadableAndRefusesTheRest)
{
    CMemoryProbe probe;
    ASSERT_TRUE(probe.Open());
    // Three pages: the first filled with 'a', the middle made unreadable, the last filled with
    // 'c'.
    Pages pages(3);
    ASSERT_NE(pages.base, MAP_FAILED);
    const std::size_t page = pages.size / 3;
    std::memset(pages.base, 'a', page);
    std::memset(pages.base + 2 * page, 'c', page);
    // Any read that touches the middle page must now fail.
    ASSERT_EQ(::mprotect(pages.base + page, page, PROT_NONE), 0);
    const auto at = [&](std::size_t offset) { return reinterpret_cast<std::uintptr_t>(pages.base) + offset; };

    std::string got(page, '\0');
    EXPECT_TRUE(probe.Read(got.data(), at(0), page));
    EXPECT_EQ(got, std::string(page, 'a'));
    char small[16];
    EXPECT_FALSE(probe.Read(small, at(page), sizeof(small)));
    // Across the border: the readable part alone is not enough.
    EXPECT_FALSE(probe.Read(small, at(page - 8), sizeof(small)));
    // Address 0 is never mapped, so the probe refuses it.
    EXPECT_FALSE(probe.Read(small, 0, 1));
    // Nothing was left in the pipe by the failures.
    EXPECT_TRUE(probe.Read(small, at(2 * page), sizeof(small)));
    EXPECT_EQ(std::string(small, sizeof(small)), std::string(sizeof(small), 'c'));
    // More than one pipe's worth at once.
    std::string big(2 * page, '\0');
    // Two pages from the start also reach into the protected middle page, and the whole read is
    // refused.
    EXPECT_FALSE(probe.Read(big.data(), at(0), 2 * page));
    probe.Close();
    // After Close the probe reads nothing.
    EXPECT_FALSE(probe.Read(small, at(0), 1));
}

TEST(ProcMaps, ParsesRegionsAndModules)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string maps = dir.filePath(QStringLiteral("maps")).toStdString();
    // Thirteen lines: twelve regions plus one malformed line; the last line has no newline, and
    // one region has an empty name after its inode.
    ASSERT_TRUE(testutil::WriteBytes(
        maps, "555555554000-555555556000 r--p 00000000 fe:01 100    /usr/bin/orvella\n"
              "555555556000-55555555a000 r-xp 00002000 fe:01 100    /usr/bin/orvella\n"
              "55555555a000-55555555b000 rw-p 00006000 fe:01 100    /usr/bin/orvella\n"
              "55555555b000-55555555c000 rw-p 00000000 00:00 0 \n"
              "55555555c000-55555557d000 rw-p 00000000 00:00 0      [heap]\n"
              "7f0000000000-7f0000001000 r--p 00000000 fe:01 200    /usr/lib/libQt6Core.so.6.4.2\n"
              "7f0000001000-7f0000002000 ---p 00001000 fe:01 200    /usr/lib/libQt6Core.so.6.4.2\n"
              "7f0000002000-7f0000004000 r-xp 00002000 fe:01 200    /usr/lib/libQt6Core.so.6.4.2\n"
              "7f0000010000-7f0000011000 r--p 00003000 fe:01 300    /usr/share/fonts/a font.ttf\n"
              "7f0000020000-7f0000021000 r-xp 00000000 fe:01 400    /home/u/my lib.so (deleted)\n"
              "7ffc00000000-7ffc00021000 rw-p 00000000 00:00 0      [stack]\n"
              "not a line at all\n"
              "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0 [vsyscall]"));
    auto map = std::make_unique<CProcMaps>();
    ASSERT_TRUE(map->Read(nullptr, maps.c_str()));

    // Twelve regions means the malformed line is skipped and the final line without a newline is
    // still taken.
    EXPECT_EQ(map->RegionCount(), 12u);
    // The sum of end minus start over each region, e.g. 0x555555556000 - 0x555555554000 gives the
    // first 0x2000; the vsyscall page adds the last 0x1000.
    EXPECT_EQ(map->MappedBytes(), 0x2000u + 0x4000 + 0x1000 + 0x1000 + 0x21000 + 0x1000 + 0x1000 + 0x2000 +
                                      0x1000 + 0x1000 + 0x21000 + 0x1000);
    const ProcRegion* stack = map->FindRegion(0x7ffc00000010);
    ASSERT_NE(stack, nullptr);
    EXPECT_EQ(stack->start, 0x7ffc00000000u);
    EXPECT_EQ(stack->end, 0x7ffc00021000u);
    EXPECT_TRUE(stack->readable && stack->writable && !stack->executable && !stack->fromFile);
    // The region end is exclusive: the stack's own end address falls in no region.
    EXPECT_EQ(map->FindRegion(0x7ffc00021000), nullptr);
    const ProcRegion* code = map->FindRegion(0x555555557000);
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->readable && !code->writable && code->executable && code->fromFile);

    // The font is mapped from the middle of the file: no module.
    ASSERT_EQ(map->ModuleCount(), 3u);
    EXPECT_STREQ(map->Module(0).path, "/usr/bin/orvella");
    EXPECT_EQ(map->Module(0).base, 0x555555554000u);
    // The module ends at the end of the program file's last mapping, 0x55555555b000, not at the
    // anonymous region after it.
    EXPECT_EQ(map->Module(0).end, 0x55555555b000u);
    EXPECT_STREQ(map->Module(1).path, "/usr/lib/libQt6Core.so.6.4.2");
    EXPECT_EQ(map->Module(1).end, 0x7f0000004000u);
    // Paths with spaces and the " (deleted)" suffix are kept whole.
    EXPECT_STREQ(map->Module(2).path, "/home/u/my lib.so (deleted)");
    EXPECT_EQ(map->FindModule(0x555555558000), &map->Module(0));
    EXPECT_EQ(map->FindModule(0x55555555b000), nullptr); // anonymous memory after the file
    EXPECT_EQ(map->FindModule(0x7f0000001800), &map->Module(1));
    EXPECT_EQ(map->FindModule(0x7f0000010000), nullptr);

    // A missing file fails and also clears the modules of the earlier read.
    EXPECT_FALSE(map->Read(nullptr, dir.filePath(QStringLiteral("missing")).toStdString().c_str()));
    EXPECT_EQ(map->ModuleCount(), 0u);
}

TEST(ProcMaps, FindsTheModulesOfThisProcess)
{
    CMemoryProbe probe;
    ASSERT_TRUE(probe.Open());
    // A mapped file that is not a program.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string dataPath = dir.filePath(QStringLiteral("data.bin")).toStdString();
    ASSERT_TRUE(testutil::WriteBytes(dataPath, std::string(4096, 'd')));
    const int fd = ::open(dataPath.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // The mapping stays valid after the descriptor is closed, so the file shows up in the process
    // map at offset 0.
    void* data = ::mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    ASSERT_NE(data, MAP_FAILED);

    auto map = std::make_unique<CProcMaps>();
    // Read with a probe; the loop below shows this data file is then not taken as a module.
    ASSERT_TRUE(map->Read(&probe));
    const ProcModule* self =
        map->FindModule(reinterpret_cast<std::uintptr_t>(reinterpret_cast<void*>(&FunctionInThisProgram)));
    ASSERT_NE(self, nullptr);
    // The module holding this function is the file that /proc/self/exe points to.
    EXPECT_EQ(std::string(self->path), SelfExe());
    // A function that no sanitizer wraps, so its address is the C library's.
    const ProcModule* libc =
        map->FindModule(reinterpret_cast<std::uintptr_t>(reinterpret_cast<void*>(&::getppid)));
    ASSERT_NE(libc, nullptr);
    EXPECT_NE(std::string(libc->path).find("libc.so"), std::string::npos);
    for (std::size_t i = 0; i < map->ModuleCount(); ++i)
        EXPECT_NE(std::string(map->Module(i).path), dataPath);
    // The same file read without a probe counts as a module.
    auto unchecked = std::make_unique<CProcMaps>();
    // Read without a probe, the same offset-0 data mapping does count as a module.
    ASSERT_TRUE(unchecked->Read(nullptr));
    EXPECT_NE(unchecked->FindModule(reinterpret_cast<std::uintptr_t>(data)), nullptr);
    ::munmap(data, 4096);

    // The linker gives every program a build id.
    std::uint8_t id[64];
    // A positive result is the number of id bytes found at the program's base; address 0 yields 0.
    EXPECT_GT(ReadModuleBuildId(probe, self->base, id, sizeof(id)), 0u);
    EXPECT_EQ(ReadModuleBuildId(probe, 0, id, sizeof(id)), 0u);
}

TEST(MiniDumpWriter, VersionFromSoName)
{
    struct Case {
        const char* path;
        bool found;
        std::uint16_t v[4];
    } const cases[] = {
        {"/usr/lib/x86_64-linux-gnu/libQt6Core.so.6.4.2", true, {6, 4, 2, 0}},
        {"/lib/libc.so.6", true, {6, 0, 0, 0}},
        {"/opt/libx.so.1.2.3.4.5", true, {1, 2, 3, 4}},
        {"/opt/libbig.so.70000.1", true, {0xFFFF, 1, 0, 0}},
        {"/a.so.9/libz.so.1", true, {1, 0, 0, 0}},
        {"/a.so.9/orvella", false, {0, 0, 0, 0}},
        {"/usr/lib/libplain.so", false, {0, 0, 0, 0}},
        {"/usr/lib/libodd.so.x1", false, {0, 0, 0, 0}},
        {"", false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // Every slot starts at 9, so a case that expects zeros shows the function clears all four
        // parts, also when it returns false.
        std::uint16_t v[4] = {9, 9, 9, 9};
        EXPECT_EQ(VersionFromSoName(c.path, v), c.found) << c.path;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(v[i], c.v[i]) << c.path << " part " << i;
    }
}

// Offsets from the published x64 CONTEXT layout.
TEST(MiniDumpWriter, ContextRecordHasTheX64Layout)
{
    ucontext_t uc = {};
    // getcontext also points fpregs at storage inside uc, so the writes through it below land in
    // valid memory.
    ASSERT_EQ(::getcontext(&uc), 0);
    greg_t* g = uc.uc_mcontext.gregs;
    const struct {
        int reg;
        std::size_t offset;
    } regs[] = {{REG_RAX, 0x78}, {REG_RCX, 0x80}, {REG_RDX, 0x88}, {REG_RBX, 0x90}, {REG_RSP, 0x98},
                {REG_RBP, 0xA0}, {REG_RSI, 0xA8}, {REG_RDI, 0xB0}, {REG_R8, 0xB8},  {REG_R9, 0xC0},
                {REG_R10, 0xC8}, {REG_R11, 0xD0}, {REG_R12, 0xD8}, {REG_R13, 0xE0}, {REG_R14, 0xE8},
                {REG_R15, 0xF0}, {REG_RIP, 0xF8}};
    for (std::size_t i = 0; i < sizeof(regs) / sizeof(regs[0]); ++i)
        g[regs[i].reg] = static_cast<greg_t>(0x1111111111111111ull * (i + 1));
    g[REG_EFL] = 0x10246;
    g[REG_CSGSFS] = static_cast<greg_t>(0x002b000000000033ull); // ss 2b, fs 0, gs 0, cs 33
    uc.uc_flags = 0x2;                                          // ss saved
    uc.uc_mcontext.fpregs->mxcsr = 0x1f80;
    uc.uc_mcontext.fpregs->_xmm[0].element[0] = 0xCAFEF00D;

    // ctx is left uninitialized, so each expected value, zero included, must have been written by
    // ContextFromUcontext.
    std::uint8_t ctx[MiniDump::kContextAmd64Size];
    ContextFromUcontext(uc, ctx);
    // The record is read byte by byte as little-endian, independent of ctx's alignment.
    auto u16 = [&](std::size_t o) { return static_cast<unsigned>(ctx[o] | ctx[o + 1] << 8); };
    auto u32 = [&](std::size_t o) {
        // The top byte is widened to 32 bits before the shift by 24, so a byte of 0x80 or more is
        // not shifted into the sign bit of an int.
        return static_cast<std::uint32_t>(ctx[o] | ctx[o + 1] << 8 | ctx[o + 2] << 16 |
                                          static_cast<std::uint32_t>(ctx[o + 3]) << 24);
    };
    // The low half comes from o and the high half from o + 4.
    auto u64 = [&](std::size_t o) { return u32(o) | static_cast<std::uint64_t>(u32(o + 4)) << 32; };
    EXPECT_EQ(u32(0x30), 0x0010000Fu); // x64: control, integer, segments, floating point
    EXPECT_EQ(u32(0x34), 0x1f80u);     // MxCsr
    EXPECT_EQ(u16(0x38), 0x33u);       // SegCs
    EXPECT_EQ(u16(0x42), 0x2bu);       // SegSs
    EXPECT_EQ(u32(0x44), 0x10246u);    // EFlags
    for (std::size_t i = 0; i < sizeof(regs) / sizeof(regs[0]); ++i)
        EXPECT_EQ(u64(regs[i].offset), 0x1111111111111111ull * (i + 1)) << "offset " << regs[i].offset;
    // The same MXCSR value also appears in the floating-point save area that starts at 0x100.
    EXPECT_EQ(u32(0x100 + 24), 0x1f80u); // FltSave.MxCsr
    EXPECT_EQ(u32(0x1A0), 0xCAFEF00Du);  // Xmm0
    EXPECT_EQ(u64(0x4C8), 0u);           // LastExceptionFromRip, the last field
}

class PrivateFolderTest : public ::testing::Test {
protected:
    // A temporary directory that cannot be made stops every test before it runs.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // Closes whatever folder a test left open, so a test may return early without leaking the
    // descriptor.
    void TearDown() override { ClosePrivateFolder(m_folder); }
    std::string Base() const { return m_dir.path().toStdString(); }
    std::string Fixed() const { return Base() + "/orvella-crash-test"; }
    static mode_t Mode(const std::string& path)
    {
        struct stat st;
        // lstat reports a symbolic link itself, not its target; only permission and special bits
        // are kept, and 0 stands for a path that does not exist.
        return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    // A fresh folder was made instead of the fixed one.
    void ExpectFreshFolder()
    {
        // rfind with position 0 finds only a match at the very start, so this checks that the path
        // begins with the fixed name and a dash.
        EXPECT_EQ(m_folder.path.rfind(Fixed() + "-", 0), 0u) << m_folder.path;
        // The fresh name is the fixed one plus 7 characters: a dash and six more.
        EXPECT_EQ(m_folder.path.size(), Fixed().size() + 7);
        EXPECT_EQ(Mode(m_folder.path), 0700u);
        EXPECT_GE(m_folder.fd, 0);
    }

    QTemporaryDir m_dir;
    PrivateFolder m_folder;
};

TEST_F(PrivateFolderTest, MakesTheFolderWithMode0700WhateverTheUmask)
{
    const mode_t old = ::umask(0);
    // With umask 0 a mode of 0700 cannot come from the umask, and the trailing "//" on the base
    // does not show up in the resulting path.
    const bool ok = OpenPrivateFolder(Base() + "//", "orvella-crash-test", m_folder);
    ::umask(old);
    ASSERT_TRUE(ok);
    EXPECT_EQ(m_folder.path, Fixed());
    EXPECT_EQ(Mode(Fixed()), 0700u);
    // The descriptor is the folder: a file made through it appears there.
    const int fd = ::openat(m_folder.fd, "probe", O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(::access((Fixed() + "/probe").c_str(), F_OK), 0);

    // The next start takes the same folder.
    PrivateFolder again;
    ASSERT_TRUE(OpenPrivateFolder(Base(), "orvella-crash-test", again));
    EXPECT_EQ(again.path, Fixed());
    ClosePrivateFolder(again);
    // Closing resets the descriptor to -1.
    EXPECT_EQ(again.fd, -1);
}

TEST_F(PrivateFolderTest, RefusesAFolderWithAnotherMode)
{
    ASSERT_EQ(::mkdir(Fixed().c_str(), 0700), 0);
    // The folder exists and is a directory, but its mode is not 0700.
    ASSERT_EQ(::chmod(Fixed().c_str(), 0755), 0);
    ASSERT_TRUE(OpenPrivateFolder(Base(), "orvella-crash-test", m_folder));
    ExpectFreshFolder();
    EXPECT_EQ(Mode(Fixed()), 0755u); // left as it was
}

TEST_F(PrivateFolderTest, RefusesALinkAndAFile)
{
    const std::string target = Base() + "/elsewhere";
    ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
    // The fixed name is a link to a directory that itself has mode 0700, and is still refused.
    ASSERT_EQ(::symlink(target.c_str(), Fixed().c_str()), 0);
    ASSERT_TRUE(OpenPrivateFolder(Base(), "orvella-crash-test", m_folder));
    ExpectFreshFolder();
    ClosePrivateFolder(m_folder);

    // The link is replaced by a plain file under the same name.
    ASSERT_EQ(::unlink(Fixed().c_str()), 0);
    ASSERT_TRUE(testutil::WriteBytes(Fixed(), "not a folder"));
    ASSERT_TRUE(OpenPrivateFolder(Base(), "orvella-crash-test", m_folder));
    ExpectFreshFolder();
}

TEST_F(PrivateFolderTest, RefusesAFolderOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "making another user's folder needs root";
    ASSERT_EQ(::mkdir(Fixed().c_str(), 0700), 0);
    // Handing the folder to another uid requires root, hence the skip above.
    ASSERT_EQ(::chown(Fixed().c_str(), 65534, 65534), 0);
    ASSERT_TRUE(OpenPrivateFolder(Base(), "orvella-crash-test", m_folder));
    ExpectFreshFolder();
}

TEST_F(PrivateFolderTest, FailsWhenNothingCanBeMade)
{
    const std::string missing = Base() + "/missing/deeper";
    // The parent path does not exist, so neither the fixed folder nor a fresh one can be made, and
    // the folder record stays empty with fd -1.
    EXPECT_FALSE(OpenPrivateFolder(missing, "orvella-crash-test", m_folder));
    EXPECT_EQ(m_folder.fd, -1);
    EXPECT_TRUE(m_folder.path.empty());
}
