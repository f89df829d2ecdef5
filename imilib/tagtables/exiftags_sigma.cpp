// Tag table data (generated; keep the rows in table order).

#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

std::span<const TagRow> ExifSigmaMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0002, "SerialNumber", 2, 0, 0, 0, Exiv2Desc},
        {0x0003, "DriveMode", 2, 0, 0, 0, Exiv2Desc},
        {0x0004, "ResolutionMode", 2, 0, 0, 0, Exiv2Desc},
        {0x0005, "AutofocusMode", 2, 0, 0, 0, Exiv2Desc},
        {0x0006, "FocusSetting", 2, 0, 0, 0, Exiv2Desc},
        {0x0007, "WhiteBalance", 2, 0, 0, 0, Exiv2Desc},
        {0x000a, "LensRange", 2, 0, 0, 0, Exiv2Desc},
        {0x000b, "ColorSpace", 2, 0, 0, 0, Exiv2Desc},
        {0x0015, "AdjustmentMode", 2, 0, 0, 0, Exiv2Desc},
        {0x0017, "Firmware", 2, 0, 0, 0, Exiv2Desc},
        {0x0018, "Software", 2, 0, 0, 0, Exiv2Desc},
        {0x0019, "AutoBracket", 2, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
