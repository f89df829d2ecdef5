// The elements of one section of the XML metadata exchange file: one
// "Property" per tag, with its path, type name, element count and value text.
#include <map>
#include <string>
#include <vector>

#include "imilib/imimetadata.h"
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
    return CImiRef<CTagsRegNodeTag>(ImiDynamicCast<CTagsRegNodeTag>(
        server.FindNodeByIds({GetTagIdFamily(id), GetTagIdGroup(id), GetTagIdTag(id)}).Get()));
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
        const bool formatted = node->FormatValue(value, text);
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
        // A tag the image lacks is listed all the same, empty.
        const CImiRef<CImiVar> value = GetValue(id);
        std::string text;
        if (value && !node->FormatValue(value, text))
            text.clear();
        AddProperty(*server, section, *node, CImiType(node->GetType()).GetName(),
                    value ? value->GetCount() : 0, &text);
    }
    return true;
}

bool CImiMetadata::ReadXml(_xmlDoc*, _xmlNode* section)
{
    const CTagsRegistryServer* server = CTagsRegistryServer::GetInstance();
    if (!server || !section)
        return true;
    std::map<ImiTagId, int> occurrences;
    for (xmlNodePtr property : ImiXmlChildElements(section, kProperty)) {
        std::string path;
        if (!ImiXmlGetAttribute(property, kTagAttribute, path))
            continue;
        // Paths are taken from the root, with or without the leading separator.
        if (path.empty() || path.front() != '/')
            path.insert(path.begin(), '/');
        const CImiRef<CTagsRegNodeTag> node = server->FindTag(path);
        if (!node || (node->GetFlags() & (IMI_TAG_SYSTEM | IMI_TAG_READONLY)))
            continue;
        const ImiTagId id = server->GetNodeId(node.Get());
        if (!IsTagIdTagLevel(id))
            continue;

        std::string valueText, countText, typeText;
        LastChildText(property, kValue, valueText);
        if (!LastChildText(property, kCount, countText) || !LastChildText(property, kType, typeText))
            continue;
        // Count and type are checks only: the value takes the tag's registered type.
        ImiTypeCode code = 0;
        if (countText.empty() || countText.front() < '0' || countText.front() > '9' ||
            !CImiType::TypeCodeFromName(typeText, code))
            continue;
        CImiRef<CImiVar> value;
        if (!node->CreateValue(value, valueText) || !value)
            continue;

        const int k = occurrences[id]++;
        ImiMetadataPosition pos = FindItem(id);
        for (int i = 0; i < k && pos != IMI_NO_POSITION; ++i)
            pos = FindItem(id, pos);
        if (pos == IMI_NO_POSITION && k > 0 && !(node->GetFlags() & IMI_TAG_REPEATABLE))
            pos = FindItem(id); // a tag that occurs once: the later element wins
        if (CImiMetadataItem* item = GetAt(pos))
            item->SetValue(value);
        else
            AddItem(id, value);
    }
    return true;
}

} // namespace IMILib
