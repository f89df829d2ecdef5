// EXIF tags of the Exif and interoperability directories, in registry order: each table is one group's child
// list.
#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

// Defines the tag rows of the Exif and interoperability directories, plus the number-to-text
// tables that some rows use for their values. Each kPhoto* array lists {value, text} pairs in
// ascending value order. A row points at one of them through .valueTexts and sets .valueSource =
// OwnValues. ExifPhotoTags and ExifIopTags each return a span over a function-local static
// constexpr array, so the views stay valid for the whole program. Some rows also name ConverterId
// entries for .format, .parse and .display. This first table covers ExposureProgram values 0
// through 8 with no gaps.
constexpr EnumValue kPhotoExposureProgram[] = {
    {0, "Not defined"},         {1, "Manual"},           {2, "Normal program"},
    {3, "Aperture priority"},   {4, "Shutter priority"}, {5, "Creative (Slow speed)"},
    {6, "Action (High speed)"}, {7, "Portrait"},         {8, "Landscape"},
};

// Used by MeteringMode (0x9207). Values 1 to 6 are contiguous and 255 stands alone, so an entry
// cannot be found by using the value as an array index.
constexpr EnumValue kPhotoMeteringMode[] = {
    {1, "Average"},   {2, "CenterWeightedAverage"}, {3, "Spot"},
    {4, "Multispot"}, {5, "Multi-segment"},         {6, "Partial"},
    {255, "Other"},
};

// Used by LightSource (0x9208). Values 5 to 8, 16 and 25 to 254 have no entry, so position and
// value differ: the entry for 9 sits at index 5, right after the one for 4.
constexpr EnumValue kPhotoLightSource[] = {
    {0, "Auto"},
    {1, "Daylight"},
    {2, "Fluorescent"},
    {3, "Tungsten (incandescent light)"},
    {4, "Flash"},
    {9, "Fine weather"},
    {10, "Cloudy weather"},
    {11, "Shade"},
    {12, "Daylight fluorescent (D 5700 - 7100K)"},
    {13, "Day white fluorescent (N 4600 - 5400K)"},
    {14, "Cool white fluorescent (W 3900 - 4500K)"},
    {15, "White fluorescent (WW 3200 - 3700K)"},
    {17, "Standard light A"},
    {18, "Standard light B"},
    {19, "Standard light C"},
    {20, "D55"},
    {21, "D65"},
    {22, "D75"},
    {23, "D50"},
    {24, "ISO studio tungsten"},
    {255, "other light source"},
};

// Used by Flash (0x9209). Each value matches the EXIF Flash bit layout that its text spells out:
// bit 0 fired, bits 1-2 return state, bits 3-4 mode, bit 5 no flash function, bit 6 red-eye. For
// example, 31 = 16 + 8 + 4 + 2 + 1 gives auto mode, return detected and fired, which reads "Auto,
// Fired, Return detected". Adding 64 gives 95, the same text with red-eye reduction. Likewise 5 =
// 4 + 1 is "Fired, Return not detected".
constexpr EnumValue kPhotoFlash[] = {
    {0, "No Flash"},
    {1, "Fired"},
    {5, "Fired, Return not detected"},
    {7, "Fired, Return detected"},
    {9, "On"},
    {13, "On, Return not detected"},
    {15, "On, Return detected"},
    {16, "Off"},
    {24, "Auto, Did not fire"},
    {25, "Auto, Fired"},
    {29, "Auto, Fired, Return not detected"},
    {31, "Auto, Fired, Return detected"},
    {32, "No flash function"},
    {65, "Fired, Red-eye reduction"},
    {69, "Fired, Red-eye reduction, Return not detected"},
    {71, "Fired, Red-eye reduction, Return detected"},
    {73, "On, Red-eye reduction"},
    {77, "On, Red-eye reduction, Return not detected"},
    {79, "On, Red-eye reduction, Return detected"},
    {89, "Auto, Fired, Red-eye reduction"},
    {93, "Auto, Fired, Red-eye reduction, Return not detected"},
    {95, "Auto, Fired, Red-eye reduction, Return detected"},
};

// Used by ColorSpace (0xa001). 65535 is 0xFFFF, the largest USHORT value, so it still fits the
// row's IMI_TYPE_USHORT.
constexpr EnumValue kPhotoColorSpace[] = {
    {1, "sRGB"},
    {2, "Adobe RGB"},
    {65535, "Uncalibrated"},
};

// Used by FocalPlaneResolutionUnit (0xa210); values 1 through 5 in order.
constexpr EnumValue kPhotoFocalPlaneResolutionUnit[] = {
    {1, "no unit"}, {2, "inches"}, {3, "cm"}, {4, "mm"}, {5, "um"},
};

// Used by SensingMethod (0xa217). Value 6 has no entry, so the entry for 7 follows directly after
// the one for 5.
constexpr EnumValue kPhotoSensingMethod[] = {
    {1, "Not defined"},
    {2, "One-chip color area sensor"},
    {3, "Two-chip color area sensor"},
    {4, "Three-chip color area sensor"},
    {5, "Color sequential area sensor"},
    {7, "Trilinear sensor"},
    {8, "Color sequential linear sensor"},
};

// Single-entry table for FileSource (0xa300), whose row is typed IMI_TYPE_UNDEFINED yet still maps
// its value through this table.
constexpr EnumValue kPhotoFileSource[] = {
    {3, "DSC"},
};

// Single-entry table for SceneType (0xa301), an IMI_TYPE_UNDEFINED row like FileSource.
constexpr EnumValue kPhotoSceneType[] = {
    {1, "Directly photographed"},
};

// Used by CustomRendered (0xa401), one of the rows limited to exactly one value by minCount =
// maxCount = 1.
constexpr EnumValue kPhotoCustomRendered[] = {
    {0, "Normal process"},
    {1, "Custom process"},
};

// Used by ExposureMode (0xa402); values 0 to 2.
constexpr EnumValue kPhotoExposureMode[] = {
    {0, "Auto exposure"},
    {1, "Manual exposure"},
    {2, "Auto bracket"},
};

// Used by WhiteBalance (0xa403); only 0 and 1 are listed.
constexpr EnumValue kPhotoWhiteBalance[] = {
    {0, "Auto"},
    {1, "Manual"},
};

// Used by SceneCaptureType (0xa406); values 0 to 3.
constexpr EnumValue kPhotoSceneCaptureType[] = {
    {0, "Standard"},
    {1, "Landscape"},
    {2, "Portrait"},
    {3, "Night scene"},
};

// Used by GainControl (0xa407); values 0 to 4, with gain up before gain down.
constexpr EnumValue kPhotoGainControl[] = {
    {0, "None"}, {1, "Low gain up"}, {2, "High gain up"}, {3, "Low gain down"}, {4, "High gain down"},
};

// Used by Contrast (0xa408). It holds the same pairs as kPhotoSharpness but is its own array, so
// editing one leaves the other unchanged.
constexpr EnumValue kPhotoContrast[] = {
    {0, "Normal"},
    {1, "Soft"},
    {2, "Hard"},
};

// Used by Saturation (0xa409). Here 1 and 2 read Low and High, unlike the Soft and Hard of the
// contrast and sharpness tables.
constexpr EnumValue kPhotoSaturation[] = {
    {0, "Normal"},
    {1, "Low"},
    {2, "High"},
};

// Used by Sharpness (0xa40a).
constexpr EnumValue kPhotoSharpness[] = {
    {0, "Normal"},
    {1, "Soft"},
    {2, "Hard"},
};

// Rows for the Exif sub-directory, by ascending id from 0x829a to 0xa420. Only MakerNote and
// IopIFD carry kTagSystem. ExifVersion and FlashpixVersion set .format, .parse and .display all to
// the version-bytes converters. Rational rows such as ExposureTime, FNumber or FocalLength set
// only .display. Only the rows 0xa401 through 0xa40a set minCount and maxCount, both to 1.
// SubjectDistanceRange (0xa40c) has no value table.
std::span<const TagRow> ExifPhotoTags()
{
    using enum DescSource;
    using enum ValueSource;
    using enum ConverterId;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x829a, .name = "ExposureTime", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc, .display = FormatExposureTime},
        {.id = 0x829d, .name = "FNumber", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc, .display = FormatFNumber},
        {.id = 0x8822, .name = "ExposureProgram", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kPhotoExposureProgram},
        {.id = 0x8824, .name = "SpectralSensitivity", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x8827, .name = "ISOSpeedRatings", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x8828, .name = "OECF", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x9000, .name = "ExifVersion", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc, .format = FormatVersionBytes, .parse = ParseVersionBytes, .display = FormatVersionBytes},
        {.id = 0x9003, .name = "DateTimeOriginal", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x9004, .name = "DateTimeDigitized", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x9101, .name = "ComponentsConfiguration", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc, .display = FormatComponentsConfiguration},
        {.id = 0x9102, .name = "CompressedBitsPerPixel", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x9201, .name = "ShutterSpeed", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc, .display = FormatShutterSpeedValue},
        {.id = 0x9202, .name = "Aperture", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc, .display = FormatApertureValue},
        {.id = 0x9203, .name = "Brightness", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0x9204, .name = "ExposureBias", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc, .display = FormatExposureBias},
        {.id = 0x9205, .name = "MaxAperture", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc, .display = FormatApertureValue},
        {.id = 0x9206, .name = "SubjectDistance", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x9207, .name = "MeteringMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kPhotoMeteringMode},
        {.id = 0x9208, .name = "LightSource", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kPhotoLightSource},
        {.id = 0x9209, .name = "Flash", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kPhotoFlash},
        {.id = 0x920a, .name = "FocalLength", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc, .display = FormatFocalLength},
        {.id = 0x9214, .name = "SubjectArea", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x927c, .name = "MakerNote", .type = IMI_TYPE_UNDEFINED, .flags = kTagSystem, .descSource = Exiv2Desc},
        {.id = 0x9286, .name = "UserComment", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x9290, .name = "SubSecTime", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x9291, .name = "SubSecTimeOriginal", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x9292, .name = "SubSecTimeDigitized", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0xa000, .name = "FlashpixVersion", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc, .format = FormatVersionBytes, .parse = ParseVersionBytes, .display = FormatVersionBytes},
        {.id = 0xa001, .name = "ColorSpace", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kPhotoColorSpace},
        {.id = 0xa002, .name = "PixelXDimension", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0xa003, .name = "PixelYDimension", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0xa004, .name = "RelatedSoundFile", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0xa005, .name = "IopIFD", .type = IMI_TYPE_ULONG, .flags = kTagSystem, .descSource = Exiv2Desc},
        {.id = 0xa20b, .name = "FlashEnergy", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0xa20c, .name = "SpatialFrequencyResponse", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0xa20e, .name = "FocalPlaneXResolution", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0xa20f, .name = "FocalPlaneYResolution", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0xa210, .name = "FocalPlaneResolutionUnit", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kPhotoFocalPlaneResolutionUnit},
        {.id = 0xa214, .name = "SubjectLocation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0xa215, .name = "ExposureIndex", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0xa217, .name = "SensingMethod", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kPhotoSensingMethod},
        {.id = 0xa300, .name = "FileSource", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kPhotoFileSource},
        {.id = 0xa301, .name = "SceneType", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kPhotoSceneType},
        {.id = 0xa302, .name = "CFAPattern", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0xa401, .name = "CustomRendered", .type = IMI_TYPE_USHORT, .minCount = 1, .maxCount = 1, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kPhotoCustomRendered},
        {.id = 0xa402, .name = "ExposureMode", .type = IMI_TYPE_USHORT, .minCount = 1, .maxCount = 1, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kPhotoExposureMode},
        {.id = 0xa403, .name = "WhiteBalance", .type = IMI_TYPE_USHORT, .minCount = 1, .maxCount = 1, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kPhotoWhiteBalance},
        {.id = 0xa404, .name = "DigitalZoomRatio", .type = IMI_TYPE_URATIONAL, .minCount = 1, .maxCount = 1, .descSource = Exiv2Desc},
        {.id = 0xa405, .name = "FocalLengthIn35mmFilm", .type = IMI_TYPE_USHORT, .minCount = 1, .maxCount = 1, .descSource = Exiv2Desc},
        {.id = 0xa406, .name = "SceneCaptureType", .type = IMI_TYPE_USHORT, .minCount = 1, .maxCount = 1, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kPhotoSceneCaptureType},
        {.id = 0xa407, .name = "GainControl", .type = IMI_TYPE_USHORT, .minCount = 1, .maxCount = 1, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kPhotoGainControl},
        {.id = 0xa408, .name = "Contrast", .type = IMI_TYPE_USHORT, .minCount = 1, .maxCount = 1, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kPhotoContrast},
        {.id = 0xa409, .name = "Saturation", .type = IMI_TYPE_USHORT, .minCount = 1, .maxCount = 1, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kPhotoSaturation},
        {.id = 0xa40a, .name = "Sharpness", .type = IMI_TYPE_USHORT, .minCount = 1, .maxCount = 1, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kPhotoSharpness},
        {.id = 0xa40b, .name = "DeviceSettingDescription", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0xa40c, .name = "SubjectDistanceRange", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0xa420, .name = "ImageUniqueID", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifIopTags()
{
    using enum DescSource;
    using enum ValueSource;
    using enum ConverterId;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0001, .name = "InteroperabilityIndex", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0002, .name = "InteroperabilityVersion", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc, .format = FormatVersionBytes, .parse = ParseVersionBytes, .display = FormatVersionBytes},
        {.id = 0x1000, .name = "RelatedImageFileFormat", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x1001, .name = "RelatedImageWidth", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x1002, .name = "RelatedImageLength", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
