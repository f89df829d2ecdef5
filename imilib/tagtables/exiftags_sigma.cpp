// Sigma maker-note tags, in registry order: each table is one group's child list.
#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

// Returns a span over a function-local static constexpr array, so the twelve rows are fixed at
// compile time and keep one address for the whole run, and the span handed out never dangles.
// Lookups that identify a row by its address depend on this, such as Exiv2PrintedValues caching
// per TagRow pointer and GroupOfRow testing a pointer against a group's table range. Every row is
// ASCII and described from Exiv2, and the ids are not contiguous: 0x0008 and 0x0016 are among
// those absent.
std::span<const TagRow> ExifSigmaMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0002, .name = "SerialNumber", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0003, .name = "DriveMode", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0004, .name = "ResolutionMode", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0005, .name = "AutofocusMode", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0006, .name = "FocusSetting", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0007, .name = "WhiteBalance", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x000a, .name = "LensRange", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x000b, .name = "ColorSpace", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0015, .name = "AdjustmentMode", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0017, .name = "Firmware", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0018, .name = "Software", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0019, .name = "AutoBracket", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
