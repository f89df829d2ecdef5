// Writer of a compound file (the OLE2 structured storage that holds a BIFF8
// workbook): version 3 with 512-byte sectors, one FAT (with DIFAT sectors
// once it needs more than the header's 109 entries), one directory sector
// and a single stream in the root storage.
//
// Streams shorter than the mini-stream cutoff would have to live in the mini
// stream; this writer has none, so it refuses them and its callers pad their
// stream to the cutoff instead.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Platform {

class CCompoundFileWriter {
public:
    static constexpr std::size_t kSectorSize = 512;
    static constexpr std::size_t kMiniStreamCutoff = 4096;
    // The stream size field of a version 3 file is 32 bits; stay well inside.
    static constexpr std::size_t kMaxStreamSize = 0x7FFF0000;

    // The whole file holding streamName (at most 31 UTF-16 units, no '/',
    // '\\', ':' or '!') with the given bytes. False, with the reason in
    // error, when the name or the size is out of bounds.
    static bool Build(std::u16string_view streamName, std::string_view stream, std::string& file,
                      std::string& error);
};

} // namespace Platform
