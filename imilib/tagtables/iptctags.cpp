// Tag table data (generated; keep the rows in table order).

#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

std::span<const TagRow> IptcEnvelopeTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {1, "FileName", 2, 0, 0, 0, NoDesc},
        {0, "ModelVersion", 3, 1, 2, 2, Exiv2Desc},
        {5, "Destination", 2, 2, 0, 1024, Exiv2Desc},
        {20, "FileFormat", 3, 1, 2, 2, Exiv2Desc},
        {22, "FileVersion", 3, 1, 2, 2, Exiv2Desc},
        {30, "ServiceIdentifier", 2, 1, 0, 10, Exiv2Desc},
        {40, "EnvelopeNumber", 2, 1, 8, 8, Exiv2Desc},
        {50, "ProductID", 2, 2, 0, 32, Exiv2Desc},
        {60, "EnvelopePriority", 2, 0, 1, 1, Exiv2Desc},
        {70, "DateSent", 11, 1, 8, 8, Exiv2Desc},
        {80, "TimeSent", 12, 0, 11, 11, Exiv2Desc},
        {90, "CodedCharacterSet", 7, 0, 0, 32, Exiv2Desc},
        {100, "UNO", 2, 0, 14, 80, Exiv2Desc},
        {120, "ARMIdentifier", 3, 0, 2, 2, Exiv2Desc},
        {122, "ARMVersion", 3, 0, 2, 2, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

std::span<const TagRow> IptcApplicationTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {0, "RecordVersion", 3, 1, 2, 2, Exiv2Desc},
        {3, "ObjectType", 2, 0, 3, 67, Exiv2Desc},
        {4, "ObjectAttribute", 2, 2, 4, 68, Exiv2Desc},
        {5, "ObjectName", 2, 0, 0, 64, Exiv2Desc},
        {7, "EditStatus", 2, 0, 0, 64, Exiv2Desc},
        {8, "EditorialUpdate", 2, 0, 2, 2, Exiv2Desc},
        {10, "Urgency", 2, 0, 1, 1, Exiv2Desc},
        {12, "Subject", 2, 2, 13, 236, Exiv2Desc},
        {15, "Category", 2, 0, 0, 3, Exiv2Desc},
        {20, "SuppCategory", 2, 2, 0, 32, Exiv2Desc},
        {22, "FixtureIdentifier", 2, 0, 0, 32, Exiv2Desc},
        {25, "Keywords", 2, 2, 0, 64, Exiv2Desc},
        {26, "LocationCode", 2, 2, 3, 3, Exiv2Desc},
        {27, "LocationName", 2, 2, 0, 64, Exiv2Desc},
        {30, "ReleaseDate", 11, 0, 8, 8, Exiv2Desc},
        {35, "ReleaseTime", 12, 0, 11, 11, Exiv2Desc},
        {37, "ExpirationDate", 11, 0, 8, 8, Exiv2Desc},
        {38, "ExpirationTime", 12, 0, 11, 11, Exiv2Desc},
        {40, "SpecialInstructions", 2, 0, 0, 256, Exiv2Desc},
        {42, "ActionAdvised", 2, 0, 2, 2, Exiv2Desc},
        {45, "ReferenceService", 2, 2, 0, 10, Exiv2Desc},
        {47, "ReferenceDate", 11, 2, 8, 8, Exiv2Desc},
        {50, "ReferenceNumber", 2, 2, 8, 8, Exiv2Desc},
        {55, "DateCreated", 11, 0, 8, 8, Exiv2Desc},
        {60, "TimeCreated", 12, 0, 11, 11, Exiv2Desc},
        {62, "DigitizationDate", 11, 0, 8, 8, Exiv2Desc},
        {63, "DigitizationTime", 12, 0, 11, 11, Exiv2Desc},
        {65, "Program", 2, 0, 0, 32, Exiv2Desc},
        {70, "ProgramVersion", 2, 0, 0, 10, Exiv2Desc},
        {75, "ObjectCycle", 2, 0, 1, 1, Exiv2Desc},
        {80, "Byline", 2, 2, 0, 32, Exiv2Desc},
        {85, "BylineTitle", 2, 2, 0, 32, Exiv2Desc},
        {90, "City", 2, 0, 0, 32, Exiv2Desc},
        {92, "SubLocation", 2, 0, 0, 32, Exiv2Desc},
        {95, "ProvinceState", 2, 0, 0, 32, Exiv2Desc},
        {100, "CountryCode", 2, 0, 3, 3, Exiv2Desc},
        {101, "CountryName", 2, 0, 0, 64, Exiv2Desc},
        {103, "TransmissionRef", 2, 0, 0, 32, Exiv2Desc},
        {105, "Headline", 2, 0, 0, 256, Exiv2Desc},
        {110, "Credit", 2, 0, 0, 32, Exiv2Desc},
        {115, "Source", 2, 0, 0, 32, Exiv2Desc},
        {116, "Copyright", 2, 0, 0, 128, Exiv2Desc},
        {118, "Contact", 2, 2, 0, 128, Exiv2Desc},
        {120, "Caption", 2, 0, 0, 2000, Exiv2Desc},
        {122, "Writer", 2, 2, 0, 32, Exiv2Desc},
        {125, "RasterizedCaption", 7, 0, 7360, 7360, Exiv2Desc},
        {130, "ImageType", 2, 0, 2, 2, Exiv2Desc},
        {131, "ImageOrientation", 2, 0, 1, 1, Exiv2Desc},
        {135, "Language", 2, 0, 2, 3, Exiv2Desc},
        {150, "AudioType", 2, 0, 2, 2, Exiv2Desc},
        {151, "AudioRate", 2, 0, 6, 6, Exiv2Desc},
        {152, "AudioResolution", 2, 0, 2, 2, Exiv2Desc},
        {153, "AudioDuration", 2, 0, 6, 6, Exiv2Desc},
        {154, "AudioOutcue", 2, 0, 0, 64, Exiv2Desc},
        {200, "PreviewFormat", 3, 0, 2, 2, Exiv2Desc},
        {201, "PreviewVersion", 3, 0, 2, 2, Exiv2Desc},
        {202, "PreviewData", 7, 0, 0, 256000, Exiv2Desc},
    };
    // clang-format on
    return rows;
}

std::span<const GroupRow> IptcGroups()
{
    static const GroupRow groups[] = {
        {1, "Envelope", nullptr, "Envelope", nullptr, IptcEnvelopeTags()},
        {2, "Application", nullptr, "Application2", nullptr, IptcApplicationTags()},
    };
    return groups;
}

} // namespace IMILib::TagTables
