// Panasonic maker-note tags, in registry order: each table is one group's child list.
#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

// Supplies the fixed tag rows for the Panasonic maker-note directories. Each function returns a
// span over a function-local static constexpr array, so every call views the same compile-time
// storage, which stays valid for the whole program. ExifPanasonicMNTags covers the main maker note
// and ExifPanasonicRawMNTags covers the raw-file directory; both list rows by ascending id. Each
// row pairs an id with a name and an IMI_TYPE_* storage type, then says where its text comes from.
// Exiv2Desc rows leave .description unset, while OwnDesc rows set it inline. Rows that omit
// .valueSource keep that field's default initializer.
std::span<const TagRow> ExifPanasonicMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0001, .name = "Quality", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0002, .name = "FirmwareVersion", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0003, .name = "WhiteBalance", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "White balance", .valueSource = Exiv2Printer},
        {.id = 0x0007, .name = "FocusMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x001a, .name = "ImageStabilization", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x001c, .name = "Macro", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x001f, .name = "ShootingMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0020, .name = "Audio", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0021, .name = "DataDump", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0024, .name = "FlashBias", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x0025, .name = "InternalSerialNumber", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0028, .name = "ColorEffect", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0029, .name = "TimeSincePowerOn", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x002a, .name = "BurstMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x002b, .name = "SequenceNumber", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x002c, .name = "Contrast", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x002d, .name = "NoiseReduction", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "Noise  reduction", .valueSource = Exiv2Printer},
        {.id = 0x002e, .name = "SelfTimer", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0030, .name = "Rotation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0032, .name = "ColorMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0033, .name = "BabyAge", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0034, .name = "OpticalZoomMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0035, .name = "ConversionLens", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0036, .name = "TravelDay", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x003a, .name = "WorldTimeLocation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x003c, .name = "ProgramISO", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0040, .name = "Saturation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0041, .name = "Sharpness", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0042, .name = "FilmMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0046, .name = "WBAdjustAB", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0047, .name = "WBAdjustGM", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0051, .name = "LensType", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0052, .name = "LensSerialNumber", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0053, .name = "AccessoryType", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0e00, .name = "PrintIM", .type = IMI_TYPE_UNDEFINED, .descSource = OwnDesc, .description = "PrintIM information"},
        {.id = 0x8000, .name = "MakerNoteVersion", .type = IMI_TYPE_UNDEFINED, .descSource = OwnDesc, .description = "Maker note version"},
        {.id = 0x8001, .name = "SceneMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x8004, .name = "WBRedLevel", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x8005, .name = "WBGreenLevel", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x8006, .name = "WBBlueLevel", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x8010, .name = "BabyAge2", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

// Rows for the Panasonic raw-file directory. Low sensor-geometry ids sit alongside TIFF-style ids
// such as 0x010f Make, 0x0111 StripOffsets and 0x8769 ExifTag. No row here sets .valueSource, so
// every row keeps the default, and only RedBalance and Make use OwnDesc text. Names overlap the
// main table under other ids: WBRedLevel is 0x0024 here but 0x8004 in ExifPanasonicMNTags. The
// same name therefore does not pin down one id across tables.
std::span<const TagRow> ExifPanasonicRawMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0002, .name = "SensorWidth", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0003, .name = "SensorHeight", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0004, .name = "SensorTopBorder", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0005, .name = "SensorLeftBorder", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0006, .name = "ImageHeight", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0007, .name = "ImageWidth", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0011, .name = "RedBalance", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "Red balance (found in Digilux 2 RAW images"},
        {.id = 0x0012, .name = "BlueBalance", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0017, .name = "ISOSpeed", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0024, .name = "WBRedLevel", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0025, .name = "WBGreenLevel", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0026, .name = "WBBlueLevel", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x002e, .name = "PreviewImage", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x010f, .name = "Make", .type = IMI_TYPE_ASCII, .descSource = OwnDesc, .description = "WThe manufacturer of the recording equipment"},
        {.id = 0x0110, .name = "Model", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0111, .name = "StripOffsets", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0112, .name = "Orientation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0116, .name = "RowsPerStrip", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0117, .name = "StripByteCounts", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0118, .name = "RawDataOffset", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x8769, .name = "ExifTag", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x8825, .name = "GPSTag", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
