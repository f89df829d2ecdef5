// Tag table data (generated; keep the rows in table order).

#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

constexpr EnumValue kGpsLatitudeRef[] = {
    {78, "North latitude"},
    {83, "South latitude"},
};

constexpr EnumValue kGpsLongitudeRef[] = {
    {69, "East longitude"},
    {87, "West longitude"},
};

constexpr EnumValue kGpsAltitudeRef[] = {
    {0, "Above sea level"},
    {1, "Below sea level"},
};

constexpr EnumValue kGpsStatus[] = {
    {65, "Measurement in progress"},
    {86, "Measurement Interoperability"},
};

constexpr EnumValue kGpsMeasureMode[] = {
    {50, "2-dimensional measurement"},
    {51, "3-dimensional measurement"},
};

constexpr EnumValue kGpsSpeedRef[] = {
    {75, "Kilometers per hour"},
    {77, "Miles per hour"},
    {78, "Knots"},
};

constexpr EnumValue kGpsTrackRef[] = {
    {84, "True direction"},
    {77, "Magnetic direction"},
};

constexpr EnumValue kGpsImgDirectionRef[] = {
    {84, "True direction"},
    {77, "Magnetic direction"},
};

constexpr EnumValue kGpsDestLatitudeRef[] = {
    {78, "North latitude"},
    {83, "South latitude"},
};

constexpr EnumValue kGpsDestLongitudeRef[] = {
    {69, "East longitude"},
    {87, "West longitude"},
};

constexpr EnumValue kGpsDestBearingRef[] = {
    {84, "True direction"},
    {77, "Magnetic direction"},
};

constexpr EnumValue kGpsDestDistanceRef[] = {
    {75, "Kilometers"},
    {77, "Miles"},
    {78, "Knots"},
};

std::span<const TagRow> ExifGpsTags()
{
    using enum DescSource;
    using enum ValueSource;
    using enum ConverterId;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0x0000, "VersionID", 1, 0, 4, 4, Exiv2Desc, nullptr, Plain, {}, FormatGpsVersionId, None, FormatGpsVersionId},
        {0x0001, "LatitudeRef", 2, 0, 2, 2, Exiv2Desc, nullptr, OwnValues, kGpsLatitudeRef},
        {0x0002, "Latitude", 5, 0, 3, 3, Exiv2Desc},
        {0x0003, "LongitudeRef", 2, 0, 2, 2, Exiv2Desc, nullptr, OwnValues, kGpsLongitudeRef},
        {0x0004, "Longitude", 5, 0, 3, 3, Exiv2Desc},
        {0x0005, "AltitudeRef", 1, 0, 1, 1, Exiv2Desc, nullptr, OwnValues, kGpsAltitudeRef},
        {0x0006, "Altitude", 5, 0, 1, 1, Exiv2Desc, nullptr, Plain, {}, FormatGpsAltitude, ParseGpsAltitude, FormatGpsAltitude},
        {0x0007, "TimeStamp", 5, 0, 3, 3, Exiv2Desc, nullptr, Plain, {}, FormatGpsTimeStamp, ParseGpsTimeStamp, FormatGpsTimeStamp},
        {0x0008, "Satellites", 2, 0, 0, 0, Exiv2Desc},
        {0x0009, "Status", 2, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kGpsStatus},
        {0x000a, "MeasureMode", 2, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kGpsMeasureMode},
        {0x000b, "DOP", 5, 0, 0, 0, Exiv2Desc},
        {0x000c, "SpeedRef", 2, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kGpsSpeedRef},
        {0x000d, "Speed", 5, 0, 0, 0, Exiv2Desc},
        {0x000e, "TrackRef", 2, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kGpsTrackRef},
        {0x000f, "Track", 5, 0, 0, 0, Exiv2Desc},
        {0x0010, "ImgDirectionRef", 2, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kGpsImgDirectionRef},
        {0x0011, "ImgDirection", 5, 0, 0, 0, Exiv2Desc},
        {0x0012, "MapDatum", 2, 0, 0, 0, Exiv2Desc},
        {0x0013, "DestLatitudeRef", 2, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kGpsDestLatitudeRef},
        {0x0014, "DestLatitude", 5, 0, 3, 3, Exiv2Desc},
        {0x0015, "DestLongitudeRef", 2, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kGpsDestLongitudeRef},
        {0x0016, "DestLongitude", 5, 0, 3, 3, Exiv2Desc},
        {0x0017, "DestBearingRef", 2, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kGpsDestBearingRef},
        {0x0018, "DestBearing", 5, 0, 0, 0, Exiv2Desc},
        {0x0019, "DestDistanceRef", 2, 0, 0, 0, Exiv2Desc, nullptr, OwnValues, kGpsDestDistanceRef},
        {0x001a, "DestDistance", 5, 0, 0, 0, Exiv2Desc},
        {0x001b, "ProcessingMethod", 7, 0, 0, 0, Exiv2Desc},
        {0x001c, "AreaInformation", 7, 0, 0, 0, Exiv2Desc},
        {0x001d, "DateStamp", 2, 0, 11, 11, Exiv2Desc},
        {0x001e, "Differential", 3, 0, 1, 1, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

} // namespace IMILib::TagTables
