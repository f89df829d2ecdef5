/*
 * Maps the program's fixed EXIF group numbers to Exiv2 group names and back through one constant
 * table. Both lookups scan that table from the top and stop at the first matching row. Because
 * some names share a number, each listed name maps to its number, but a number maps back only to
 * the first name listed for it. Each row also records the first Exiv2 minor release that knows the
 * name; neither lookup here reads it.
 */
#include "imilib/exifgroups.h"

#include <algorithm>

namespace IMILib {

namespace {

// The first row of a number is the name a new datum of that group is written with.
constexpr ExifGroupName kGroups[] = {
    {1, "Image"},
    {2, "Photo"},
    {3, "GPSInfo"},
    {4, "Iop"},
    {5, "Thumbnail"},
    {6, "Image2"},
    {7, "SubImage1"},
    {8, "SubImage2"},
    {9, "SubImage3"},
    {10, "SubImage4"},
    {11, "MakerNote"},
    {12, "Canon"},
    {13, "CanonCs"},
    {14, "CanonSi"},
    {15, "CanonCf"},
    {16, "CanonPi"},
    {17, "CanonPa"},
    {18, "Fujifilm"},
    {19, "Minolta"},
    {20, "MinoltaCs5D"},
    {21, "MinoltaCs7D"},
    {22, "MinoltaCsOld"},
    {23, "MinoltaCsNew"},
    {24, "Nikon1"},
    {25, "Nikon2"},
    {26, "Nikon3"},
    {27, "NikonPreview"},
    {28, "Olympus"},
    {29, "Olympus2"},
    {30, "OlympusCs"},
    {31, "OlympusEq"},
    {32, "OlympusRd"},
    {33, "OlympusRd2"},
    {34, "OlympusIp"},
    {35, "OlympusFi"},
    {36, "OlympusFe1"},
    {37, "OlympusFe2"},
    {38, "OlympusFe3"},
    {39, "OlympusFe4"},
    {40, "OlympusFe5"},
    {41, "OlympusFe6"},
    {42, "OlympusFe7"},
    {43, "OlympusFe8"},
    {44, "OlympusFe9"},
    {45, "OlympusRi"},
    {46, "Panasonic"},
    {47, "PanasonicRaw"},
    {48, "Pentax"},
    {48, "PentaxDng"}, // the same directory in DNG files
    {49, "Sigma"},
    {50, "Sony1"},
    {50, "Sony2"}, // the same tags under a second header form
    // Directories our tables do not describe: stable numbers of their own.
    {51, "Image3"},
    {52, "MpfInfo"},
    {53, "SubImage5"},
    {54, "SubImage6"},
    {55, "SubImage7"},
    {56, "SubImage8"},
    {57, "SubImage9"},
    {58, "SubThumb1"},
    {59, "CanonTi"},
    {60, "CanonFi"},
    {61, "CanonPr"},
    {62, "Casio"},
    {63, "Casio2"},
    {64, "NikonVr"},
    {65, "NikonPc"},
    {66, "NikonWt"},
    {67, "NikonIi"},
    {68, "NikonAf"},
    {69, "NikonAf2"},
    {70, "NikonAf22"},
    {71, "NikonAFT"},
    {72, "NikonFi"},
    {73, "NikonMe"},
    {74, "NikonFl1"},
    {75, "NikonFl2"},
    {76, "NikonFl3"},
    {77, "NikonSiD80"},
    {78, "NikonSiD40"},
    {79, "NikonSiD300a"},
    {80, "NikonSiD300b"},
    {81, "NikonSi02xx"},
    {82, "NikonSi01xx"},
    {83, "NikonCb1"},
    {84, "NikonCb2"},
    {85, "NikonCb2a"},
    {86, "NikonCb2b"},
    {87, "NikonCb3"},
    {88, "NikonCb4"},
    {89, "NikonLd1"},
    {90, "NikonLd2"},
    {91, "NikonLd3"},
    {92, "NikonLd4"},
    {93, "Samsung2"},
    {94, "SamsungPreview"},
    {95, "SamsungPictureWizard"},
    {96, "SonyMinolta"},
    {97, "Sony1Cs"},
    {98, "Sony1Cs2"},
    {99, "Sony1MltCs7D"},
    {100, "Sony1MltCsOld"},
    {101, "Sony1MltCsNew"},
    {102, "Sony1MltCsA100"},
    {103, "Sony2Cs"},
    {104, "Sony2Cs2"},
    {105, "Sony2Fp"},
    {106, "Sony2010e"},
    // Maker-note directories that Exiv2 reads since 0.28.
    {107, "CanonAfC", 28},
    {108, "CanonAfMiAdj", 28},
    {109, "CanonAm", 28},
    {110, "CanonFil", 28},
    {111, "CanonHdr", 28},
    {112, "CanonLe", 28},
    {113, "CanonLiOp", 28},
    {114, "CanonMe", 28},
    {115, "CanonRawB", 28},
    {116, "CanonVigCor2", 28},
    {117, "NikonFl6", 28},
    {118, "NikonFl7", 28},
    {119, "SonyMisc1", 28},
    {120, "SonyMisc2b", 28},
    {121, "SonyMisc3c", 28},
    {122, "SonySInfo1", 28},
};

} // namespace

// The span covers every row, including those that share a number, so a caller walking it meets 48
// and 50 twice each.
std::span<const ExifGroupName> ExifGroupNames()
{
    return kGroups;
}

int ExifGroupFromExiv2(std::string_view exiv2GroupName)
{
    // Names are compared exactly and case-sensitively: "gpsinfo" is not found, while both "Sony1"
    // and "Sony2" give 50.
    for (const auto& g : kGroups)
        if (exiv2GroupName == g.exiv2)
            return g.group;
    // No row uses 0, so 0 cannot be confused with a real group.
    return 0;
}

const char* ExifGroupToExiv2(int group)
{
    // The first row for a number wins, so 48 gives "Pentax" and never "PentaxDng". A name read as
    // "Sony2" is written back as "Sony1".
    for (const auto& g : kGroups)
        if (g.group == group)
            return g.exiv2;
    // Reached for 0, for negative numbers and for any number above 122.
    return nullptr;
}

} // namespace IMILib
