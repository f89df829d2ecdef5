// What Exiv2 itself reads from a file, for tests that compare bytes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "imilib/exiv2compat.h"

namespace testutil {

// Every IPTC datum of a file in order: its key, "=", then its value's bytes.
inline std::vector<std::string> IptcDatumBytes(const std::filesystem::path& file)
{
    std::vector<std::string> datums;
    const IMILib::ExivImagePtr image = Exiv2::ImageFactory::open(file.string());
    image->readMetadata();
    for (const Exiv2::Iptcdatum& d : image->iptcData()) {
        std::string bytes(static_cast<std::size_t>(d.size()), '\0');
        d.copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::bigEndian);
        datums.push_back(d.key() + "=" + bytes);
    }
    return datums;
}

} // namespace testutil
