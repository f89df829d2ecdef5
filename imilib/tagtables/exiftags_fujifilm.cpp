// Fujifilm maker-note tags, in registry order: each table is one group's child list.
#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

// Returns the 30 Fujifilm maker-note rows as a span over a static constexpr array. Ids ascend in
// blocks: 0x0000, 0x0010, 0x1000 to 0x1407, and 0x8000 to 0x8003. Every row names its descSource.
// Types vary by row: Version is undefined bytes, FlashStrength a signed rational, the four
// focal-length and aperture limits unsigned rationals, OrderNumber unsigned long, the three text
// rows ASCII, and the rest unsigned short. Five rows use OwnDesc with their own text, and OwnDesc
// combines with the Exiv2 printer on WhiteBalance, BlurWarning and DynamicRangeSetting.
std::span<const TagRow> ExifFujifilmMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0000, .name = "Version", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0010, .name = "SerialNumber", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x1000, .name = "Quality", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x1001, .name = "Sharpness", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1002, .name = "WhiteBalance", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "White balance", .valueSource = Exiv2Printer},
        {.id = 0x1003, .name = "Color", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1004, .name = "Tone", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1010, .name = "FlashMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1011, .name = "FlashStrength", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0x1020, .name = "Macro", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1021, .name = "FocusMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1030, .name = "SlowSync", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1031, .name = "PictureMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1100, .name = "Continuous", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1101, .name = "SequenceNumber", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x1210, .name = "FinePixColor", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1300, .name = "BlurWarning", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "Blur Warning", .valueSource = Exiv2Printer},
        {.id = 0x1301, .name = "FocusWarning", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1302, .name = "ExposureWarning", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1400, .name = "DynamicRange", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1401, .name = "FilmMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1402, .name = "DynamicRangeSetting", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "Dynamic range setting", .valueSource = Exiv2Printer},
        {.id = 0x1403, .name = "DevelopmentDynamicRange", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x1404, .name = "MinFocalLength", .type = IMI_TYPE_URATIONAL, .descSource = OwnDesc, .description = "SMinimum focal length"},
        {.id = 0x1405, .name = "MaxFocalLength", .type = IMI_TYPE_URATIONAL, .descSource = OwnDesc, .description = "SMaximum focal length"},
        {.id = 0x1406, .name = "MaxApertureAtMinFocal", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x1407, .name = "MaxApertureAtMaxFocal", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x8000, .name = "FileSource", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x8002, .name = "OrderNumber", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x8003, .name = "FrameNumber", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
