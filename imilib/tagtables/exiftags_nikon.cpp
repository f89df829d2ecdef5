// Nikon maker-note tags, in registry order: each table is one group's child list.
#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

// Returns a span over a function-local static constexpr array, so the rows are built at compile
// time and outlive every call. Each call returns a view of the same ten rows, so size() is 10. The
// using-enum lines let rows write Exiv2Desc or OwnDesc without the enum prefix. Ids rise from
// 0x0001 to 0x0082. ImageAdjustment is the only row that carries its own description text. No row
// here sets valueSource, so each keeps whatever default TagRow gives that member. Designators must
// follow TagRow's member order, so new rows keep the order id, name, type, descSource,
// description, valueSource.
std::span<const TagRow> ExifNikon1MNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0001, .name = "Version", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0003, .name = "ColorMode", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0004, .name = "Quality", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0005, .name = "WhiteBalance", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0006, .name = "Sharpening", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0008, .name = "FlashSetting", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x000f, .name = "ISOSelection", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0010, .name = "DataDump", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0080, .name = "ImageAdjustment", .type = IMI_TYPE_ASCII, .descSource = OwnDesc, .description = "Image adjustment"},
        {.id = 0x0082, .name = "AuxiliaryLens", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

// Follows the same pattern as ExifNikon1MNTags, over eight rows, but names are not tied to ids
// across tables. Quality is 0x0004 with ASCII there and 0x0003 with USHORT here, and AuxiliaryLens
// moves from 0x0082 ASCII to 0x000b USHORT. So a name picks a row only together with its table.
// Rows 0x0003 through 0x0007 ask for Exiv2Printer as their value source. Rows 0x0002, Focus and
// AuxiliaryLens leave valueSource at its default. The first row uses its hex id, "0x0002", as its
// name string, and no row supplies its own description.
std::span<const TagRow> ExifNikon2MNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0002, .name = "0x0002", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0003, .name = "Quality", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0004, .name = "ColorMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0005, .name = "ImageAdjustment", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0006, .name = "ISOSpeed", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0007, .name = "WhiteBalance", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0008, .name = "Focus", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x000b, .name = "AuxiliaryLens", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

// The largest Nikon table has 68 rows, so the returned span's size() is 68. Ids rise from 0x0003
// to 0x00b8, then jump to a block from 0x0e00 to 0x0e1e. Eight rows use OwnDesc and carry their
// own description string. Three of them, FlashBracketComp, VignetteControl and
// HighISONoiseReduction, also set valueSource, with the description designator placed before it.
// ImageAdjustment sits at 0x0080 as in ExifNikon1MNTags but takes Exiv2Desc here, so the
// description source is chosen per table, not per name. Row 0x000a uses its hex id as its name.
std::span<const TagRow> ExifNikon3MNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0003, .name = "ColorMode", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0004, .name = "Quality", .type = IMI_TYPE_ASCII, .descSource = OwnDesc, .description = "image quality setting"},
        {.id = 0x0005, .name = "WhiteBalance", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0006, .name = "Sharpening", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0008, .name = "FlashSetting", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0009, .name = "FlashDevice", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x000a, .name = "0x000a", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x000b, .name = "WhiteBalanceBias", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x000c, .name = "ColorBalance1", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x000d, .name = "ProgramShift", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x000e, .name = "ExposureDiff", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x000f, .name = "ISOSelection", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0010, .name = "DataDump", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0011, .name = "Preview", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0012, .name = "FlashComp", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0016, .name = "ImageBoundary", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0018, .name = "FlashBracketComp", .type = IMI_TYPE_UNDEFINED, .descSource = OwnDesc, .description = "Flash bracket comp", .valueSource = Exiv2Printer},
        {.id = 0x0019, .name = "ExposureBracketComp", .type = IMI_TYPE_SRATIONAL, .descSource = Exiv2Desc},
        {.id = 0x001a, .name = "ImageProcessing", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x001b, .name = "CropHiSpeed", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x001d, .name = "SerialNumber", .type = IMI_TYPE_ASCII, .descSource = OwnDesc, .description = "Serial number"},
        {.id = 0x001e, .name = "ColorSpace", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x001f, .name = "VRInfo", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0020, .name = "ImageAuthentication", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0022, .name = "ActiveDLighting", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0023, .name = "PictureControl", .type = IMI_TYPE_UNDEFINED, .descSource = OwnDesc, .description = "Picture control"},
        {.id = 0x0024, .name = "WorldTime", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0025, .name = "ISOInfo", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x002a, .name = "VignetteControl", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "Vignette Control", .valueSource = Exiv2Printer},
        {.id = 0x0080, .name = "ImageAdjustment", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0081, .name = "ToneComp", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0082, .name = "AuxiliaryLens", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0087, .name = "FlashMode", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x008a, .name = "AutoBracketRelease", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x008c, .name = "ToneCurve", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x008f, .name = "SceneMode", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0090, .name = "LightSource", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0091, .name = "ShotInfo", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0092, .name = "HueAdjustment", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0093, .name = "NEFCompression", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0094, .name = "Saturation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0095, .name = "NoiseReduction", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0096, .name = "CompressionCurve", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0097, .name = "ColorBalance2", .type = IMI_TYPE_UNDEFINED, .descSource = OwnDesc, .description = "Color valance 2"},
        {.id = 0x0099, .name = "RawImageCenter", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x009c, .name = "SceneAssist", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x00a0, .name = "SerialNO", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x00a2, .name = "ImageDataSize", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x00a5, .name = "ImageCount", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x00a6, .name = "DeleteImageCount", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x00a7, .name = "ShutterCount", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x00a8, .name = "FlashInfo", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x00a9, .name = "ImageOptimization", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x00ab, .name = "VariProgram", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x00ac, .name = "ImageStabilization", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x00ad, .name = "AFResponse", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x00b0, .name = "MultiExposure", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x00b1, .name = "HighISONoiseReduction", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "High ISO noise reduction", .valueSource = Exiv2Printer},
        {.id = 0x00b3, .name = "ToningEffect", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x00b7, .name = "AFInfo", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x00b8, .name = "FileInfo", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0e00, .name = "PrintIM", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0e01, .name = "CaptureData", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0e09, .name = "CaptureVersion", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0e0e, .name = "CaptureOffsets", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0e10, .name = "ScanIFD", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0e1d, .name = "CCProfile", .type = IMI_TYPE_UNDEFINED, .descSource = OwnDesc, .description = "CC Profile"},
        {.id = 0x0e1e, .name = "CaptureOutput", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
