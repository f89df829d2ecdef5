// Tag table data (generated; keep the rows in table order).

#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

constexpr EnumValue kImageCompression[] = {
    {1, "Uncompressed"},
    {2, "CCITT 1D"},
    {3, "T4/Group 3 Fax"},
    {4, "T6/Group 4 Fax"},
    {5, "LZW"},
    {6, "JPEG (old-style)"},
    {7, "JPEG"},
    {8, "Adobe Deflate"},
    {9, "JBIG B&W"},
    {10, "JBIG Color"},
    {32766, "Next"},
    {32771, "CCIRLEW"},
    {32773, "PackBits"},
    {32809, "Thunderscan"},
    {32895, "IT8CTPAD"},
    {32896, "IT8LW"},
    {32897, "IT8MP"},
    {32898, "IT8BL"},
    {32908, "PixarFilm"},
    {32909, "PixarLog"},
    {32946, "Deflate"},
    {32947, "DCS"},
    {34661, "JBIG"},
    {34676, "SGILog"},
    {34677, "SGILog24"},
    {34712, "JPEG 2000"},
    {34713, "Nikon NEF Compressed"},
};

constexpr EnumValue kImagePhotometricInterpretation[] = {
    {0, "WhiteIsZero"},
    {1, "BlackIsZero"},
    {2, "RGB"},
    {3, "RGB Palette"},
    {4, "Transparency Mask"},
    {5, "CMYK"},
    {6, "YCbCr"},
    {8, "CIELab"},
    {9, "ICCLab"},
    {10, "ITULab"},
    {32803, "Color Filter Array"},
    {32844, "Pixar LogL"},
    {32845, "Pixar LogLuv"},
    {34892, "Linear Raw"},
};

constexpr EnumValue kImageOrientation[] = {
    {1, "Horizontal (normal)"},
    {2, "Mirror horizontal"},
    {3, "Rotate 180"},
    {4, "Mirror vertical"},
    {5, "Mirror horizontal and rotate 270 CW"},
    {6, "Rotate 90 CW"},
    {7, "Mirror horizontal and rotate 90 CW"},
    {8, "Rotate 270 CW"},
};

constexpr EnumValue kImagePlanarConfiguration[] = {
    {1, "chunky"},
    {2, "planar"},
};

constexpr EnumValue kImageResolutionUnit[] = {
    {1, "no unit"}, {2, "inches"}, {3, "cm"}, {4, "mm"}, {5, "um"},
};

constexpr EnumValue kImageYCbCrSubSampling[] = {
    {257, "YCbCr4:4:4"}, {258, "YCbCr4:4:0"},  {513, "YCbCr4:2:2"},
    {514, "YCbCr4:2:0"}, {1025, "YCbCr4:1:1"}, {1026, "YCbCr4:1:0"},
};

constexpr EnumValue kImageYCbCrPositioning[] = {
    {1, "centered"},
    {2, "co-sited"},
};

std::span<const TagRow> ExifImageTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x000b, "ProcessingSoftware", 2, 0, 0, 0, Exiv2Desc},
        {0x00fe, "NewSubfileType", 3, 0, 0, 0, Exiv2Desc},
        {0x0100, "ImageWidth", 4, 0, 0, 0, Exiv2Desc},
        {0x0101, "ImageLength", 4, 0, 0, 0, Exiv2Desc},
        {0x0102, "BitsPerSample", 3, 0, 0, 0, Exiv2Desc},
        {0x0103, "Compression", 3, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kImageCompression},
        {0x0106, "PhotometricInterpretation", 3, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kImagePhotometricInterpretation},
        {0x010a, "FillOrder", 3, 0, 0, 0, OwnDesc, "The logical order of bits within a byte."},
        {0x010d, "DocumentName", 2, 0, 0, 0, OwnDesc, "The name of the document from which this image was scanned."},
        {0x010e, "Description", 2, 0, 0, 0, Exiv2Desc},
        {0x010f, "Make", 2, 0, 0, 0, Exiv2Desc},
        {0x0110, "Model", 2, 0, 0, 0, Exiv2Desc},
        {0x0111, "StripOffsets", 4, 8, 0, 0, Exiv2Desc},
        {0x0112, "Orientation", 3, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kImageOrientation},
        {0x0115, "SamplesPerPixel", 3, 4, 0, 0, Exiv2Desc},
        {0x0116, "RowsPerStrip", 4, 0, 8, 0, Exiv2Desc},
        {0x0117, "StripByteCounts", 4, 8, 0, 0, Exiv2Desc},
        {0x011a, "XResolution", 5, 0, 0, 0, Exiv2Desc},
        {0x011b, "YResolution", 5, 0, 0, 0, Exiv2Desc},
        {0x011c, "PlanarConfiguration", 3, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kImagePlanarConfiguration},
        {0x0128, "ResolutionUnit", 3, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kImageResolutionUnit},
        {0x012d, "TransferFunction", 3, 0, 0, 0, Exiv2Desc},
        {0x0131, "Software", 2, 0, 0, 0, Exiv2Desc},
        {0x0132, "DateTime", 2, 0, 0, 0, Exiv2Desc},
        {0x013c, "HostComputer", 2, 0, 0, 0, Exiv2Desc},
        {0x013b, "Artist", 2, 0, 0, 0, Exiv2Desc},
        {0x013e, "WhitePoint", 5, 0, 0, 0, Exiv2Desc},
        {0x013f, "PrimaryChromaticities", 5, 0, 0, 0, Exiv2Desc},
        {0x0142, "TileWidth", 3, 0, 0, 0, Exiv2Desc},
        {0x0143, "TileLength", 3, 0, 0, 0, Exiv2Desc},
        {0x0144, "TileOffsets", 3, 0, 0, 0, Exiv2Desc},
        {0x0145, "TileByteCounts", 3, 0, 0, 0, Exiv2Desc},
        {0x014a, "SubIFD", 4, 8, 0, 0, Exiv2Desc},
        {0x0156, "TransferRange", 3, 0, 0, 0, Exiv2Desc},
        {0x0200, "JPEGProc", 4, 0, 0, 0, Exiv2Desc},
        {0x0201, "JPEGInterchangeFormat", 4, 8, 0, 0, Exiv2Desc},
        {0x0202, "JPEGInterchangeFormatLength", 4, 8, 0, 0, Exiv2Desc},
        {0x0211, "YCbCrCoefficients", 5, 0, 0, 0, Exiv2Desc},
        {0x0212, "YCbCrSubSampling", 3, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kImageYCbCrSubSampling},
        {0x0213, "YCbCrPositioning", 3, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kImageYCbCrPositioning},
        {0x0214, "ReferenceBlackWhite", 5, 0, 0, 0, Exiv2Desc},
        {0x02bc, "XMLPacket", 1, 0, 0, 0, Exiv2Desc},
        {0x4746, "Rating", 3, 0, 0, 0, Exiv2Desc},
        {0x4749, "RatingPercent", 3, 0, 0, 0, Exiv2Desc},
        {0x828d, "CFARepeatPatternDim", 3, 0, 0, 0, Exiv2Desc},
        {0x828e, "CFAPattern", 1, 0, 0, 0, Exiv2Desc},
        {0x828f, "BatteryLevel", 5, 0, 0, 0, Exiv2Desc},
        {0x8298, "Copyright", 2, 0, 0, 0, Exiv2Desc},
        {0x83bb, "IPTC-NAA", 7, 0, 0, 0, Exiv2Desc},
        {0x8649, "PhotoshopSettings", 7, 0, 0, 0, Exiv2Desc},
        {0x8769, "ExifIFD", 4, 8, 0, 0, Exiv2Desc},
        {0x8773, "ICC_Profile", 7, 0, 0, 0, Exiv2Desc},
        {0x8825, "GpsIFD", 4, 8, 0, 0, Exiv2Desc},
        {0xc4a5, "PrintIM", 7, 8, 0, 0, Exiv2Desc},
        {0x9216, "TIFFEPStandardID", 1, 0, 0, 0, Exiv2Desc},
        {0x9c9b, "WindowTitle", 1, 0, 0, 0, Exiv2Desc},
        {0x9c9c, "WindowsComment", 1, 0, 0, 0, Exiv2Desc},
        {0x9c9d, "WindowsAuthor", 1, 0, 0, 0, Exiv2Desc},
        {0x9c9e, "WindowsKeywords", 1, 0, 0, 0, Exiv2Desc},
        {0x9c9f, "WindowsSubject", 1, 0, 0, 0, Exiv2Desc},
        {0xc612, "DNGVersion", 1, 0, 0, 0, Exiv2Desc},
        {0xc613, "DNGBackwardVersion", 1, 0, 0, 0, Exiv2Desc},
        {0xc614, "UniqueCameraModel", 2, 0, 0, 0, Exiv2Desc},
        {0xc615, "LocalizedCameraModel", 1, 0, 0, 0, Exiv2Desc},
        {0xc616, "CFAPlaneColor", 1, 0, 0, 0, Exiv2Desc},
        {0xc617, "CFALayout", 3, 0, 0, 0, Exiv2Desc},
        {0xc618, "LinearizationTable", 3, 0, 0, 0, Exiv2Desc},
        {0xc619, "BlackLevelRepeatDim", 3, 0, 0, 0, Exiv2Desc},
        {0xc61a, "BlackLevel", 5, 0, 0, 0, Exiv2Desc},
        {0xc61b, "BlackLevelDeltaH", 5, 0, 0, 0, Exiv2Desc},
        {0xc61c, "BlackLevelDeltaV", 5, 0, 0, 0, Exiv2Desc},
        {0xc61d, "WhiteLevel", 3, 0, 0, 0, Exiv2Desc},
        {0xc61e, "DefaultScale", 5, 0, 0, 0, Exiv2Desc},
        {0xc61f, "DefaultCropOrigin", 3, 0, 0, 0, Exiv2Desc},
        {0xc620, "DefaultCropSize", 3, 0, 0, 0, Exiv2Desc},
        {0xc621, "ColorMatrix1", 10, 0, 0, 0, Exiv2Desc},
        {0xc622, "ColorMatrix2", 10, 0, 0, 0, Exiv2Desc},
        {0xc624, "CameraCalibration2", 10, 0, 0, 0, Exiv2Desc},
        {0xc623, "CameraCalibration1", 10, 0, 0, 0, Exiv2Desc},
        {0xc625, "ReductionMatrix1", 10, 0, 0, 0, Exiv2Desc},
        {0xc626, "ReductionMatrix2", 10, 0, 0, 0, Exiv2Desc},
        {0xc627, "AnalogBalance", 5, 0, 0, 0, Exiv2Desc},
        {0xc628, "AsShotNeutral", 3, 0, 0, 0, Exiv2Desc},
        {0xc629, "AsShotWhiteXY", 5, 0, 0, 0, Exiv2Desc},
        {0xc62a, "BaselineExposure", 10, 0, 0, 0, Exiv2Desc},
        {0xc62b, "BaselineNoise", 5, 0, 0, 0, Exiv2Desc},
        {0xc62c, "BaselineSharpness", 5, 0, 0, 0, Exiv2Desc},
        {0xc62d, "BayerGreenSplit", 4, 0, 0, 0, Exiv2Desc},
        {0xc62e, "LinearResponseLimit", 5, 0, 0, 0, Exiv2Desc},
        {0xc62f, "CameraSerialNumber", 2, 0, 0, 0, Exiv2Desc},
        {0xc630, "LensInfo", 5, 0, 0, 0, Exiv2Desc},
        {0xc631, "ChromaBlurRadius", 5, 0, 0, 0, Exiv2Desc},
        {0xc632, "AntiAliasStrength", 5, 0, 0, 0, Exiv2Desc},
        {0xc633, "ShadowScale", 10, 0, 0, 0, Exiv2Desc},
        {0xc634, "DNGPrivateData", 1, 0, 0, 0, Exiv2Desc},
        {0xc635, "MakerNoteSafety", 3, 0, 0, 0, Exiv2Desc},
        {0xc65a, "CalibrationIlluminant1", 3, 0, 0, 0, Exiv2Desc},
        {0xc65b, "CalibrationIlluminant2", 3, 0, 0, 0, Exiv2Desc},
        {0xc65c, "BestQualityScale", 5, 0, 0, 0, Exiv2Desc},
        {0xc65d, "RawDataUniqueID", 1, 0, 0, 0, Exiv2Desc},
        {0xc68b, "OriginalRawFileName", 1, 0, 0, 0, Exiv2Desc},
        {0xc68c, "OriginalRawFileData", 7, 0, 0, 0, Exiv2Desc},
        {0xc68d, "ActiveArea", 3, 0, 0, 0, Exiv2Desc},
        {0xc68e, "MaskedAreas", 3, 0, 0, 0, Exiv2Desc},
        {0xc68f, "AsShotICCProfile", 7, 0, 0, 0, Exiv2Desc},
        {0xc690, "AsShotPreProfileMatrix", 10, 0, 0, 0, Exiv2Desc},
        {0xc691, "CurrentICCProfile", 7, 0, 0, 0, Exiv2Desc},
        {0xc692, "CurrentPreProfileMatrix", 10, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifThumbnailTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x00fe, "NewSubfileType", 3, 0, 0, 0, NoDesc},
        {0x0100, "ImageWidth", 4, 0, 0, 0, NoDesc},
        {0x0101, "ImageLength", 4, 0, 0, 0, NoDesc},
        {0x0102, "BitsPerSample", 3, 0, 0, 0, NoDesc},
        {0x0103, "Compression", 3, 0, 0, 0, NoDesc, nullptr, OwnValues, kImageCompression},
        {0x0106, "PhotometricInterpretation", 3, 0, 0, 0, NoDesc, nullptr, OwnValues, kImagePhotometricInterpretation},
        {0x010e, "Description", 2, 0, 0, 0, NoDesc},
        {0x010f, "Make", 2, 0, 0, 0, NoDesc},
        {0x0110, "Model", 2, 0, 0, 0, NoDesc},
        {0x0111, "StripOffsets", 4, 8, 0, 0, NoDesc},
        {0x0112, "Orientation", 3, 0, 0, 0, NoDesc, nullptr, OwnValues, kImageOrientation},
        {0x0115, "SamplesPerPixel", 3, 4, 0, 0, NoDesc},
        {0x0116, "RowsPerStrip", 4, 0, 8, 0, NoDesc},
        {0x0117, "StripByteCounts", 4, 8, 0, 0, NoDesc},
        {0x011a, "XResolution", 5, 0, 0, 0, NoDesc},
        {0x011b, "YResolution", 5, 0, 0, 0, NoDesc},
        {0x011c, "PlanarConfiguration", 3, 0, 0, 0, NoDesc, nullptr, OwnValues, kImagePlanarConfiguration},
        {0x0128, "ResolutionUnit", 3, 0, 0, 0, NoDesc, nullptr, OwnValues, kImageResolutionUnit},
        {0x012d, "TransferFunction", 3, 0, 0, 0, NoDesc},
        {0x0131, "Software", 2, 0, 0, 0, NoDesc},
        {0x0132, "DateTime", 2, 0, 0, 0, NoDesc},
        {0x013b, "Artist", 2, 0, 0, 0, NoDesc},
        {0x013e, "WhitePoint", 5, 0, 0, 0, NoDesc},
        {0x013f, "PrimaryChromaticities", 5, 0, 0, 0, NoDesc},
        {0x014a, "SubIFD", 4, 8, 0, 0, NoDesc},
        {0x0201, "JPEGInterchangeFormat", 4, 8, 0, 0, NoDesc},
        {0x0202, "JPEGInterchangeFormatLength", 4, 8, 0, 0, NoDesc},
        {0x0211, "YCbCrCoefficients", 5, 0, 0, 0, NoDesc},
        {0x0212, "YCbCrSubSampling", 3, 0, 0, 0, NoDesc, nullptr, OwnValues, kImageYCbCrSubSampling},
        {0x0213, "YCbCrPositioning", 3, 0, 0, 0, NoDesc, nullptr, OwnValues, kImageYCbCrPositioning},
        {0x0214, "ReferenceBlackWhite", 5, 0, 0, 0, NoDesc},
        {0x8298, "Copyright", 2, 0, 0, 0, NoDesc},
        {0x83bb, "IPTC-NAA", 7, 0, 0, 0, NoDesc},
        {0x8649, "PhotoshopSettings", 7, 0, 0, 0, NoDesc},
        {0x8769, "ExifIFD", 4, 8, 0, 0, NoDesc},
        {0x8773, "ICC_Profile", 7, 0, 0, 0, NoDesc},
        {0x8825, "GpsIFD", 4, 8, 0, 0, NoDesc},
        {0xc4a5, "PrintIM", 7, 8, 0, 0, NoDesc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
