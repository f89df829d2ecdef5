// Tag table data (generated; keep the rows in table order).

#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

constexpr EnumValue kMinoltaMNLensID[] = {
    {128, "TAMRON 18-200, 28-300 | 80-300mm F3.5-6.3"},
};

std::span<const TagRow> ExifMinoltaMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0000, "Version", 7, 0, 0, 0, Exiv2Desc},
        {0x0001, "CameraSettingsStdOld", 7, 0, 0, 0, Exiv2Desc},
        {0x0003, "CameraSettingsStdNew", 7, 0, 0, 0, Exiv2Desc},
        {0x0004, "CameraSettings7D", 7, 0, 0, 0, Exiv2Desc},
        {0x0018, "ImageStabilizationData", 7, 0, 0, 0, Exiv2Desc},
        {0x0040, "CompressedImageSize", 4, 0, 0, 0, Exiv2Desc},
        {0x0081, "Thumbnail", 7, 0, 0, 0, Exiv2Desc},
        {0x0088, "ThumbnailOffset", 4, 0, 0, 0, Exiv2Desc},
        {0x0089, "ThumbnailLength", 4, 0, 0, 0, Exiv2Desc},
        {0x0101, "ColorMode", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0102, "Quality", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0107, "ImageStabilization", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x010a, "ZoneMatching", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x010b, "ColorTemperature", 4, 0, 0, 0, Exiv2Desc},
        {0x010c, "LensID", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer, kMinoltaMNLensID},
        {0x0114, "CameraSettings5D", 7, 0, 0, 0, Exiv2Desc},
        {0x0e00, "PrintIM", 7, 0, 0, 0, Exiv2Desc},
        {0x0f00, "CameraSettingsZ1", 7, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifMinolta5DCSTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x000a, "ExposureMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x000c, "ImageSize", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x000d, "Quality", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x000e, "WhiteBalance", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x001a, "FocusPosition", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x001b, "FocusArea", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x001f, "Flash", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0025, "MeteringMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0026, "ISOSpeed", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0030, "Sharpness", 3, 0, 0, 0, Exiv2Desc},
        {0x0031, "Contrast", 3, 0, 0, 0, Exiv2Desc},
        {0x0032, "Saturation", 3, 0, 0, 0, Exiv2Desc},
        {0x0035, "ExposureTime", 3, 0, 0, 0, Exiv2Desc},
        {0x0036, "FNumber", 3, 0, 0, 0, OwnDesc, "F number"},
        {0x0037, "FreeMemoryCardImages", 3, 0, 0, 0, Exiv2Desc},
        {0x0038, "ExposureRevision", 3, 0, 0, 0, Exiv2Desc},
        {0x0048, "FocusMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0049, "ColorTemperature", 3, 0, 0, 0, Exiv2Desc},
        {0x0050, "Rotation", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x009e, "AFMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x00ae, "ImageNumber", 3, 0, 0, 0, Exiv2Desc},
        {0x00b0, "NoiseReduction", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x00bd, "ImageStabilization", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifMinolta7DCSTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0000, "ExposureMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0002, "ImageSize", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0003, "Quality", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0004, "WhiteBalance", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x000e, "FocusMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0010, "AFPoints", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0015, "Flash", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0016, "FlashMode", 3, 0, 0, 0, Exiv2Desc},
        {0x001c, "ISOSpeed", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x001e, "ExposureCompensation", 3, 0, 0, 0, Exiv2Desc},
        {0x0025, "ColorSpace", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0026, "Sharpness", 3, 0, 0, 0, Exiv2Desc},
        {0x0027, "Contrast", 3, 0, 0, 0, Exiv2Desc},
        {0x0028, "Saturation", 3, 0, 0, 0, Exiv2Desc},
        {0x002d, "FreeMemoryCardImages", 3, 0, 0, 0, Exiv2Desc},
        {0x003f, "ColorTemperature", 3, 0, 0, 0, Exiv2Desc},
        {0x0040, "Hue", 3, 0, 0, 0, Exiv2Desc},
        {0x0046, "Rotation", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0047, "FNumber", 3, 0, 0, 0, OwnDesc, "F number"},
        {0x0048, "ExposureTime", 3, 0, 0, 0, Exiv2Desc},
        {0x005e, "ImageNumber", 3, 0, 0, 0, Exiv2Desc},
        {0x0060, "NoiseReduction", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0071, "ImageStabilization", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0075, "ZoneMatchingOn", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifMinoltaNewCSTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0001, "ExposureMode", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0002, "FlashMode", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0003, "WhiteBalance", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0004, "ImageSize", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0005, "Quality", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0006, "DriveMode", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0007, "MeteringMode", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x000b, "MacroMode", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x000c, "DigitalZoom", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x000e, "BracketStep", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0010, "IntervalLength", 4, 0, 0, 0, Exiv2Desc},
        {0x0011, "IntervalNumber", 4, 0, 0, 0, Exiv2Desc},
        {0x0013, "FocusDistance", 4, 0, 0, 0, Exiv2Desc},
        {0x0014, "Flash", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0017, "MaxAperture", 4, 0, 0, 0, Exiv2Desc},
        {0x001a, "FileNumberMemory", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x001b, "ImageNumber", 4, 0, 0, 0, Exiv2Desc},
        {0x001f, "Saturation", 4, 0, 0, 0, Exiv2Desc},
        {0x0020, "Contrast", 4, 0, 0, 0, Exiv2Desc},
        {0x0021, "Sharpness", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0022, "SubjectProgram", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0024, "ISOSpeed", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0025, "MinoltaModel", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0026, "IntervalMode", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0027, "FolderName", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0028, "ColorMode", 4, 0, 0, 0, OwnDesc, "Color mode", Exiv2Printer},
        {0x0029, "ColorFilter", 4, 0, 0, 0, Exiv2Desc},
        {0x002a, "BWFilter", 4, 0, 0, 0, Exiv2Desc},
        {0x002b, "InternalFlash", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x002d, "SpotFocusPointX", 4, 0, 0, 0, Exiv2Desc},
        {0x002e, "SpotFocusPointY", 4, 0, 0, 0, Exiv2Desc},
        {0x002f, "WideFocusZone", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0030, "FocusMode", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0031, "FocusArea", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0032, "DECPosition", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0033, "ColorProfile", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0034, "DataImprint", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x003f, "FlashMetering", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
