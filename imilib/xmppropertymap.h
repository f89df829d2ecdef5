// Numbering of XMP properties: one name list per known schema. A property's
// position in its schema's list is the tag part of its packed id, and packed
// ids are stored in settings and files, so the lists' order never changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imilib/imistringhash.h"
#include "imilib/imitypes.h"

namespace IMILib {

inline constexpr int XMP_SCHEMA_COUNT = 16;
// Given to a name when a map has no free position left; no name keeps it.
inline constexpr std::uint16_t XMP_POSITION_OVERFLOW = 0xFFFF;

// Property name -> position for one schema. The listed names hold their fixed
// positions from the start; a name the list lacks is given the next position
// above every listed one when it is first looked up and keeps it for the rest
// of the run. Such positions differ from run to run: never store them.
class XmpPropertyIndexMap {
public:
    explicit XmpPropertyIndexMap(std::span<const char* const> listedNames);

    // Position of a name, added to the map when the list lacks it.
    std::uint16_t GetPosition(std::string_view name);
    // Position of a name already in the map; false (position unchanged) otherwise.
    bool FindPosition(std::string_view name, std::uint16_t& position) const;
    // True for the positions of the fixed list, the only ones that may be stored.
    bool IsListedPosition(std::uint16_t position) const { return position < m_listed.size(); }
    // The name at a position, listed or added; false when the position is free.
    bool GetName(std::uint16_t position, std::string& name) const;

    std::span<const char* const> GetListedNames() const { return m_listed; }
    std::size_t GetCount() const { return m_index.size(); }

private:
    std::span<const char* const> m_listed;
    std::vector<std::string> m_added; // names above the list, in position order
    ImiStringMap<std::uint16_t> m_index;
};

// The map of schema 1 to 16; null for any other number.
XmpPropertyIndexMap* GetXmpPropertyMap(int schema);
// Makes sure the sixteen maps exist with their lists, in schema order. Safe to
// call more than once: names added by lookups keep their positions.
void FillXmpPropertyMaps();

// Schema number of a prefix as Exiv2 reports it ("dc", "exif", ...); 0 when
// unknown. "MicrosoftPhoto" is taken for "MicrosoftPhoto_1_", which Exiv2 reports so.
int FindXmpSchema(std::string_view prefix);
// The schema's prefix ("MicrosoftPhoto_1_" for 16) and its registry group name; empty when unknown.
const char* GetXmpSchemaPrefix(int schema);
const char* GetXmpSchemaGroupName(int schema);

// Packed id of a property: family 4, the schema as group, the name's position
// as tag (the name is added to the map when unlisted). Other schema numbers
// give position 0.
ImiTagId GetXmpPropertyTagId(int schema, std::string_view name);
// False for an XMP tag-level id that is no listed property of a known schema:
// such ids are only valid during one run and must not be written to settings or files.
bool IsStorableXmpTagId(ImiTagId id);

} // namespace IMILib
