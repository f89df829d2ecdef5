// EXIF tags of the main image and thumbnail directories, in registry order: each table is one group's child
// list.
#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

// Compression labels referenced by the Compression rows of both ExifImageTags and
// ExifThumbnailTags, so a change here relabels both directories. Keys ascend from 1 to 34713 with
// nothing between 10 and 32766, and a value outside the listed keys gets no label from this table.
// The large keys fit because the rows using this table are USHORT, whose range ends at 65535;
// 34713 would overflow a signed 16-bit value. Several labels share a family name, for example 7
// "JPEG" and 34712 "JPEG 2000", or 8 "Adobe Deflate" and 32946 "Deflate", so match entries by key,
// not by label.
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

// Photometric interpretation labels, shared by both directory tables in the same way as
// kImageCompression. Keys ascend but skip 7, so 0 to 6 is followed directly by 8, 9 and 10, and a
// stored 7 has no label here. The last four keys, 32803 through 34892, sit above the signed 16-bit
// limit of 32767 and depend on the rows being USHORT.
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

// Eight orientation labels covering each key from 1 to 8 with no gaps; 0 and anything above 8 have
// no entry. Turns are given clockwise. Keys 5 and 7 combine a horizontal mirror with a turn of 270
// and 90 degrees, so they differ from 8 and 6 only by the mirror. The Orientation rows of both the
// image and thumbnail tables point here.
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

// Two labels, keyed 1 and 2, used by the PlanarConfiguration rows of both directory tables. The
// labels are lowercase, unlike most others in this file, and no entry exists for 0.
constexpr EnumValue kImagePlanarConfiguration[] = {
    {1, "chunky"},
    {2, "planar"},
};

constexpr EnumValue kImageResolutionUnit[] = {
    {1, "no unit"}, {2, "inches"}, {3, "cm"}, {4, "mm"}, {5, "um"},
};

// Each key is 256 times a first factor plus a second one. For example, 513 = 2*256 + 1 pairs with
// 4:2:2, 514 = 2*256 + 2 with 4:2:0, and 1025 = 4*256 + 1 with 4:1:1. A first factor of 1 gives
// the 4:4:x labels (257, 258), 2 gives 4:2:x and 4 gives 4:1:x. A second factor of 2 ends the
// label in :0 in all three cases, while 1 repeats the middle digit. Both YCbCrSubSampling rows use
// this array.
constexpr EnumValue kImageYCbCrSubSampling[] = {
    {257, "YCbCr4:4:4"}, {258, "YCbCr4:4:0"},  {513, "YCbCr4:2:2"},
    {514, "YCbCr4:2:0"}, {1025, "YCbCr4:1:1"}, {1026, "YCbCr4:1:0"},
};

// Shared by both YCbCrPositioning rows. Like kImagePlanarConfiguration, it has only keys 1 and 2,
// so 0 or any larger value has no label.
constexpr EnumValue kImageYCbCrPositioning[] = {
    {1, "centered"},
    {2, "co-sited"},
};

// Ids are not sorted: 0x013c HostComputer precedes 0x013b Artist, PrintIM at 0xc4a5 sits between
// 0x8825 and 0x9216, and 0xc624 precedes 0xc623. The list follows registry order, so keep rows in
// place rather than re-sorting them. kTagSystem marks the strip, SubIFD, JPEGInterchangeFormat,
// ExifIFD and GpsIFD rows, which are mostly offsets, byte counts and directory pointers, plus
// PrintIM; kTagReadOnly marks only SamplesPerPixel. Only FillOrder and DocumentName use OwnDesc
// with inline text. No row names a converter, and ConverterId is not brought into scope here.
std::span<const TagRow> ExifImageTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x000b, .name = "ProcessingSoftware", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x00fe, .name = "NewSubfileType", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0100, .name = "ImageWidth", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0101, .name = "ImageLength", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0102, .name = "BitsPerSample", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0103, .name = "Compression", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kImageCompression},
        {.id = 0x0106, .name = "PhotometricInterpretation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kImagePhotometricInterpretation},
        {.id = 0x010a, .name = "FillOrder", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "The logical order of bits within a byte."},
        {.id = 0x010d, .name = "DocumentName", .type = IMI_TYPE_ASCII, .descSource = OwnDesc, .description = "The name of the document from which this image was scanned."},
        {.id = 0x010e, .name = "Description", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x010f, .name = "Make", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0110, .name = "Model", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0111, .name = "StripOffsets", .type = IMI_TYPE_ULONG, .flags = kTagSystem, .descSource = Exiv2Desc},
        {.id = 0x0112, .name = "Orientation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kImageOrientation},
        {.id = 0x0115, .name = "SamplesPerPixel", .type = IMI_TYPE_USHORT, .flags = kTagReadOnly, .descSource = Exiv2Desc},
        {.id = 0x0116, .name = "RowsPerStrip", .type = IMI_TYPE_ULONG, .minCount = 8, .descSource = Exiv2Desc},
        {.id = 0x0117, .name = "StripByteCounts", .type = IMI_TYPE_ULONG, .flags = kTagSystem, .descSource = Exiv2Desc},
        {.id = 0x011a, .name = "XResolution", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x011b, .name = "YResolution", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x011c, .name = "PlanarConfiguration", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kImagePlanarConfiguration},
        {.id = 0x0128, .name = "ResolutionUnit", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kImageResolutionUnit},
        {.id = 0x012d, .name = "TransferFunction", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0131, .name = "Software", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0132, .name = "DateTime", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x013c, .name = "HostComputer", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x013b, .name = "Artist", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x013e, .name = "WhitePoint", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x013f, .name = "PrimaryChromaticities", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x0142, .name = "TileWidth", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0143, .name = "TileLength", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0144, .name = "TileOffsets", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0145, .name = "TileByteCounts", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x014a, .name = "SubIFD", .type = IMI_TYPE_ULONG, .flags = kTagSystem, .descSource = Exiv2Desc},
        {.id = 0x0156, .name = "TransferRange", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0200, .name = "JPEGProc", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0201, .name = "JPEGInterchangeFormat", .type = IMI_TYPE_ULONG, .flags = kTagSystem, .descSource = Exiv2Desc},
        {.id = 0x0202, .name = "JPEGInterchangeFormatLength", .type = IMI_TYPE_ULONG, .flags = kTagSystem, .descSource = Exiv2Desc},
        {.id = 0x0211, .name = "YCbCrCoefficients", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x0212, .name = "YCbCrSubSampling", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kImageYCbCrSubSampling},
        {.id = 0x0213, .name = "YCbCrPositioning", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kImageYCbCrPositioning},
        {.id = 0x0214, .name = "ReferenceBlackWhite", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x02bc, .name = "XMLPacket", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc},
        {.id = 0x4746, .name = "Rating", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x4749, .name = "RatingPercent", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x828d, .name = "CFARepeatPatternDim", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x828e, .name = "CFAPattern", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc},
        {.id = 0x828f, .name = "BatteryLevel", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x8298, .name = "Copyright", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x83bb, .name = "IPTC-NAA", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x8649, .name = "PhotoshopSettings", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x8769, .name = "ExifIFD", .type = IMI_TYPE_ULONG, .flags = kTagSystem, .descSource = Exiv2Desc},
        {.id = 0x8773, .name = "ICC_Profile", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x8825, .name = "GpsIFD", .type = IMI_TYPE_ULONG, .flags = kTagSystem, .descSource = Exiv2Desc},
        {.id = 0xc4a5, .name = "PrintIM", .type = IMI_TYPE_UNDEFINED, .flags = kTagSystem, .descSource = Exiv2Desc},
        {.id = 0x9216, .name = "TIFFEPStandardID", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc},
        {.id = 0x9c9b, .name = "WindowTitle", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc},
        {.id = 0x9c9c, .name = "WindowsComment", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc},
        {.id = 0x9c9d, .name = "WindowsAuthor", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc},
        {.id = 0x9c9e, .name = "WindowsKeywords", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc},
        {.id = 0x9c9f, .name = "WindowsSubject", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc},
        {.id = 0xc612, .name = "DNGVersion", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc},
        {.id = 0xc613, .name = "DNGBackwardVersion", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc},
        {.id = 0xc614, .name = "UniqueCameraModel", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0xc615, .name = "LocalizedCameraModel", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc},
        {.id = 0xc616, .name = "CFAPlaneColor", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc},
        {.id = 0xc617, .name = "CFALayout", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0xc618, .name = "LinearizationTable", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0xc619, .name = "BlackLevelRepeatDim", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0xc61a, .name = "BlackLevel", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc61b, .name = "BlackLevelDeltaH", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc61c, .name = "BlackLevelDeltaV", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc61d, .name = "WhiteLevel", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0xc61e, .name = "DefaultScale", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc61f, .name = "DefaultCropOrigin", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0xc620, .name = "DefaultCropSize", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0xc621, .name = "ColorMatrix1", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc622, .name = "ColorMatrix2", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc624, .name = "CameraCalibration2", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc623, .name = "CameraCalibration1", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc625, .name = "ReductionMatrix1", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc626, .name = "ReductionMatrix2", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc627, .name = "AnalogBalance", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc628, .name = "AsShotNeutral", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0xc629, .name = "AsShotWhiteXY", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc62a, .name = "BaselineExposure", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc62b, .name = "BaselineNoise", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc62c, .name = "BaselineSharpness", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc62d, .name = "BayerGreenSplit", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0xc62e, .name = "LinearResponseLimit", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc62f, .name = "CameraSerialNumber", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0xc630, .name = "LensInfo", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc631, .name = "ChromaBlurRadius", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc632, .name = "AntiAliasStrength", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc633, .name = "ShadowScale", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc634, .name = "DNGPrivateData", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc},
        {.id = 0xc635, .name = "MakerNoteSafety", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0xc65a, .name = "CalibrationIlluminant1", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0xc65b, .name = "CalibrationIlluminant2", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0xc65c, .name = "BestQualityScale", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc65d, .name = "RawDataUniqueID", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc},
        {.id = 0xc68b, .name = "OriginalRawFileName", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc},
        {.id = 0xc68c, .name = "OriginalRawFileData", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0xc68d, .name = "ActiveArea", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0xc68e, .name = "MaskedAreas", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0xc68f, .name = "AsShotICCProfile", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0xc690, .name = "AsShotPreProfileMatrix", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0xc691, .name = "CurrentICCProfile", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0xc692, .name = "CurrentPreProfileMatrix", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

// Each id here also appears in ExifImageTags with the same type, flags, minCount and value table.
// However, no row sets descSource or description, so all keep TagRow's defaults for both. The list
// leaves out image rows such as ProcessingSoftware, FillOrder, DocumentName, HostComputer, the
// tile tags and the DNG block, and its ids run strictly ascending. The value arrays are the same
// objects the image rows use, so editing kImageOrientation, for example, changes the labels of
// both directories. This row array itself is a separate static.
std::span<const TagRow> ExifThumbnailTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x00fe, .name = "NewSubfileType", .type = IMI_TYPE_USHORT},
        {.id = 0x0100, .name = "ImageWidth", .type = IMI_TYPE_ULONG},
        {.id = 0x0101, .name = "ImageLength", .type = IMI_TYPE_ULONG},
        {.id = 0x0102, .name = "BitsPerSample", .type = IMI_TYPE_USHORT},
        {.id = 0x0103, .name = "Compression", .type = IMI_TYPE_USHORT, .valueSource = OwnValues, .valueTexts = kImageCompression},
        {.id = 0x0106, .name = "PhotometricInterpretation", .type = IMI_TYPE_USHORT, .valueSource = OwnValues, .valueTexts = kImagePhotometricInterpretation},
        {.id = 0x010e, .name = "Description", .type = IMI_TYPE_ASCII},
        {.id = 0x010f, .name = "Make", .type = IMI_TYPE_ASCII},
        {.id = 0x0110, .name = "Model", .type = IMI_TYPE_ASCII},
        {.id = 0x0111, .name = "StripOffsets", .type = IMI_TYPE_ULONG, .flags = kTagSystem},
        {.id = 0x0112, .name = "Orientation", .type = IMI_TYPE_USHORT, .valueSource = OwnValues, .valueTexts = kImageOrientation},
        {.id = 0x0115, .name = "SamplesPerPixel", .type = IMI_TYPE_USHORT, .flags = kTagReadOnly},
        {.id = 0x0116, .name = "RowsPerStrip", .type = IMI_TYPE_ULONG, .minCount = 8},
        {.id = 0x0117, .name = "StripByteCounts", .type = IMI_TYPE_ULONG, .flags = kTagSystem},
        {.id = 0x011a, .name = "XResolution", .type = IMI_TYPE_URATIONAL},
        {.id = 0x011b, .name = "YResolution", .type = IMI_TYPE_URATIONAL},
        {.id = 0x011c, .name = "PlanarConfiguration", .type = IMI_TYPE_USHORT, .valueSource = OwnValues, .valueTexts = kImagePlanarConfiguration},
        {.id = 0x0128, .name = "ResolutionUnit", .type = IMI_TYPE_USHORT, .valueSource = OwnValues, .valueTexts = kImageResolutionUnit},
        {.id = 0x012d, .name = "TransferFunction", .type = IMI_TYPE_USHORT},
        {.id = 0x0131, .name = "Software", .type = IMI_TYPE_ASCII},
        {.id = 0x0132, .name = "DateTime", .type = IMI_TYPE_ASCII},
        {.id = 0x013b, .name = "Artist", .type = IMI_TYPE_ASCII},
        {.id = 0x013e, .name = "WhitePoint", .type = IMI_TYPE_URATIONAL},
        {.id = 0x013f, .name = "PrimaryChromaticities", .type = IMI_TYPE_URATIONAL},
        {.id = 0x014a, .name = "SubIFD", .type = IMI_TYPE_ULONG, .flags = kTagSystem},
        {.id = 0x0201, .name = "JPEGInterchangeFormat", .type = IMI_TYPE_ULONG, .flags = kTagSystem},
        {.id = 0x0202, .name = "JPEGInterchangeFormatLength", .type = IMI_TYPE_ULONG, .flags = kTagSystem},
        {.id = 0x0211, .name = "YCbCrCoefficients", .type = IMI_TYPE_URATIONAL},
        {.id = 0x0212, .name = "YCbCrSubSampling", .type = IMI_TYPE_USHORT, .valueSource = OwnValues, .valueTexts = kImageYCbCrSubSampling},
        {.id = 0x0213, .name = "YCbCrPositioning", .type = IMI_TYPE_USHORT, .valueSource = OwnValues, .valueTexts = kImageYCbCrPositioning},
        {.id = 0x0214, .name = "ReferenceBlackWhite", .type = IMI_TYPE_URATIONAL},
        {.id = 0x8298, .name = "Copyright", .type = IMI_TYPE_ASCII},
        {.id = 0x83bb, .name = "IPTC-NAA", .type = IMI_TYPE_UNDEFINED},
        {.id = 0x8649, .name = "PhotoshopSettings", .type = IMI_TYPE_UNDEFINED},
        {.id = 0x8769, .name = "ExifIFD", .type = IMI_TYPE_ULONG, .flags = kTagSystem},
        {.id = 0x8773, .name = "ICC_Profile", .type = IMI_TYPE_UNDEFINED},
        {.id = 0x8825, .name = "GpsIFD", .type = IMI_TYPE_ULONG, .flags = kTagSystem},
        {.id = 0xc4a5, .name = "PrintIM", .type = IMI_TYPE_UNDEFINED, .flags = kTagSystem},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
