/*
 * Builds the tag registry and answers lookups by tag id, falling back on Exiv2's tag tables for
 * ids the registry does not hold. The constructor publishes the new object through g_registry
 * before the four Register calls run, so GetInstance already returns it while they work, and it
 * clears the pointer again if one of them throws. Each text lookup first looks for a registry
 * node, found by splitting the id into family, group and tag. For EXIF and IPTC it then asks Exiv2
 * by group and tag number, and it ends with fixed texts such as "Unknown tag [...]". Images are
 * opened either from a path or from a file that has already been parsed.
 */
#include "imilib/tagsregistry.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <sys/stat.h>

#include <exiv2/exiv2.hpp>

#include "imilib/exifgroups.h"
#include "imilib/exiv2compat.h"
#include "imilib/tagtables/registertables.h"

namespace IMILib {

namespace {

// Holds the most recently constructed registry until that registry is destroyed; it is null before
// any registry is built.
CTagsRegistry* g_registry = nullptr;

const char* const kUndefinedText = "<undefined>";
// The spelling is the program's own: texts stored by earlier versions carry it.
const char* const kXmpUnknownTitle = "XMP_UNKOWN_TAG";
const char* const kXmpUnknownName = "xmp unknown tag";

std::string UnknownTagText(ImiTagId id)
{
    char text[32];
    // Unlike IdText, this form has no "0x" prefix: id 0x01020003 gives "Unknown tag [01020003]".
    std::snprintf(text, sizeof text, "Unknown tag [%08x]", static_cast<unsigned>(id));
    return text;
}

// ---- Exiv2's tag tables ---------------------------------------------------------
// Our EXIF group numbers reach Exiv2 through its group names; a group Exiv2 does
// not know, or a tag it does not list, gives empty texts.

enum class ExifText { Label, Description };

std::string Exiv2ExifText(int group, int tag, ExifText which)
{
    const char* groupName = ExifGroupToExiv2(group);
    // The range check comes before the cast to uint16_t, so tag 0x10000 yields empty text instead
    // of wrapping to tag 0; an exception from Exiv2 also yields empty text.
    if (!groupName || tag < 0 || tag > 0xFFFF)
        return {};
    try {
        const Exiv2::ExifKey key(static_cast<std::uint16_t>(tag), groupName);
        return which == ExifText::Label ? key.tagLabel() : key.tagDesc();
    } catch (const std::exception&) {
        return {};
    }
}

enum class IptcText { Name, Title, Description };

std::string Exiv2IptcText(int record, int dataset, IptcText which)
{
    // Both numbers are checked before the casts to uint16_t, so no out-of-range value can wrap
    // onto a real dataset.
    if (record < 0 || record > 0xFFFF || dataset < 0 || dataset > 0xFFFF)
        return {};
    const auto number = static_cast<std::uint16_t>(dataset);
    const auto recordId = static_cast<std::uint16_t>(record);
    try {
        switch (which) {
        case IptcText::Name:
            return Exiv2::IptcDataSets::dataSetName(number, recordId);
        case IptcText::Title: {
            const char* title = Exiv2::IptcDataSets::dataSetTitle(number, recordId);
            // A null title or description from Exiv2 becomes an empty string here, which the
            // callers treat as no answer.
            return title ? title : "";
        }
        case IptcText::Description: {
            const char* desc = Exiv2::IptcDataSets::dataSetDesc(number, recordId);
            return desc ? desc : "";
        }
        }
    } catch (const std::exception&) {
    }
    return {};
}

// Exiv2's printed form of an EXIF value of a tag our registry does not hold;
// false when Exiv2 cannot take the value or does not know the group.
bool Exiv2PrintedValue(int group, int tag, const CImiVar& value, std::string& text)
{
    const int size = value.GetSize();
    const char* groupName = ExifGroupToExiv2(group);
    if (size <= 0 || !groupName || tag < 0 || tag > 0xFFFF)
        return false;
    std::vector<std::uint8_t> raw(static_cast<std::size_t>(size));
    // The raw bytes are taken in little-endian order and handed to Exiv2 as little-endian, so both
    // sides read them in the same byte order.
    if (!value.GetRaw(raw.data(), size, IMI_LITTLE_ENDIAN))
        return false;
    Exiv2::TypeId typeId{};
    if (!CImiType::TypeCodeToExiv2(value.GetType().GetCode(), typeId))
        return false;
    try {
        ExivValuePtr exivValue = Exiv2::Value::create(typeId);
        // Exiv2's read returns nonzero when the bytes do not fit the type; the value is then
        // refused.
        if (!exivValue.get() || exivValue->read(raw.data(), size, Exiv2::littleEndian) != 0)
            return false;
        const Exiv2::Exifdatum datum(Exiv2::ExifKey(static_cast<std::uint16_t>(tag), groupName),
                                     exivValue.get());
        // The value is printed without any surrounding ExifData.
        text = datum.print(nullptr);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

// ---- Construction -------------------------------------------------------------------

CTagsRegistry::CTagsRegistry()
{
    // Publishing before the Register calls makes GetInstance return this object while they run.
    g_registry = this;
    try {
        RegisterFileTags();
        RegisterExifTags();
        RegisterIptcTags();
        RegisterXmpTags();
    } catch (...) {
        // Never leave a half-built registry reachable.
        g_registry = nullptr;
        throw;
    }
}

CTagsRegistry::~CTagsRegistry()
{
    // The pointer is cleared only while it still names this object, so destroying an older
    // registry leaves a newer one published.
    if (g_registry == this)
        g_registry = nullptr;
}

CTagsRegistry* CTagsRegistry::GetInstance()
{
    return g_registry;
}

// ---- Lookups ------------------------------------------------------------------------------

CImiRef<CTagsRegNode> CTagsRegistry::FindNodeById(ImiTagId id) const
{
    // The level of the id decides how many parts are passed: three for a tag-level id, two for a
    // group-level id, and the family alone otherwise.
    if (IsTagIdTagLevel(id))
        return FindNodeByIds({GetTagIdFamily(id), GetTagIdGroup(id), GetTagIdTag(id)});
    if (IsTagIdGroupLevel(id))
        return FindNodeByIds({GetTagIdFamily(id), GetTagIdGroup(id)});
    return FindNodeByIds({GetTagIdFamily(id)});
}

bool CTagsRegistry::IsKnownTag(ImiTagId id) const
{
    if (FindNodeById(id))
        return true;
    std::string candidate;
    switch (GetTagIdFamily(id)) {
    case IMI_FAMILY_EXIF:
        candidate = Exiv2ExifText(GetTagIdGroup(id), GetTagIdTag(id), ExifText::Label);
        break;
    case IMI_FAMILY_IPTC:
        candidate = Exiv2IptcText(GetTagIdGroup(id), GetTagIdTag(id), IptcText::Name);
        break;
    case IMI_FAMILY_XMP:
        // An XMP id missing from the registry still counts as known, because its candidate is a
        // fixed name; ids of other families count as unknown.
        candidate = kXmpUnknownName;
        break;
    default:
        break;
    }
    // Exiv2 names what it does not list in hexadecimal.
    const bool hex =
        candidate.size() >= 2 && candidate[0] == '0' && (candidate[1] == 'x' || candidate[1] == 'X');
    // An answer such as "0x1234" is treated as Exiv2's name for a tag it does not list, so the tag
    // counts as unknown.
    return !candidate.empty() && !hex;
}

std::string CTagsRegistry::GetTagName(ImiTagId id) const
{
    if (CImiRef<CTagsRegNode> node = FindNodeById(id))
        return node->GetName();
    std::string name;
    switch (GetTagIdFamily(id)) {
    case IMI_FAMILY_EXIF:
        name = Exiv2ExifText(GetTagIdGroup(id), GetTagIdTag(id), ExifText::Label);
        break;
    case IMI_FAMILY_IPTC:
        name = Exiv2IptcText(GetTagIdGroup(id), GetTagIdTag(id), IptcText::Name);
        break;
    default:
        break;
    }
    return name.empty() ? UnknownTagText(id) : name;
}

std::string CTagsRegistry::GetTagTitle(ImiTagId id) const
{
    if (CImiRef<CTagsRegNode> node = FindNodeById(id))
        return node->GetTitle().empty() ? node->GetName() : node->GetTitle();
    std::string title;
    switch (GetTagIdFamily(id)) {
    case IMI_FAMILY_EXIF:
        title = Exiv2ExifText(GetTagIdGroup(id), GetTagIdTag(id), ExifText::Label);
        break;
    case IMI_FAMILY_IPTC:
        // For an unregistered EXIF tag both name and title are Exiv2's label, while IPTC has a
        // separate title.
        title = Exiv2IptcText(GetTagIdGroup(id), GetTagIdTag(id), IptcText::Title);
        break;
    case IMI_FAMILY_XMP:
        title = kXmpUnknownTitle;
        break;
    default:
        break;
    }
    return title.empty() ? UnknownTagText(id) : title;
}

std::string CTagsRegistry::GetTagDescription(ImiTagId id) const
{
    if (CImiRef<CTagsRegNode> node = FindNodeById(id))
        return node->GetDescription();
    switch (GetTagIdFamily(id)) {
    case IMI_FAMILY_EXIF:
        return Exiv2ExifText(GetTagIdGroup(id), GetTagIdTag(id), ExifText::Description);
    case IMI_FAMILY_IPTC:
        return Exiv2IptcText(GetTagIdGroup(id), GetTagIdTag(id), IptcText::Description);
    default:
        return {};
    }
}

ImiTypeCode CTagsRegistry::GetTagType(ImiTagId id) const
{
    // Ids that are not tag-level, and nodes that are not tags, give a default ImiTypeCode.
    if (!IsTagIdTagLevel(id))
        return {};
    const CImiRef<CTagsRegNode> node = FindNodeById(id);
    const auto* tag = ImiDynamicCast<CTagsRegNodeTag>(node.Get());
    return tag ? tag->GetType() : ImiTypeCode{};
}

std::uint16_t CTagsRegistry::GetTagFlags(ImiTagId id) const
{
    if (!IsTagIdTagLevel(id))
        return 0;
    const CImiRef<CTagsRegNode> node = FindNodeById(id);
    const auto* tag = ImiDynamicCast<CTagsRegNodeTag>(node.Get());
    return tag ? tag->GetFlags() : 0;
}

std::string CTagsRegistry::GetValueText(ImiTagId id, const CImiRef<CImiVar>& value) const
{
    const int family = static_cast<int>(id >> 24);
    const int group = static_cast<int>((id >> 16) & 0xFF);
    const int tagNumber = static_cast<int>(id & 0xFFFF);
    // The id is always split into three parts, so a group-level id finds no tag node and falls
    // through to the Exiv2 and ToString path.
    const CImiRef<CTagsRegNode> node = FindNodeByIds({family, group, tagNumber});
    if (!value)
        return kUndefinedText;
    if (const auto* tag = ImiDynamicCast<CTagsRegNodeTag>(node.Get())) {
        std::string text;
        return tag->GetDisplayText(value, text) ? text : kUndefinedText;
    }
    std::string text;
    if (family == IMI_FAMILY_EXIF && value->GetSize() > 0)
        Exiv2PrintedValue(group, tagNumber, *value, text);
    // When Exiv2 fails or prints nothing, and for every family other than EXIF, the value's own
    // ToString supplies the text.
    if (text.empty())
        value->ToString(text, 0);
    return text;
}

// ---- Images ------------------------------------------------------------------------------

CImiRef<CImiImage> CTagsRegistry::OpenImage(const std::string& path) const
{
    // Only an existing path gets an image object; a folder passes here and
    // fails to open below.
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return {};
    CImiRef<CImiImage> image(new CImiImage());
    // When the open fails, the new image is dropped and a null reference is returned.
    if (Failed(image->Open(path)))
        return {};
    return image;
}

CImiRef<CImiImage> CTagsRegistry::OpenImage(std::unique_ptr<CImiParsedFile> parsed) const
{
    // The parse opened the file: a path that names none failed there.
    if (!parsed || Failed(parsed->GetOpenResult()))
        return {};
    // The parsed file moves into the image; when the open fails, both are dropped and a null
    // reference is returned.
    CImiRef<CImiImage> image(new CImiImage());
    if (Failed(image->Open(std::move(parsed))))
        return {};
    return image;
}

} // namespace IMILib
