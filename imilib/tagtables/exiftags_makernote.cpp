// The tags of the maker-note group itself, in registry order: each table is one group's child list.
#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

std::span<const TagRow> ExifMakerNoteTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0001, .name = "Offset", .type = IMI_TYPE_ULONG, .flags = kTagReadOnly, .descSource = Exiv2Desc},
        {.id = 0x0002, .name = "ByteOrder", .type = IMI_TYPE_ASCII, .flags = kTagReadOnly, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
