// Canon maker-note tags, in registry order: each table is one group's child list.
#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

// Returns the 23 maker-note rows as a span over a static constexpr array, so the span stays valid
// for the whole program and the table is fixed at compile time. Ids ascend with gaps, so 0x000b,
// 0x0011 and most ids from 0x0013 to 0x008f have no row. Rows without descSource, such as
// CanonColorInfoD30 and LensType, keep the TagRow default for it. FlashInfo is the one row with
// its own description, and ModelID is the one row whose value goes through the Exiv2 printer.
std::span<const TagRow> ExifCanonMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0001, .name = "CameraSettings", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0002, .name = "FocalLength", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0003, .name = "FlashInfo", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "Flash information"},
        {.id = 0x0004, .name = "ShotInfo", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0005, .name = "Panorama", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0006, .name = "ImageType", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0007, .name = "FirmwareVersion", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0008, .name = "FileNumber", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0009, .name = "OwnerName", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x000a, .name = "CanonColorInfoD30", .type = IMI_TYPE_USHORT},
        {.id = 0x000c, .name = "SerialNumber", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x000d, .name = "LensInfo1D", .type = IMI_TYPE_USHORT},
        {.id = 0x000e, .name = "FileLength", .type = IMI_TYPE_ULONG},
        {.id = 0x000f, .name = "CustomFunctions10D", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0010, .name = "ModelID", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0012, .name = "PictureInfo", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0090, .name = "CustomFunctions", .type = IMI_TYPE_USHORT},
        {.id = 0x0093, .name = "FileInfo", .type = IMI_TYPE_USHORT},
        {.id = 0x0095, .name = "LensType", .type = IMI_TYPE_UNDEFINED},
        {.id = 0x00a0, .name = "CanonColorInfo", .type = IMI_TYPE_USHORT},
        {.id = 0x00a9, .name = "WhiteBalanceTable", .type = IMI_TYPE_USHORT},
        {.id = 0x00ae, .name = "ColorTemperature", .type = IMI_TYPE_USHORT},
        {.id = 0x00b6, .name = "PreviewImageInfo", .type = IMI_TYPE_USHORT},
    };
    // clang-format on
    return rows;
}

// Holds 27 camera-settings rows, all unsigned short and all taking Exiv2's description. Ids skip
// 0x0006, 0x0008, 0x0009, 0x0015 to 0x001b and others, so a row's place in the array is not its
// id. Most rows also take the Exiv2 printer for their value; Selftimer, DisplayAperture, the two
// zoom widths and ColorTone do not, and so keep the TagRow default value source.
std::span<const TagRow> ExifCanonCSTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0001, .name = "Macro", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0002, .name = "Selftimer", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0003, .name = "Quality", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0004, .name = "FlashMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0005, .name = "DriveMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0007, .name = "FocusMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x000a, .name = "ImageSize", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x000b, .name = "EasyMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x000c, .name = "DigitalZoom", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x000d, .name = "Contrast", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x000e, .name = "Saturation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x000f, .name = "Sharpness", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0010, .name = "ISOSpeed", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0011, .name = "MeteringMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0012, .name = "FocusType", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0013, .name = "AFPoint", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0014, .name = "ExposureProgram", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x001c, .name = "FlashActivity", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x001d, .name = "FlashDetails", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0020, .name = "FocusContinuous", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0021, .name = "AESetting", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0022, .name = "ImageStabilization", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0023, .name = "DisplayAperture", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0024, .name = "ZoomSourceWidth", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0025, .name = "ZoomTargetWidth", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0028, .name = "PhotoEffect", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x002a, .name = "ColorTone", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

// Only two shot-info rows, WhiteBalance at 0x0007 and FlashBias at 0x000f, and both take Exiv2's
// description and printer. Any other id has no child entry in this group. The array is static
// constexpr like the other tables, so the returned span never dangles.
std::span<const TagRow> ExifCanonSITags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0007, .name = "WhiteBalance", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x000f, .name = "FlashBias", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
    };
    // clang-format on
    return rows;
}

// Custom-function rows cover every id from 0x0001 to 0x000f without a gap, all unsigned short.
// None sets valueSource, so every row keeps the TagRow default there. MirrorLockup and
// ExposureLevelIncrements supply their own description text through OwnDesc; the other thirteen
// take Exiv2's.
std::span<const TagRow> ExifCanonCFTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0001, .name = "NoiseReduction", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0002, .name = "ShutterAeLock", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0003, .name = "MirrorLockup", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "PMirror lockup"},
        {.id = 0x0004, .name = "ExposureLevelIncrements", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "Exposure Level Increments"},
        {.id = 0x0005, .name = "AFAssist", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0006, .name = "FlashSyncSpeedAv", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0007, .name = "AEBSequence", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0008, .name = "ShutterCurtainSync", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0009, .name = "LensAFStopButton", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x000a, .name = "FillFlashAutoReduction", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x000b, .name = "MenuButtonReturn", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x000c, .name = "SetButtonFunction", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x000d, .name = "SensorCleaning", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x000e, .name = "SuperimposedDisplay", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x000f, .name = "ShutterReleaseNoCFCard", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

// Picture-info rows: the four width and height ids, 0x0002 to 0x0005, take only Exiv2's
// description, while the two AFPointsUsed rows at 0x0016 and 0x001a also take its printer.
std::span<const TagRow> ExifCanonPITags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0002, .name = "ImageWidth", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0003, .name = "ImageHeight", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0004, .name = "ImageWidthAsShot", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0005, .name = "ImageHeightAsShot", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0016, .name = "AFPointsUsed", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x001a, .name = "AFPointsUsed20D", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
    };
    // clang-format on
    return rows;
}

// Two panorama rows: PanoramaFrame takes Exiv2's description and keeps the TagRow default value
// source, while PanoramaDirection also goes through Exiv2's printer.
std::span<const TagRow> ExifCanonPaITags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0002, .name = "PanoramaFrame", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0005, .name = "PanoramaDirection", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
