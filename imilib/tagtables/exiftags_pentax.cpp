// Tag table data (generated; keep the rows in table order).

#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

std::span<const TagRow> ExifPentaxMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0001, "Mode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0003, "PreviewLength", 7, 0, 0, 0, Exiv2Desc},
        {0x0004, "PreviewOffset", 7, 0, 0, 0, Exiv2Desc},
        {0x0005, "ModelID", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0008, "Quality", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0009, "Size", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x000c, "Flash", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x000d, "Focus", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x000e, "AFPoint", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0014, "ISO", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0017, "MeteringMode", 3, 0, 0, 0, OwnDesc, "Metering mode", Exiv2Printer},
        {0x0019, "WhiteBallance", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x001a, "WhiteBallanceMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x001f, "Saturation", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0020, "Contrast", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0021, "Sharpness", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0022, "Location", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0023, "Hometown", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0024, "Destination", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0025, "HometownDST", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0026, "DestinationDST", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0027, "DSPFirmwareVersion", 1, 0, 0, 0, OwnDesc, "DSP firmware version"},
        {0x0028, "CPUFirmwareVersion", 1, 0, 0, 0, OwnDesc, "CPU firmware version"},
        {0x0029, "Frame number", 7, 0, 0, 0, Exiv2Desc},
        {0x002d, "EffectiveLV", 3, 0, 0, 0, Exiv2Desc},
        {0x0037, "ColorSpace", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x003e, "PreviewImageBorders", 1, 0, 0, 0, Exiv2Desc},
        {0x0040, "SensitivityAdjust", 4, 0, 0, 0, Exiv2Desc},
        {0x0041, "DigitalFilter", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0047, "Temperature", 9, 0, 0, 0, Exiv2Desc},
        {0x0048, "AELock", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0049, "NoiseReduction", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x004f, "ImageTone", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0050, "ColorTemperature", 3, 0, 0, 0, OwnDesc, "Color temperature"},
        {0x005c, "ShakeReduction", 7, 0, 0, 0, Exiv2Desc},
        {0x005d, "ShutterCount", 9, 0, 0, 0, Exiv2Desc},
        {0x0071, "HighISONoiseReduction", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0200, "BlackPoint", 7, 0, 0, 0, Exiv2Desc},
        {0x0201, "WhitePoint", 7, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
