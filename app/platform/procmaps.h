// The memory map of our own process from /proc/self/maps: its regions and the
// loaded ELF modules (executable and shared libraries), in address order.
//
// Read() only opens, reads and parses into fixed tables inside the object, so
// it is safe inside a signal handler; the object is large (about half a
// megabyte) and meant to live in static storage. Maps with more regions or
// modules than the tables hold are cut at the limit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform {

class CMemoryProbe;

struct ProcRegion {
    std::uint64_t start = 0;
    std::uint64_t end = 0; // one past the last byte
    bool readable = false;
    bool writable = false;
    bool executable = false;
    bool fromFile = false; // mapped from a file (not [stack], [heap] and the like)
};

struct ProcModule {
    std::uint64_t base = 0; // start of the mapping of the file's offset 0
    std::uint64_t end = 0;  // end of the file's last mapping that follows
    std::uint64_t inode = 0;
    const char* path = ""; // as the kernel shows it, " (deleted)" included
    std::size_t pathLen = 0;
};

class CProcMaps {
public:
    static constexpr std::size_t kMaxRegions = 8192;
    static constexpr std::size_t kMaxModules = 1024;
    static constexpr std::size_t kPathPool = 256 * 1024;

    // Reads and parses the map file (normally /proc/self/maps). With a probe,
    // a module is kept only when its first bytes in memory are an ELF header;
    // without one every file mapped from offset 0 counts. False when the file
    // cannot be opened; what was read before a read error stays.
    bool Read(const CMemoryProbe* probe, const char* mapsPath = "/proc/self/maps");

    std::size_t RegionCount() const { return m_regionCount; }
    const ProcRegion& Region(std::size_t i) const { return m_regions[i < m_regionCount ? i : 0]; }
    const ProcRegion* FindRegion(std::uint64_t address) const;

    std::size_t ModuleCount() const { return m_moduleCount; }
    const ProcModule& Module(std::size_t i) const { return m_modules[i < m_moduleCount ? i : 0]; }
    const ProcModule* FindModule(std::uint64_t address) const;

    // Bytes of address space in all regions.
    std::uint64_t MappedBytes() const { return m_mappedBytes; }

private:
    void Clear();
    void AddLine(const char* line, std::size_t len, const CMemoryProbe* probe);

    ProcRegion m_regions[kMaxRegions];
    std::size_t m_regionCount = 0;
    ProcModule m_modules[kMaxModules];
    std::size_t m_moduleCount = 0;
    char m_pool[kPathPool];
    std::size_t m_poolUsed = 0;
    std::uint64_t m_mappedBytes = 0;
    // The module that the lines being read currently extend (index + 1, 0 for none).
    std::size_t m_open = 0;
};

} // namespace Platform
