/*
 * Builds a minidump in a seekable file. It first writes zeros where the header and stream
 * directory go, then appends each stream on an 8-byte boundary: system info, process id, the
 * crashed thread's CONTEXT, exception, memory ranges, thread list, memory list, module names and
 * build ids, module list, and copies of /proc/self/maps and status. The addStream lambda records
 * each stream's type and location in a local directory array as it goes. At the end WriteAt seeks
 * back to fill in the header and directory. CDumpFile tracks the running offset and a sticky
 * failure flag.
 */
#include "app/platform/minidumpwriter.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <cpuid.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "app/platform/memoryprobe.h"
#include "app/platform/procmaps.h"
#include "app/platform/safeformat.h"
#include "imilib/imifilereplace.h"

namespace Platform {

using namespace MiniDump;

namespace {

// Layout of the file: the header, room for the stream directory, then the
// streams, each starting on an 8-byte boundary.
constexpr std::size_t kHeaderSize = 32;
// A directory entry is a 4-byte stream type followed by an 8-byte location.
constexpr std::size_t kDirectoryEntrySize = 12;
// Sets the space reserved after the header: 10 * 12 = 120 bytes, so the first stream starts at
// offset 32 + 120 = 152. WriteMiniDump adds eight streams.
constexpr std::size_t kMaxStreams = 10;
constexpr std::size_t kSystemInfoSize = 56;
constexpr std::size_t kMiscInfoSize = 24;
constexpr std::size_t kExceptionStreamSize = 168;
constexpr std::size_t kFixedFileInfoSize = 52;

// Each flag keeps the architecture bit, so a reader matches the flags against kContextAmd64 as
// well as the register group.
constexpr std::uint32_t kContextControl = kContextAmd64 | 0x1;
constexpr std::uint32_t kContextInteger = kContextAmd64 | 0x2;
constexpr std::uint32_t kContextSegments = kContextAmd64 | 0x4;
constexpr std::uint32_t kContextFloatingPoint = kContextAmd64 | 0x8;
constexpr std::uint32_t kMiscProcessId = 0x1;
constexpr std::uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

// Stack bytes kept from the stack pointer upwards, and below it (the red
// zone that leaf functions use without moving the pointer).
constexpr std::uint64_t kStackAbove = 256 * 1024;
constexpr std::uint64_t kStackBelow = 128;
// Code bytes kept on either side of the instruction pointer.
constexpr std::uint64_t kCodeAround = 256;

// Little-endian stores into a byte block.
void Put16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
// For example, Put32(p, 0x11223344) stores the bytes 44 33 22 11.
void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put64(std::uint8_t* p, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A location descriptor: size, then offset in the file.
struct Location {
    std::uint32_t size = 0;
    // The offset from the start of the file, so a dump must fit within 32 bits of offset.
    std::uint32_t rva = 0;
};
void PutLocation(std::uint8_t* p, const Location& loc)
{
    Put32(p, loc.size);
    Put32(p + 4, loc.rva);
}

// Sequential writer that knows its offset in the file.
class CDumpFile {
public:
    explicit CDumpFile(int fd) : m_fd(fd) {}

    bool Ok() const { return m_ok; }
    // Truncates the 64-bit position to the 32-bit offset that locations use.
    std::uint32_t Rva() const { return static_cast<std::uint32_t>(m_pos); }

    void Write(const void* data, std::size_t n)
    {
        // Failure is sticky: after one failed write, every later write is dropped, so Ok() at the
        // end reports any failure along the way.
        if (!m_ok)
            return;
        if (IMILib::WriteAll(m_fd, data, n) != 0) {
            m_ok = false;
            return;
        }
        m_pos += n;
    }
    void Zeros(std::size_t n)
    {
        static const std::uint8_t zeros[256] = {};
        // Writes from a fixed 256-byte zero block in chunks and stops as soon as a write fails.
        while (n > 0 && m_ok) {
            const std::size_t chunk = n < sizeof(zeros) ? n : sizeof(zeros);
            Write(zeros, chunk);
            n -= chunk;
        }
    }
    void Align()
    {
        // For example, at offset 13 the remainder is 5, so 3 zeros take the offset to 16.
        if (m_pos % 8 != 0)
            Zeros(8 - m_pos % 8);
    }
    // Copies n bytes of the process's memory; what cannot be read is written
    // as zeros, so that the size stays as promised.
    void Memory(std::uint64_t address, std::size_t n)
    {
        while (n > 0 && m_ok) {
            // Straight to the kernel, which answers EFAULT for unreadable
            // bytes; a sanitizer's write(2) wrapper would report the stack's
            // guard zones instead.
            const long w = ::syscall(SYS_write, m_fd, reinterpret_cast<const void*>(address), n);
            if (w < 0 && errno == EINTR)
                continue;
            // A result of 0 is handled like an error so the loop still advances.
            if (w <= 0) {
                // Skip to the next page, filling the unreadable rest of this one.
                const std::uint64_t next = (address | 0xFFF) + 1;
                std::size_t skip = static_cast<std::size_t>(next - address);
                if (skip > n)
                    skip = n;
                Zeros(skip);
                address += skip;
                n -= skip;
                continue;
            }
            // This path writes with the raw syscall rather than Write, so the position is advanced
            // here by hand.
            m_pos += static_cast<std::uint64_t>(w);
            address += static_cast<std::uint64_t>(w);
            n -= static_cast<std::size_t>(w);
        }
    }
    // Copies a file (a /proc text) and answers its location.
    Location CopyFile(const char* path)
    {
        Location loc;
        // The offset is taken before opening. If the open fails, the result is an empty location
        // at the current offset.
        loc.rva = Rva();
        int src;
        do {
            src = ::open(path, O_RDONLY | O_CLOEXEC);
        } while (src < 0 && errno == EINTR);
        if (src < 0)
            return loc;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(src, buf, sizeof(buf));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            Write(buf, static_cast<std::size_t>(n));
            // The size counts only bytes actually read, since a /proc file's length is not known
            // beforehand.
            loc.size += static_cast<std::uint32_t>(n);
        }
        ::close(src);
        return loc;
    }
    bool WriteAt(std::uint64_t offset, const void* data, std::size_t n)
    {
        // Does not change m_pos. It is meant for back-patching after all appends. The assignment
        // sets the failure flag and returns false together.
        if (!m_ok || ::lseek(m_fd, static_cast<off_t>(offset), SEEK_SET) < 0)
            return m_ok = false;
        if (IMILib::WriteAll(m_fd, data, n) != 0)
            return m_ok = false;
        return true;
    }

private:
    int m_fd;
    std::uint64_t m_pos = 0;
    bool m_ok = true;
};

// A MINIDUMP_STRING: byte length, then UTF-16LE text with a terminating zero.
// Bytes that are not UTF-8 become U+FFFD.
Location WriteString(CDumpFile& file, const char* text, std::size_t len)
{
    // Aligns first, so the returned rva points at the 4-byte length field.
    file.Align();
    Location loc;
    loc.rva = file.Rva();
    // Output is collected in 2 KiB batches (1024 UTF-16 units) and flushed when full, so text of
    // any length needs no larger buffer.
    std::uint8_t units[2 * 1024];
    std::size_t count = 0; // UTF-16 units
    // First pass for the length, second pass writes.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            std::uint8_t lengthField[4];
            Put32(lengthField, static_cast<std::uint32_t>(count * 2));
            file.Write(lengthField, sizeof(lengthField));
        }
        std::size_t n = 0;
        std::size_t buffered = 0;
        auto putUnit = [&](std::uint32_t unit) {
            ++n;
            if (pass == 0)
                return;
            Put16(units + buffered, static_cast<std::uint16_t>(unit));
            buffered += 2;
            if (buffered == sizeof(units)) {
                file.Write(units, buffered);
                buffered = 0;
            }
        };
        for (std::size_t i = 0; i < len;) {
            const auto b = static_cast<std::uint8_t>(text[i]);
            std::uint32_t cp = 0xFFFD;
            std::size_t used = 1;
            // Counts continuation bytes from the lead byte: 0xxxxxxx gives 0, 110xxxxx gives 1,
            // 1110xxxx gives 2, 11110xxx gives 3. A stray continuation byte or 0xF8 and above
            // gives -1, which becomes U+FFFD consuming one byte.
            int more = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
            if (more == 0) {
                cp = b;
            } else if (more > 0 && i + static_cast<std::size_t>(more) < len) {
                // Keeps the lead byte's payload bits: 0x1F for two-byte, 0x0F for three-byte and
                // 0x07 for four-byte sequences.
                std::uint32_t v = b & (0x3F >> more);
                bool good = true;
                for (int k = 1; k <= more; ++k) {
                    const auto c = static_cast<std::uint8_t>(text[i + static_cast<std::size_t>(k)]);
                    if ((c & 0xC0) != 0x80) {
                        good = false;
                        break;
                    }
                    v = (v << 6) | (c & 0x3F);
                }
                // Rejects overlong forms. For example, C0 80 decodes to 0, which is below 0x80, so
                // the lead byte becomes U+FFFD and the following 0x80 becomes another U+FFFD.
                const std::uint32_t least = more == 1 ? 0x80 : more == 2 ? 0x800 : 0x10000;
                // Surrogate code points and values above U+10FFFF are also replaced, so the output
                // is always valid UTF-16.
                if (good && v >= least && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
                    cp = v;
                    used = static_cast<std::size_t>(more) + 1;
                }
            }
            // Encodes a surrogate pair. For example, U+1F600 minus 0x10000 is 0xF600, giving D83D
            // then DE00.
            if (cp >= 0x10000) {
                putUnit(0xD800 + ((cp - 0x10000) >> 10));
                putUnit(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                putUnit(cp);
            }
            i += used;
        }
        if (pass == 0) {
            count = n;
        } else {
            putUnit(0); // terminator, not counted in the length
            if (buffered > 0)
                file.Write(units, buffered);
        }
    }
    // The 4-byte length field, then the text, then the 2-byte terminator. For example, "ab" has a
    // length field of 4 and a size of 10.
    loc.size = static_cast<std::uint32_t>(4 + count * 2 + 2);
    return loc;
}

struct MemoryRange {
    std::uint64_t start = 0;
    std::uint64_t size = 0;
    Location loc;
};

// The stack bytes to keep: from just below the stack pointer to the top of
// its mapping, at most kStackAbove. A stack pointer outside any readable
// mapping (a stack overflow into the guard page) takes the mapping right above it.
MemoryRange StackRange(const CProcMaps& maps, std::uint64_t rsp)
{
    MemoryRange range;
    // A pointer in a readable mapping uses that mapping directly, starting from rsp.
    const ProcRegion* region = maps.FindRegion(rsp);
    std::uint64_t from = rsp;
    // Otherwise takes the first readable region, in maps order, that starts above rsp within 64
    // KiB, and counts the kept bytes from that region's start.
    if (region == nullptr || !region->readable) {
        region = nullptr;
        for (std::size_t i = 0; i < maps.RegionCount(); ++i) {
            const ProcRegion& r = maps.Region(i);
            if (r.readable && r.start > rsp && r.start - rsp <= 64 * 1024) {
                region = &r;
                from = r.start;
                break;
            }
        }
        if (region == nullptr)
            return range;
    }
    // Goes up to 128 bytes below the start but never below the region's start, and avoids
    // underflow near address 0.
    std::uint64_t lo = from >= kStackBelow ? from - kStackBelow : 0;
    if (lo < region->start)
        lo = region->start;
    std::uint64_t hi = region->end;
    // from always lies inside the region, so hi - from cannot wrap. For example, from 0x7FFF0100
    // in a region ending at 0x80000000 is capped at 0x7FFF0100 + 0x40000.
    if (hi - from > kStackAbove)
        hi = from + kStackAbove;
    range.start = lo;
    range.size = hi - lo;
    return range;
}

MemoryRange CodeRange(const CProcMaps& maps, std::uint64_t rip, const MemoryRange& stack)
{
    MemoryRange range;
    const ProcRegion* region = maps.FindRegion(rip);
    if (region == nullptr || !region->readable)
        return range;
    // Takes up to 256 bytes each side of rip, clipped to the mapping that holds rip.
    std::uint64_t lo = rip >= kCodeAround ? rip - kCodeAround : 0;
    if (lo < region->start)
        lo = region->start;
    std::uint64_t hi = rip + kCodeAround;
    // The hi < rip test catches wrap-around when rip is near the top of the address space.
    if (hi > region->end || hi < rip)
        hi = region->end;
    // Memory ranges of a dump must not overlap (code run from the stack).
    if (stack.size > 0 && lo < stack.start + stack.size && stack.start < hi)
        return range;
    range.start = lo;
    range.size = hi - lo;
    return range;
}

// Fills the 52-byte fixed file info of a module entry. Only the signature, the structure version
// and the file and product versions are set; the rest stay zero.
void PutFixedFileInfo(std::uint8_t* p, const char* path)
{
    std::memset(p, 0, kFixedFileInfoSize);
    Put32(p, kFixedFileInfoSignature);
    Put32(p + 4, 0x00010000);
    std::uint16_t v[4];
    VersionFromSoName(path, v);
    // For example, libfoo.so.6.4.2 gives 6, 4, 2, 0, so ms is 0x00060004 and ls is 0x00020000.
    const std::uint32_t ms = static_cast<std::uint32_t>(v[0]) << 16 | v[1];
    const std::uint32_t ls = static_cast<std::uint32_t>(v[2]) << 16 | v[3];
    Put32(p + 8, ms); // file version
    Put32(p + 12, ls);
    Put32(p + 16, ms); // product version
    Put32(p + 20, ls);
}

// The module entry's size field is 32 bits, so larger spans saturate at 0xFFFFFFFF.
std::uint32_t Clamp32(std::uint64_t v)
{
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

// Room for what each module's entry refers to.
Location g_moduleName[CProcMaps::kMaxModules];
// Kept at file scope, indexed by module number. The first module loop of WriteMiniDump fills them
// and the second reads them while writing the list.
Location g_moduleCv[CProcMaps::kMaxModules];

} // namespace

void CollectMiniDumpSystem(MiniDumpSystem& system)
{
    system = MiniDumpSystem();
    const long cpus = ::sysconf(_SC_NPROCESSORS_ONLN);
    // Clamps the online CPU count into one byte, using 1 when sysconf fails.
    system.processors = static_cast<std::uint8_t>(cpus <= 0 ? 1 : cpus > 255 ? 255 : cpus);
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx)) {
        // The ebx, edx, ecx order of leaf 0 spells the 12-byte vendor string in order.
        system.vendorId[0] = ebx;
        system.vendorId[1] = edx;
        system.vendorId[2] = ecx;
    }
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        system.versionInformation = eax;
        system.featureInformation = edx;
        // For example, eax 0x000906EA gives stepping A, model E, family 6 and extended model 9.
        // That makes model 0x9E, processorLevel 6 and processorRevision 0x9E0A.
        unsigned family = (eax >> 8) & 0xF;
        unsigned model = (eax >> 4) & 0xF;
        if (family == 0xF)
            family += (eax >> 20) & 0xFF;
        if (family == 0x6 || family >= 0xF)
            model |= ((eax >> 16) & 0xF) << 4;
        system.processorLevel = static_cast<std::uint16_t>(family);
        system.processorRevision = static_cast<std::uint16_t>(model << 8 | (eax & 0xF));
    }
    struct utsname names;
    if (::uname(&names) == 0) {
        std::uint32_t parts[3] = {};
        const char* p = names.release;
        // Reads up to three dot-separated numbers. For example, "6.1.0-13-amd64" gives 6, 1, 0,
        // and parsing stops at '-'.
        for (int i = 0; i < 3 && *p != '\0'; ++i) {
            std::uint32_t v = 0;
            while (*p >= '0' && *p <= '9') {
                // Caps the value so a long digit run cannot overflow. Further digits are skipped.
                if (v < 100000000)
                    v = v * 10 + static_cast<std::uint32_t>(*p - '0');
                ++p;
            }
            parts[i] = v;
            if (*p != '.')
                break;
            ++p;
        }
        system.majorVersion = parts[0];
        system.minorVersion = parts[1];
        system.buildNumber = parts[2];
        SafeFormat(system.versionText, sizeof(system.versionText), "%s %s %s", names.release, names.version,
                   names.machine);
    }
}

void ContextFromUcontext(const ucontext_t& uc, std::uint8_t* out)
{
    std::memset(out, 0, kContextAmd64Size);
    const greg_t* g = uc.uc_mcontext.gregs;
    auto reg = [g](int i) { return static_cast<std::uint64_t>(g[i]); };
    std::uint32_t flags = kContextControl | kContextInteger | kContextSegments;
    // Per the packing noted here, cs is at bit 0, gs at 16, fs at 32 and ss at 48. ds and es are
    // left zero in the CONTEXT.
    const std::uint64_t segs = reg(REG_CSGSFS); // cs, gs, fs, ss: 16 bits each
    Put16(out + 0x38, static_cast<std::uint16_t>(segs));
    Put16(out + 0x3E, static_cast<std::uint16_t>(segs >> 32));
    Put16(out + 0x40, static_cast<std::uint16_t>(segs >> 16));
    // The kernel saves ss only since it says so in the context's flags.
    constexpr unsigned long kSigcontextSs = 0x2;
    Put16(out + 0x42, (uc.uc_flags & kSigcontextSs) != 0 ? static_cast<std::uint16_t>(segs >> 48) : 0);
    Put32(out + 0x44, static_cast<std::uint32_t>(reg(REG_EFL)));
    // Order of the CONTEXT's integer registers from offset 0x78. Rsp lands at 0x78 + 4 * 8 = 0x98
    // and Rip at 0x78 + 16 * 8 = 0xF8, matching kContextRspOffset and kContextRipOffset.
    const int order[] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI, REG_R8,
                         REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP};
    for (std::size_t i = 0; i < sizeof(order) / sizeof(order[0]); ++i)
        Put64(out + 0x78 + 8 * i, reg(order[i]));
    if (uc.uc_mcontext.fpregs != nullptr) {
        // The kernel's floating-point save area has the FXSAVE layout, which
        // is the layout of the CONTEXT's legacy save area.
        static_assert(sizeof(*uc.uc_mcontext.fpregs) == 512);
        std::memcpy(out + 0x100, uc.uc_mcontext.fpregs, 512);
        // The CONTEXT also keeps MXCSR in its own field at 0x34, beside the copy inside the save
        // area.
        Put32(out + 0x34, uc.uc_mcontext.fpregs->mxcsr);
        flags |= kContextFloatingPoint;
    }
    // Written last because the floating-point bit depends on whether fpregs was present.
    Put32(out + 0x30, flags);
}

// Reads through the probe only. Returns 0 unless base holds a 64-bit ELF header with 1 to 128
// standard-sized program headers, which matches the ph array.
std::size_t ReadModuleBuildId(const CMemoryProbe& probe, std::uint64_t base, std::uint8_t* out,
                              std::size_t cap)
{
    Elf64_Ehdr eh;
    if (!probe.Read(&eh, base, sizeof(eh)) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_phentsize != sizeof(Elf64_Phdr) || eh.e_phnum == 0 ||
        eh.e_phnum > 128)
        return 0;
    Elf64_Phdr ph[128];
    if (!probe.Read(ph, base + eh.e_phoff, sizeof(Elf64_Phdr) * eh.e_phnum))
        return 0;
    // The mapping at base holds the file's offset 0; the first loaded
    // segment tells which address the file's offset 0 was linked at.
    std::uint64_t bias = 0;
    bool haveLoad = false;
    for (int i = 0; i < eh.e_phnum; ++i) {
        if (ph[i].p_type == PT_LOAD) {
            // For example, a shared library whose first PT_LOAD has vaddr 0 and offset 0 gets bias
            // = base. An executable linked at 0x400000 and mapped there gets bias 0.
            bias = base - (ph[i].p_vaddr - ph[i].p_offset);
            haveLoad = true;
            break;
        }
    }
    if (!haveLoad)
        return 0;
    for (int i = 0; i < eh.e_phnum; ++i) {
        if (ph[i].p_type != PT_NOTE)
            continue;
        std::uint8_t notes[4096];
        // Reads at most 4096 bytes of each note segment; notes beyond that are not seen.
        std::size_t size =
            ph[i].p_memsz < sizeof(notes) ? static_cast<std::size_t>(ph[i].p_memsz) : sizeof(notes);
        if (!probe.Read(notes, bias + ph[i].p_vaddr, size))
            continue;
        std::size_t pos = 0;
        while (pos + sizeof(Elf64_Nhdr) <= size) {
            Elf64_Nhdr nh;
            std::memcpy(&nh, notes + pos, sizeof(nh));
            const std::size_t nameAt = pos + sizeof(nh);
            // Name and descriptor are each padded to 4 bytes. For example, namesz 4 and descsz 20
            // give nameAt = pos + 12, descAt = pos + 16 and next = pos + 36.
            const std::size_t descAt = nameAt + ((nh.n_namesz + 3u) & ~3u);
            const std::size_t next = descAt + ((nh.n_descsz + 3u) & ~3u);
            // Stops this segment at the first note that would run past the bytes read.
            if (nh.n_namesz > size || nh.n_descsz > size || next > size)
                break;
            if (nh.n_type == NT_GNU_BUILD_ID && nh.n_namesz == 4 &&
                std::memcmp(notes + nameAt, "GNU", 4) == 0 && nh.n_descsz > 0) {
                // A build id longer than cap is truncated, and the copied length is what gets
                // returned.
                const std::size_t n = nh.n_descsz < cap ? nh.n_descsz : cap;
                std::memcpy(out, notes + descAt, n);
                return n;
            }
            pos = next;
        }
    }
    return 0;
}

// Works on the last path component and the last ".so." in it. Up to four numbers are parsed, and
// stops at the first character that is neither a digit nor a dot.
bool VersionFromSoName(const char* path, std::uint16_t (&version)[4])
{
    version[0] = version[1] = version[2] = version[3] = 0;
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/')
            name = p + 1;
    }
    const char* found = nullptr;
    for (const char* p = name; *p != '\0'; ++p) {
        if (p[0] == '.' && p[1] == 's' && p[2] == 'o' && p[3] == '.')
            found = p + 4;
    }
    // ".so." must be followed by a digit. Otherwise the result is false with all zeros.
    if (found == nullptr || *found < '0' || *found > '9')
        return false;
    const char* p = found;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t v = 0;
        if (*p < '0' || *p > '9')
            break;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + static_cast<std::uint32_t>(*p - '0');
            // Each part saturates at 65535 so it fits the 16-bit field.
            if (v > 0xFFFF)
                v = 0xFFFF;
            ++p;
        }
        version[i] = static_cast<std::uint16_t>(v);
        if (*p != '.')
            break;
        ++p;
    }
    return true;
}

bool WriteMiniDump(int fd, const MiniDumpCrash& crash, const MiniDumpSystem& system, const CProcMaps& maps,
                   const CMemoryProbe& probe)
{
    CDumpFile file(fd);
    // Entries are collected here and written to the file only at the end, after every stream's
    // location is known.
    std::uint8_t directory[kMaxStreams * kDirectoryEntrySize] = {};
    std::size_t streams = 0;
    // Streams beyond kMaxStreams are dropped without notice and do not appear in the directory.
    auto addStream = [&](std::uint32_t type, const Location& loc) {
        if (streams >= kMaxStreams)
            return;
        std::uint8_t* e = directory + streams * kDirectoryEntrySize;
        Put32(e, type);
        PutLocation(e + 4, loc);
        ++streams;
    };

    // Header and directory are written last, once every location is known.
    file.Zeros(kHeaderSize + sizeof(directory));

    // System information, with the kernel's version as the "service pack" text.
    {
        // The text is written before the struct, so the struct can refer to it by rva.
        const Location text = WriteString(file, system.versionText, SafeStrLen(system.versionText, 320));
        file.Align();
        std::uint8_t s[kSystemInfoSize] = {};
        Put16(s + 0, kArchitectureAmd64);
        Put16(s + 2, system.processorLevel);
        Put16(s + 4, system.processorRevision);
        s[6] = system.processors;
        Put32(s + 8, system.majorVersion);
        Put32(s + 12, system.minorVersion);
        Put32(s + 16, system.buildNumber);
        Put32(s + 20, kPlatformLinux);
        // Only the string's rva is stored. The reader finds its length in the string's own length
        // field.
        Put32(s + 24, text.rva);
        for (int i = 0; i < 3; ++i)
            Put32(s + 32 + 4 * i, system.vendorId[i]);
        Put32(s + 44, system.versionInformation);
        Put32(s + 48, system.featureInformation);
        // addStream runs before Write, after Align, so file.Rva() is the struct's own offset.
        addStream(kSystemInfoStream, {static_cast<std::uint32_t>(sizeof(s)), file.Rva()});
        file.Write(s, sizeof(s));
    }

    // Process id.
    {
        file.Align();
        std::uint8_t m[kMiscInfoSize] = {};
        // The first field is the struct's own size. The flags mark only the process id as valid.
        Put32(m, kMiscInfoSize);
        Put32(m + 4, kMiscProcessId);
        Put32(m + 8, static_cast<std::uint32_t>(crash.pid));
        addStream(kMiscInfoStream, {static_cast<std::uint32_t>(sizeof(m)), file.Rva()});
        file.Write(m, sizeof(m));
    }

    // The crashed thread's registers.
    static std::uint8_t context[kContextAmd64Size];
    // The buffer is static, so it is cleared on each call. It stays all zero when no context is
    // given.
    std::memset(context, 0, sizeof(context));
    std::uint64_t rsp = 0, rip = 0;
    if (crash.context != nullptr) {
        ContextFromUcontext(*crash.context, context);
        rsp = static_cast<std::uint64_t>(crash.context->uc_mcontext.gregs[REG_RSP]);
        rip = static_cast<std::uint64_t>(crash.context->uc_mcontext.gregs[REG_RIP]);
    }
    file.Align();
    // Both the exception stream and the thread entry point to this one copy of the registers.
    const Location contextLoc{static_cast<std::uint32_t>(sizeof(context)), file.Rva()};
    file.Write(context, sizeof(context));

    // The exception: signal number, its si_code and the faulting address, as
    // debuggers expect them from a Linux dump.
    {
        file.Align();
        std::uint8_t x[kExceptionStreamSize] = {};
        // Thread id at 0, signal at 8, si_code at 12, fault address at 24 and the context location
        // at 160. The rest stays zero.
        Put32(x + 0, static_cast<std::uint32_t>(crash.tid));
        Put32(x + 8, static_cast<std::uint32_t>(crash.signal));
        Put32(x + 12, static_cast<std::uint32_t>(crash.code));
        Put64(x + 24, crash.faultAddress);
        PutLocation(x + 160, contextLoc);
        addStream(kExceptionStream, {static_cast<std::uint32_t>(sizeof(x)), file.Rva()});
        file.Write(x, sizeof(x));
    }

    // Memory: the stack and the code around the instruction pointer.
    MemoryRange ranges[2];
    std::size_t rangeCount = 0;
    // The stack goes first, so ranges[0] is the stack whenever stack.size > 0. The thread entry
    // below relies on this.
    const MemoryRange stack = crash.context != nullptr ? StackRange(maps, rsp) : MemoryRange();
    if (stack.size > 0)
        ranges[rangeCount++] = stack;
    const MemoryRange code = crash.context != nullptr ? CodeRange(maps, rip, stack) : MemoryRange();
    if (code.size > 0)
        ranges[rangeCount++] = code;
    for (std::size_t i = 0; i < rangeCount; ++i) {
        file.Align();
        // The location is recorded before copying. Memory writes zeros for unreadable bytes, so
        // the size stays as stated.
        ranges[i].loc = {static_cast<std::uint32_t>(ranges[i].size), file.Rva()};
        file.Memory(ranges[i].start, static_cast<std::size_t>(ranges[i].size));
    }

    // The thread list: only the crashed thread.
    {
        file.Align();
        // A 4-byte count of 1, then one thread entry: id at 0, stack start at 24, stack location
        // at 32 and context location at 40.
        std::uint8_t t[4 + kThreadSize] = {};
        Put32(t, 1);
        std::uint8_t* th = t + 4;
        Put32(th + 0, static_cast<std::uint32_t>(crash.tid));
        if (stack.size > 0) {
            Put64(th + 24, ranges[0].start);
            PutLocation(th + 32, ranges[0].loc);
        }
        PutLocation(th + 40, contextLoc);
        addStream(kThreadListStream, {static_cast<std::uint32_t>(sizeof(t)), file.Rva()});
        file.Write(t, sizeof(t));
    }

    {
        file.Align();
        // Sized for the two possible ranges, but only the rangeCount descriptors in use are
        // written.
        std::uint8_t list[4 + 2 * kMemoryDescriptorSize] = {};
        Put32(list, static_cast<std::uint32_t>(rangeCount));
        for (std::size_t i = 0; i < rangeCount; ++i) {
            std::uint8_t* d = list + 4 + i * kMemoryDescriptorSize;
            Put64(d, ranges[i].start);
            PutLocation(d + 8, ranges[i].loc);
        }
        const std::size_t size = 4 + rangeCount * kMemoryDescriptorSize;
        addStream(kMemoryListStream, {static_cast<std::uint32_t>(size), file.Rva()});
        file.Write(list, size);
    }

    // Modules: names and build ids first, then the list that points to them.
    const std::size_t modules = maps.ModuleCount();
    for (std::size_t i = 0; i < modules; ++i) {
        const ProcModule& m = maps.Module(i);
        g_moduleName[i] = WriteString(file, m.path, m.pathLen);
        g_moduleCv[i] = Location();
        std::uint8_t cv[4 + 64];
        // Room for up to 64 build-id bytes after the 4-byte signature field.
        const std::size_t idLen = ReadModuleBuildId(probe, m.base, cv + 4, 64);
        if (idLen > 0) {
            file.Align();
            Put32(cv, kCvSignatureElf);
            // Only a module with a build id gets a CodeView record. Others keep an empty location.
            g_moduleCv[i] = {static_cast<std::uint32_t>(4 + idLen), file.Rva()};
            file.Write(cv, 4 + idLen);
        }
    }
    {
        file.Align();
        // The list's offset is taken before the count, because the location must cover the count
        // plus every entry.
        const std::uint32_t listRva = file.Rva();
        std::uint8_t count[4];
        Put32(count, static_cast<std::uint32_t>(modules));
        file.Write(count, sizeof(count));
        for (std::size_t i = 0; i < modules; ++i) {
            const ProcModule& m = maps.Module(i);
            std::uint8_t e[kModuleSize] = {};
            Put64(e + 0, m.base);
            // For example, a module spanning 0x7F0000000000 to 0x7F0000200000 stores 0x200000.
            Put32(e + 8, Clamp32(m.end - m.base));
            Put32(e + 20, g_moduleName[i].rva);
            PutFixedFileInfo(e + 24, m.path);
            PutLocation(e + 76, g_moduleCv[i]);
            file.Write(e, sizeof(e));
        }
        addStream(kModuleListStream, {static_cast<std::uint32_t>(4 + modules * kModuleSize), listRva});
    }

    // The process map and status as the kernel shows them.
    file.Align();
    // Each /proc copy is a stream of whatever length the kernel returns at this moment.
    addStream(kLinuxMapsStream, file.CopyFile("/proc/self/maps"));
    file.Align();
    addStream(kLinuxProcStatusStream, file.CopyFile("/proc/self/status"));

    std::uint8_t header[kHeaderSize] = {};
    Put32(header + 0, kSignature);
    Put32(header + 4, kVersion);
    Put32(header + 8, static_cast<std::uint32_t>(streams));
    // The directory sits right after the 32-byte header.
    Put32(header + 12, kHeaderSize);
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // Seconds of wall-clock time, truncated to 32 bits.
    Put32(header + 20, static_cast<std::uint32_t>(now.tv_sec));
    file.WriteAt(0, header, sizeof(header));
    // Only used entries are written. The unused tail stays zero from the reserved space.
    file.WriteAt(kHeaderSize, directory, streams * kDirectoryEntrySize);
    // Reflects any failed write, including the two back-patches.
    return file.Ok();
}

} // namespace Platform
