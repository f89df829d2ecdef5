// Nodes of the tag registry tree: families and groups (containers), tags,
// enumerated tags and aliases.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "imilib/imiref.h"
#include "imilib/imistringhash.h"
#include "imilib/imitypes.h"
#include "imilib/imivar.h"

namespace IMILib {

enum ImiTagFlags : std::uint32_t {
    IMI_TAG_MANDATORY = 1,
    IMI_TAG_REPEATABLE = 2,
    IMI_TAG_READONLY = 4,
    IMI_TAG_SYSTEM = 8,
};

// "|Mandatory|Repeatable|ReadOnly|System" for the bits that are set, in that order.
std::string TagFlagsToText(std::uint32_t flags);

// Per-tag text conversions supplied by the tag dictionary.
// Formatter: the text of a value; true when it wrote the text.
using TagValueFormatter = bool (*)(CImiRef<CImiVar> value, std::string& text);
// Parser: fills (or replaces) the fresh value in the holder from text; false when the text does not fit.
using TagValueParser = bool (*)(CImiRef<CImiVar>& value, const std::string& text);

// A position in a child list or a value list. Lists only grow, so a position
// stays valid for the life of the node.
using TagsRegPosition = std::size_t;
inline constexpr TagsRegPosition TAGSREG_NO_POSITION = static_cast<TagsRegPosition>(-1);

class CTagsRegNode : public CImiRefCounted {
    IMI_DECLARE_RUNTIME_CLASS(CTagsRegNode, CImiRefCounted)
public:
    CTagsRegNode(CTagsRegNode* parent, int id, std::string_view name, const char* description);
    CTagsRegNode(const CTagsRegNode&) = delete;
    CTagsRegNode& operator=(const CTagsRegNode&) = delete;

    int GetId() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    const CImiRef<CTagsRegNode>& GetParent() const { return m_parent; }
    const std::string& GetTitle() const { return m_title; }
    std::string GetDescription() const { return m_description; }
    void SetTitle(std::string title) { m_title = std::move(title); }
    void SetDescription(std::string description) { m_description = std::move(description); }

private:
    int m_id;
    std::string m_name;
    CImiRef<CTagsRegNode> m_parent;
    std::string m_title;
    std::string m_description;
};

// Stands for another node; paths and id walks step through it to the target.
class CTagsRegNodeAlias : public CTagsRegNode {
    IMI_DECLARE_RUNTIME_CLASS(CTagsRegNodeAlias, CTagsRegNode)
public:
    CTagsRegNodeAlias(CTagsRegNode* parent, int id, std::string_view name, CTagsRegNode* target,
                      const char* description);

    const CImiRef<CTagsRegNode>& GetTarget() const { return m_target; }

private:
    CImiRef<CTagsRegNode> m_target;
};

class CTagsRegistryServer;

class CTagsRegNodeContainer : public CTagsRegNode {
    IMI_DECLARE_RUNTIME_CLASS(CTagsRegNodeContainer, CTagsRegNode)
public:
    CTagsRegNodeContainer(CTagsRegNode* parent, int id, std::string_view name, const char* description);

    // Appends the child; a later child with the same name or id takes over the
    // index entry, the earlier one stays in the list.
    void AddChild(CImiRef<CTagsRegNode> node);
    CImiRef<CTagsRegNode> FindChildById(int id) const;
    // "." is the container itself, ".." its parent; names match case-sensitively.
    CImiRef<CTagsRegNode> FindChildByName(std::string_view name) const;

    // Lookups without touching reference counts, for the path resolver.
    CTagsRegNode* PeekChildById(int id) const;
    CTagsRegNode* PeekChildByName(std::string_view name) const;

    std::size_t GetChildCount() const { return m_children.size(); }
    // True when a child's name holds a '/', which paths then have to allow for.
    bool HasNamesWithSeparator() const { return m_namesWithSeparator; }
    TagsRegPosition GetFirstChildPosition() const;
    // The child at pos (empty when pos is not a valid position); pos moves to
    // the next child, or to TAGSREG_NO_POSITION after the last.
    CImiRef<CTagsRegNode> GetNextChild(TagsRegPosition& pos) const;
    CImiRef<CTagsRegNode> GetChildAt(TagsRegPosition pos) const;

private:
    friend class CTagsRegistryServer;
    // Breaks the parent/child reference cycles when the registry is destroyed.
    void DetachChildren();

    ImiStringMap<std::size_t> m_nameIndex;
    std::unordered_map<int, std::size_t> m_idIndex;
    std::vector<CImiRef<CTagsRegNode>> m_children;
    bool m_namesWithSeparator = false;
};

class CTagsRegNodeTag : public CTagsRegNode {
    IMI_DECLARE_RUNTIME_CLASS(CTagsRegNodeTag, CTagsRegNode)
public:
    CTagsRegNodeTag(CTagsRegNode* parent, int id, std::string_view name, ImiTypeCode type,
                    std::uint32_t flags, int minCount, int maxCount, const char* description);

    ImiTypeCode GetType() const { return m_type; }
    std::uint16_t GetFlags() const { return static_cast<std::uint16_t>(m_flags); }
    int GetMinCount() const { return m_minCount; }
    int GetMaxCount() const { return m_maxCount; }

    void SetConverters(TagValueFormatter formatter, TagValueParser parser,
                       TagValueFormatter displayFormatter);

    // Puts a fresh value for this tag into the holder and fills it from text.
    virtual bool CreateValue(CImiRef<CImiVar>& value, const std::string& text) const;
    // Full text of a value (exports); the output is untouched on failure.
    virtual bool FormatValue(const CImiRef<CImiVar>& value, std::string& text) const;
    // Short display text; the output is untouched on failure.
    virtual bool GetDisplayText(const CImiRef<CImiVar>& value, std::string& text) const;

private:
    ImiTypeCode m_type;
    std::uint32_t m_flags;
    int m_minCount;
    int m_maxCount;
    TagValueFormatter m_formatter = nullptr;
    TagValueParser m_parser = nullptr;
    TagValueFormatter m_displayFormatter = nullptr;
};

struct TagsRegEnumValue {
    int value = 0;
    std::string text;
};

// Value texts kept outside the registry (a library's tag printer) for the
// values an enumeration's own pairs leave out. Both functions receive the
// context given with the source.
struct TagValueTextSource {
    // The text of one value; false when the source cannot name it.
    bool (*findText)(const void* context, int value, std::string& text);
    // Appends the values the source can name, in ascending order; may be null.
    void (*listValues)(const void* context, std::vector<TagsRegEnumValue>& values);
};

// A tag whose integer values have texts.
class CTagsRegNodeEnum : public CTagsRegNodeTag {
    IMI_DECLARE_RUNTIME_CLASS(CTagsRegNodeEnum, CTagsRegNodeTag)
public:
    using CTagsRegNodeTag::CTagsRegNodeTag;

    // A value added twice keeps both pairs; the lookup finds the later text.
    void AddValue(int value, std::string text);
    // The text of a listed value, or else the text source's; false with the
    // output unchanged when neither names the value.
    bool FindValueText(int value, std::string& text) const;

    // Consulted for values the node's own pairs do not list. The source and its
    // context must outlive the node (constant tables do).
    void SetValueTextSource(const TagValueTextSource* source, const void* context);
    bool HasValueTextSource() const { return m_textSource != nullptr; }
    // The values an editor can offer: the own pairs in their order (a value
    // listed twice once, with its later text), then the source's further values.
    std::vector<TagsRegEnumValue> GetOfferedValues() const;

    std::size_t GetValueCount() const { return m_values.size(); }
    TagsRegPosition GetFirstValuePosition() const;
    // The pair at pos (an empty pair when pos is not valid); pos moves on.
    const TagsRegEnumValue& GetNextValue(TagsRegPosition& pos) const;
    int GetValueAt(TagsRegPosition pos) const;
    std::string GetValueTextAt(TagsRegPosition pos) const;

    bool GetDisplayText(const CImiRef<CImiVar>& value, std::string& text) const override;

private:
    std::unordered_map<int, std::size_t> m_valueIndex;
    std::vector<TagsRegEnumValue> m_values;
    const TagValueTextSource* m_textSource = nullptr;
    const void* m_textSourceContext = nullptr;
};

// The text a value is exchanged as (XML, Excel and text files): the tag's own
// text when the tag reads it back into the same value, else the value's plain
// text when that reads back (a tag whose formatter has no matching parser),
// else the tag's text all the same. False when the tag cannot format it.
bool ImiGetExchangeText(const CTagsRegNodeTag& node, const CImiRef<CImiVar>& value, std::string& text);

} // namespace IMILib
