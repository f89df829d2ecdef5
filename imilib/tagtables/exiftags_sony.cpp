// Tag table data (generated; keep the rows in table order).

#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

std::span<const TagRow> ExifSonyMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x2000, "0x2000", 7, 0, 0, 0, Exiv2Desc},
        {0x9001, "0x9001", 7, 0, 0, 0, Exiv2Desc},
        {0x9002, "0x9002", 7, 0, 0, 0, Exiv2Desc},
        {0x9003, "0x9003", 7, 0, 0, 0, Exiv2Desc},
        {0x9004, "0x9004", 7, 0, 0, 0, Exiv2Desc},
        {0x9005, "0x9005", 7, 0, 0, 0, Exiv2Desc},
        {0x9006, "0x9006", 7, 0, 0, 0, Exiv2Desc},
        {0x9007, "0x9007", 7, 0, 0, 0, Exiv2Desc},
        {0x9008, "0x9008", 7, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
