// Pentax maker-note tags, in registry order: each table is one group's child list.
#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

// Returns a span over a function-local static constexpr array of Pentax maker-note tag rows, so
// each call views the same compile-time storage, valid for the whole program. Rows run by
// ascending id from 0x0001 to 0x0201, and each gives an IMI_TYPE_* storage type and a description
// source. Most rows pair Exiv2Desc with an Exiv2Printer value source. The OwnDesc rows
// (MeteringMode, DSPFirmwareVersion, CPUFirmwareVersion, ColorTemperature) carry inline
// .description text, and MeteringMode still keeps Exiv2Printer. Rows such as PreviewLength,
// ShutterCount or BlackPoint set no .valueSource and leave it at the field's default.
std::span<const TagRow> ExifPentaxMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0001, .name = "Mode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0003, .name = "PreviewLength", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0004, .name = "PreviewOffset", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0005, .name = "ModelID", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0008, .name = "Quality", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0009, .name = "Size", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x000c, .name = "Flash", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x000d, .name = "Focus", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x000e, .name = "AFPoint", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0014, .name = "ISO", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0017, .name = "MeteringMode", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "Metering mode", .valueSource = Exiv2Printer},
        {.id = 0x0019, .name = "WhiteBallance", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x001a, .name = "WhiteBallanceMode", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x001f, .name = "Saturation", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0020, .name = "Contrast", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0021, .name = "Sharpness", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0022, .name = "Location", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0023, .name = "Hometown", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0024, .name = "Destination", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0025, .name = "HometownDST", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0026, .name = "DestinationDST", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0027, .name = "DSPFirmwareVersion", .type = IMI_TYPE_BYTE, .descSource = OwnDesc, .description = "DSP firmware version"},
        {.id = 0x0028, .name = "CPUFirmwareVersion", .type = IMI_TYPE_BYTE, .descSource = OwnDesc, .description = "CPU firmware version"},
        {.id = 0x0029, .name = "Frame number", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x002d, .name = "EffectiveLV", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc},
        {.id = 0x0037, .name = "ColorSpace", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x003e, .name = "PreviewImageBorders", .type = IMI_TYPE_BYTE, .descSource = Exiv2Desc},
        {.id = 0x0040, .name = "SensitivityAdjust", .type = IMI_TYPE_ULONG, .descSource = Exiv2Desc},
        {.id = 0x0041, .name = "DigitalFilter", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0047, .name = "Temperature", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x0048, .name = "AELock", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0049, .name = "NoiseReduction", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x004f, .name = "ImageTone", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0050, .name = "ColorTemperature", .type = IMI_TYPE_USHORT, .descSource = OwnDesc, .description = "Color temperature"},
        {.id = 0x005c, .name = "ShakeReduction", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x005d, .name = "ShutterCount", .type = IMI_TYPE_SLONG, .descSource = Exiv2Desc},
        {.id = 0x0071, .name = "HighISONoiseReduction", .type = IMI_TYPE_USHORT, .descSource = Exiv2Desc, .valueSource = Exiv2Printer},
        {.id = 0x0200, .name = "BlackPoint", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x0201, .name = "WhitePoint", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
