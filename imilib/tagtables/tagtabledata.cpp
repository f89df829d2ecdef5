/*
 * Holds the family table and the lookups over it, and asks the installed Exiv2 for the texts that
 * rows leave to it. FindFamilyRow, FindGroupRow and FindTagRow narrow a search step by step with
 * linear scans of Families. RowDescription picks a row's description by its DescSource and goes to
 * Exiv2Description for Exiv2Desc. EnumValueText searches the row's own values first; for
 * Exiv2Printer rows it falls back to Exiv2PrintedText, which encodes the value through
 * Exiv2ValueOf. Exiv2 exceptions end inside this file as empty text or false.
 */
#include "imilib/tagtables/tagtabledata.h"

#include <array>
#include <limits>
#include <memory>

#include <exiv2/exiv2.hpp>

namespace IMILib::TagTables {

std::span<const FamilyRow> Families()
{
    // Built once, on the first call, after each family's group accessor has run. File has the same
    // name and description; Iptc and Xmp have no description.
    static const FamilyRow families[] = {
        {IMI_FAMILY_FILE, "File", "File", FileGroups()},
        {IMI_FAMILY_EXIF, "Exif", "EXIF metadata", ExifGroups()},
        {IMI_FAMILY_IPTC, "Iptc", nullptr, IptcGroups()},
        {IMI_FAMILY_XMP, "Xmp", nullptr, XmpGroups()},
    };
    return families;
}

const FamilyRow* FindFamilyRow(int family)
{
    for (const FamilyRow& f : Families()) {
        if (f.id == family)
            return &f;
    }
    return nullptr;
}

const GroupRow* FindGroupRow(int family, int group)
{
    const FamilyRow* f = FindFamilyRow(family);
    if (!f)
        return nullptr;
    for (const GroupRow& g : f->groups) {
        if (g.id == group)
            return &g;
    }
    return nullptr;
}

// Compares the tag part of the packed id with TagRow::id as written in the tables, not with a
// number a RowIdFunction may have given the registry.
const TagRow* FindTagRow(ImiTagId id)
{
    if (!IsTagIdTagLevel(id))
        return nullptr;
    const GroupRow* g = FindGroupRow(GetTagIdFamily(id), GetTagIdGroup(id));
    if (!g)
        return nullptr;
    const int tag = GetTagIdTag(id);
    for (const TagRow& t : g->tags) {
        if (t.id == tag)
            return &t;
    }
    return nullptr;
}

namespace {

std::string Exiv2Description(int family, const GroupRow& group, const TagRow& tag)
{
    try {
        switch (family) {
        case IMI_FAMILY_EXIF:
            if (group.exiv2Group)
                return Exiv2::ExifKey(tag.id, group.exiv2Group).tagDesc();
            break;
        case IMI_FAMILY_IPTC:
            // Exiv2 answers a fixed text for datasets it does not list; those have no description here.
            if (Exiv2::IptcDataSets::dataSetName(tag.id, group.id).rfind("0x", 0) != 0) {
                const char* desc = Exiv2::IptcDataSets::dataSetDesc(tag.id, group.id);
                return desc ? desc : "";
            }
            break;
        case IMI_FAMILY_XMP:
            if (group.exiv2Group && tag.property) {
                const char* desc =
                    Exiv2::XmpProperties::propertyDesc(Exiv2::XmpKey(group.exiv2Group, tag.property));
                return desc ? desc : "";
            }
            break;
        default:
            break;
        }
    } catch (const std::exception&) {
        // An Exiv2 that does not know the group or tag has no text for it.
    }
    return {};
}

// One element of `value` as Exiv2 reads it for a tag of type `type`, in little-endian order.
bool Exiv2ValueOf(ImiTypeCode type, std::int64_t value, std::unique_ptr<Exiv2::Value>& out)
{
    // Unsigned types accept 0 up to their maximum, and SLONG accepts the signed 32-bit range.
    // Example: USHORT with 513 passes the check, writes bytes 1 and 2 (513 = 2 × 256 + 1) and
    // reads back as 513. 70000 exceeds 65535, so the call returns false.
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    long size = 0;
    switch (type) {
    case IMI_TYPE_BYTE:
    case IMI_TYPE_UNDEFINED:
        hi = std::numeric_limits<std::uint8_t>::max();
        size = 1;
        break;
    case IMI_TYPE_USHORT:
        hi = std::numeric_limits<std::uint16_t>::max();
        size = 2;
        break;
    case IMI_TYPE_ULONG:
        hi = std::numeric_limits<std::uint32_t>::max();
        size = 4;
        break;
    case IMI_TYPE_SLONG:
        lo = std::numeric_limits<std::int32_t>::min();
        hi = std::numeric_limits<std::int32_t>::max();
        size = 4;
        break;
    case IMI_TYPE_ASCII:
    case IMI_TYPE_URATIONAL:
    case IMI_TYPE_SRATIONAL:
    case IMI_TYPE_IPTCDATE:
    case IMI_TYPE_IPTCTIME:
    case IMI_TYPE_SYSDATETIME:
    case IMI_TYPE_XMPTEXT:
    case IMI_TYPE_XMPARRAY:
        return false;
    }
    // size stays 0 only for a type code that the switch does not list.
    if (size == 0) // a code of no kind
        return false;
    if (value < lo || value > hi)
        return false;
    Exiv2::TypeId typeId{};
    if (!CImiType::TypeCodeToExiv2(type, typeId))
        return false;
    std::array<Exiv2::byte, 4> bytes{};
    const auto bits = static_cast<std::uint64_t>(value);
    for (long i = 0; i < size; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<Exiv2::byte>(bits >> (8 * i));
    out.reset(Exiv2::Value::create(typeId).release());
    return out && out->read(bytes.data(), size, Exiv2::littleEndian) == 0;
}

bool Exiv2PrintedText(const GroupRow& group, const TagRow& tag, std::int64_t value, std::string& text)
{
    if (!group.exiv2Group)
        return false;
    try {
        std::unique_ptr<Exiv2::Value> v;
        if (!Exiv2ValueOf(tag.type, value, v))
            return false;
        // The key is built from the row id and exiv2Group, so Exiv2 chooses its printer by that
        // pair.
        const Exiv2::Exifdatum datum(Exiv2::ExifKey(tag.id, group.exiv2Group), v.get());
        std::string printed = datum.print(nullptr);
        // Exiv2 prints a value its table does not list as the number in parentheses.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict" // GCC 12 warns falsely inside std::string here
        if (printed.empty() || printed == "(" + std::to_string(value) + ")")
            return false;
#pragma GCC diagnostic pop
        text = std::move(printed);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

std::string RowDescription(int family, const GroupRow& group, const TagRow& tag)
{
    switch (tag.descSource) {
    case DescSource::OwnDesc:
        return tag.description ? tag.description : "";
    case DescSource::Exiv2Desc:
        return Exiv2Description(family, group, tag);
    case DescSource::NoDesc:
        break;
    }
    return {};
}

bool EnumValueText(const GroupRow& group, const TagRow& tag, std::int64_t value, std::string& text)
{
    if (!tag.IsEnumerated())
        return false;
    // The later of two equal values wins, as in the registry.
    for (auto it = tag.valueTexts.rbegin(); it != tag.valueTexts.rend(); ++it) {
        if (it->value == value) {
            text = it->text;
            return true;
        }
    }
    return tag.valueSource == ValueSource::Exiv2Printer && Exiv2PrintedText(group, tag, value, text);
}

} // namespace IMILib::TagTables
