// EXIF GPS tags, in registry order: each table is one group's child list.
#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

// Labels for the one character held in LatitudeRef. Because the tag is ASCII, the keys are
// character codes: 78 for 'N' and 83 for 'S'. Its row fixes the count at exactly 2, which is that
// character plus the NUL terminator that EXIF ASCII values include.
constexpr EnumValue kGpsLatitudeRef[] = {
    {78, "North latitude"},
    {83, "South latitude"},
};

// Same scheme for LongitudeRef, where 69 is 'E' and 87 is 'W'. Its row also fixes the count at 2.
constexpr EnumValue kGpsLongitudeRef[] = {
    {69, "East longitude"},
    {87, "West longitude"},
};

// AltitudeRef is a BYTE tag, so unlike the neighbouring reference tables its keys are the plain
// numbers 0 and 1, not character codes.
constexpr EnumValue kGpsAltitudeRef[] = {
    {0, "Above sea level"},
    {1, "Below sea level"},
};

// Keys are the codes of 'A' (65) and 'V' (86). The Status row sets no count limits, so minCount
// and maxCount stay at their defaults.
constexpr EnumValue kGpsStatus[] = {
    {65, "Measurement in progress"},
    {86, "Measurement Interoperability"},
};

// Keys 50 and 51 are the codes of the digit characters '2' and '3', not the numbers 2 and 3,
// because MeasureMode is stored as ASCII.
constexpr EnumValue kGpsMeasureMode[] = {
    {50, "2-dimensional measurement"},
    {51, "3-dimensional measurement"},
};

// Three speed units keyed by 'K' (75), 'M' (77) and 'N' (78). kGpsDestDistanceRef reuses the same
// three codes with distance wording.
constexpr EnumValue kGpsSpeedRef[] = {
    {75, "Kilometers per hour"},
    {77, "Miles per hour"},
    {78, "Knots"},
};

// Lists 'T' (84) before 'M' (77), so entries are not in key order. kGpsImgDirectionRef and
// kGpsDestBearingRef hold the same two pairs in separate arrays.
constexpr EnumValue kGpsTrackRef[] = {
    {84, "True direction"},
    {77, "Magnetic direction"},
};

// Its own copy of the true/magnetic pairs, used by ImgDirectionRef. Editing one of the three
// matching arrays leaves the other two unchanged.
constexpr EnumValue kGpsImgDirectionRef[] = {
    {84, "True direction"},
    {77, "Magnetic direction"},
};

// Same pairs as kGpsLatitudeRef, but in a distinct array. The DestLatitudeRef row that uses it,
// unlike LatitudeRef, sets no count of 2.
constexpr EnumValue kGpsDestLatitudeRef[] = {
    {78, "North latitude"},
    {83, "South latitude"},
};

// Mirrors kGpsLongitudeRef for DestLongitudeRef, whose row likewise leaves minCount and maxCount
// unset.
constexpr EnumValue kGpsDestLongitudeRef[] = {
    {69, "East longitude"},
    {87, "West longitude"},
};

// Third copy of the true/magnetic pair, referenced only by the DestBearingRef row.
constexpr EnumValue kGpsDestBearingRef[] = {
    {84, "True direction"},
    {77, "Magnetic direction"},
};

// Keyed like kGpsSpeedRef ('K', 'M', 'N') but labelled as distances. The two tables differ only in
// wording and can't be shared without changing one set of labels.
constexpr EnumValue kGpsDestDistanceRef[] = {
    {75, "Kilometers"},
    {77, "Miles"},
    {78, "Knots"},
};

// Returns a span over a function-local static constexpr array, so the rows outlive every call and
// each call sees the same data. The using enum lines let rows name DescSource, ValueSource and
// ConverterId enumerators unqualified. C++20 requires designators in TagRow's declaration order,
// so .flags and the counts come before .descSource, and .valueTexts comes last; omitted fields
// take their defaults. Equal minCount and maxCount fix the count, for example Latitude's three
// rationals for degrees, minutes and seconds. Altitude and TimeStamp name format, parse and
// display converters, while VersionID names only format and display.
std::span<const TagRow> ExifGpsTags()
{
    using enum DescSource;
    using enum ValueSource;
    using enum ConverterId;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0x0000, .name = "VersionID", .type = IMI_TYPE_BYTE, .minCount = 4, .maxCount = 4, .descSource = Exiv2Desc, .format = FormatGpsVersionId, .display = FormatGpsVersionId},
        {.id = 0x0001, .name = "LatitudeRef", .type = IMI_TYPE_ASCII, .minCount = 2, .maxCount = 2, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kGpsLatitudeRef},
        {.id = 0x0002, .name = "Latitude", .type = IMI_TYPE_URATIONAL, .minCount = 3, .maxCount = 3, .descSource = Exiv2Desc},
        {.id = 0x0003, .name = "LongitudeRef", .type = IMI_TYPE_ASCII, .minCount = 2, .maxCount = 2, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kGpsLongitudeRef},
        {.id = 0x0004, .name = "Longitude", .type = IMI_TYPE_URATIONAL, .minCount = 3, .maxCount = 3, .descSource = Exiv2Desc},
        {.id = 0x0005, .name = "AltitudeRef", .type = IMI_TYPE_BYTE, .minCount = 1, .maxCount = 1, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kGpsAltitudeRef},
        {.id = 0x0006, .name = "Altitude", .type = IMI_TYPE_URATIONAL, .minCount = 1, .maxCount = 1, .descSource = Exiv2Desc, .format = FormatGpsAltitude, .parse = ParseGpsAltitude, .display = FormatGpsAltitude},
        {.id = 0x0007, .name = "TimeStamp", .type = IMI_TYPE_URATIONAL, .minCount = 3, .maxCount = 3, .descSource = Exiv2Desc, .format = FormatGpsTimeStamp, .parse = ParseGpsTimeStamp, .display = FormatGpsTimeStamp},
        {.id = 0x0008, .name = "Satellites", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0009, .name = "Status", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kGpsStatus},
        {.id = 0x000a, .name = "MeasureMode", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kGpsMeasureMode},
        {.id = 0x000b, .name = "DOP", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x000c, .name = "SpeedRef", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kGpsSpeedRef},
        {.id = 0x000d, .name = "Speed", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x000e, .name = "TrackRef", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kGpsTrackRef},
        {.id = 0x000f, .name = "Track", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x0010, .name = "ImgDirectionRef", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kGpsImgDirectionRef},
        {.id = 0x0011, .name = "ImgDirection", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x0012, .name = "MapDatum", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc},
        {.id = 0x0013, .name = "DestLatitudeRef", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kGpsDestLatitudeRef},
        {.id = 0x0014, .name = "DestLatitude", .type = IMI_TYPE_URATIONAL, .minCount = 3, .maxCount = 3, .descSource = Exiv2Desc},
        {.id = 0x0015, .name = "DestLongitudeRef", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kGpsDestLongitudeRef},
        {.id = 0x0016, .name = "DestLongitude", .type = IMI_TYPE_URATIONAL, .minCount = 3, .maxCount = 3, .descSource = Exiv2Desc},
        {.id = 0x0017, .name = "DestBearingRef", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kGpsDestBearingRef},
        {.id = 0x0018, .name = "DestBearing", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x0019, .name = "DestDistanceRef", .type = IMI_TYPE_ASCII, .descSource = Exiv2Desc, .valueSource = OwnValues, .valueTexts = kGpsDestDistanceRef},
        {.id = 0x001a, .name = "DestDistance", .type = IMI_TYPE_URATIONAL, .descSource = Exiv2Desc},
        {.id = 0x001b, .name = "ProcessingMethod", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x001c, .name = "AreaInformation", .type = IMI_TYPE_UNDEFINED, .descSource = Exiv2Desc},
        {.id = 0x001d, .name = "DateStamp", .type = IMI_TYPE_ASCII, .minCount = 11, .maxCount = 11, .descSource = Exiv2Desc},
        {.id = 0x001e, .name = "Differential", .type = IMI_TYPE_USHORT, .minCount = 1, .maxCount = 1, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
