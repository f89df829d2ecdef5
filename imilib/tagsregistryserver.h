// The tag registry engine: the tree of registry nodes, its builder stack,
// tag paths and packed tag ids.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "imilib/imiref.h"
#include "imilib/imitypes.h"
#include "imilib/tagsregnode.h"

namespace IMILib {

// Tag paths: "/" + family + "/" + group + "/" + tag, absolute (from the root)
// or relative (from the current node). A token is ".", "..", a number (first
// character a decimal digit; "0x" hexadecimal, a leading "0" octal, decimal
// otherwise; reading stops at the first character that is not part of it), or
// a child name, matched case-sensitively. Empty tokens are skipped; tokens after
// a tag are used up without effect.
class CTagsRegistryServer {
public:
    // Longest path that resolves; longer ones never do.
    static constexpr std::size_t kMaxPathLength = 259;
    // Longest single token (a file-name component on this platform).
    static constexpr std::size_t kMaxTokenLength = 255;

    CTagsRegistryServer();
    virtual ~CTagsRegistryServer();
    CTagsRegistryServer(const CTagsRegistryServer&) = delete;
    CTagsRegistryServer& operator=(const CTagsRegistryServer&) = delete;

    // The server constructed last and not yet destroyed, or null.
    static CTagsRegistryServer* GetInstance();

    const CImiRef<CTagsRegNodeContainer>& GetRoot() const { return m_root; }

    // Builder stack. On an empty stack GetCurrentNode and PopNode answer an
    // empty reference and SetCurrentNode pushes.
    CImiRef<CTagsRegNode> GetCurrentNode() const;
    void PushNode(CImiRef<CTagsRegNode> node);
    CImiRef<CTagsRegNode> PopNode();
    void SetCurrentNode(CImiRef<CTagsRegNode> node);

    // Add a child to the current node. Nothing is added (empty result) when the
    // current node is not a container. A description of null is empty.
    CImiRef<CTagsRegNodeContainer> AddContainer(int id, std::string_view name,
                                                const char* description = nullptr);
    CImiRef<CTagsRegNodeTag> AddTag(int id, std::string_view name, ImiTypeCode type, std::uint32_t flags,
                                    int minCount, int maxCount, const char* description = nullptr);
    CImiRef<CTagsRegNodeEnum> AddEnum(int id, std::string_view name, ImiTypeCode type, std::uint32_t flags,
                                      int minCount, int maxCount, const char* description = nullptr);
    CImiRef<CTagsRegNodeAlias> AddAlias(int id, std::string_view name, CTagsRegNode* target,
                                        const char* description = nullptr);

    // The node a path resolves to, or empty. When ids is given, it receives the
    // id of the start node and of every node reached on the way.
    CImiRef<CTagsRegNode> FindNodeByPath(std::string_view path, std::vector<int>* ids = nullptr) const;
    // The node of a path when it is a tag (enumerations included).
    CImiRef<CTagsRegNodeTag> FindTag(std::string_view path) const;
    // The same for a packed tag-level id; empty for a group's or family's.
    CImiRef<CTagsRegNodeTag> FindTag(ImiTagId id) const;
    // Walks down from the root by child ids; a tag met before the ids are used up is the result.
    CImiRef<CTagsRegNode> FindNodeByIdArray(std::span<const int> ids) const;
    // The same with count ids at ids; a null array with a positive count finds nothing.
    CImiRef<CTagsRegNode> FindNodeByIdArray(int count, const int* ids) const;
    CImiRef<CTagsRegNode> FindNodeByIds(std::initializer_list<int> ids) const;

    // Packed id of a node from its own id and those of its parent and
    // grandparent; the root gives 0xFFFFFFFF, a null node 0.
    ImiTagId GetNodeId(const CTagsRegNode* node) const;
    // "/Family/Group/Tag" (at most the three lowest levels); the root gives "/".
    std::string GetNodePath(const CTagsRegNode* node) const;
    // Packed id of the node a path resolves to; 0 when it resolves to nothing.
    ImiTagId GetIdByPath(std::string_view path) const;

    // The tag-description file (tagsfile.cpp): every node with its path, id,
    // title, description and flags. Saving writes through a temporary file and
    // refuses a path whose file this registry found but could not read, so
    // titles written into it by hand are never lost; false when nothing was saved.
    bool SaveTagsFile(const std::string& path) const;
    // Takes title and description of every tag the file gives a title. False
    // when the file cannot be read or parsed, true otherwise.
    bool LoadTagsFile(const std::string& path);

private:
    CTagsRegNode* Resolve(std::string_view path, std::vector<int>* ids) const;
    CTagsRegNodeContainer* CurrentContainer() const;

    CImiRef<CTagsRegNodeContainer> m_root;
    std::vector<CImiRef<CTagsRegNode>> m_nodeStack;
    std::vector<std::string> m_keptTagsFiles; // tag-description files that must not be overwritten
};

// Pre-order walk over the descendants of a container (a container comes before
// its children); yields only nodes of the wanted class or a class derived from
// it (every node when the wanted class is null). The start container itself is
// never yielded; aliases are yielded, never followed.
class CTagsRegNodeIterator {
public:
    CTagsRegNodeIterator(CImiRef<CTagsRegNodeContainer> start, const CImiRuntimeClass* wanted);
    virtual ~CTagsRegNodeIterator() = default;

    bool IsValid() const { return m_position != TAGSREG_NO_POSITION; }
    // The node the iterator stands on; empty when it is not valid.
    CImiRef<CTagsRegNode> GetCurrent() const;
    CImiRef<CTagsRegNode> MoveNext();

protected:
    virtual void Advance();

private:
    void Step();

    CImiRef<CTagsRegNodeContainer> m_start;
    CImiRef<CTagsRegNodeContainer> m_current;
    TagsRegPosition m_position = TAGSREG_NO_POSITION;
    std::vector<TagsRegPosition> m_positionStack;
    std::vector<CImiRef<CTagsRegNodeContainer>> m_containerStack;
    const CImiRuntimeClass* m_wanted;
    bool m_started = false;
};

} // namespace IMILib
