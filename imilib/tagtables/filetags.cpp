// Tag table data (generated; keep the rows in table order).

#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

std::span<const TagRow> FileMainTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0001, "FilePath", 2, 4, 0, 0, NoDesc},
        {0x0002, "FileName", 2, 4, 0, 0, NoDesc},
        {0x0003, "FileLocation", 2, 4, 0, 0, NoDesc},
        {0x0004, "FileExtension", 2, 4, 0, 0, NoDesc},
        {0x0005, "FileSize", 4, 4, 0, 0, NoDesc},
        {0x0006, "DateCreation", 13, 4, 0, 0, NoDesc},
        {0x0007, "DateLastAccess", 13, 4, 0, 0, NoDesc},
        {0x0008, "DateLastWrite", 13, 4, 0, 0, NoDesc},
        {0x0009, "FileOSType", 2, 4, 0, 0, NoDesc},
    };
    // clang-format on
    return rows;
}

std::span<const GroupRow> FileGroups()
{
    static const GroupRow groups[] = {
        {1, "Main", "File main info", nullptr, nullptr, FileMainTags()},
    };
    return groups;
}

} // namespace IMILib::TagTables
