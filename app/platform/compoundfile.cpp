#include "app/platform/compoundfile.h"

#include <cstdint>

#include "app/platform/lebuffer.h"

namespace Platform {

namespace {

constexpr std::uint32_t kFreeSect = 0xFFFFFFFF;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kFatSect = 0xFFFFFFFD;
constexpr std::uint32_t kDifSect = 0xFFFFFFFC;
constexpr std::uint32_t kNoStream = 0xFFFFFFFF;

constexpr std::size_t kEntriesPerFatSector = CCompoundFileWriter::kSectorSize / 4; // 128
constexpr std::size_t kHeaderDifatEntries = 109;
constexpr std::size_t kEntriesPerDifatSector = kEntriesPerFatSector - 1; // 127, then the link
constexpr std::size_t kDirEntrySize = 128;
constexpr std::size_t kDirEntriesPerSector = CCompoundFileWriter::kSectorSize / kDirEntrySize; // 4

enum : std::uint8_t { kTypeEmpty = 0, kTypeStream = 2, kTypeRoot = 5 };
enum : std::uint8_t { kColorBlack = 1 };

std::size_t CeilDiv(std::size_t a, std::size_t b)
{
    return (a + b - 1) / b;
}

void DirEntry(CLeBuffer& out, std::u16string_view name, std::uint8_t type, std::uint32_t child,
              std::uint32_t start, std::uint64_t size)
{
    for (char16_t c : name)
        out.U16(c);
    out.Zeros(64 - 2 * name.size());
    // The name length counts the terminating zero; an empty entry has none.
    out.U16(name.empty() ? 0 : static_cast<std::uint16_t>(2 * (name.size() + 1)));
    out.U8(type);
    out.U8(type == kTypeEmpty ? 0 : kColorBlack);
    out.U32(kNoStream); // left sibling
    out.U32(kNoStream); // right sibling
    out.U32(child);
    out.Zeros(16); // CLSID
    out.U32(0);    // state bits
    out.U64(0);    // creation time
    out.U64(0);    // modification time
    out.U32(start);
    out.U64(size);
}

} // namespace

bool CCompoundFileWriter::Build(std::u16string_view streamName, std::string_view stream, std::string& file,
                                std::string& error)
{
    if (streamName.empty() || streamName.size() > 31) {
        error = "The stream name must have 1 to 31 characters.";
        return false;
    }
    for (char16_t c : streamName) {
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!' || c == 0) {
            error = "The stream name holds a character that compound files do not allow.";
            return false;
        }
    }
    if (stream.size() < kMiniStreamCutoff) {
        error = "The stream is shorter than the mini-stream cutoff of 4096 bytes.";
        return false;
    }
    if (stream.size() > kMaxStreamSize) {
        error = "The stream is too large for a compound file.";
        return false;
    }

    // Sectors, in file order: the stream, one directory sector, the FAT, the
    // DIFAT. The FAT must also cover its own sectors and the DIFAT's, so
    // their counts are found by iterating until they stop growing.
    const std::size_t streamSectors = CeilDiv(stream.size(), kSectorSize);
    const std::size_t dirSectors = 1;
    std::size_t fatSectors = 1;
    std::size_t difatSectors = 0;
    for (;;) {
        const std::size_t total = streamSectors + dirSectors + fatSectors + difatSectors;
        const std::size_t needFat = CeilDiv(total, kEntriesPerFatSector);
        const std::size_t needDifat = needFat > kHeaderDifatEntries
                                          ? CeilDiv(needFat - kHeaderDifatEntries, kEntriesPerDifatSector)
                                          : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const auto dirStart = static_cast<std::uint32_t>(streamSectors);
    const auto fatStart = static_cast<std::uint32_t>(dirStart + dirSectors);
    const auto difatStart = static_cast<std::uint32_t>(fatStart + fatSectors);
    const std::size_t totalSectors = streamSectors + dirSectors + fatSectors + difatSectors;

    CLeBuffer out;
    out.Reserve(kSectorSize * (totalSectors + 1));

    // Header.
    out.Bytes(std::string_view("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    out.Zeros(16);   // CLSID
    out.U16(0x003E); // minor version
    out.U16(0x0003); // major version 3
    out.U16(0xFFFE); // little-endian
    out.U16(9);      // sector shift: 512
    out.U16(6);      // mini sector shift: 64
    out.Zeros(6);
    out.U32(0); // directory sectors (always 0 in version 3)
    out.U32(static_cast<std::uint32_t>(fatSectors));
    out.U32(dirStart);
    out.U32(0); // transaction signature
    out.U32(static_cast<std::uint32_t>(kMiniStreamCutoff));
    out.U32(kEndOfChain); // no mini FAT
    out.U32(0);
    out.U32(difatSectors ? difatStart : kEndOfChain);
    out.U32(static_cast<std::uint32_t>(difatSectors));
    for (std::size_t i = 0; i < kHeaderDifatEntries; ++i)
        out.U32(i < fatSectors ? static_cast<std::uint32_t>(fatStart + i) : kFreeSect);

    // The stream, its last sector filled up with zeros.
    out.Bytes(stream);
    out.Zeros(streamSectors * kSectorSize - stream.size());

    // Directory: the root storage with the stream as its only child.
    DirEntry(out, u"Root Entry", kTypeRoot, 1, kEndOfChain, 0);
    DirEntry(out, streamName, kTypeStream, kNoStream, 0, stream.size());
    for (std::size_t i = 2; i < kDirEntriesPerSector * dirSectors; ++i)
        DirEntry(out, u"", kTypeEmpty, kNoStream, 0, 0);

    // FAT.
    for (std::size_t s = 0; s < fatSectors * kEntriesPerFatSector; ++s) {
        std::uint32_t next = kFreeSect;
        if (s < streamSectors)
            next = s + 1 < streamSectors ? static_cast<std::uint32_t>(s + 1) : kEndOfChain;
        else if (s < fatStart)
            next = kEndOfChain; // the single directory sector
        else if (s < difatStart)
            next = kFatSect;
        else if (s < totalSectors)
            next = kDifSect;
        out.U32(next);
    }

    // DIFAT sectors: the FAT sectors past the header's 109, each sector
    // ending in the link to the next one.
    for (std::size_t d = 0; d < difatSectors; ++d) {
        for (std::size_t i = 0; i < kEntriesPerDifatSector; ++i) {
            const std::size_t fatIndex = kHeaderDifatEntries + d * kEntriesPerDifatSector + i;
            out.U32(fatIndex < fatSectors ? static_cast<std::uint32_t>(fatStart + fatIndex) : kFreeSect);
        }
        out.U32(d + 1 < difatSectors ? static_cast<std::uint32_t>(difatStart + d + 1) : kEndOfChain);
    }

    file = out.Take();
    return true;
}

} // namespace Platform
