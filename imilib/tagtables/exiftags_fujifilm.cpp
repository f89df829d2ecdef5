// Tag table data (generated; keep the rows in table order).

#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

std::span<const TagRow> ExifFujifilmMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0000, "Version", 7, 0, 0, 0, Exiv2Desc},
        {0x0010, "SerialNumber", 2, 0, 0, 0, Exiv2Desc},
        {0x1000, "Quality", 2, 0, 0, 0, Exiv2Desc},
        {0x1001, "Sharpness", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1002, "WhiteBalance", 3, 0, 0, 0, OwnDesc, "White balance", Exiv2Printer},
        {0x1003, "Color", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1004, "Tone", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1010, "FlashMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1011, "FlashStrength", 10, 0, 0, 0, Exiv2Desc},
        {0x1020, "Macro", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1021, "FocusMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1030, "SlowSync", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1031, "PictureMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1100, "Continuous", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1101, "SequenceNumber", 3, 0, 0, 0, Exiv2Desc},
        {0x1210, "FinePixColor", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1300, "BlurWarning", 3, 0, 0, 0, OwnDesc, "Blur Warning", Exiv2Printer},
        {0x1301, "FocusWarning", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1302, "ExposureWarning", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1400, "DynamicRange", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1401, "FilmMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1402, "DynamicRangeSetting", 3, 0, 0, 0, OwnDesc, "Dynamic range setting", Exiv2Printer},
        {0x1403, "DevelopmentDynamicRange", 3, 0, 0, 0, Exiv2Desc},
        {0x1404, "MinFocalLength", 5, 0, 0, 0, OwnDesc, "SMinimum focal length"},
        {0x1405, "MaxFocalLength", 5, 0, 0, 0, OwnDesc, "SMaximum focal length"},
        {0x1406, "MaxApertureAtMinFocal", 5, 0, 0, 0, Exiv2Desc},
        {0x1407, "MaxApertureAtMaxFocal", 5, 0, 0, 0, Exiv2Desc},
        {0x8000, "FileSource", 2, 0, 0, 0, Exiv2Desc},
        {0x8002, "OrderNumber", 4, 0, 0, 0, Exiv2Desc},
        {0x8003, "FrameNumber", 3, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
