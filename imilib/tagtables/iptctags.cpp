// IPTC datasets of the envelope and application records, in registry order: each table is one group's child
// list.
#include "imilib/tagtables/tagtablegroups.h"

namespace IMILib::TagTables {

// Rows keep the listed order and not id order: FileName (id 1) comes before ModelVersion (id 0),
// and FileName is also the only row here with no descSource, flags or counts. Where minCount
// equals maxCount the size is fixed, for example EnvelopeNumber at 8 and 8, DateSent at 8 and 8,
// and TimeSent at 11 and 11. Rows that set only maxCount keep TagRow's default minimum. Six rows
// are kTagMandatory and two, Destination and ProductID, are kTagRepeatable. CodedCharacterSet is
// the only row that names a display converter, FormatIptcCharacterSet.
std::span<const TagRow> IptcEnvelopeTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 1, .name = "FileName", .type = IMI_TYPE_ASCII},
        {.id = 0, .name = "ModelVersion", .type = IMI_TYPE_USHORT, .flags = kTagMandatory, .minCount = 2, .maxCount = 2, .descSource = Exiv2Desc},
        {.id = 5, .name = "Destination", .type = IMI_TYPE_ASCII, .flags = kTagRepeatable, .maxCount = 1024, .descSource = Exiv2Desc},
        {.id = 20, .name = "FileFormat", .type = IMI_TYPE_USHORT, .flags = kTagMandatory, .minCount = 2, .maxCount = 2, .descSource = Exiv2Desc},
        {.id = 22, .name = "FileVersion", .type = IMI_TYPE_USHORT, .flags = kTagMandatory, .minCount = 2, .maxCount = 2, .descSource = Exiv2Desc},
        {.id = 30, .name = "ServiceIdentifier", .type = IMI_TYPE_ASCII, .flags = kTagMandatory, .maxCount = 10, .descSource = Exiv2Desc},
        {.id = 40, .name = "EnvelopeNumber", .type = IMI_TYPE_ASCII, .flags = kTagMandatory, .minCount = 8, .maxCount = 8, .descSource = Exiv2Desc},
        {.id = 50, .name = "ProductID", .type = IMI_TYPE_ASCII, .flags = kTagRepeatable, .maxCount = 32, .descSource = Exiv2Desc},
        {.id = 60, .name = "EnvelopePriority", .type = IMI_TYPE_ASCII, .minCount = 1, .maxCount = 1, .descSource = Exiv2Desc},
        {.id = 70, .name = "DateSent", .type = IMI_TYPE_IPTCDATE, .flags = kTagMandatory, .minCount = 8, .maxCount = 8, .descSource = Exiv2Desc},
        {.id = 80, .name = "TimeSent", .type = IMI_TYPE_IPTCTIME, .minCount = 11, .maxCount = 11, .descSource = Exiv2Desc},
        {.id = 90, .name = "CodedCharacterSet", .type = IMI_TYPE_UNDEFINED, .maxCount = 32, .descSource = Exiv2Desc, .display = ConverterId::FormatIptcCharacterSet},
        {.id = 100, .name = "UNO", .type = IMI_TYPE_ASCII, .minCount = 14, .maxCount = 80, .descSource = Exiv2Desc},
        {.id = 120, .name = "ARMIdentifier", .type = IMI_TYPE_USHORT, .minCount = 2, .maxCount = 2, .descSource = Exiv2Desc},
        {.id = 122, .name = "ARMVersion", .type = IMI_TYPE_USHORT, .minCount = 2, .maxCount = 2, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

// Ids ascend from 0 to 202, only RecordVersion is kTagMandatory, and every row is described from
// Exiv2. Keywords, Byline, Contact and others carry kTagRepeatable. Date rows are IPTCDATE with
// counts 8 and 8, and time rows are IPTCTIME with counts 11 and 11, matching the envelope's
// DateSent and TimeSent. Sizes range from Urgency, fixed at 1, through RasterizedCaption, fixed at
// 7360, to PreviewData with a maxCount of 256000. ProbeLimit returns -1 for ASCII, IPTCDATE and
// IPTCTIME, so Probe returns empty for those rows before it calls Exiv2.
std::span<const TagRow> IptcApplicationTags()
{
    using enum DescSource;
    using enum ValueSource;
    // clang-format off
    static constexpr TagRow rows[] = {
        {.id = 0, .name = "RecordVersion", .type = IMI_TYPE_USHORT, .flags = kTagMandatory, .minCount = 2, .maxCount = 2, .descSource = Exiv2Desc},
        {.id = 3, .name = "ObjectType", .type = IMI_TYPE_ASCII, .minCount = 3, .maxCount = 67, .descSource = Exiv2Desc},
        {.id = 4, .name = "ObjectAttribute", .type = IMI_TYPE_ASCII, .flags = kTagRepeatable, .minCount = 4, .maxCount = 68, .descSource = Exiv2Desc},
        {.id = 5, .name = "ObjectName", .type = IMI_TYPE_ASCII, .maxCount = 64, .descSource = Exiv2Desc},
        {.id = 7, .name = "EditStatus", .type = IMI_TYPE_ASCII, .maxCount = 64, .descSource = Exiv2Desc},
        {.id = 8, .name = "EditorialUpdate", .type = IMI_TYPE_ASCII, .minCount = 2, .maxCount = 2, .descSource = Exiv2Desc},
        {.id = 10, .name = "Urgency", .type = IMI_TYPE_ASCII, .minCount = 1, .maxCount = 1, .descSource = Exiv2Desc},
        {.id = 12, .name = "Subject", .type = IMI_TYPE_ASCII, .flags = kTagRepeatable, .minCount = 13, .maxCount = 236, .descSource = Exiv2Desc},
        {.id = 15, .name = "Category", .type = IMI_TYPE_ASCII, .maxCount = 3, .descSource = Exiv2Desc},
        {.id = 20, .name = "SuppCategory", .type = IMI_TYPE_ASCII, .flags = kTagRepeatable, .maxCount = 32, .descSource = Exiv2Desc},
        {.id = 22, .name = "FixtureIdentifier", .type = IMI_TYPE_ASCII, .maxCount = 32, .descSource = Exiv2Desc},
        {.id = 25, .name = "Keywords", .type = IMI_TYPE_ASCII, .flags = kTagRepeatable, .maxCount = 64, .descSource = Exiv2Desc},
        {.id = 26, .name = "LocationCode", .type = IMI_TYPE_ASCII, .flags = kTagRepeatable, .minCount = 3, .maxCount = 3, .descSource = Exiv2Desc},
        {.id = 27, .name = "LocationName", .type = IMI_TYPE_ASCII, .flags = kTagRepeatable, .maxCount = 64, .descSource = Exiv2Desc},
        {.id = 30, .name = "ReleaseDate", .type = IMI_TYPE_IPTCDATE, .minCount = 8, .maxCount = 8, .descSource = Exiv2Desc},
        {.id = 35, .name = "ReleaseTime", .type = IMI_TYPE_IPTCTIME, .minCount = 11, .maxCount = 11, .descSource = Exiv2Desc},
        {.id = 37, .name = "ExpirationDate", .type = IMI_TYPE_IPTCDATE, .minCount = 8, .maxCount = 8, .descSource = Exiv2Desc},
        {.id = 38, .name = "ExpirationTime", .type = IMI_TYPE_IPTCTIME, .minCount = 11, .maxCount = 11, .descSource = Exiv2Desc},
        {.id = 40, .name = "SpecialInstructions", .type = IMI_TYPE_ASCII, .maxCount = 256, .descSource = Exiv2Desc},
        {.id = 42, .name = "ActionAdvised", .type = IMI_TYPE_ASCII, .minCount = 2, .maxCount = 2, .descSource = Exiv2Desc},
        {.id = 45, .name = "ReferenceService", .type = IMI_TYPE_ASCII, .flags = kTagRepeatable, .maxCount = 10, .descSource = Exiv2Desc},
        {.id = 47, .name = "ReferenceDate", .type = IMI_TYPE_IPTCDATE, .flags = kTagRepeatable, .minCount = 8, .maxCount = 8, .descSource = Exiv2Desc},
        {.id = 50, .name = "ReferenceNumber", .type = IMI_TYPE_ASCII, .flags = kTagRepeatable, .minCount = 8, .maxCount = 8, .descSource = Exiv2Desc},
        {.id = 55, .name = "DateCreated", .type = IMI_TYPE_IPTCDATE, .minCount = 8, .maxCount = 8, .descSource = Exiv2Desc},
        {.id = 60, .name = "TimeCreated", .type = IMI_TYPE_IPTCTIME, .minCount = 11, .maxCount = 11, .descSource = Exiv2Desc},
        {.id = 62, .name = "DigitizationDate", .type = IMI_TYPE_IPTCDATE, .minCount = 8, .maxCount = 8, .descSource = Exiv2Desc},
        {.id = 63, .name = "DigitizationTime", .type = IMI_TYPE_IPTCTIME, .minCount = 11, .maxCount = 11, .descSource = Exiv2Desc},
        {.id = 65, .name = "Program", .type = IMI_TYPE_ASCII, .maxCount = 32, .descSource = Exiv2Desc},
        {.id = 70, .name = "ProgramVersion", .type = IMI_TYPE_ASCII, .maxCount = 10, .descSource = Exiv2Desc},
        {.id = 75, .name = "ObjectCycle", .type = IMI_TYPE_ASCII, .minCount = 1, .maxCount = 1, .descSource = Exiv2Desc},
        {.id = 80, .name = "Byline", .type = IMI_TYPE_ASCII, .flags = kTagRepeatable, .maxCount = 32, .descSource = Exiv2Desc},
        {.id = 85, .name = "BylineTitle", .type = IMI_TYPE_ASCII, .flags = kTagRepeatable, .maxCount = 32, .descSource = Exiv2Desc},
        {.id = 90, .name = "City", .type = IMI_TYPE_ASCII, .maxCount = 32, .descSource = Exiv2Desc},
        {.id = 92, .name = "SubLocation", .type = IMI_TYPE_ASCII, .maxCount = 32, .descSource = Exiv2Desc},
        {.id = 95, .name = "ProvinceState", .type = IMI_TYPE_ASCII, .maxCount = 32, .descSource = Exiv2Desc},
        {.id = 100, .name = "CountryCode", .type = IMI_TYPE_ASCII, .minCount = 3, .maxCount = 3, .descSource = Exiv2Desc},
        {.id = 101, .name = "CountryName", .type = IMI_TYPE_ASCII, .maxCount = 64, .descSource = Exiv2Desc},
        {.id = 103, .name = "TransmissionRef", .type = IMI_TYPE_ASCII, .maxCount = 32, .descSource = Exiv2Desc},
        {.id = 105, .name = "Headline", .type = IMI_TYPE_ASCII, .maxCount = 256, .descSource = Exiv2Desc},
        {.id = 110, .name = "Credit", .type = IMI_TYPE_ASCII, .maxCount = 32, .descSource = Exiv2Desc},
        {.id = 115, .name = "Source", .type = IMI_TYPE_ASCII, .maxCount = 32, .descSource = Exiv2Desc},
        {.id = 116, .name = "Copyright", .type = IMI_TYPE_ASCII, .maxCount = 128, .descSource = Exiv2Desc},
        {.id = 118, .name = "Contact", .type = IMI_TYPE_ASCII, .flags = kTagRepeatable, .maxCount = 128, .descSource = Exiv2Desc},
        {.id = 120, .name = "Caption", .type = IMI_TYPE_ASCII, .maxCount = 2000, .descSource = Exiv2Desc},
        {.id = 122, .name = "Writer", .type = IMI_TYPE_ASCII, .flags = kTagRepeatable, .maxCount = 32, .descSource = Exiv2Desc},
        {.id = 125, .name = "RasterizedCaption", .type = IMI_TYPE_UNDEFINED, .minCount = 7360, .maxCount = 7360, .descSource = Exiv2Desc},
        {.id = 130, .name = "ImageType", .type = IMI_TYPE_ASCII, .minCount = 2, .maxCount = 2, .descSource = Exiv2Desc},
        {.id = 131, .name = "ImageOrientation", .type = IMI_TYPE_ASCII, .minCount = 1, .maxCount = 1, .descSource = Exiv2Desc},
        {.id = 135, .name = "Language", .type = IMI_TYPE_ASCII, .minCount = 2, .maxCount = 3, .descSource = Exiv2Desc},
        {.id = 150, .name = "AudioType", .type = IMI_TYPE_ASCII, .minCount = 2, .maxCount = 2, .descSource = Exiv2Desc},
        {.id = 151, .name = "AudioRate", .type = IMI_TYPE_ASCII, .minCount = 6, .maxCount = 6, .descSource = Exiv2Desc},
        {.id = 152, .name = "AudioResolution", .type = IMI_TYPE_ASCII, .minCount = 2, .maxCount = 2, .descSource = Exiv2Desc},
        {.id = 153, .name = "AudioDuration", .type = IMI_TYPE_ASCII, .minCount = 6, .maxCount = 6, .descSource = Exiv2Desc},
        {.id = 154, .name = "AudioOutcue", .type = IMI_TYPE_ASCII, .maxCount = 64, .descSource = Exiv2Desc},
        {.id = 200, .name = "PreviewFormat", .type = IMI_TYPE_USHORT, .minCount = 2, .maxCount = 2, .descSource = Exiv2Desc},
        {.id = 201, .name = "PreviewVersion", .type = IMI_TYPE_USHORT, .minCount = 2, .maxCount = 2, .descSource = Exiv2Desc},
        {.id = 202, .name = "PreviewData", .type = IMI_TYPE_UNDEFINED, .maxCount = 256000, .descSource = Exiv2Desc},
    };
    // clang-format on
    return rows;
}

// There are two groups in registry order, the envelope table first and then the application table.
// Their leading numbers, 1 and 2, equal the IPTC record numbers of those records. The strings
// Envelope and Application2 match the record names in Exiv2's IPTC keys, as in
// Iptc.Application2.Keywords. The third field is null in both, where FileGroups puts a text, and
// the fifth is null too. Each group's tags field is the span its table function returns, so a row
// reached through a group is the same object that the table holds.
std::span<const GroupRow> IptcGroups()
{
    // This is static const and not constexpr because IptcEnvelopeTags() and IptcApplicationTags()
    // are not constexpr functions. The array is built on the first call to IptcGroups, and both
    // table functions run then. C++ guarantees that this initialisation happens once, even across
    // threads.
    static const GroupRow groups[] = {
        {1, "Envelope", nullptr, "Envelope", nullptr, IptcEnvelopeTags()},
        {2, "Application", nullptr, "Application2", nullptr, IptcApplicationTags()},
    };
    // The span refers to the static array, so the GroupRow addresses and the row spans inside them
    // hold for the rest of the run. A row pointer can therefore be matched against the range from
    // g.tags.data() to g.tags.data() + g.tags.size(), as GroupOfRow does for EXIF.
    return groups;
}

} // namespace IMILib::TagTables
