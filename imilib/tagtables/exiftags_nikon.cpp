// Tag table data (generated; keep the rows in table order).

#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

std::span<const TagRow> ExifNikon1MNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0001, "Version", 7, 0, 0, 0, Exiv2Desc},
        {0x0003, "ColorMode", 2, 0, 0, 0, Exiv2Desc},
        {0x0004, "Quality", 2, 0, 0, 0, Exiv2Desc},
        {0x0005, "WhiteBalance", 2, 0, 0, 0, Exiv2Desc},
        {0x0006, "Sharpening", 2, 0, 0, 0, Exiv2Desc},
        {0x0008, "FlashSetting", 2, 0, 0, 0, Exiv2Desc},
        {0x000f, "ISOSelection", 2, 0, 0, 0, Exiv2Desc},
        {0x0010, "DataDump", 7, 0, 0, 0, Exiv2Desc},
        {0x0080, "ImageAdjustment", 2, 0, 0, 0, OwnDesc, "Image adjustment"},
        {0x0082, "AuxiliaryLens", 2, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifNikon2MNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0002, "0x0002", 2, 0, 0, 0, Exiv2Desc},
        {0x0003, "Quality", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0004, "ColorMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0005, "ImageAdjustment", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0006, "ISOSpeed", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0007, "WhiteBalance", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0008, "Focus", 5, 0, 0, 0, Exiv2Desc},
        {0x000b, "AuxiliaryLens", 3, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifNikon3MNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0003, "ColorMode", 2, 0, 0, 0, Exiv2Desc},
        {0x0004, "Quality", 2, 0, 0, 0, OwnDesc, "image quality setting"},
        {0x0005, "WhiteBalance", 2, 0, 0, 0, Exiv2Desc},
        {0x0006, "Sharpening", 2, 0, 0, 0, Exiv2Desc},
        {0x0008, "FlashSetting", 2, 0, 0, 0, Exiv2Desc},
        {0x0009, "FlashDevice", 2, 0, 0, 0, Exiv2Desc},
        {0x000a, "0x000a", 5, 0, 0, 0, Exiv2Desc},
        {0x000b, "WhiteBalanceBias", 9, 0, 0, 0, Exiv2Desc},
        {0x000c, "ColorBalance1", 5, 0, 0, 0, Exiv2Desc},
        {0x000d, "ProgramShift", 7, 0, 0, 0, Exiv2Desc},
        {0x000e, "ExposureDiff", 7, 0, 0, 0, Exiv2Desc},
        {0x000f, "ISOSelection", 2, 0, 0, 0, Exiv2Desc},
        {0x0010, "DataDump", 7, 0, 0, 0, Exiv2Desc},
        {0x0011, "Preview", 7, 0, 0, 0, Exiv2Desc},
        {0x0012, "FlashComp", 7, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0016, "ImageBoundary", 3, 0, 0, 0, Exiv2Desc},
        {0x0018, "FlashBracketComp", 7, 0, 0, 0, OwnDesc, "Flash bracket comp", Exiv2Printer},
        {0x0019, "ExposureBracketComp", 10, 0, 0, 0, Exiv2Desc},
        {0x001a, "ImageProcessing", 2, 0, 0, 0, Exiv2Desc},
        {0x001b, "CropHiSpeed", 3, 0, 0, 0, Exiv2Desc},
        {0x001d, "SerialNumber", 2, 0, 0, 0, OwnDesc, "Serial number"},
        {0x001e, "ColorSpace", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x001f, "VRInfo", 7, 0, 0, 0, Exiv2Desc},
        {0x0020, "ImageAuthentication", 1, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0022, "ActiveDLighting", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0023, "PictureControl", 7, 0, 0, 0, OwnDesc, "Picture control"},
        {0x0024, "WorldTime", 7, 0, 0, 0, Exiv2Desc},
        {0x0025, "ISOInfo", 7, 0, 0, 0, Exiv2Desc},
        {0x002a, "VignetteControl", 3, 0, 0, 0, OwnDesc, "Vignette Control", Exiv2Printer},
        {0x0080, "ImageAdjustment", 2, 0, 0, 0, Exiv2Desc},
        {0x0081, "ToneComp", 2, 0, 0, 0, Exiv2Desc},
        {0x0082, "AuxiliaryLens", 2, 0, 0, 0, Exiv2Desc},
        {0x0087, "FlashMode", 1, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x008a, "AutoBracketRelease", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x008c, "ToneCurve", 7, 0, 0, 0, Exiv2Desc},
        {0x008f, "SceneMode", 2, 0, 0, 0, Exiv2Desc},
        {0x0090, "LightSource", 2, 0, 0, 0, Exiv2Desc},
        {0x0091, "ShotInfo", 7, 0, 0, 0, Exiv2Desc},
        {0x0092, "HueAdjustment", 3, 0, 0, 0, Exiv2Desc},
        {0x0093, "NEFCompression", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0094, "Saturation", 3, 0, 0, 0, Exiv2Desc},
        {0x0095, "NoiseReduction", 2, 0, 0, 0, Exiv2Desc},
        {0x0096, "CompressionCurve", 7, 0, 0, 0, Exiv2Desc},
        {0x0097, "ColorBalance2", 7, 0, 0, 0, OwnDesc, "Color valance 2"},
        {0x0099, "RawImageCenter", 3, 0, 0, 0, Exiv2Desc},
        {0x009c, "SceneAssist", 2, 0, 0, 0, Exiv2Desc},
        {0x00a0, "SerialNO", 2, 0, 0, 0, Exiv2Desc},
        {0x00a2, "ImageDataSize", 4, 0, 0, 0, Exiv2Desc},
        {0x00a5, "ImageCount", 4, 0, 0, 0, Exiv2Desc},
        {0x00a6, "DeleteImageCount", 4, 0, 0, 0, Exiv2Desc},
        {0x00a7, "ShutterCount", 4, 0, 0, 0, Exiv2Desc},
        {0x00a8, "FlashInfo", 7, 0, 0, 0, Exiv2Desc},
        {0x00a9, "ImageOptimization", 2, 0, 0, 0, Exiv2Desc},
        {0x00ab, "VariProgram", 2, 0, 0, 0, Exiv2Desc},
        {0x00ac, "ImageStabilization", 2, 0, 0, 0, Exiv2Desc},
        {0x00ad, "AFResponse", 2, 0, 0, 0, Exiv2Desc},
        {0x00b0, "MultiExposure", 7, 0, 0, 0, Exiv2Desc},
        {0x00b1, "HighISONoiseReduction", 3, 0, 0, 0, OwnDesc, "High ISO noise reduction", Exiv2Printer},
        {0x00b3, "ToningEffect", 2, 0, 0, 0, Exiv2Desc},
        {0x00b7, "AFInfo", 7, 0, 0, 0, Exiv2Desc},
        {0x00b8, "FileInfo", 7, 0, 0, 0, Exiv2Desc},
        {0x0e00, "PrintIM", 7, 0, 0, 0, Exiv2Desc},
        {0x0e01, "CaptureData", 7, 0, 0, 0, Exiv2Desc},
        {0x0e09, "CaptureVersion", 2, 0, 0, 0, Exiv2Desc},
        {0x0e0e, "CaptureOffsets", 7, 0, 0, 0, Exiv2Desc},
        {0x0e10, "ScanIFD", 7, 0, 0, 0, Exiv2Desc},
        {0x0e1d, "CCProfile", 7, 0, 0, 0, OwnDesc, "CC Profile"},
        {0x0e1e, "CaptureOutput", 7, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
