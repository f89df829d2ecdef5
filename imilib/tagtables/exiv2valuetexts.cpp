#include "imilib/tagtables/exiv2valuetexts.h"

#include <array>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <exiv2/exiv2.hpp>

#include "imilib/exiv2compat.h"

namespace IMILib::TagTables {

namespace {

// The EXIF group whose row table holds the row.
const GroupRow* GroupOfRow(const TagRow* row)
{
    for (const GroupRow& g : ExifGroups()) {
        if (!g.tags.empty() && row >= g.tags.data() && row < g.tags.data() + g.tags.size())
            return &g;
    }
    return nullptr;
}

bool FindText(const void* context, int value, std::string& text)
{
    const auto* row = static_cast<const TagRow*>(context);
    const GroupRow* group = GroupOfRow(row);
    return group && EnumValueText(*group, *row, value, text);
}

void ListValues(const void* context, std::vector<TagsRegEnumValue>& values)
{
    const auto* row = static_cast<const TagRow*>(context);
    if (const GroupRow* group = GroupOfRow(row)) {
        const std::vector<TagsRegEnumValue>& printed = Exiv2PrintedValues(*group, *row);
        values.insert(values.end(), printed.begin(), printed.end());
    }
}

constexpr TagValueTextSource kExiv2Printer{FindText, ListValues};

// Largest value worth asking the printer about, by the size of the row's type.
long ProbeLimit(ImiTypeCode type)
{
    switch (type) {
    case IMI_TYPE_BYTE:
    case IMI_TYPE_UNDEFINED:
        return 0xFF;
    case IMI_TYPE_USHORT:
    case IMI_TYPE_ULONG:
    case IMI_TYPE_SLONG:
        return 0xFFFF;
    case IMI_TYPE_ASCII:
    case IMI_TYPE_URATIONAL:
    case IMI_TYPE_SRATIONAL:
    case IMI_TYPE_IPTCDATE:
    case IMI_TYPE_IPTCTIME:
    case IMI_TYPE_SYSDATETIME:
    case IMI_TYPE_XMPTEXT:
    case IMI_TYPE_XMPARRAY:
        return -1;
    }
    return -1;
}

// Exiv2's entry for a tag of a group; null when it lists none (its printer
// would then print the number alone).
const Exiv2::TagInfo* FindTagInfo(const char* group, std::uint16_t tag)
{
    const Exiv2::TagInfo* info = Exiv2::ExifTags::tagList(group);
    for (; info && info->tag_ != 0xFFFF; ++info) {
        if (info->tag_ == tag)
            return info;
    }
    return nullptr;
}

// A bit field's printer names every combination of its bits by joining the
// texts of the bits ("Left, Center"): some value of two bits reads as the texts
// of its two bits.
bool IsBitField(const std::vector<TagsRegEnumValue>& values)
{
    std::map<int, const std::string*> texts;
    for (const TagsRegEnumValue& v : values)
        texts[v.value] = &v.text;
    for (const TagsRegEnumValue& v : values) {
        const unsigned bits = static_cast<unsigned>(v.value);
        const unsigned low = bits & (~bits + 1);
        const unsigned high = bits - low;
        if (high == 0 || (high & (high - 1)) != 0)
            continue;
        const auto a = texts.find(static_cast<int>(low));
        const auto b = texts.find(static_cast<int>(high));
        if (a != texts.end() && b != texts.end() &&
            (v.text == *a->second + ", " + *b->second || v.text == *b->second + ", " + *a->second))
            return true;
    }
    return false;
}

std::vector<TagsRegEnumValue> Probe(const GroupRow& group, const TagRow& tag)
{
    std::vector<TagsRegEnumValue> found;
    const long limit = ProbeLimit(tag.type);
    Exiv2::TypeId typeId{};
    if (!group.exiv2Group || limit < 0 || !CImiType::TypeCodeToExiv2(tag.type, typeId))
        return found;
    const int size = CImiType::GetSize(tag.type);
    try {
        // The printer is called directly, as the datum's print would call it:
        // a datum made for each of 65536 values costs many times more.
        const Exiv2::TagInfo* info = FindTagInfo(group.exiv2Group, tag.id);
        ExivValuePtr value = Exiv2::Value::create(typeId);
        if (!info || !info->printFct_ || info->typeId_ == Exiv2::comment || !value.get())
            return found;
        std::array<Exiv2::byte, 4> bytes{};
        for (long v = 0; v <= limit; ++v) {
            for (int i = 0; i < size; ++i)
                bytes[static_cast<std::size_t>(i)] = static_cast<Exiv2::byte>(v >> (8 * i));
            if (value->read(bytes.data(), size, Exiv2::littleEndian) != 0)
                continue;
            std::ostringstream os;
            info->printFct_(os, *value, nullptr);
            std::string printed = os.str();
            const std::string number = std::to_string(v);
            // Unnamed values come back as the number, in parentheses or bare.
            if (printed.empty() || printed == number || printed == "(" + number + ")")
                continue;
            found.push_back({static_cast<int>(v), std::move(printed)});
            // Too long to choose from: the editor takes a number instead.
            if (found.size() > kMaxOfferedValues)
                return {};
        }
    } catch (const std::exception&) {
        // A group or tag this Exiv2 does not know names nothing.
    }
    // A bit field is set as a number: a list offers one combination at a time.
    if (IsBitField(found))
        return {};
    // Our own corrections win over the printer's texts.
    for (TagsRegEnumValue& v : found) {
        std::string own;
        for (const EnumValue& e : tag.valueTexts) {
            if (e.value == v.value)
                own = e.text;
        }
        if (!own.empty())
            v.text = std::move(own);
    }
    return found;
}

} // namespace

const TagValueTextSource* Exiv2PrinterValueSource()
{
    return &kExiv2Printer;
}

const std::vector<TagsRegEnumValue>& Exiv2PrintedValues(const GroupRow& group, const TagRow& tag)
{
    // The user-interface thread alone asks, so the cache needs no lock.
    static std::map<const TagRow*, std::vector<TagsRegEnumValue>> cache;
    auto it = cache.find(&tag);
    if (it == cache.end())
        it = cache.emplace(&tag, Probe(group, tag)).first;
    return it->second;
}

} // namespace IMILib::TagTables
