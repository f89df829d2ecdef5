// Olympus maker-note tags, in registry order: each table is one group's child list.
#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

// The main Olympus table holds 60 rows with ids ascending from 0x0100 to 0x3000. It is returned as
// a span over static constexpr storage, so the view stays valid after the call and repeated calls
// see the same rows. Only FocusMode (0x100b) takes OwnDesc. It also sets Exiv2Printer, so its
// initializer fills description before valueSource, as TagRow's declaration order requires.
// SerialNumber (0x0404) and SerialNumber2 (0x101a) are separate rows. ExifOlympusEqMNTags lists
// SerialNumber again at 0x0101 and FocalPlaneDiagonal at 0x0103 instead of 0x0205. Every row from
// 0x2010 to 0x3000 has type ULONG.
std::span<const TagRow> ExifOlympusMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0100, .name = "ThumbnailImage", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0201, .name = "Quality", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0202, .name = "Macro", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0203, .name = "BWMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0205, .name = "FocalPlaneDiagonal", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x0206, .name = "LensDistortionParams", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x0207, .name = "FirmwareVersion", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0208, .name = "PictureInfo", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0209, .name = "CameraID", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0300, .name = "PreCaptureFrames", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0302, .name = "OneTouchWB", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0404, .name = "SerialNumber", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0e00, .name = "PrintIM", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0f00, .name = "DataDump1", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0f01, .name = "DataDump2", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x1000, .name = "ShutterSpeed", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0x1001, .name = "ISOSpeed", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0x1002, .name = "ApertureValue", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0x1003, .name = "Brightness", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0x1004, .name = "FlashMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1005, .name = "FlashDevice", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1006, .name = "Bracket", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0x1007, .name = "SensorTemperature", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x1008, .name = "LensTemperature", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x100b, .name = "FocusMode", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "FocusMode", .valueSource = Exiv2Printer},
        {.id = 0x100c, .name = "FocusDistance", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x100d, .name = "Zoom", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x100e, .name = "MacroFocus", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x100f, .name = "SharpnessFactor", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1010, .name = "FlashChargeLevel", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x1011, .name = "ColorMatrix", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x1012, .name = "BlackLevel", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x1017, .name = "RedBalance", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x1018, .name = "BlueBalance", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x101a, .name = "SerialNumber2", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x1023, .name = "FlashBias", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0x1026, .name = "ExternalFlashBounce", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1027, .name = "ExternalFlashZoom", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x1028, .name = "ExternalFlashMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x1029, .name = "Contrast", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x102b, .name = "ColorControl", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x102c, .name = "ValidBits", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x102d, .name = "CoringFilter", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x102e, .name = "ImageWidth", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x102f, .name = "ImageHeight", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x1034, .name = "CompressionRatio", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x1035, .name = "Thumbnail", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1036, .name = "ThumbnailOffset", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x1037, .name = "ThumbnailLength", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x1039, .name = "CCDScanMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x103a, .name = "NoiseReduction", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x103b, .name = "InfinityLensStep", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x103c, .name = "NearLensStep", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x2010, .name = "Equipment", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x2020, .name = "CameraSettings", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x2030, .name = "RawDevelopment", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x2031, .name = "RawDevelopment2", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x2040, .name = "ImageProcessing", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x2050, .name = "FocusInfo", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x3000, .name = "RawInfo", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

// Holds 39 rows whose ids fall in blocks by high byte: 0x01xx, 0x02xx, 0x03xx, 0x04xx, 0x05xx,
// 0x06xx and 0x09xx. Ids ascend within each block, with gaps such as 0x0508 and 0x0602 that have
// no row. Most USHORT rows choose Exiv2Printer. WhiteBalanceTemperature, ContrastSetting,
// DriveMode, the two Manometer rows and PictureModeSaturation through PictureModeSharpness leave
// valueSource at its default. FocusMode (0x0301) and Quality (0x0603) are the two OwnDesc rows,
// and both also use Exiv2Printer. ExifOlympusMNTags lists FocusMode at 0x100b instead, so the id
// for a name depends on which table the row comes from.
std::span<const TagRow> ExifOlympusCsMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0100, .name = "PreviewImageValid", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0101, .name = "PreviewImageStart", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0102, .name = "PreviewImageLength", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0200, .name = "ExposureMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0201, .name = "AELock", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0202, .name = "MeteringMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0300, .name = "MacroMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0301, .name = "FocusMode", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "PFocus mode", .valueSource = Exiv2Printer},
        {.id = 0x0302, .name = "FocusProcess", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0303, .name = "AFSearch", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0304, .name = "AFAreas", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0400, .name = "FlashMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0401, .name = "FlashExposureComp", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0x0500, .name = "WhiteBalance", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0501, .name = "WhiteBalanceTemperature", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0502, .name = "WhiteBalanceBracket", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x0503, .name = "CustomSaturation", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x0504, .name = "ModifiedSaturation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0505, .name = "ContrastSetting", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0506, .name = "SharpnessSetting", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0507, .name = "ColorSpace", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0509, .name = "SceneMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x050a, .name = "NoiseReduction", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x050b, .name = "DistortionCorrection", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x050c, .name = "ShadingCompensation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x050d, .name = "CompressionFactor", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x0520, .name = "PictureMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0521, .name = "PictureModeSaturation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0522, .name = "PictureModeHue", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0523, .name = "PictureModeContrast", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0524, .name = "PictureModeSharpness", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0525, .name = "PictureModeBWFilter", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0526, .name = "PictureModeTone", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0600, .name = "DriveMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0601, .name = "PanoramaMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0603, .name = "Quality", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "Image Quality 2", .valueSource = Exiv2Printer},
        {.id = 0x0900, .name = "ManometerPressure", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0901, .name = "ManometerReading", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0902, .name = "ExtendedWBDetect", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
    };
    // clang-format on
    return rows;
}

// Holds 22 rows with ids in blocks 0x01xx (body), 0x02xx (lens), 0x03xx (extender) and 0x10xx
// (flash); 0x0203 and 0x0209 have no row. BodyFirmwareVersion is ULONG at 0x0104 here, while
// ExifOlympusFe1MNTags gives the same name as ASCII at 0x0100. The type attached to a name
// therefore depends on which table matched. ExtenderFirmwareVersion and FlashSerialNumber are the
// two OwnDesc rows, and neither sets valueSource. FlashType and FlashModel are the only rows that
// use Exiv2Printer. The other 20 rows keep the default value source.
std::span<const TagRow> ExifOlympusEqMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0100, .name = "CameraType", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0101, .name = "SerialNumber", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0102, .name = "InternalSerialNumber", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0103, .name = "FocalPlaneDiagonal", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x0104, .name = "BodyFirmwareVersion", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0201, .name = "LensType", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc},
        {.id = 0x0202, .name = "LensSerialNumber", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0204, .name = "LensFirmwareVersion", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0205, .name = "MaxApertureAtMinFocal", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0206, .name = "MaxApertureAtMaxFocal", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0207, .name = "MinFocalLength", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0208, .name = "MaxFocalLength", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x020a, .name = "MaxApertureAtCurrentFocal", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x020b, .name = "LensProperties", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0301, .name = "Extender", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc},
        {.id = 0x0302, .name = "ExtenderSerialNumber", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0303, .name = "ExtenderModel", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0304, .name = "ExtenderFirmwareVersion", .type = IMI_TYPE_ULONG, .descSource = OwnDesc, .description = "Extender firmware version"},
        {.id = 0x1000, .name = "FlashType", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1001, .name = "FlashModel", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1002, .name = "FlashFirmwareVersion", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x1003, .name = "FlashSerialNumber", .type = IMI_TYPE_ASCII, .descSource = OwnDesc, .description = "Flash serial number"},
    };
    // clang-format on
    return rows;
}

// Holds 13 rows with contiguous ids from 0x0100 to 0x010c. The first eight leave valueSource at
// its default, and the last five, ColorSpace through Settings, take Exiv2Printer. No row has its
// own description. ExifOlimpusRd2MNTags shares many names, but at shifted ids and sometimes other
// types. WBFineAdjustment is 0x0102 SLONG here but 0x0103 USHORT there, and ContrastValue is
// 0x0106 here but 0x0105 there. So rows cannot be matched between the two tables by name alone.
std::span<const TagRow> ExifOlympusRdMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0100, .name = "ExposureBiasValue", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0x0101, .name = "WhiteBalanceValue", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0102, .name = "WBFineAdjustment", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x0103, .name = "GrayPoint", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0104, .name = "SaturationEmphasis", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x0105, .name = "MemoryColorEmphasis", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0106, .name = "ContrastValue", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x0107, .name = "SharpnessValue", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x0108, .name = "ColorSpace", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0109, .name = "Engine", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x010a, .name = "NoiseReduction", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x010b, .name = "EditStatus", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x010c, .name = "Settings", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
    };
    // clang-format on
    return rows;
}

// Holds 22 rows with ids 0x0100 through 0x0113 without gaps, followed by 0x0119 and 0x0120.
// WhiteBalance takes 0x0101, which in ExifOlympusRdMNTags belongs to WhiteBalanceValue, and every
// following name sits at a different id than there. Eight rows use Exiv2Printer: WhiteBalance,
// ColorSpace, NoiseReduction, Engine, PictureMode, PM_BWFilter, PMPictureTone and AutoGradation.
// WBFineAdjustment and PMNoiseFilter are the OwnDesc rows, and neither sets valueSource. The PM
// rows for saturation, contrast and sharpness are SLONG.
std::span<const TagRow> ExifOlimpusRd2MNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0100, .name = "ExposureBiasValue", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0x0101, .name = "WhiteBalance", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0102, .name = "WhiteBalanceValue", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0103, .name = "WBFineAdjustment", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "WB fine adjustment"},
        {.id = 0x0104, .name = "GrayPoint", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0105, .name = "ContrastValue", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x0106, .name = "SharpnessValue", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x0107, .name = "SaturationEmphasis", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x0108, .name = "MemoryColorEmphasis", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0109, .name = "ColorSpace", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x010a, .name = "NoiseReduction", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x010b, .name = "Engine", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x010c, .name = "PictureMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x010d, .name = "PMSaturation", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x010e, .name = "PMContrast", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x010f, .name = "PMSharpness", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x0110, .name = "PM_BWFilter", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0111, .name = "PMPictureTone", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0112, .name = "Gradation", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x0113, .name = "Saturation", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x0119, .name = "AutoGradation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0120, .name = "PMNoiseFilter", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "PM noise filter"},
    };
    // clang-format on
    return rows;
}

// Holds 47 rows. WB_RBLevels rows sit at 0x0100 and 0x0102 through 0x0111, and WB_GLevel rows at
// 0x0113 through 0x011f. Each temperature's G row sits 0x11 above its RB row: 3000K is 0x0102 and
// 0x0113, and 7500K is 0x010d and 0x011e. Ids 0x0101 and 0x0112 have no row. Every row is USHORT
// except CropWidth and CropHeight (ULONG) and FaceDetectArea (SLONG). Only rows 0x1010, 0x1011,
// 0x1012 and 0x1200 use Exiv2Printer, and none use OwnDesc. Rows 0x0310, 0x0311 and 0x0612 through
// 0x0615 match ExifOlympusRiMNTags by id, name and type.
std::span<const TagRow> ExifOlympusIpMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0100, .name = "WB_RBLevels", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0102, .name = "WB_RBLevels3000K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0103, .name = "WB_RBLevels3300K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0104, .name = "WB_RBLevels3600K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0105, .name = "WB_RBLevels3900K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0106, .name = "WB_RBLevels4000K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0107, .name = "WB_RBLevels4300K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0108, .name = "WB_RBLevels4500K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0109, .name = "WB_RBLevels4800K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x010a, .name = "WB_RBLevels5300K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x010b, .name = "WB_RBLevels6000K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x010c, .name = "WB_RBLevels6600K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x010d, .name = "WB_RBLevels7500K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x010e, .name = "WB_RBLevelsCWB1", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x010f, .name = "WB_RBLevelsCWB2", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0110, .name = "WB_RBLevelsCWB3", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0111, .name = "WB_RBLevelsCWB4", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0113, .name = "WB_GLevel3000K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0114, .name = "WB_GLevel3300K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0115, .name = "WB_GLevel3600K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0116, .name = "WB_GLevel3900K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0117, .name = "WB_GLevel4000K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0118, .name = "WB_GLevel4300K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0119, .name = "WB_GLevel4500K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x011a, .name = "WB_GLevel4800K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x011b, .name = "WB_GLevel5300K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x011c, .name = "WB_GLevel6000K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x011d, .name = "WB_GLevel6600K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x011e, .name = "WB_GLevel7500K", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x011f, .name = "WB_GLevel", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0200, .name = "ColorMatrix", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0300, .name = "Enhancer", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0301, .name = "EnhancerValues", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0310, .name = "CoringFilter", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0311, .name = "CoringValues", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0600, .name = "BlackLevel", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0610, .name = "GainBase", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0611, .name = "ValidBits", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0612, .name = "CropLeft", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0613, .name = "CropTop", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0614, .name = "CropWidth", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0615, .name = "CropHeight", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x1010, .name = "NoiseReduction", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1011, .name = "DistortionCorrection", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1012, .name = "ShadingCompensation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1200, .name = "FaceDetect", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1201, .name = "FaceDetectArea", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

// Holds 18 rows whose lowest id is 0x0209, not 0x0100. Names shared with ExifOlympusMNTags differ
// in id or type here. ExternalFlashBounce is 0x1204 here against 0x1026 there. ExternalFlashZoom
// is URATIONAL here against USHORT at 0x1027 there. SensorTemperature is SLONG at 0x1500 against
// USHORT at 0x1007 there. AFPoint is the only OwnDesc row and sets no valueSource. AutoFocus,
// ExternalFlash, ExternalFlashBounce and InternalFlash are the four Exiv2Printer rows.
std::span<const TagRow> ExifOlympusFiMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0209, .name = "AutoFocus", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0210, .name = "SceneDetect", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0211, .name = "SceneArea", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0212, .name = "SceneDetectData", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0300, .name = "ZoomStepCount", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0301, .name = "FocusStepCount", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0303, .name = "FocusStepInfinity", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0304, .name = "FocusStepNear", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0305, .name = "FocusDistance", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x0308, .name = "AFPoint", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "AF Point"},
        {.id = 0x1201, .name = "ExternalFlash", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1203, .name = "ExternalFlashGuideNumber", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0x1204, .name = "ExternalFlashBounce", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1205, .name = "ExternalFlashZoom", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x1208, .name = "InternalFlash", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1209, .name = "ManualFlash", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x1500, .name = "SensorTemperature", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x1600, .name = "ImageStabilization", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

// Holds a single row, so the span's size() is 1. BodyFirmwareVersion is ASCII at 0x0100 here,
// whereas ExifOlympusEqMNTags lists the same name as ULONG at 0x0104.
std::span<const TagRow> ExifOlympusFe1MNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0100, .name = "BodyFirmwareVersion", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

// Holds 36 rows starting at id 0x0000; RawInfoVersion is a real entry, so zero is a valid id in
// this table. LightSource (0x1000) is the only row with Exiv2Printer, and no row uses OwnDesc.
// Rows 0x0310, 0x0311 and 0x0612 through 0x0615 match ExifOlympusIpMNTags by id and type. At
// 0x0200 and 0x0600, however, this table has ColorMatrix2 and BlackLevel2 where that one has
// ColorMatrix and BlackLevel. The 0x10xx setting rows are SLONG except LightSource. The 0x20xx CM
// rows mix SLONG with USHORT at 0x2001 and 0x2010.
std::span<const TagRow> ExifOlympusRiMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0000, .name = "RawInfoVersion", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0100, .name = "WB_RBLevelsUsed", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0110, .name = "WB_RBLevelsAuto", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0120, .name = "WB_RBLevelsShade", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0121, .name = "WB_RBLevelsCloudy", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0122, .name = "WB_RBLevelsFineWeather", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0123, .name = "WB_RBLevelsTungsten", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0124, .name = "WB_RBLevelsEveningSunlight", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0130, .name = "WB_RBLevelsDaylightFluor", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0131, .name = "WB_RBLevelsDayWhiteFluor", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0132, .name = "WB_RBLevelsCoolWhiteFluor", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0133, .name = "WB_RBLevelsWhiteFluorescent", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0200, .name = "ColorMatrix2", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0310, .name = "CoringFilter", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0311, .name = "CoringValues", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0600, .name = "BlackLevel2", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0601, .name = "YCbCrCoefficients", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0611, .name = "ValidPixelDepth", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0612, .name = "CropLeft", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0613, .name = "CropTop", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0614, .name = "CropWidth", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0615, .name = "CropHeight", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x1000, .name = "LightSource", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x1001, .name = "WhiteBalanceComp", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x1010, .name = "SaturationSetting", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x1011, .name = "HueSetting", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x1012, .name = "ContrastSetting", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x1013, .name = "SharpnessSetting", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x2000, .name = "CMExposureCompensation", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x2001, .name = "CMWhiteBalance", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x2002, .name = "CMWhiteBalanceComp", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x2010, .name = "CMWhiteBalanceGrayPoint", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x2020, .name = "CMSaturation", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x2021, .name = "CMHue", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x2022, .name = "CMContrast", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x2023, .name = "CMSharpness", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
