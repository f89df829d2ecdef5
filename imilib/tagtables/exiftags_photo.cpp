// Tag table data (generated; keep the rows in table order).

#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

constexpr EnumValue kPhotoExposureProgram[] = {
    {0, "Not defined"},         {1, "Manual"},           {2, "Normal program"},
    {3, "Aperture priority"},   {4, "Shutter priority"}, {5, "Creative (Slow speed)"},
    {6, "Action (High speed)"}, {7, "Portrait"},         {8, "Landscape"},
};

constexpr EnumValue kPhotoMeteringMode[] = {
    {1, "Average"},   {2, "CenterWeightedAverage"}, {3, "Spot"},
    {4, "Multispot"}, {5, "Multi-segment"},         {6, "Partial"},
    {255, "Other"},
};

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

constexpr EnumValue kPhotoColorSpace[] = {
    {1, "sRGB"},
    {2, "Adobe RGB"},
    {65535, "Uncalibrated"},
};

constexpr EnumValue kPhotoFocalPlaneResolutionUnit[] = {
    {1, "no unit"}, {2, "inches"}, {3, "cm"}, {4, "mm"}, {5, "um"},
};

constexpr EnumValue kPhotoSensingMethod[] = {
    {1, "Not defined"},
    {2, "One-chip color area sensor"},
    {3, "Two-chip color area sensor"},
    {4, "Three-chip color area sensor"},
    {5, "Color sequential area sensor"},
    {7, "Trilinear sensor"},
    {8, "Color sequential linear sensor"},
};

constexpr EnumValue kPhotoFileSource[] = {
    {3, "DSC"},
};

constexpr EnumValue kPhotoSceneType[] = {
    {1, "Directly photographed"},
};

constexpr EnumValue kPhotoCustomRendered[] = {
    {0, "Normal process"},
    {1, "Custom process"},
};

constexpr EnumValue kPhotoExposureMode[] = {
    {0, "Auto exposure"},
    {1, "Manual exposure"},
    {2, "Auto bracket"},
};

constexpr EnumValue kPhotoWhiteBalance[] = {
    {0, "Auto"},
    {1, "Manual"},
};

constexpr EnumValue kPhotoSceneCaptureType[] = {
    {0, "Standard"},
    {1, "Landscape"},
    {2, "Portrait"},
    {3, "Night scene"},
};

constexpr EnumValue kPhotoGainControl[] = {
    {0, "None"}, {1, "Low gain up"}, {2, "High gain up"}, {3, "Low gain down"}, {4, "High gain down"},
};

constexpr EnumValue kPhotoContrast[] = {
    {0, "Normal"},
    {1, "Soft"},
    {2, "Hard"},
};

constexpr EnumValue kPhotoSaturation[] = {
    {0, "Normal"},
    {1, "Low"},
    {2, "High"},
};

constexpr EnumValue kPhotoSharpness[] = {
    {0, "Normal"},
    {1, "Soft"},
    {2, "Hard"},
};

std::span<const TagRow> ExifPhotoTags()
{
    using enum DescSource;
    using enum ValueSource;
    using enum ConverterId;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x829a, "ExposureTime", 5, 0, 0, 0, Exiv2Desc, nullptr, Plain, {}, None, None, FormatExposureTime},
        {0x829d, "FNumber", 5, 0, 0, 0, Exiv2Desc, nullptr, Plain, {}, None, None, FormatFNumber},
        {0x8822, "ExposureProgram", 3, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kPhotoExposureProgram},
        {0x8824, "SpectralSensitivity", 2, 0, 0, 0, Exiv2Desc},
        {0x8827, "ISOSpeedRatings", 3, 0, 0, 0, Exiv2Desc},
        {0x8828, "OECF", 7, 0, 0, 0, Exiv2Desc},
        {0x9000, "ExifVersion", 7, 0, 0, 0, Exiv2Desc, nullptr, Plain, {}, FormatVersionBytes, ParseVersionBytes, FormatVersionBytes},
        {0x9003, "DateTimeOriginal", 2, 0, 0, 0, Exiv2Desc},
        {0x9004, "DateTimeDigitized", 2, 0, 0, 0, Exiv2Desc},
        {0x9101, "ComponentsConfiguration", 7, 0, 0, 0, Exiv2Desc, nullptr, Plain, {}, None, None, FormatComponentsConfiguration},
        {0x9102, "CompressedBitsPerPixel", 5, 0, 0, 0, Exiv2Desc},
        {0x9201, "ShutterSpeed", 10, 0, 0, 0, Exiv2Desc, nullptr, Plain, {}, None, None, FormatShutterSpeedValue},
        {0x9202, "Aperture", 5, 0, 0, 0, Exiv2Desc, nullptr, Plain, {}, None, None, FormatApertureValue},
        {0x9203, "Brightness", 10, 0, 0, 0, Exiv2Desc},
        {0x9204, "ExposureBias", 10, 0, 0, 0, Exiv2Desc, nullptr, Plain, {}, None, None, FormatExposureBias},
        {0x9205, "MaxAperture", 5, 0, 0, 0, Exiv2Desc, nullptr, Plain, {}, None, None, FormatApertureValue},
        {0x9206, "SubjectDistance", 5, 0, 0, 0, Exiv2Desc},
        {0x9207, "MeteringMode", 3, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kPhotoMeteringMode},
        {0x9208, "LightSource", 3, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kPhotoLightSource},
        {0x9209, "Flash", 3, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kPhotoFlash},
        {0x920a, "FocalLength", 5, 0, 0, 0, Exiv2Desc, nullptr, Plain, {}, None, None, FormatFocalLength},
        {0x9214, "SubjectArea", 3, 0, 0, 0, Exiv2Desc},
        {0x927c, "MakerNote", 7, 8, 0, 0, Exiv2Desc},
        {0x9286, "UserComment", 7, 0, 0, 0, Exiv2Desc},
        {0x9290, "SubSecTime", 2, 0, 0, 0, Exiv2Desc},
        {0x9291, "SubSecTimeOriginal", 2, 0, 0, 0, Exiv2Desc},
        {0x9292, "SubSecTimeDigitized", 2, 0, 0, 0, Exiv2Desc},
        {0xa000, "FlashpixVersion", 7, 0, 0, 0, Exiv2Desc, nullptr, Plain, {}, FormatVersionBytes, ParseVersionBytes, FormatVersionBytes},
        {0xa001, "ColorSpace", 3, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kPhotoColorSpace},
        {0xa002, "PixelXDimension", 4, 0, 0, 0, Exiv2Desc},
        {0xa003, "PixelYDimension", 4, 0, 0, 0, Exiv2Desc},
        {0xa004, "RelatedSoundFile", 2, 0, 0, 0, Exiv2Desc},
        {0xa005, "IopIFD", 4, 8, 0, 0, Exiv2Desc},
        {0xa20b, "FlashEnergy", 5, 0, 0, 0, Exiv2Desc},
        {0xa20c, "SpatialFrequencyResponse", 7, 0, 0, 0, Exiv2Desc},
        {0xa20e, "FocalPlaneXResolution", 5, 0, 0, 0, Exiv2Desc},
        {0xa20f, "FocalPlaneYResolution", 5, 0, 0, 0, Exiv2Desc},
        {0xa210, "FocalPlaneResolutionUnit", 3, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kPhotoFocalPlaneResolutionUnit},
        {0xa214, "SubjectLocation", 3, 0, 0, 0, Exiv2Desc},
        {0xa215, "ExposureIndex", 5, 0, 0, 0, Exiv2Desc},
        {0xa217, "SensingMethod", 3, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kPhotoSensingMethod},
        {0xa300, "FileSource", 7, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kPhotoFileSource},
        {0xa301, "SceneType", 7, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kPhotoSceneType},
        {0xa302, "CFAPattern", 7, 0, 0, 0, Exiv2Desc},
        {0xa401, "CustomRendered", 3, 0, 1, 1, Exiv2Desc, nullptr, OwnValues, kPhotoCustomRendered},
        {0xa402, "ExposureMode", 3, 0, 1, 1, Exiv2Desc, nullptr, OwnValues, kPhotoExposureMode},
        {0xa403, "WhiteBalance", 3, 0, 1, 1, Exiv2Desc, nullptr, OwnValues, kPhotoWhiteBalance},
        {0xa404, "DigitalZoomRatio", 5, 0, 1, 1, Exiv2Desc},
        {0xa405, "FocalLengthIn35mmFilm", 3, 0, 1, 1, Exiv2Desc},
        {0xa406, "SceneCaptureType", 3, 0, 1, 1, Exiv2Desc, nullptr, OwnValues, kPhotoSceneCaptureType},
        {0xa407, "GainControl", 3, 0, 1, 1, Exiv2Desc, nullptr, OwnValues, kPhotoGainControl},
        {0xa408, "Contrast", 3, 0, 1, 1, Exiv2Desc, nullptr, OwnValues, kPhotoContrast},
        {0xa409, "Saturation", 3, 0, 1, 1, Exiv2Desc, nullptr, OwnValues, kPhotoSaturation},
        {0xa40a, "Sharpness", 3, 0, 1, 1, Exiv2Desc, nullptr, OwnValues, kPhotoSharpness},
        {0xa40b, "DeviceSettingDescription", 7, 0, 0, 0, Exiv2Desc},
        {0xa40c, "SubjectDistanceRange", 3, 0, 0, 0, Exiv2Desc},
        {0xa420, "ImageUniqueID", 2, 0, 0, 0, Exiv2Desc},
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
        {0x0001, "InteroperabilityIndex", 2, 0, 0, 0, Exiv2Desc},
        {0x0002, "InteroperabilityVersion", 7, 0, 0, 0, Exiv2Desc, nullptr, Plain, {}, FormatVersionBytes, ParseVersionBytes, FormatVersionBytes},
        {0x1000, "RelatedImageFileFormat", 2, 0, 0, 0, Exiv2Desc},
        {0x1001, "RelatedImageWidth", 4, 0, 0, 0, Exiv2Desc},
        {0x1002, "RelatedImageLength", 4, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
