/*
 * Parses the map file line by line into fixed tables, with no heap use. Read opens the file and
 * assembles lines from 4096-byte chunks, then hands each complete line to AddLine. AddLine stores
 * a region for every well-formed line and also groups the file mappings into modules. A module
 * begins at a mapping of offset 0. Later lines of the same file, and anonymous lines between them,
 * extend that module until a different file or a bracketed name such as [heap] ends it. The
 * lookups then scan the tables linearly.
 */
#include "app/platform/procmaps.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "app/platform/memoryprobe.h"
#include "imilib/imiconvert.h"

namespace Platform {

namespace {

// A line longer than this is dropped whole rather than parsed cut short.
constexpr std::size_t kLineMax = 4096 + 256;

// Reads a number at pos; false when there is no digit or it overflows.
bool ParseNumber(const char* line, std::size_t len, std::size_t& pos, unsigned base, std::uint64_t& value)
{
    value = 0;
    const std::size_t first = pos;
    while (pos < len) {
        const int d = IMILib::HexDigitValue(line[pos]);
        if (d < 0 || d >= static_cast<int>(base))
            break;
        if (value > (UINT64_MAX - static_cast<unsigned>(d)) / base)
            return false;
        value = value * base + static_cast<unsigned>(d);
        ++pos;
    }
    return pos > first;
}

bool Expect(const char* line, std::size_t len, std::size_t& pos, char c)
{
    if (pos >= len || line[pos] != c)
        return false;
    ++pos;
    return true;
}

void SkipBlanks(const char* line, std::size_t len, std::size_t& pos)
{
    while (pos < len && line[pos] == ' ')
        ++pos;
}

} // namespace

void CProcMaps::Clear()
{
    m_regionCount = 0;
    m_moduleCount = 0;
    m_poolUsed = 0;
    m_mappedBytes = 0;
    m_open = 0;
}

bool CProcMaps::Read(const CMemoryProbe* probe, const char* mapsPath)
{
    // Every count is reset first, so a failed open leaves empty tables rather than those of an
    // earlier Read.
    Clear();
    int fd;
    // Both open and read are retried when a signal interrupts them, so a signal does not end the
    // read early.
    do {
        fd = ::open(mapsPath, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;

    char chunk[4096];
    char line[kLineMax];
    std::size_t lineLen = 0;
    bool overlong = false;
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        // Lines may span chunk boundaries, so characters are gathered into line until a newline;
        // the newline itself is never stored.
        for (ssize_t i = 0; i < n; ++i) {
            const char c = chunk[i];
            if (c == '\n') {
                if (!overlong)
                    AddLine(line, lineLen, probe);
                lineLen = 0;
                overlong = false;
            } else if (lineLen < sizeof(line)) {
                line[lineLen++] = c;
            } else {
                overlong = true; // a path longer than any the kernel gives
            }
        }
    }
    // A last line with no newline after it is still parsed.
    if (lineLen > 0 && !overlong)
        AddLine(line, lineLen, probe);
    ::close(fd);
    return true;
}

void CProcMaps::AddLine(const char* line, std::size_t len, const CMemoryProbe* probe)
{
    // start-end perms offset dev inode [path]
    std::size_t pos = 0;
    // The device is read as two hex numbers around ':'; both go into devPart and neither is kept.
    std::uint64_t start, end, offset, inode, devPart;
    if (!ParseNumber(line, len, pos, 16, start) || !Expect(line, len, pos, '-') ||
        !ParseNumber(line, len, pos, 16, end) || !Expect(line, len, pos, ' ') || end < start)
        return;
    // The permissions are four characters such as "r-xp"; only the first three are looked at.
    if (pos + 4 > len)
        return;
    const char* perms = line + pos;
    pos += 4;
    if (!Expect(line, len, pos, ' ') || !ParseNumber(line, len, pos, 16, offset) ||
        !Expect(line, len, pos, ' ') || !ParseNumber(line, len, pos, 16, devPart) ||
        !Expect(line, len, pos, ':') || !ParseNumber(line, len, pos, 16, devPart) ||
        !Expect(line, len, pos, ' ') || !ParseNumber(line, len, pos, 10, inode))
        return;
    SkipBlanks(line, len, pos);
    const char* path = line + pos;
    const std::size_t pathLen = len - pos;

    // The byte count includes regions that no longer fit in the table.
    m_mappedBytes += end - start;
    ProcRegion region;
    region.start = start;
    region.end = end;
    region.readable = perms[0] == 'r';
    region.writable = perms[1] == 'w';
    region.executable = perms[2] == 'x';
    region.fromFile = pathLen > 0 && path[0] == '/';
    if (m_regionCount < kMaxRegions)
        m_regions[m_regionCount++] = region;

    // An anonymous line leaves m_open unchanged, so the next line of the same file can still
    // extend the module past it.
    if (pathLen == 0)
        return; // anonymous memory (a module's zero-filled data) keeps the module open
    if (path[0] != '/' || inode == 0) {
        m_open = 0; // [heap], [stack], [vdso] and the like
        return;
    }
    // A continuation must be the same file (inode and path) and lie at or after the module's
    // current end; otherwise a new module may start below.
    if (m_open != 0) {
        ProcModule& open = m_modules[m_open - 1];
        if (open.inode == inode && open.pathLen == pathLen && std::memcmp(open.path, path, pathLen) == 0 &&
            start >= open.end) {
            open.end = end;
            return;
        }
    }
    // Any other file mapping ends the open module, even when it cannot start one itself.
    m_open = 0;
    // A new module needs a mapping of file offset 0, a free table entry and room in the pool for
    // the path and its terminating zero.
    if (offset != 0 || m_moduleCount >= kMaxModules || m_poolUsed + pathLen + 1 > kPathPool)
        return;
    // The probe reads the first four bytes at the mapping's start; an unreadable region or bytes
    // that are not 0x7f 'E' 'L' 'F' give no module.
    if (probe != nullptr) {
        char magic[4];
        if (!region.readable || !probe->Read(magic, start, sizeof(magic)) || magic[0] != 0x7f ||
            magic[1] != 'E' || magic[2] != 'L' || magic[3] != 'F')
            return; // a data file mapped into memory, not a module
    }
    char* stored = m_pool + m_poolUsed;
    std::memcpy(stored, path, pathLen);
    stored[pathLen] = '\0';
    m_poolUsed += pathLen + 1;
    ProcModule& module = m_modules[m_moduleCount++];
    module.base = start;
    module.end = end;
    module.inode = inode;
    module.path = stored;
    module.pathLen = pathLen;
    // m_open is stored as index + 1, so 0 stays free to mean no open module.
    m_open = m_moduleCount;
}

// Answers the first region whose half-open range [start, end) holds the address, or null.
const ProcRegion* CProcMaps::FindRegion(std::uint64_t address) const
{
    for (std::size_t i = 0; i < m_regionCount; ++i) {
        if (address >= m_regions[i].start && address < m_regions[i].end)
            return &m_regions[i];
    }
    return nullptr;
}

// Answers the first module whose range [base, end) holds the address; a gap between its mappings
// that has no line of its own still counts as inside.
const ProcModule* CProcMaps::FindModule(std::uint64_t address) const
{
    for (std::size_t i = 0; i < m_moduleCount; ++i) {
        if (address >= m_modules[i].base && address < m_modules[i].end)
            return &m_modules[i];
    }
    return nullptr;
}

} // namespace Platform
