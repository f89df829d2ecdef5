// Tag table data (generated; keep the rows in table order).

#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

std::span<const TagRow> ExifOlympusMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0100, "ThumbnailImage", 7, 0, 0, 0, Exiv2Desc},
        {0x0201, "Quality", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0202, "Macro", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0203, "BWMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0205, "FocalPlaneDiagonal", 5, 0, 0, 0, Exiv2Desc},
        {0x0206, "LensDistortionParams", 9, 0, 0, 0, Exiv2Desc},
        {0x0207, "FirmwareVersion", 2, 0, 0, 0, Exiv2Desc},
        {0x0208, "PictureInfo", 2, 0, 0, 0, Exiv2Desc},
        {0x0209, "CameraID", 7, 0, 0, 0, Exiv2Desc},
        {0x0300, "PreCaptureFrames", 3, 0, 0, 0, Exiv2Desc},
        {0x0302, "OneTouchWB", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0404, "SerialNumber", 2, 0, 0, 0, Exiv2Desc},
        {0x0e00, "PrintIM", 7, 0, 0, 0, Exiv2Desc},
        {0x0f00, "DataDump1", 7, 0, 0, 0, Exiv2Desc},
        {0x0f01, "DataDump2", 7, 0, 0, 0, Exiv2Desc},
        {0x1000, "ShutterSpeed", 10, 0, 0, 0, Exiv2Desc},
        {0x1001, "ISOSpeed", 10, 0, 0, 0, Exiv2Desc},
        {0x1002, "ApertureValue", 10, 0, 0, 0, Exiv2Desc},
        {0x1003, "Brightness", 10, 0, 0, 0, Exiv2Desc},
        {0x1004, "FlashMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1005, "FlashDevice", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1006, "Bracket", 10, 0, 0, 0, Exiv2Desc},
        {0x1007, "SensorTemperature", 3, 0, 0, 0, Exiv2Desc},
        {0x1008, "LensTemperature", 3, 0, 0, 0, Exiv2Desc},
        {0x100b, "FocusMode", 3, 0, 0, 0, OwnDesc, "FocusMode", Exiv2Printer},
        {0x100c, "FocusDistance", 5, 0, 0, 0, Exiv2Desc},
        {0x100d, "Zoom", 3, 0, 0, 0, Exiv2Desc},
        {0x100e, "MacroFocus", 3, 0, 0, 0, Exiv2Desc},
        {0x100f, "SharpnessFactor", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1010, "FlashChargeLevel", 3, 0, 0, 0, Exiv2Desc},
        {0x1011, "ColorMatrix", 3, 0, 0, 0, Exiv2Desc},
        {0x1012, "BlackLevel", 3, 0, 0, 0, Exiv2Desc},
        {0x1017, "RedBalance", 3, 0, 0, 0, Exiv2Desc},
        {0x1018, "BlueBalance", 3, 0, 0, 0, Exiv2Desc},
        {0x101a, "SerialNumber2", 2, 0, 0, 0, Exiv2Desc},
        {0x1023, "FlashBias", 10, 0, 0, 0, Exiv2Desc},
        {0x1026, "ExternalFlashBounce", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1027, "ExternalFlashZoom", 3, 0, 0, 0, Exiv2Desc},
        {0x1028, "ExternalFlashMode", 3, 0, 0, 0, Exiv2Desc},
        {0x1029, "Contrast", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x102b, "ColorControl", 3, 0, 0, 0, Exiv2Desc},
        {0x102c, "ValidBits", 3, 0, 0, 0, Exiv2Desc},
        {0x102d, "CoringFilter", 3, 0, 0, 0, Exiv2Desc},
        {0x102e, "ImageWidth", 4, 0, 0, 0, Exiv2Desc},
        {0x102f, "ImageHeight", 4, 0, 0, 0, Exiv2Desc},
        {0x1034, "CompressionRatio", 5, 0, 0, 0, Exiv2Desc},
        {0x1035, "Thumbnail", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1036, "ThumbnailOffset", 4, 0, 0, 0, Exiv2Desc},
        {0x1037, "ThumbnailLength", 4, 0, 0, 0, Exiv2Desc},
        {0x1039, "CCDScanMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x103a, "NoiseReduction", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x103b, "InfinityLensStep", 3, 0, 0, 0, Exiv2Desc},
        {0x103c, "NearLensStep", 3, 0, 0, 0, Exiv2Desc},
        {0x2010, "Equipment", 4, 0, 0, 0, Exiv2Desc},
        {0x2020, "CameraSettings", 4, 0, 0, 0, Exiv2Desc},
        {0x2030, "RawDevelopment", 4, 0, 0, 0, Exiv2Desc},
        {0x2031, "RawDevelopment2", 4, 0, 0, 0, Exiv2Desc},
        {0x2040, "ImageProcessing", 4, 0, 0, 0, Exiv2Desc},
        {0x2050, "FocusInfo", 4, 0, 0, 0, Exiv2Desc},
        {0x3000, "RawInfo", 4, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifOlympusCsMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0100, "PreviewImageValid", 4, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0101, "PreviewImageStart", 4, 0, 0, 0, Exiv2Desc},
        {0x0102, "PreviewImageLength", 4, 0, 0, 0, Exiv2Desc},
        {0x0200, "ExposureMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0201, "AELock", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0202, "MeteringMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0300, "MacroMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0301, "FocusMode", 3, 0, 0, 0, OwnDesc, "PFocus mode", Exiv2Printer},
        {0x0302, "FocusProcess", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0303, "AFSearch", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0304, "AFAreas", 4, 0, 0, 0, Exiv2Desc},
        {0x0400, "FlashMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0401, "FlashExposureComp", 10, 0, 0, 0, Exiv2Desc},
        {0x0500, "WhiteBalance", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0501, "WhiteBalanceTemperature", 3, 0, 0, 0, Exiv2Desc},
        {0x0502, "WhiteBalanceBracket", 9, 0, 0, 0, Exiv2Desc},
        {0x0503, "CustomSaturation", 9, 0, 0, 0, Exiv2Desc},
        {0x0504, "ModifiedSaturation", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0505, "ContrastSetting", 3, 0, 0, 0, Exiv2Desc},
        {0x0506, "SharpnessSetting", 3, 0, 0, 0, Exiv2Desc},
        {0x0507, "ColorSpace", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0509, "SceneMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x050a, "NoiseReduction", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x050b, "DistortionCorrection", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x050c, "ShadingCompensation", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x050d, "CompressionFactor", 5, 0, 0, 0, Exiv2Desc},
        {0x0520, "PictureMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0521, "PictureModeSaturation", 3, 0, 0, 0, Exiv2Desc},
        {0x0522, "PictureModeHue", 3, 0, 0, 0, Exiv2Desc},
        {0x0523, "PictureModeContrast", 3, 0, 0, 0, Exiv2Desc},
        {0x0524, "PictureModeSharpness", 3, 0, 0, 0, Exiv2Desc},
        {0x0525, "PictureModeBWFilter", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0526, "PictureModeTone", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0600, "DriveMode", 3, 0, 0, 0, Exiv2Desc},
        {0x0601, "PanoramaMode", 3, 0, 0, 0, Exiv2Desc},
        {0x0603, "Quality", 3, 0, 0, 0, OwnDesc, "Image Quality 2", Exiv2Printer},
        {0x0900, "ManometerPressure", 3, 0, 0, 0, Exiv2Desc},
        {0x0901, "ManometerReading", 3, 0, 0, 0, Exiv2Desc},
        {0x0902, "ExtendedWBDetect", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifOlympusEqMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0100, "CameraType", 2, 0, 0, 0, Exiv2Desc},
        {0x0101, "SerialNumber", 2, 0, 0, 0, Exiv2Desc},
        {0x0102, "InternalSerialNumber", 2, 0, 0, 0, Exiv2Desc},
        {0x0103, "FocalPlaneDiagonal", 5, 0, 0, 0, Exiv2Desc},
        {0x0104, "BodyFirmwareVersion", 4, 0, 0, 0, Exiv2Desc},
        {0x0201, "LensType", 1, 0, 0, 0, Exiv2Desc},
        {0x0202, "LensSerialNumber", 2, 0, 0, 0, Exiv2Desc},
        {0x0204, "LensFirmwareVersion", 4, 0, 0, 0, Exiv2Desc},
        {0x0205, "MaxApertureAtMinFocal", 3, 0, 0, 0, Exiv2Desc},
        {0x0206, "MaxApertureAtMaxFocal", 3, 0, 0, 0, Exiv2Desc},
        {0x0207, "MinFocalLength", 3, 0, 0, 0, Exiv2Desc},
        {0x0208, "MaxFocalLength", 3, 0, 0, 0, Exiv2Desc},
        {0x020a, "MaxApertureAtCurrentFocal", 3, 0, 0, 0, Exiv2Desc},
        {0x020b, "LensProperties", 3, 0, 0, 0, Exiv2Desc},
        {0x0301, "Extender", 1, 0, 0, 0, Exiv2Desc},
        {0x0302, "ExtenderSerialNumber", 2, 0, 0, 0, Exiv2Desc},
        {0x0303, "ExtenderModel", 2, 0, 0, 0, Exiv2Desc},
        {0x0304, "ExtenderFirmwareVersion", 4, 0, 0, 0, OwnDesc, "Extender firmware version"},
        {0x1000, "FlashType", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1001, "FlashModel", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1002, "FlashFirmwareVersion", 4, 0, 0, 0, Exiv2Desc},
        {0x1003, "FlashSerialNumber", 2, 0, 0, 0, OwnDesc, "Flash serial number"},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifOlympusRdMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0100, "ExposureBiasValue", 10, 0, 0, 0, Exiv2Desc},
        {0x0101, "WhiteBalanceValue", 3, 0, 0, 0, Exiv2Desc},
        {0x0102, "WBFineAdjustment", 9, 0, 0, 0, Exiv2Desc},
        {0x0103, "GrayPoint", 3, 0, 0, 0, Exiv2Desc},
        {0x0104, "SaturationEmphasis", 9, 0, 0, 0, Exiv2Desc},
        {0x0105, "MemoryColorEmphasis", 3, 0, 0, 0, Exiv2Desc},
        {0x0106, "ContrastValue", 9, 0, 0, 0, Exiv2Desc},
        {0x0107, "SharpnessValue", 9, 0, 0, 0, Exiv2Desc},
        {0x0108, "ColorSpace", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0109, "Engine", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x010a, "NoiseReduction", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x010b, "EditStatus", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x010c, "Settings", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifOlimpusRd2MNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0100, "ExposureBiasValue", 10, 0, 0, 0, Exiv2Desc},
        {0x0101, "WhiteBalance", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0102, "WhiteBalanceValue", 3, 0, 0, 0, Exiv2Desc},
        {0x0103, "WBFineAdjustment", 3, 0, 0, 0, OwnDesc, "WB fine adjustment"},
        {0x0104, "GrayPoint", 3, 0, 0, 0, Exiv2Desc},
        {0x0105, "ContrastValue", 9, 0, 0, 0, Exiv2Desc},
        {0x0106, "SharpnessValue", 9, 0, 0, 0, Exiv2Desc},
        {0x0107, "SaturationEmphasis", 9, 0, 0, 0, Exiv2Desc},
        {0x0108, "MemoryColorEmphasis", 3, 0, 0, 0, Exiv2Desc},
        {0x0109, "ColorSpace", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x010a, "NoiseReduction", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x010b, "Engine", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x010c, "PictureMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x010d, "PMSaturation", 9, 0, 0, 0, Exiv2Desc},
        {0x010e, "PMContrast", 9, 0, 0, 0, Exiv2Desc},
        {0x010f, "PMSharpness", 9, 0, 0, 0, Exiv2Desc},
        {0x0110, "PM_BWFilter", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0111, "PMPictureTone", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0112, "Gradation", 9, 0, 0, 0, Exiv2Desc},
        {0x0113, "Saturation", 9, 0, 0, 0, Exiv2Desc},
        {0x0119, "AutoGradation", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0120, "PMNoiseFilter", 3, 0, 0, 0, OwnDesc, "PM noise filter"},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifOlympusIpMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0100, "WB_RBLevels", 3, 0, 0, 0, Exiv2Desc},
        {0x0102, "WB_RBLevels3000K", 3, 0, 0, 0, Exiv2Desc},
        {0x0103, "WB_RBLevels3300K", 3, 0, 0, 0, Exiv2Desc},
        {0x0104, "WB_RBLevels3600K", 3, 0, 0, 0, Exiv2Desc},
        {0x0105, "WB_RBLevels3900K", 3, 0, 0, 0, Exiv2Desc},
        {0x0106, "WB_RBLevels4000K", 3, 0, 0, 0, Exiv2Desc},
        {0x0107, "WB_RBLevels4300K", 3, 0, 0, 0, Exiv2Desc},
        {0x0108, "WB_RBLevels4500K", 3, 0, 0, 0, Exiv2Desc},
        {0x0109, "WB_RBLevels4800K", 3, 0, 0, 0, Exiv2Desc},
        {0x010a, "WB_RBLevels5300K", 3, 0, 0, 0, Exiv2Desc},
        {0x010b, "WB_RBLevels6000K", 3, 0, 0, 0, Exiv2Desc},
        {0x010c, "WB_RBLevels6600K", 3, 0, 0, 0, Exiv2Desc},
        {0x010d, "WB_RBLevels7500K", 3, 0, 0, 0, Exiv2Desc},
        {0x010e, "WB_RBLevelsCWB1", 3, 0, 0, 0, Exiv2Desc},
        {0x010f, "WB_RBLevelsCWB2", 3, 0, 0, 0, Exiv2Desc},
        {0x0110, "WB_RBLevelsCWB3", 3, 0, 0, 0, Exiv2Desc},
        {0x0111, "WB_RBLevelsCWB4", 3, 0, 0, 0, Exiv2Desc},
        {0x0113, "WB_GLevel3000K", 3, 0, 0, 0, Exiv2Desc},
        {0x0114, "WB_GLevel3300K", 3, 0, 0, 0, Exiv2Desc},
        {0x0115, "WB_GLevel3600K", 3, 0, 0, 0, Exiv2Desc},
        {0x0116, "WB_GLevel3900K", 3, 0, 0, 0, Exiv2Desc},
        {0x0117, "WB_GLevel4000K", 3, 0, 0, 0, Exiv2Desc},
        {0x0118, "WB_GLevel4300K", 3, 0, 0, 0, Exiv2Desc},
        {0x0119, "WB_GLevel4500K", 3, 0, 0, 0, Exiv2Desc},
        {0x011a, "WB_GLevel4800K", 3, 0, 0, 0, Exiv2Desc},
        {0x011b, "WB_GLevel5300K", 3, 0, 0, 0, Exiv2Desc},
        {0x011c, "WB_GLevel6000K", 3, 0, 0, 0, Exiv2Desc},
        {0x011d, "WB_GLevel6600K", 3, 0, 0, 0, Exiv2Desc},
        {0x011e, "WB_GLevel7500K", 3, 0, 0, 0, Exiv2Desc},
        {0x011f, "WB_GLevel", 3, 0, 0, 0, Exiv2Desc},
        {0x0200, "ColorMatrix", 3, 0, 0, 0, Exiv2Desc},
        {0x0300, "Enhancer", 3, 0, 0, 0, Exiv2Desc},
        {0x0301, "EnhancerValues", 3, 0, 0, 0, Exiv2Desc},
        {0x0310, "CoringFilter", 3, 0, 0, 0, Exiv2Desc},
        {0x0311, "CoringValues", 3, 0, 0, 0, Exiv2Desc},
        {0x0600, "BlackLevel", 3, 0, 0, 0, Exiv2Desc},
        {0x0610, "GainBase", 3, 0, 0, 0, Exiv2Desc},
        {0x0611, "ValidBits", 3, 0, 0, 0, Exiv2Desc},
        {0x0612, "CropLeft", 3, 0, 0, 0, Exiv2Desc},
        {0x0613, "CropTop", 3, 0, 0, 0, Exiv2Desc},
        {0x0614, "CropWidth", 4, 0, 0, 0, Exiv2Desc},
        {0x0615, "CropHeight", 4, 0, 0, 0, Exiv2Desc},
        {0x1010, "NoiseReduction", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1011, "DistortionCorrection", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1012, "ShadingCompensation", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1200, "FaceDetect", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1201, "FaceDetectArea", 9, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifOlympusFiMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0209, "AutoFocus", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0210, "SceneDetect", 3, 0, 0, 0, Exiv2Desc},
        {0x0211, "SceneArea", 4, 0, 0, 0, Exiv2Desc},
        {0x0212, "SceneDetectData", 4, 0, 0, 0, Exiv2Desc},
        {0x0300, "ZoomStepCount", 3, 0, 0, 0, Exiv2Desc},
        {0x0301, "FocusStepCount", 3, 0, 0, 0, Exiv2Desc},
        {0x0303, "FocusStepInfinity", 3, 0, 0, 0, Exiv2Desc},
        {0x0304, "FocusStepNear", 3, 0, 0, 0, Exiv2Desc},
        {0x0305, "FocusDistance", 5, 0, 0, 0, Exiv2Desc},
        {0x0308, "AFPoint", 3, 0, 0, 0, OwnDesc, "AF Point"},
        {0x1201, "ExternalFlash", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1203, "ExternalFlashGuideNumber", 10, 0, 0, 0, Exiv2Desc},
        {0x1204, "ExternalFlashBounce", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1205, "ExternalFlashZoom", 5, 0, 0, 0, Exiv2Desc},
        {0x1208, "InternalFlash", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1209, "ManualFlash", 3, 0, 0, 0, Exiv2Desc},
        {0x1500, "SensorTemperature", 9, 0, 0, 0, Exiv2Desc},
        {0x1600, "ImageStabilization", 7, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifOlympusFe1MNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0100, "BodyFirmwareVersion", 2, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifOlympusRiMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0000, "RawInfoVersion", 7, 0, 0, 0, Exiv2Desc},
        {0x0100, "WB_RBLevelsUsed", 3, 0, 0, 0, Exiv2Desc},
        {0x0110, "WB_RBLevelsAuto", 3, 0, 0, 0, Exiv2Desc},
        {0x0120, "WB_RBLevelsShade", 3, 0, 0, 0, Exiv2Desc},
        {0x0121, "WB_RBLevelsCloudy", 3, 0, 0, 0, Exiv2Desc},
        {0x0122, "WB_RBLevelsFineWeather", 3, 0, 0, 0, Exiv2Desc},
        {0x0123, "WB_RBLevelsTungsten", 3, 0, 0, 0, Exiv2Desc},
        {0x0124, "WB_RBLevelsEveningSunlight", 3, 0, 0, 0, Exiv2Desc},
        {0x0130, "WB_RBLevelsDaylightFluor", 3, 0, 0, 0, Exiv2Desc},
        {0x0131, "WB_RBLevelsDayWhiteFluor", 3, 0, 0, 0, Exiv2Desc},
        {0x0132, "WB_RBLevelsCoolWhiteFluor", 3, 0, 0, 0, Exiv2Desc},
        {0x0133, "WB_RBLevelsWhiteFluorescent", 3, 0, 0, 0, Exiv2Desc},
        {0x0200, "ColorMatrix2", 3, 0, 0, 0, Exiv2Desc},
        {0x0310, "CoringFilter", 3, 0, 0, 0, Exiv2Desc},
        {0x0311, "CoringValues", 3, 0, 0, 0, Exiv2Desc},
        {0x0600, "BlackLevel2", 3, 0, 0, 0, Exiv2Desc},
        {0x0601, "YCbCrCoefficients", 3, 0, 0, 0, Exiv2Desc},
        {0x0611, "ValidPixelDepth", 3, 0, 0, 0, Exiv2Desc},
        {0x0612, "CropLeft", 3, 0, 0, 0, Exiv2Desc},
        {0x0613, "CropTop", 3, 0, 0, 0, Exiv2Desc},
        {0x0614, "CropWidth", 4, 0, 0, 0, Exiv2Desc},
        {0x0615, "CropHeight", 4, 0, 0, 0, Exiv2Desc},
        {0x1000, "LightSource", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x1001, "WhiteBalanceComp", 9, 0, 0, 0, Exiv2Desc},
        {0x1010, "SaturationSetting", 9, 0, 0, 0, Exiv2Desc},
        {0x1011, "HueSetting", 9, 0, 0, 0, Exiv2Desc},
        {0x1012, "ContrastSetting", 9, 0, 0, 0, Exiv2Desc},
        {0x1013, "SharpnessSetting", 9, 0, 0, 0, Exiv2Desc},
        {0x2000, "CMExposureCompensation", 9, 0, 0, 0, Exiv2Desc},
        {0x2001, "CMWhiteBalance", 3, 0, 0, 0, Exiv2Desc},
        {0x2002, "CMWhiteBalanceComp", 9, 0, 0, 0, Exiv2Desc},
        {0x2010, "CMWhiteBalanceGrayPoint", 3, 0, 0, 0, Exiv2Desc},
        {0x2020, "CMSaturation", 9, 0, 0, 0, Exiv2Desc},
        {0x2021, "CMHue", 9, 0, 0, 0, Exiv2Desc},
        {0x2022, "CMContrast", 9, 0, 0, 0, Exiv2Desc},
        {0x2023, "CMSharpness", 9, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
