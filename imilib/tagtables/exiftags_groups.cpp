// The EXIF groups in the order they are added: our group number, name, Exiv2's
// group name and the group's tag table.
#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

// Builds the list once, on the first call, as a function-local static. It is const rather than
// constexpr because each row calls a tag-table function, and C++ runs that initialization only
// once even with concurrent callers. Rows are not sorted by group number: 4 precedes 3, 11 follows
// 50, and 6 to 10 come last, so list position and group number are independent. Rows ending in {},
// such as MinoltaOldCS, Nikon Preview and the OlympusFe2MN to OlympusFe9MN run, have an empty tag
// table. The returned span points into the static array and stays valid for the whole program.
std::span<const GroupRow> ExifGroups()
{
    // clang-format off
    static const GroupRow groups[] = {
        {1, "Image", nullptr, "Image", nullptr, ExifImageTags()},
        {2, "Photo", nullptr, "Photo", nullptr, ExifPhotoTags()},
        {4, "Iop", nullptr, "Iop", nullptr, ExifIopTags()},
        {3, "Gps", nullptr, "GPSInfo", nullptr, ExifGpsTags()},
        {5, "Thumbnail", nullptr, "Thumbnail", nullptr, ExifThumbnailTags()},
        {12, "CanonMN", nullptr, "Canon", nullptr, ExifCanonMNTags()},
        {13, "CanonCS", nullptr, "CanonCs", nullptr, ExifCanonCSTags()},
        {14, "CanonSI", nullptr, "CanonSi", nullptr, ExifCanonSITags()},
        {15, "CanonCF", nullptr, "CanonCf", nullptr, ExifCanonCFTags()},
        {16, "CanonPI", nullptr, "CanonPi", nullptr, ExifCanonPITags()},
        {17, "CanonPaI", nullptr, "CanonPa", nullptr, ExifCanonPaITags()},
        {18, "FujifilmMN", nullptr, "Fujifilm", nullptr, ExifFujifilmMNTags()},
        {19, "MinoltaMN", nullptr, "Minolta", nullptr, ExifMinoltaMNTags()},
        {20, "Minolta5DCS", nullptr, "MinoltaCs5D", nullptr, ExifMinolta5DCSTags()},
        {21, "Minolta7DCS", nullptr, "MinoltaCs7D", nullptr, ExifMinolta7DCSTags()},
        {22, "MinoltaOldCS", nullptr, "MinoltaCsOld", nullptr, {}},
        {23, "MinoltaNewCS", nullptr, "MinoltaCsNew", nullptr, ExifMinoltaNewCSTags()},
        {24, "Nikon1MN", nullptr, "Nikon1", nullptr, ExifNikon1MNTags()},
        {25, "Nikon2MN", nullptr, "Nikon2", nullptr, ExifNikon2MNTags()},
        {26, "Nikon3MN", nullptr, "Nikon3", nullptr, ExifNikon3MNTags()},
        {27, "Nikon Preview", nullptr, "NikonPreview", nullptr, {}},
        {28, "OlympusMN", nullptr, "Olympus", nullptr, ExifOlympusMNTags()},
        {29, "Olympus2MN", nullptr, "Olympus2", nullptr, {}},
        {30, "OlympusCsMN", nullptr, "OlympusCs", nullptr, ExifOlympusCsMNTags()},
        {31, "OlympusEqMN", nullptr, "OlympusEq", nullptr, ExifOlympusEqMNTags()},
        {32, "OlympusRdMN", nullptr, "OlympusRd", nullptr, ExifOlympusRdMNTags()},
        {33, "OlimpusRd2MN", nullptr, "OlympusRd2", nullptr, ExifOlimpusRd2MNTags()},
        {34, "OlympusIpMN", nullptr, "OlympusIp", nullptr, ExifOlympusIpMNTags()},
        {35, "OlympusFiMN", nullptr, "OlympusFi", nullptr, ExifOlympusFiMNTags()},
        {36, "OlympusFe1MN", nullptr, "OlympusFe1", nullptr, ExifOlympusFe1MNTags()},
        {37, "OlympusFe2MN", nullptr, "OlympusFe2", nullptr, {}},
        {38, "OlympusFe3MN", nullptr, "OlympusFe3", nullptr, {}},
        {39, "OlympusFe4MN", nullptr, "OlympusFe4", nullptr, {}},
        {40, "OlympusFe5MN", nullptr, "OlympusFe5", nullptr, {}},
        {41, "OlympusFe6MN", nullptr, "OlympusFe6", nullptr, {}},
        {42, "OlympusFe7MN", nullptr, "OlympusFe7", nullptr, {}},
        {43, "OlympusFe8MN", nullptr, "OlympusFe8", nullptr, {}},
        {44, "OlympusFe9MN", nullptr, "OlympusFe9", nullptr, {}},
        {45, "OlympusRiMN", nullptr, "OlympusRi", nullptr, ExifOlympusRiMNTags()},
        {46, "PanasonicMN", nullptr, "Panasonic", nullptr, ExifPanasonicMNTags()},
        {47, "PanasonicRawMN", nullptr, "PanasonicRaw", nullptr, ExifPanasonicRawMNTags()},
        {48, "PentaxMN", nullptr, "Pentax", nullptr, ExifPentaxMNTags()},
        {49, "SigmaMN", nullptr, "Sigma", nullptr, ExifSigmaMNTags()},
        {50, "SonyMN", nullptr, "Sony1", nullptr, ExifSonyMNTags()},
        {11, "MakerNote", nullptr, "MakerNote", nullptr, ExifMakerNoteTags()},
        {6, "Image2", nullptr, "Image2", nullptr, {}},
        {7, "SubImage1", nullptr, "SubImage1", nullptr, {}},
        {8, "SubImage2", nullptr, "SubImage2", nullptr, {}},
        {9, "SubImage3", nullptr, "SubImage3", nullptr, {}},
        {10, "SubImage4", nullptr, "SubImage4", nullptr, {}},
    };
    // clang-format on
    return groups;
}

} // namespace IMILib::TagTables
