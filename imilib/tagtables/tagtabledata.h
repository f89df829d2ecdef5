// Constant rows of the built-in tag dictionary: the File, EXIF, IPTC and XMP
// families, their groups and tags. The registry builders walk these rows in
// order; the order of every span is the order of the registry's child lists.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "imilib/imitypes.h"

namespace IMILib::TagTables {

// Bits of TagRow::flags (the registry's tag flags).
enum TagFlag : std::uint16_t {
    kTagMandatory = 1,
    kTagRepeatable = 2,
    kTagReadOnly = 4,
    kTagSystem = 8,
};

// Where a row's description comes from.
enum class DescSource : std::uint8_t {
    NoDesc,    // the row has no description
    OwnDesc,   // TagRow::description
    Exiv2Desc, // the installed Exiv2's text for the same tag, asked at run time
};

// Whether a tag is enumerated and where the texts of its values come from.
enum class ValueSource : std::uint8_t {
    Plain,     // not enumerated
    OwnValues, // TagRow::valueTexts
    // Exiv2's printer for the tag (maker-note tags, whose value lists Exiv2 keeps
    // to itself); TagRow::valueTexts holds our corrections, which take precedence.
    Exiv2Printer,
};

// Converter callbacks of a tag. The callbacks themselves live with the value
// formatters; the rows name them so the data does not depend on that code.
enum class ConverterId : std::uint8_t {
    None,
    FormatExposureTime,
    FormatFNumber,
    FormatVersionBytes,
    ParseVersionBytes,
    FormatGpsVersionId,
    FormatComponentsConfiguration,
    FormatShutterSpeedValue,
    FormatApertureValue,
    FormatExposureBias,
    FormatFocalLength,
    FormatGpsAltitude,
    ParseGpsAltitude,
    FormatGpsTimeStamp,
    ParseGpsTimeStamp,
    FormatIptcCharacterSet,
};

// One value of an enumerated tag. A value may stand twice in a table: both
// pairs are kept in order and the later text is the one shown.
struct EnumValue {
    std::int32_t value;
    const char* text;
};

struct TagRow {
    std::uint16_t id = 0;  // tag number within the group (XMP: position in the schema's name map)
    const char* name = ""; // path component, used exactly (may hold blanks)
    ImiTypeCode type = {};
    std::uint16_t flags = 0; // TagFlag bits
    std::int32_t minCount = 0;
    std::int32_t maxCount = 0;
    DescSource descSource = DescSource::NoDesc;
    const char* description = nullptr; // only with DescSource::OwnDesc
    ValueSource valueSource = ValueSource::Plain;
    std::span<const EnumValue> valueTexts{};
    ConverterId format = ConverterId::None;
    ConverterId parse = ConverterId::None;
    ConverterId display = ConverterId::None;
    const char* property = nullptr; // XMP only: the property name, key of the schema's name map

    bool IsEnumerated() const { return valueSource != ValueSource::Plain; }
    bool HasConverters() const
    {
        return format != ConverterId::None || parse != ConverterId::None || display != ConverterId::None;
    }
};

struct GroupRow {
    std::uint8_t id = 0;
    const char* name = "";
    const char* description = nullptr; // nullptr: no description
    // Exiv2's name for the group, used to ask Exiv2 for texts: the EXIF group
    // ("GPSInfo", "CanonCs"...), the IPTC record ("Application2") or the XMP prefix.
    const char* exiv2Group = nullptr;
    const char* xmpPrefix = nullptr; // XMP only: the prefix under which the reader files the schema
    std::span<const TagRow> tags{};
};

struct FamilyRow {
    std::uint8_t id = 0;
    const char* name = "";
    const char* description = nullptr;
    std::span<const GroupRow> groups{};
};

// The families in registry order (File, Exif, Iptc, Xmp), and each family's
// groups in the order in which they are added.
std::span<const FamilyRow> Families();
std::span<const GroupRow> FileGroups();
std::span<const GroupRow> ExifGroups();
std::span<const GroupRow> IptcGroups();
std::span<const GroupRow> XmpGroups();

const FamilyRow* FindFamilyRow(int family);
const GroupRow* FindGroupRow(int family, int group);
// The row of a packed tag-level id, or nullptr.
const TagRow* FindTagRow(ImiTagId id);

// The description a row gives its node: empty, its own text, or the installed
// Exiv2's text for the same tag (empty when Exiv2 has none).
std::string RowDescription(int family, const GroupRow& group, const TagRow& tag);

// Text of value `value` (element 0) of an enumerated tag: the row's own table
// (the later of two equal values wins) or Exiv2's printer. False when the value
// is not listed, or the row is not enumerated.
bool EnumValueText(const GroupRow& group, const TagRow& tag, std::int64_t value, std::string& text);

} // namespace IMILib::TagTables
