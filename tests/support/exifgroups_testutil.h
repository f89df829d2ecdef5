// The EXIF groups as the tag dictionary gives them, in the tables' order: id,
// name, tags, enumerated tags and enumeration values. The registry's build and
// the tag tables' data are both checked against it.
#pragma once

namespace exifgroups {

struct GroupCounts {
    int id;
    const char* name;
    int tags, enums, values; // values: the enumeration pairs the tables list
};

inline constexpr GroupCounts kExifGroups[] = {
    {1, "Image", 108, 7, 64},         {2, "Photo", 57, 17, 101},         {4, "Iop", 5, 0, 0},
    {3, "Gps", 31, 12, 26},           {5, "Thumbnail", 38, 7, 64},       {12, "CanonMN", 23, 1, 101},
    {13, "CanonCS", 27, 22, 152},     {14, "CanonSI", 2, 2, 34},         {15, "CanonCF", 15, 0, 0},
    {16, "CanonPI", 6, 2, 16},        {17, "CanonPaI", 2, 1, 5},         {18, "FujifilmMN", 30, 17, 76},
    {19, "MinoltaMN", 18, 5, 149},    {20, "Minolta5DCS", 23, 14, 63},   {21, "Minolta7DCS", 24, 13, 57},
    {22, "MinoltaOldCS", 0, 0, 0},    {23, "MinoltaNewCS", 38, 27, 109}, {24, "Nikon1MN", 10, 0, 0},
    {25, "Nikon2MN", 8, 5, 24},       {26, "Nikon3MN", 68, 10, 63},      {27, "Nikon Preview", 0, 0, 0},
    {28, "OlympusMN", 60, 13, 34},    {29, "Olympus2MN", 0, 0, 0},       {30, "OlympusCsMN", 39, 21, 135},
    {31, "OlympusEqMN", 22, 2, 11},   {32, "OlympusRdMN", 13, 5, 22},    {33, "OlimpusRd2MN", 22, 8, 27},
    {34, "OlympusIpMN", 47, 4, 9},    {35, "OlympusFiMN", 18, 4, 8},     {36, "OlympusFe1MN", 1, 0, 0},
    {37, "OlympusFe2MN", 0, 0, 0},    {38, "OlympusFe3MN", 0, 0, 0},     {39, "OlympusFe4MN", 0, 0, 0},
    {40, "OlympusFe5MN", 0, 0, 0},    {41, "OlympusFe6MN", 0, 0, 0},     {42, "OlympusFe7MN", 0, 0, 0},
    {43, "OlympusFe8MN", 0, 0, 0},    {44, "OlympusFe9MN", 0, 0, 0},     {45, "OlympusRiMN", 36, 1, 12},
    {46, "PanasonicMN", 41, 19, 140}, {47, "PanasonicRawMN", 22, 0, 0},  {48, "PentaxMN", 39, 25, 362},
    {49, "SigmaMN", 12, 0, 0},        {50, "SonyMN", 9, 0, 0},           {11, "MakerNote", 2, 0, 0},
    {6, "Image2", 0, 0, 0},           {7, "SubImage1", 0, 0, 0},         {8, "SubImage2", 0, 0, 0},
    {9, "SubImage3", 0, 0, 0},        {10, "SubImage4", 0, 0, 0},
};

} // namespace exifgroups
