// Tag table data (generated; keep the rows in table order).

#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

std::span<const TagRow> ExifCanonMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0001, "CameraSettings", 3, 0, 0, 0, Exiv2Desc},
        {0x0002, "FocalLength", 3, 0, 0, 0, Exiv2Desc},
        {0x0003, "FlashInfo", 3, 0, 0, 0, OwnDesc, "Flash information"},
        {0x0004, "ShotInfo", 3, 0, 0, 0, Exiv2Desc},
        {0x0005, "Panorama", 3, 0, 0, 0, Exiv2Desc},
        {0x0006, "ImageType", 2, 0, 0, 0, Exiv2Desc},
        {0x0007, "FirmwareVersion", 2, 0, 0, 0, Exiv2Desc},
        {0x0008, "FileNumber", 4, 0, 0, 0, Exiv2Desc},
        {0x0009, "OwnerName", 2, 0, 0, 0, Exiv2Desc},
        {0x000a, "CanonColorInfoD30", 3, 0, 0, 0, NoDesc},
        {0x000c, "SerialNumber", 4, 0, 0, 0, Exiv2Desc},
        {0x000d, "LensInfo1D", 3, 0, 0, 0, NoDesc},
        {0x000e, "FileLength", 4, 0, 0, 0, NoDesc},
        {0x000f, "CustomFunctions10D", 3, 0, 0, 0, Exiv2Desc},
        {0x0010, "ModelID", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0012, "PictureInfo", 3, 0, 0, 0, Exiv2Desc},
        {0x0090, "CustomFunctions", 3, 0, 0, 0, NoDesc},
        {0x0093, "FileInfo", 3, 0, 0, 0, NoDesc},
        {0x0095, "LensType", 7, 0, 0, 0, NoDesc},
        {0x00a0, "CanonColorInfo", 3, 0, 0, 0, NoDesc},
        {0x00a9, "WhiteBalanceTable", 3, 0, 0, 0, NoDesc},
        {0x00ae, "ColorTemperature", 3, 0, 0, 0, NoDesc},
        {0x00b6, "PreviewImageInfo", 3, 0, 0, 0, NoDesc},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifCanonCSTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0001, "Macro", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0002, "Selftimer", 3, 0, 0, 0, Exiv2Desc},
        {0x0003, "Quality", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0004, "FlashMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0005, "DriveMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0007, "FocusMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x000a, "ImageSize", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x000b, "EasyMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x000c, "DigitalZoom", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x000d, "Contrast", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x000e, "Saturation", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x000f, "Sharpness", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0010, "ISOSpeed", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0011, "MeteringMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0012, "FocusType", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0013, "AFPoint", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0014, "ExposureProgram", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x001c, "FlashActivity", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x001d, "FlashDetails", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0020, "FocusContinuous", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0021, "AESetting", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0022, "ImageStabilization", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0023, "DisplayAperture", 3, 0, 0, 0, Exiv2Desc},
        {0x0024, "ZoomSourceWidth", 3, 0, 0, 0, Exiv2Desc},
        {0x0025, "ZoomTargetWidth", 3, 0, 0, 0, Exiv2Desc},
        {0x0028, "PhotoEffect", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x002a, "ColorTone", 3, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifCanonSITags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0007, "WhiteBalance", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x000f, "FlashBias", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifCanonCFTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0001, "NoiseReduction", 3, 0, 0, 0, Exiv2Desc},
        {0x0002, "ShutterAeLock", 3, 0, 0, 0, Exiv2Desc},
        {0x0003, "MirrorLockup", 3, 0, 0, 0, OwnDesc, "PMirror lockup"},
        {0x0004, "ExposureLevelIncrements", 3, 0, 0, 0, OwnDesc, "Exposure Level Increments"},
        {0x0005, "AFAssist", 3, 0, 0, 0, Exiv2Desc},
        {0x0006, "FlashSyncSpeedAv", 3, 0, 0, 0, Exiv2Desc},
        {0x0007, "AEBSequence", 3, 0, 0, 0, Exiv2Desc},
        {0x0008, "ShutterCurtainSync", 3, 0, 0, 0, Exiv2Desc},
        {0x0009, "LensAFStopButton", 3, 0, 0, 0, Exiv2Desc},
        {0x000a, "FillFlashAutoReduction", 3, 0, 0, 0, Exiv2Desc},
        {0x000b, "MenuButtonReturn", 3, 0, 0, 0, Exiv2Desc},
        {0x000c, "SetButtonFunction", 3, 0, 0, 0, Exiv2Desc},
        {0x000d, "SensorCleaning", 3, 0, 0, 0, Exiv2Desc},
        {0x000e, "SuperimposedDisplay", 3, 0, 0, 0, Exiv2Desc},
        {0x000f, "ShutterReleaseNoCFCard", 3, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifCanonPITags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0002, "ImageWidth", 3, 0, 0, 0, Exiv2Desc},
        {0x0003, "ImageHeight", 3, 0, 0, 0, Exiv2Desc},
        {0x0004, "ImageWidthAsShot", 3, 0, 0, 0, Exiv2Desc},
        {0x0005, "ImageHeightAsShot", 3, 0, 0, 0, Exiv2Desc},
        {0x0016, "AFPointsUsed", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x001a, "AFPointsUsed20D", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifCanonPaITags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0002, "PanoramaFrame", 3, 0, 0, 0, Exiv2Desc},
        {0x0005, "PanoramaDirection", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
