// The elements of one section of the XML metadata exchange file: one
// "Property" per tag, with its path, type name, element count and value text.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "imilib/imimetadata.h"
#include "imilib/imivarorder.h"
#include "imilib/imixml.h"
#include "imilib/tagsregistryserver.h"

namespace IMILib {

namespace {

const char* const kProperty = "Property";
const char* const kTagAttribute = "Tag";
const char* const kType = "type";
const char* const kCount = "count";
const char* const kValue = "Value";

CImiRef<CTagsRegNodeTag> TagNode(const CTagsRegistryServer& server, ImiTagId id)
{
    return server.FindTag(id);
}

void AddProperty(const CTagsRegistryServer& server, xmlNodePtr section, const CTagsRegNodeTag& node,
                 const char* typeName, int count, const std::string* value)
{
    xmlNodePtr property = ImiXmlAddElement(section, kProperty);
    if (!property)
        return;
    ImiXmlSetAttribute(property, kTagAttribute, server.GetNodePath(&node));
    ImiXmlAddTextElement(property, kType, typeName ? typeName : "");
    ImiXmlAddTextElement(property, kCount, std::to_string(count > 0 ? static_cast<unsigned>(count) : 0u));
    if (value)
        ImiXmlAddTextElement(property, kValue, *value);
}

// False when the text holds characters XML 1.0 cannot carry (controls other
// than tab, line feed and carriage return; U+FFFE, U+FFFF): written, they
// would come back as U+FFFD, and an import would store that.
bool XmlCanCarry(const std::string& text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        // U+FFFE and U+FFFF: EF BF BE, EF BF BF.
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE)
            return false;
    }
    return true;
}

// The exchange text of a value; false when there is none XML can carry.
bool ExportText(const CTagsRegNodeTag& node, const CImiRef<CImiVar>& value, std::string& text)
{
    return ImiGetExchangeText(node, value, text) && XmlCanCarry(text);
}

// The text of the last child element of that name; false when there is none.
bool LastChildText(const xmlNode* property, const char* name, std::string& text)
{
    bool found = false;
    for (xmlNodePtr child : ImiXmlChildElements(property, name)) {
        text = ImiXmlGetText(child);
        found = true;
    }
    return found;
}

} // namespace

bool CImiMetadata::WriteXml(_xmlDoc*, _xmlNode* section, std::uint16_t family) const
{
    const CTagsRegistryServer* server = CTagsRegistryServer::GetInstance();
    if (!server || !section)
        return true;
    for (const CImiMetadataItem& item : m_items) {
        if (!item.MatchesFilter(family) || !item.HasValue())
            continue;
        const CImiRef<CTagsRegNodeTag> node = TagNode(*server, item.GetId());
        if (!node || (node->GetFlags() & IMI_TAG_SYSTEM))
            continue;
        const CImiRef<CImiVar>& value = item.GetValue();
        std::string text;
        const bool formatted = ExportText(*node, value, text);
        AddProperty(*server, section, *node, value->GetType().GetName(), value->GetCount(),
                    formatted ? &text : nullptr);
    }
    return true;
}

bool CImiMetadata::WriteXmlTags(_xmlDoc*, _xmlNode* section, std::vector<ImiTagId> ids,
                                std::uint16_t family) const
{
    const CTagsRegistryServer* server = CTagsRegistryServer::GetInstance();
    if (!server || !section)
        return true;
    for (ImiTagId id : ids) {
        if (!IsTagIdTagLevel(id) || GetTagIdFamily(id) != family)
            continue;
        const CImiRef<CTagsRegNodeTag> node = TagNode(*server, id);
        if (!node || (node->GetFlags() & IMI_TAG_SYSTEM))
            continue;
        // Every occurrence of a tag the image has several of (Keywords), so
        // that none is lost on the way; a tag the image lacks is listed all
        // the same, empty.
        ImiMetadataPosition pos = FindItem(id);
        do {
            const CImiMetadataItem* item = GetAt(pos);
            const CImiRef<CImiVar> value = item ? item->GetValue() : CImiRef<CImiVar>();
            std::string text;
            if (value && !ExportText(*node, value, text))
                text.clear();
            AddProperty(*server, section, *node, CImiType(node->GetType()).GetName(),
                        value ? value->GetCount() : 0, &text);
            pos = pos == IMI_NO_POSITION ? IMI_NO_POSITION : FindItem(id, pos);
        } while (pos != IMI_NO_POSITION);
    }
    return true;
}

void ImiExtractXmlProperties(const xmlNode* section, std::vector<ImiXmlProperty>& properties)
{
    for (xmlNodePtr element : ImiXmlChildElements(section, kProperty)) {
        ImiXmlProperty property;
        // A property without value (its text could not be written) carries nothing to import.
        if (ImiXmlGetAttribute(element, kTagAttribute, property.tag) &&
            LastChildText(element, kValue, property.value) &&
            LastChildText(element, kCount, property.count) && LastChildText(element, kType, property.type))
            properties.push_back(std::move(property));
    }
}

bool CImiMetadata::ReadXml(_xmlDoc*, _xmlNode* section, int* changed)
{
    std::vector<ImiXmlProperty> properties;
    if (section)
        ImiExtractXmlProperties(section, properties);
    ReadXmlProperties(properties, changed);
    return true;
}

void CImiMetadata::ReadXmlProperties(const std::vector<ImiXmlProperty>& properties, int* changed)
{
    int changes = 0;
    const CTagsRegistryServer* server = CTagsRegistryServer::GetInstance();
    if (!server)
        return;
    std::map<ImiTagId, int> occurrences;
    for (const ImiXmlProperty& property : properties) {
        std::string path = property.tag;
        // Paths are taken from the root, with or without the leading separator.
        if (path.empty() || path.front() != '/')
            path.insert(path.begin(), '/');
        const CImiRef<CTagsRegNodeTag> node = server->FindTag(path);
        if (!node || (node->GetFlags() & (IMI_TAG_SYSTEM | IMI_TAG_READONLY)))
            continue;
        const ImiTagId id = server->GetNodeId(node.Get());
        if (!IsTagIdTagLevel(id))
            continue;

        const std::string& valueText = property.value;
        const std::string& countText = property.count;
        const std::string& typeText = property.type;
        // Count and type are checks only: the value takes the tag's registered type.
        ImiTypeCode code = {};
        if (countText.empty() || countText.front() < '0' || countText.front() > '9' ||
            !CImiType::TypeCodeFromName(typeText, code))
            continue;

        const int k = occurrences[id]++;
        ImiMetadataPosition pos = FindItem(id);
        for (int i = 0; i < k && pos != IMI_NO_POSITION; ++i)
            pos = FindItem(id, pos);
        if (pos == IMI_NO_POSITION && k > 0 && !(node->GetFlags() & IMI_TAG_REPEATABLE))
            pos = FindItem(id); // a tag that occurs once: the later element wins
        CImiMetadataItem* item = GetAt(pos);

        // The text the entry would be exported as: its value stays as it is,
        // bytes included (a text that is not UTF-8, a value the tag's parser
        // cannot read back), and there is nothing to store.
        std::string current;
        if (item && item->HasValue() && ExportText(*node, item->GetValue(), current) &&
            ImiXmlCleanText(current) == valueText)
            continue;
        CImiRef<CImiVar> value;
        // A value the text could not fill (an empty text, bytes of a fixed
        // count it cannot take) would only empty the entry.
        if (!node->CreateValue(value, valueText) || !value || !value->IsValid())
            continue;
        if (item && ImiVarSameContent(item->GetValue().Get(), value.Get()))
            continue;
        if (item)
            item->SetValue(value);
        else
            AddItem(id, value);
        ++changes;
    }
    if (changed)
        *changed += changes;
}

} // namespace IMILib
