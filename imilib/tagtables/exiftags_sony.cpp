// Sony maker-note tags, in registry order: each table is one group's child list.
#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

// Each row is named by its own id written in hex and typed UNDEFINED, with its description from
// Exiv2 and its other fields at TagRow's defaults. ProbeLimit maps UNDEFINED to 0xFF, so if these
// rows are probed for printed values, the scan covers 0 to 255 instead of 0 to 65535. The static
// array keeps row addresses stable for pointer-keyed lookups.
std::span<const TagRow> ExifSonyMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x2000, .name = "0x2000", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x9001, .name = "0x9001", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x9002, .name = "0x9002", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x9003, .name = "0x9003", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x9004, .name = "0x9004", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x9005, .name = "0x9005", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x9006, .name = "0x9006", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x9007, .name = "0x9007", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x9008, .name = "0x9008", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
