// Minolta maker-note tags, in registry order: each table is one group's child list.
#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

// One lens label keyed 128. The LensID row in ExifMinoltaMNTags pairs this array with valueSource
// Exiv2Printer. Every other row in these files that sets valueTexts uses OwnValues, so this is the
// only such pairing in the tables.
constexpr EnumValue kMinoltaMNLensID[] = {
    {128, "TAMRON 18-200, 28-300 | 80-300mm F3.5-6.3"},
};

// Minolta maker-note rows, with ids ascending from 0x0000 to 0x0f00. Version, the CameraSettings
// rows, ImageStabilizationData, Thumbnail and PrintIM are UNDEFINED, so this table gives their
// contents no fields. Per-field camera-settings tables exist as the separate Minolta5DCS,
// Minolta7DCS and MinoltaNewCS groups in ExifGroups, while MinoltaOldCS there has an empty table.
// ColorMode, Quality, ImageStabilization, ZoneMatching and LensID use Exiv2Printer;
// ColorTemperature and the size and thumbnail offset rows do not. No row sets flags, counts or
// converters.
std::span<const TagRow> ExifMinoltaMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0000, .name = "Version", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0001, .name = "CameraSettingsStdOld", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0003, .name = "CameraSettingsStdNew", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0004, .name = "CameraSettings7D", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0018, .name = "ImageStabilizationData", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0040, .name = "CompressedImageSize", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0081, .name = "Thumbnail", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0088, .name = "ThumbnailOffset", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0089, .name = "ThumbnailLength", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0101, .name = "ColorMode", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0102, .name = "Quality", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0107, .name = "ImageStabilization", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x010a, .name = "ZoneMatching", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x010b, .name = "ColorTemperature", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x010c, .name = "LensID", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer, .valueTexts = kMinoltaMNLensID},
        {.id = 0x0114, .name = "CameraSettings5D", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0e00, .name = "PrintIM", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0f00, .name = "CameraSettingsZ1", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

// Camera-settings rows for the Minolta5DCS group, all USHORT, with sparse ascending ids from
// 0x000a to 0x00bd. The same names recur in ExifMinolta7DCSTags at other ids: Quality is 0x000d
// here but 0x0003 there, and ExposureMode is 0x000a against 0x0000. A name alone therefore does
// not pick out a row across groups. FNumber is the only row with OwnDesc and inline text.
// Sharpness, Contrast, Saturation, ExposureTime, ColorTemperature, FreeMemoryCardImages,
// ExposureRevision and ImageNumber leave valueSource unset, while the mode and setting rows use
// Exiv2Printer.
std::span<const TagRow> ExifMinolta5DCSTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x000a, .name = "ExposureMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x000c, .name = "ImageSize", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x000d, .name = "Quality", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x000e, .name = "WhiteBalance", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x001a, .name = "FocusPosition", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x001b, .name = "FocusArea", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x001f, .name = "Flash", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0025, .name = "MeteringMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0026, .name = "ISOSpeed", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0030, .name = "Sharpness", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0031, .name = "Contrast", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0032, .name = "Saturation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0035, .name = "ExposureTime", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0036, .name = "FNumber", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "F number"},
        {.id = 0x0037, .name = "FreeMemoryCardImages", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0038, .name = "ExposureRevision", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0048, .name = "FocusMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0049, .name = "ColorTemperature", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0050, .name = "Rotation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x009e, .name = "AFMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x00ae, .name = "ImageNumber", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x00b0, .name = "NoiseReduction", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x00bd, .name = "ImageStabilization", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
    };
    // clang-format on
    return rows;
}

// Minolta7DCS rows, again all USHORT and ascending, but starting at 0x0000. FNumber at 0x0047
// repeats the OwnDesc text used in the 5D table. Several rows, FlashMode among them, have no value
// source, yet FlashMode in ExifMinoltaNewCSTags (0x0002) uses Exiv2Printer, so the same name can
// be handled differently per group. ISOSpeed sits at 0x001c here, at 0x0026 in the 5D table and at
// 0x0024 in the new-style one. AFPoints and ZoneMatchingOn appear only in this group among the
// Minolta camera-settings tables.
std::span<const TagRow> ExifMinolta7DCSTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0000, .name = "ExposureMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0002, .name = "ImageSize", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0003, .name = "Quality", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0004, .name = "WhiteBalance", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x000e, .name = "FocusMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0010, .name = "AFPoints", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0015, .name = "Flash", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0016, .name = "FlashMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x001c, .name = "ISOSpeed", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x001e, .name = "ExposureCompensation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0025, .name = "ColorSpace", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0026, .name = "Sharpness", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0027, .name = "Contrast", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0028, .name = "Saturation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x002d, .name = "FreeMemoryCardImages", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x003f, .name = "ColorTemperature", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0040, .name = "Hue", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0046, .name = "Rotation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0047, .name = "FNumber", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "F number"},
        {.id = 0x0048, .name = "ExposureTime", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x005e, .name = "ImageNumber", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0060, .name = "NoiseReduction", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0071, .name = "ImageStabilization", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0075, .name = "ZoneMatchingOn", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
    };
    // clang-format on
    return rows;
}

// MinoltaNewCS rows: every one is ULONG rather than USHORT, with ids ascending from 0x0001 to
// 0x003f. ColorMode combines OwnDesc text with Exiv2Printer, showing that description source and
// value source are set independently on each row. Sharpness uses Exiv2Printer here, unlike the
// Sharpness rows of the 5D and 7D tables, while Saturation and Contrast do not. IntervalLength,
// IntervalNumber, FocusDistance, MaxAperture, ImageNumber, ColorFilter, BWFilter and the two
// SpotFocusPoint coordinates also have no value source. No row sets flags, counts or converters.
std::span<const TagRow> ExifMinoltaNewCSTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0001, .name = "ExposureMode", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0002, .name = "FlashMode", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0003, .name = "WhiteBalance", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0004, .name = "ImageSize", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0005, .name = "Quality", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0006, .name = "DriveMode", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0007, .name = "MeteringMode", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x000b, .name = "MacroMode", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x000c, .name = "DigitalZoom", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x000e, .name = "BracketStep", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0010, .name = "IntervalLength", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0011, .name = "IntervalNumber", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0013, .name = "FocusDistance", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0014, .name = "Flash", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0017, .name = "MaxAperture", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x001a, .name = "FileNumberMemory", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x001b, .name = "ImageNumber", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x001f, .name = "Saturation", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0020, .name = "Contrast", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0021, .name = "Sharpness", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0022, .name = "SubjectProgram", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0024, .name = "ISOSpeed", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0025, .name = "MinoltaModel", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0026, .name = "IntervalMode", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0027, .name = "FolderName", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0028, .name = "ColorMode", .type = IMI_TYPE_ULONG, .descSource = OwnDesc, .description = "Color mode", .valueSource = Exiv2Printer},
        {.id = 0x0029, .name = "ColorFilter", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x002a, .name = "BWFilter", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x002b, .name = "InternalFlash", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x002d, .name = "SpotFocusPointX", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x002e, .name = "SpotFocusPointY", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x002f, .name = "WideFocusZone", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0030, .name = "FocusMode", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0031, .name = "FocusArea", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0032, .name = "DECPosition", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0033, .name = "ColorProfile", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0034, .name = "DataImprint", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x003f, .name = "FlashMetering", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
