#include "imilib/tagtables/exiv2valuetexts.h"

#include <array>
#include <map>
#include <memory>
#include <string>

#include <exiv2/exiv2.hpp>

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
    default:
        return -1;
    }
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
        const Exiv2::ExifKey key(tag.id, group.exiv2Group);
        std::array<Exiv2::byte, 4> bytes{};
        for (long v = 0; v <= limit; ++v) {
            for (int i = 0; i < size; ++i)
                bytes[static_cast<std::size_t>(i)] = static_cast<Exiv2::byte>(v >> (8 * i));
            Exiv2::Value::AutoPtr value = Exiv2::Value::create(typeId);
            if (!value.get() || value->read(bytes.data(), size, Exiv2::littleEndian) != 0)
                continue;
            const Exiv2::Exifdatum datum(key, value.get());
            std::string printed = datum.print(nullptr);
            const std::string number = std::to_string(v);
            // Unnamed values come back as the number, in parentheses or bare.
            if (printed.empty() || printed == number || printed == "(" + number + ")")
                continue;
            found.push_back({static_cast<int>(v), std::move(printed)});
        }
    } catch (const std::exception&) {
        // A group or tag this Exiv2 does not know names nothing.
    }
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
