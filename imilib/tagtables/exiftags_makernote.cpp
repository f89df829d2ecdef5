// Tag table data (generated; keep the rows in table order).

#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

std::span<const TagRow> ExifMakerNoteTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0001, "Offset", 4, 4, 0, 0, Exiv2Desc},
        {0x0002, "ByteOrder", 2, 4, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
