// Tag table data (generated; keep the rows in table order).

#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

std::span<const TagRow> ExifPanasonicMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0001, "Quality", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0002, "FirmwareVersion", 7, 0, 0, 0, Exiv2Desc},
        {0x0003, "WhiteBalance", 3, 0, 0, 0, OwnDesc, "White balance", Exiv2Printer},
        {0x0007, "FocusMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x001a, "ImageStabilization", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x001c, "Macro", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x001f, "ShootingMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0020, "Audio", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0021, "DataDump", 7, 0, 0, 0, Exiv2Desc},
        {0x0024, "FlashBias", 9, 0, 0, 0, Exiv2Desc},
        {0x0025, "InternalSerialNumber", 7, 0, 0, 0, Exiv2Desc},
        {0x0028, "ColorEffect", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0029, "TimeSincePowerOn", 4, 0, 0, 0, Exiv2Desc},
        {0x002a, "BurstMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x002b, "SequenceNumber", 4, 0, 0, 0, Exiv2Desc},
        {0x002c, "Contrast", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x002d, "NoiseReduction", 3, 0, 0, 0, OwnDesc, "Noise  reduction", Exiv2Printer},
        {0x002e, "SelfTimer", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0030, "Rotation", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0032, "ColorMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0033, "BabyAge", 2, 0, 0, 0, Exiv2Desc},
        {0x0034, "OpticalZoomMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0035, "ConversionLens", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0036, "TravelDay", 3, 0, 0, 0, Exiv2Desc},
        {0x003a, "WorldTimeLocation", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x003c, "ProgramISO", 3, 0, 0, 0, Exiv2Desc},
        {0x0040, "Saturation", 3, 0, 0, 0, Exiv2Desc},
        {0x0041, "Sharpness", 3, 0, 0, 0, Exiv2Desc},
        {0x0042, "FilmMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x0046, "WBAdjustAB", 3, 0, 0, 0, Exiv2Desc},
        {0x0047, "WBAdjustGM", 3, 0, 0, 0, Exiv2Desc},
        {0x0051, "LensType", 2, 0, 0, 0, Exiv2Desc},
        {0x0052, "LensSerialNumber", 2, 0, 0, 0, Exiv2Desc},
        {0x0053, "AccessoryType", 2, 0, 0, 0, Exiv2Desc},
        {0x0e00, "PrintIM", 7, 0, 0, 0, OwnDesc, "PrintIM information"},
        {0x8000, "MakerNoteVersion", 7, 0, 0, 0, OwnDesc, "Maker note version"},
        {0x8001, "SceneMode", 3, 0, 0, 0, Exiv2Desc, nullptr, Exiv2Printer},
        {0x8004, "WBRedLevel", 3, 0, 0, 0, Exiv2Desc},
        {0x8005, "WBGreenLevel", 3, 0, 0, 0, Exiv2Desc},
        {0x8006, "WBBlueLevel", 3, 0, 0, 0, Exiv2Desc},
        {0x8010, "BabyAge2", 2, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> ExifPanasonicRawMNTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0002, "SensorWidth", 3, 0, 0, 0, Exiv2Desc},
        {0x0003, "SensorHeight", 3, 0, 0, 0, Exiv2Desc},
        {0x0004, "SensorTopBorder", 3, 0, 0, 0, Exiv2Desc},
        {0x0005, "SensorLeftBorder", 3, 0, 0, 0, Exiv2Desc},
        {0x0006, "ImageHeight", 3, 0, 0, 0, Exiv2Desc},
        {0x0007, "ImageWidth", 3, 0, 0, 0, Exiv2Desc},
        {0x0011, "RedBalance", 3, 0, 0, 0, OwnDesc, "Red balance (found in Digilux 2 RAW images"},
        {0x0012, "BlueBalance", 3, 0, 0, 0, Exiv2Desc},
        {0x0017, "ISOSpeed", 3, 0, 0, 0, Exiv2Desc},
        {0x0024, "WBRedLevel", 3, 0, 0, 0, Exiv2Desc},
        {0x0025, "WBGreenLevel", 3, 0, 0, 0, Exiv2Desc},
        {0x0026, "WBBlueLevel", 3, 0, 0, 0, Exiv2Desc},
        {0x002e, "PreviewImage", 7, 0, 0, 0, Exiv2Desc},
        {0x010f, "Make", 2, 0, 0, 0, OwnDesc, "WThe manufacturer of the recording equipment"},
        {0x0110, "Model", 2, 0, 0, 0, Exiv2Desc},
        {0x0111, "StripOffsets", 4, 0, 0, 0, Exiv2Desc},
        {0x0112, "Orientation", 3, 0, 0, 0, Exiv2Desc},
        {0x0116, "RowsPerStrip", 3, 0, 0, 0, Exiv2Desc},
        {0x0117, "StripByteCounts", 4, 0, 0, 0, Exiv2Desc},
        {0x0118, "RawDataOffset", 4, 0, 0, 0, Exiv2Desc},
        {0x8769, "ExifTag", 4, 0, 0, 0, Exiv2Desc},
        {0x8825, "GPSTag", 4, 0, 0, 0, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
