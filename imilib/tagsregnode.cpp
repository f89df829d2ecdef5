/*
 * Implements the registry's node types. Containers keep their children in insertion order with
 * name and id indexes. Tags convert values to and from text through optional function pointers,
 * falling back on CImiVar's own conversions. Enumerations add value texts backed by an optional
 * outside source. Every node holds a counted reference to its parent, so a child keeps its
 * ancestors alive. Tag values are created for the packed id the current CTagsRegistryServer gives
 * the node, and ImiGetExchangeText combines formatting and parsing to pick a text that reads back
 * into the same value.
 */
#include "imilib/tagsregnode.h"

#include "imilib/imivarfactory_tag.h"
#include "imilib/imivarorder.h"
#include "imilib/tagsregistryserver.h"

namespace IMILib {

std::string TagFlagsToText(std::uint32_t flags)
{
    std::string text;
    // For example, flags 5 gives '|Mandatory|ReadOnly', and 0 gives an empty text; bits above 8
    // are ignored.
    if (flags & IMI_TAG_MANDATORY)
        text += "|Mandatory";
    if (flags & IMI_TAG_REPEATABLE)
        text += "|Repeatable";
    if (flags & IMI_TAG_READONLY)
        text += "|ReadOnly";
    if (flags & IMI_TAG_SYSTEM)
        text += "|System";
    return text;
}

// ---- CTagsRegNode -------------------------------------------------------------

CTagsRegNode::CTagsRegNode(CTagsRegNode* parent, int id, std::string_view name, const char* description)
    : m_id(id), m_name(name), m_parent(parent), m_description(description ? description : "")
{}

// The target reference keeps the target alive for as long as the alias lives.
CTagsRegNodeAlias::CTagsRegNodeAlias(CTagsRegNode* parent, int id, std::string_view name,
                                     CTagsRegNode* target, const char* description)
    : CTagsRegNode(parent, id, name, description), m_target(target)
{}

// ---- CTagsRegNodeContainer ------------------------------------------------------

CTagsRegNodeContainer::CTagsRegNodeContainer(CTagsRegNode* parent, int id, std::string_view name,
                                             const char* description)
    : CTagsRegNode(parent, id, name, description)
{}

void CTagsRegNodeContainer::AddChild(CImiRef<CTagsRegNode> node)
{
    if (!node)
        return;
    // The index this child will have once it is appended.
    const std::size_t pos = m_children.size();
    // Once set, the flag makes Resolve use its longest-match search for this container.
    if (node->GetName().find('/') != std::string::npos)
        m_namesWithSeparator = true;
    // insert_or_assign lets a later duplicate take over the index, while both stay in m_children,
    // so iteration still visits both.
    m_nameIndex.insert_or_assign(node->GetName(), pos);
    m_idIndex.insert_or_assign(node->GetId(), pos);
    m_children.push_back(std::move(node));
}

CTagsRegNode* CTagsRegNodeContainer::PeekChildById(int id) const
{
    auto it = m_idIndex.find(id);
    return it == m_idIndex.end() ? nullptr : m_children[it->second].Get();
}

CTagsRegNode* CTagsRegNodeContainer::PeekChildByName(std::string_view name) const
{
    // '.' and '..' are answered before the index is consulted, so children with those names can
    // never be found by name; '..' at the root gives null.
    if (name == ".")
        return const_cast<CTagsRegNodeContainer*>(this);
    if (name == "..")
        return GetParent().Get();
    auto it = m_nameIndex.find(name);
    return it == m_nameIndex.end() ? nullptr : m_children[it->second].Get();
}

CImiRef<CTagsRegNode> CTagsRegNodeContainer::FindChildById(int id) const
{
    return PeekChildById(id);
}

CImiRef<CTagsRegNode> CTagsRegNodeContainer::FindChildByName(std::string_view name) const
{
    return PeekChildByName(name);
}

TagsRegPosition CTagsRegNodeContainer::GetFirstChildPosition() const
{
    return m_children.empty() ? TAGSREG_NO_POSITION : 0;
}

CImiRef<CTagsRegNode> CTagsRegNodeContainer::GetNextChild(TagsRegPosition& pos) const
{
    // TAGSREG_NO_POSITION is the largest size_t, so it also lands in this branch and stays there.
    if (pos >= m_children.size()) {
        pos = TAGSREG_NO_POSITION;
        return {};
    }
    CImiRef<CTagsRegNode> node = m_children[pos];
    pos = pos + 1 < m_children.size() ? pos + 1 : TAGSREG_NO_POSITION;
    return node;
}

CImiRef<CTagsRegNode> CTagsRegNodeContainer::GetChildAt(TagsRegPosition pos) const
{
    return pos < m_children.size() ? m_children[pos] : CImiRef<CTagsRegNode>();
}

void CTagsRegNodeContainer::DetachChildren()
{
    m_nameIndex.clear();
    m_idIndex.clear();
    // Clearing the list drops this container's references; a child held elsewhere still references
    // this container as its parent.
    m_children.clear();
}

// ---- CTagsRegNodeTag --------------------------------------------------------------

CTagsRegNodeTag::CTagsRegNodeTag(CTagsRegNode* parent, int id, std::string_view name, ImiTypeCode type,
                                 std::uint32_t flags, int minCount, int maxCount, const char* description)
    : CTagsRegNode(parent, id, name, description), m_type(type), m_flags(flags), m_minCount(minCount),
      m_maxCount(maxCount)
{}

void CTagsRegNodeTag::SetConverters(TagValueFormatter formatter, TagValueParser parser,
                                    TagValueFormatter displayFormatter)
{
    // A null pointer restores the default conversion for that direction.
    m_formatter = formatter;
    m_parser = parser;
    m_displayFormatter = displayFormatter;
}

bool CTagsRegNodeTag::CreateValue(CImiRef<CImiVar>& value, const std::string& text) const
{
    // The kind of value comes from CreateVarForTag on this node's packed id, which needs the
    // current server; with no server, or when no value is made, the result is false with an empty
    // holder.
    const CTagsRegistryServer* server = CTagsRegistryServer::GetInstance();
    value = server ? CreateVarForTag(server->GetNodeId(this)) : CImiRef<CImiVar>();
    // Parsers expect a value to fill: without one there is nothing to parse into.
    if (!value)
        return false;
    if (m_parser)
        return m_parser(value, text);
    // Without a custom parser, the value parses the text itself.
    return value->FromString(text, 0);
}

bool CTagsRegNodeTag::FormatValue(const CImiRef<CImiVar>& value, std::string& text) const
{
    if (!value)
        return false;
    std::string out;
    const bool ok = m_formatter ? m_formatter(value, out) : value->ToString(out, 0);
    if (ok)
        text = std::move(out);
    return ok;
}

bool CTagsRegNodeTag::GetDisplayText(const CImiRef<CImiVar>& value, std::string& text) const
{
    if (!value)
        return false;
    std::string out;
    const bool ok = m_displayFormatter ? m_displayFormatter(value, out) : value->ToDisplayString(out);
    if (ok)
        text = std::move(out);
    return ok;
}

// ---- CTagsRegNodeEnum ---------------------------------------------------------------

void CTagsRegNodeEnum::AddValue(int value, std::string text)
{
    // Records the position before the push, which is the new pair's index.
    m_valueIndex.insert_or_assign(value, m_values.size());
    m_values.push_back({value, std::move(text)});
}

bool CTagsRegNodeEnum::FindValueText(int value, std::string& text) const
{
    auto it = m_valueIndex.find(value);
    if (it != m_valueIndex.end()) {
        text = m_values[it->second].text;
        return true;
    }
    // A source without findText counts as having no texts.
    if (!m_textSource || !m_textSource->findText)
        return false;
    std::string out;
    if (!m_textSource->findText(m_textSourceContext, value, out))
        return false;
    text = std::move(out);
    return true;
}

void CTagsRegNodeEnum::SetValueTextSource(const TagValueTextSource* source, const void* context)
{
    m_textSource = source;
    m_textSourceContext = context;
}

std::vector<TagsRegEnumValue> CTagsRegNodeEnum::GetOfferedValues() const
{
    std::vector<TagsRegEnumValue> offered;
    offered.reserve(m_values.size());
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        // A value listed twice is offered once, where the index points.
        if (m_valueIndex.at(m_values[i].value) == i)
            offered.push_back(m_values[i]);
    }
    if (m_textSource && m_textSource->listValues) {
        std::vector<TagsRegEnumValue> more;
        m_textSource->listValues(m_textSourceContext, more);
        for (TagsRegEnumValue& v : more) {
            // Values that the node's own pairs already list keep their own text and are not added
            // twice.
            if (m_valueIndex.find(v.value) == m_valueIndex.end())
                offered.push_back(std::move(v));
        }
    }
    return offered;
}

TagsRegPosition CTagsRegNodeEnum::GetFirstValuePosition() const
{
    return m_values.empty() ? TAGSREG_NO_POSITION : 0;
}

const TagsRegEnumValue& CTagsRegNodeEnum::GetNextValue(TagsRegPosition& pos) const
{
    // A function-local static gives invalid positions a pair that outlives the call, so a
    // reference can be returned.
    static const TagsRegEnumValue kNone{};
    if (pos >= m_values.size()) {
        pos = TAGSREG_NO_POSITION;
        return kNone;
    }
    const TagsRegEnumValue& pair = m_values[pos];
    pos = pos + 1 < m_values.size() ? pos + 1 : TAGSREG_NO_POSITION;
    return pair;
}

int CTagsRegNodeEnum::GetValueAt(TagsRegPosition pos) const
{
    return pos < m_values.size() ? m_values[pos].value : 0;
}

std::string CTagsRegNodeEnum::GetValueTextAt(TagsRegPosition pos) const
{
    return pos < m_values.size() ? m_values[pos].text : std::string();
}

bool CTagsRegNodeEnum::GetDisplayText(const CImiRef<CImiVar>& value, std::string& text) const
{
    if (!value)
        return false;
    int v = 0;
    // When GetElement yields an int for element 0, the text comes only from the value texts: an
    // unlisted value fails without falling back to the tag's display formatter.
    if (value->GetElement(&v, 0))
        return FindValueText(v, text);
    // Values that GetElement cannot read as an int are shown the way a plain tag shows them.
    return CTagsRegNodeTag::GetDisplayText(value, text);
}

namespace {

bool ReadsBack(const CTagsRegNodeTag& node, const CImiVar& value, const std::string& text)
{
    CImiRef<CImiVar> parsed;
    // Parses the text with the tag's own CreateValue, as an import would, and compares the result
    // with the original by content.
    return node.CreateValue(parsed, text) && parsed && ImiVarSameContent(parsed.Get(), &value);
}

} // namespace

bool ImiGetExchangeText(const CTagsRegNodeTag& node, const CImiRef<CImiVar>& value, std::string& text)
{
    if (!value)
        return false;
    std::string formatted;
    if (!node.FormatValue(value, formatted))
        return false;
    // An import parses the text with the tag's own parser: a formatted text it
    // cannot read back would change the value on the way.
    if (!ReadsBack(node, *value, formatted)) {
        std::string plain;
        // A plain text equal to the formatted one is not retried, since it has already failed to
        // read back.
        if (value->ToString(plain, 0) && plain != formatted && ReadsBack(node, *value, plain)) {
            text = std::move(plain);
            return true;
        }
    }
    // Reached when the formatted text reads back, or when no plain text does; the formatted text
    // is kept either way.
    text = std::move(formatted);
    return true;
}

} // namespace IMILib
