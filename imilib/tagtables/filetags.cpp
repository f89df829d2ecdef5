// The File pseudo-tags, in registry order: each table is one group's child list.
#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

// All nine rows carry kTagReadOnly and set no descSource, so their descriptions come from TagRow's
// default source and not from Exiv2. Ids run from 1 to 9 without gaps. FileSize is ULONG and the
// three dates are SYSDATETIME, a type for which ProbeLimit returns -1.
std::span<const TagRow> FileMainTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0001, .name = "FilePath", .type = IMI_TYPE_ASCII, .flags = kTagReadOnly},
        {.id = 0x0002, .name = "FileName", .type = IMI_TYPE_ASCII, .flags = kTagReadOnly},
        {.id = 0x0003, .name = "FileLocation", .type = IMI_TYPE_ASCII, .flags = kTagReadOnly},
        {.id = 0x0004, .name = "FileExtension", .type = IMI_TYPE_ASCII, .flags = kTagReadOnly},
        {.id = 0x0005, .name = "FileSize", .type = IMI_TYPE_ULONG, .flags = kTagReadOnly},
        {.id = 0x0006, .name = "DateCreation", .type = IMI_TYPE_SYSDATETIME, .flags = kTagReadOnly},
        {.id = 0x0007, .name = "DateLastAccess", .type = IMI_TYPE_SYSDATETIME, .flags = kTagReadOnly},
        {.id = 0x0008, .name = "DateLastWrite", .type = IMI_TYPE_SYSDATETIME, .flags = kTagReadOnly},
        {.id = 0x0009, .name = "FileOSType", .type = IMI_TYPE_ASCII, .flags = kTagReadOnly},
    };
    // clang-format on
    return rows;
}

std::span<const GroupRow> FileGroups()
{
    // This is static const and not constexpr because FileMainTags() is not a constexpr function.
    // The array is built once on the first call, which C++ makes thread-safe, and reused after
    // that.
    static const GroupRow groups[] = {
        {1, "Main", "File main info", nullptr, nullptr, FileMainTags()},
    };
    // The span points into that static array, so the single group row and its tag span stay valid
    // for the run.
    return groups;
}

} // namespace IMILib::TagTables
