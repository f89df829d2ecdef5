/*
 * Implements the registry engine: a tree of reference-counted nodes under a root container. The
 * tree is built through a stack whose top is the node that Add* calls attach children to, and it
 * is queried by slash-separated paths or by walks over child ids. Resolve is the one path parser,
 * and FindNodeByPath, FindTag by path and GetIdByPath all go through it. FindTag by id and the
 * id-array lookups walk child ids down from the root. GetNodeId and GetNodePath turn a node back
 * into a packed id or a path from at most its three lowest levels. The destructor breaks the
 * parent/child reference cycles itself, and CTagsRegNodeIterator walks the finished tree
 * depth-first.
 */
#include "imilib/tagsregistryserver.h"

#include <cstdint>
#include <limits>

#include "imilib/imiconvert.h"

namespace IMILib {

namespace {

// Set by each constructor and cleared only by the destructor of that same server, so destroying an
// older server leaves a newer one in place.
CTagsRegistryServer* g_instance = nullptr;

bool IsDecimalDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Digits of the given base from the start of text, up to the first character
// that is not one; false when the number does not fit a non-negative int.
bool ReadDigits(std::string_view text, int base, int& id)
{
    // Works in 64 bits so the check below catches overflow before the cast; text with no leading
    // digit of the base yields 0 and still succeeds.
    std::int64_t value = 0;
    for (char c : text) {
        const int d = HexDigitValue(c);
        if (d < 0 || d >= base)
            break;
        value = value * base + d;
        // Checked after every digit: '2147483648' fails, and '2147483647' is the largest id
        // accepted.
        if (value > std::numeric_limits<int>::max())
            return false;
    }
    id = static_cast<int>(value);
    return true;
}

bool HasHexPrefix(std::string_view t)
{
    return t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
}

// A number token (its first character is a decimal digit), read like "%i"
// ("0x" hexadecimal, leading "0" octal, else decimal); a token longer than two
// characters whose second character is 'x' is hexadecimal in any case.
bool ParsePathNumber(std::string_view token, int& id)
{
    // A second character 'x' selects base 16 even without a leading '0', reading the token from
    // its start; a bare '0x' is too short for this test, falls to the next one and reads as 0.
    if (token.size() > 2 && token[1] == 'x')
        return ReadDigits(HasHexPrefix(token) ? token.substr(2) : token, 16, id);
    if (HasHexPrefix(token))
        return ReadDigits(token.substr(2), 16, id);
    // So '010' reads as octal 8, while '0x10' and '0X10' read as 16.
    if (token[0] == '0')
        return ReadDigits(token, 8, id);
    return ReadDigits(token, 10, id);
}

} // namespace

// ---- Construction and the builder stack -------------------------------------------------

CTagsRegistryServer::CTagsRegistryServer()
{
    g_instance = this;
    // The root has id -1 and no parent; GetNodeId returns it as 0xFFFFFFFF.
    m_root = new CTagsRegNodeContainer(nullptr, -1, "dbroot", nullptr);
    // With the root on the stack, the first Add* calls create families directly under it.
    m_nodeStack.push_back(m_root);
}

CTagsRegistryServer::~CTagsRegistryServer()
{
    if (g_instance == this)
        g_instance = nullptr;
    // The stack also holds node references, so it is emptied before the tree is taken apart.
    m_nodeStack.clear();
    // Children hold their parents, so the tree is a web of reference cycles:
    // empty every container's child list, or nothing would ever be freed. A node
    // someone still holds stays alive with its ancestors.
    std::vector<CImiRef<CTagsRegNodeContainer>> pending{m_root};
    while (!pending.empty()) {
        CImiRef<CTagsRegNodeContainer> container = std::move(pending.back());
        pending.pop_back();
        // Child containers are queued before this list is cleared, since clearing may drop their
        // last reference; pending keeps each one alive until its turn.
        for (const auto& child : container->m_children)
            if (child->IsKindOf(IMI_RUNTIME_CLASS(CTagsRegNodeContainer)))
                pending.push_back(static_cast<CTagsRegNodeContainer*>(child.Get()));
        container->DetachChildren();
    }
    m_root.Reset();
}

CTagsRegistryServer* CTagsRegistryServer::GetInstance()
{
    return g_instance;
}

CImiRef<CTagsRegNode> CTagsRegistryServer::GetCurrentNode() const
{
    return m_nodeStack.empty() ? CImiRef<CTagsRegNode>() : m_nodeStack.back();
}

void CTagsRegistryServer::PushNode(CImiRef<CTagsRegNode> node)
{
    m_nodeStack.push_back(std::move(node));
}

CImiRef<CTagsRegNode> CTagsRegistryServer::PopNode()
{
    if (m_nodeStack.empty())
        return {};
    CImiRef<CTagsRegNode> node = std::move(m_nodeStack.back());
    m_nodeStack.pop_back();
    return node;
}

void CTagsRegistryServer::SetCurrentNode(CImiRef<CTagsRegNode> node)
{
    // Replaces the top entry and keeps the depth; on an empty stack the node becomes the only
    // entry.
    if (!m_nodeStack.empty())
        m_nodeStack.pop_back();
    m_nodeStack.push_back(std::move(node));
}

CTagsRegNodeContainer* CTagsRegistryServer::CurrentContainer() const
{
    if (m_nodeStack.empty())
        return nullptr;
    CTagsRegNode* node = m_nodeStack.back().Get();
    // Any other top, or a null one, makes every Add* method return empty without adding anything.
    return node && node->IsClass(IMI_RUNTIME_CLASS(CTagsRegNodeContainer))
               ? static_cast<CTagsRegNodeContainer*>(node)
               : nullptr;
}

CImiRef<CTagsRegNodeContainer> CTagsRegistryServer::AddContainer(int id, std::string_view name,
                                                                 const char* description)
{
    CTagsRegNodeContainer* parent = CurrentContainer();
    if (!parent)
        return {};
    // Parent and child now reference each other, the cycle the destructor breaks; the new
    // container is not pushed, so a caller pushes it before adding into it.
    CImiRef<CTagsRegNodeContainer> node(new CTagsRegNodeContainer(parent, id, name, description));
    parent->AddChild(node);
    return node;
}

CImiRef<CTagsRegNodeTag> CTagsRegistryServer::AddTag(int id, std::string_view name, ImiTypeCode type,
                                                     std::uint32_t flags, int minCount, int maxCount,
                                                     const char* description)
{
    CTagsRegNodeContainer* parent = CurrentContainer();
    if (!parent)
        return {};
    CImiRef<CTagsRegNodeTag> node(
        new CTagsRegNodeTag(parent, id, name, type, flags, minCount, maxCount, description));
    parent->AddChild(node);
    return node;
}

CImiRef<CTagsRegNodeEnum> CTagsRegistryServer::AddEnum(int id, std::string_view name, ImiTypeCode type,
                                                       std::uint32_t flags, int minCount, int maxCount,
                                                       const char* description)
{
    CTagsRegNodeContainer* parent = CurrentContainer();
    if (!parent)
        return {};
    CImiRef<CTagsRegNodeEnum> node(
        new CTagsRegNodeEnum(parent, id, name, type, flags, minCount, maxCount, description));
    parent->AddChild(node);
    return node;
}

CImiRef<CTagsRegNodeAlias> CTagsRegistryServer::AddAlias(int id, std::string_view name, CTagsRegNode* target,
                                                         const char* description)
{
    CTagsRegNodeContainer* parent = CurrentContainer();
    if (!parent)
        return {};
    CImiRef<CTagsRegNodeAlias> node(new CTagsRegNodeAlias(parent, id, name, target, description));
    parent->AddChild(node);
    return node;
}

// ---- Paths ------------------------------------------------------------------------------

CTagsRegNode* CTagsRegistryServer::Resolve(std::string_view path, std::vector<int>* ids) const
{
    // A path of 260 characters, or a token of 256, fails outright rather than being cut short.
    if (path.empty() || path.size() > kMaxPathLength)
        return nullptr;
    // A relative path starts at the builder stack's top, and resolves to nothing when that stack
    // is empty.
    CTagsRegNode* node = path.front() == '/' ? m_root.Get() : GetCurrentNode().Get();
    std::size_t pos = 0;
    while (node) {
        // Recorded before each token is read, so '/F/G' fills ids with -1, then F's id, then G's
        // id.
        if (ids)
            ids->push_back(node->GetId());

        while (pos < path.size() && path[pos] == '/')
            ++pos;
        if (pos == path.size())
            break;
        std::size_t end = path.find('/', pos);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view token = path.substr(pos, end - pos);
        const std::size_t tokenStart = pos;
        pos = end;
        if (token.size() > kMaxTokenLength)
            return nullptr;

        // An alias is followed only when a token remains, so a path ending on an alias resolves to
        // the alias itself; a null target ends in nothing.
        if (node->IsClass(IMI_RUNTIME_CLASS(CTagsRegNodeAlias))) {
            node = static_cast<CTagsRegNodeAlias*>(node)->GetTarget().Get();
            if (!node)
                break;
        }
        // A tag has no children: the token is consumed and the tag kept as the result.
        if (!node->IsClass(IMI_RUNTIME_CLASS(CTagsRegNodeContainer)))
            continue;
        const auto* container = static_cast<const CTagsRegNodeContainer*>(node);

        // A token starting with a digit is only ever an id, never a name; an overflowing number
        // finds nothing.
        if (IsDecimalDigit(token.front())) {
            int id = 0;
            node = ParsePathNumber(token, id) ? container->PeekChildById(id) : nullptr;
            continue;
        }
        if (token == "." || token == ".." || !container->HasNamesWithSeparator()) {
            node = container->PeekChildByName(token);
            continue;
        }
        // Some names hold a '/' of their own ("Contact Info-State/Province"):
        // in such a container the longest run of tokens that names a child wins.
        node = nullptr;
        // Longest match first: with a child 'A/B', the path '/F/A/B/C' tries 'A/B/C', then 'A/B',
        // which matches and leaves '/C' to be read next.
        std::size_t nameEnd = path.size();
        for (;;) {
            if (nameEnd - tokenStart <= kMaxTokenLength) {
                node = container->PeekChildByName(path.substr(tokenStart, nameEnd - tokenStart));
                if (node)
                    break;
            }
            // Stops once the candidate is the first token alone; while nameEnd is above pos,
            // path[pos] is a '/', so rfind cannot fail.
            if (nameEnd <= pos)
                break;
            nameEnd = path.rfind('/', nameEnd - 1);
        }
        if (node)
            pos = nameEnd;
    }
    return node;
}

CImiRef<CTagsRegNode> CTagsRegistryServer::FindNodeByPath(std::string_view path, std::vector<int>* ids) const
{
    return Resolve(path, ids);
}

CImiRef<CTagsRegNodeTag> CTagsRegistryServer::FindTag(std::string_view path) const
{
    CTagsRegNode* node = Resolve(path, nullptr);
    return node && node->IsKindOf(IMI_RUNTIME_CLASS(CTagsRegNodeTag)) ? static_cast<CTagsRegNodeTag*>(node)
                                                                      : nullptr;
}

CImiRef<CTagsRegNodeTag> CTagsRegistryServer::FindTag(ImiTagId id) const
{
    // Only a tag-level id is unpacked into family, group and tag, and a result that is not a tag
    // is dropped by the cast.
    if (!IsTagIdTagLevel(id))
        return {};
    const CImiRef<CTagsRegNode> node =
        FindNodeByIds({GetTagIdFamily(id), GetTagIdGroup(id), GetTagIdTag(id)});
    return CImiRef<CTagsRegNodeTag>(ImiDynamicCast<CTagsRegNodeTag>(node.Get()));
}

CImiRef<CTagsRegNode> CTagsRegistryServer::FindNodeByIdArray(std::span<const int> ids) const
{
    CTagsRegNode* node = m_root.Get();
    for (std::size_t i = 0; node && i < ids.size(); ++i) {
        // An alias is followed only when an id remains, so an alias reached by the last id is
        // itself the result; an empty id list gives the root.
        if (node->IsClass(IMI_RUNTIME_CLASS(CTagsRegNodeAlias))) {
            node = static_cast<CTagsRegNodeAlias*>(node)->GetTarget().Get();
            if (!node)
                break;
        }
        // A tag met early is returned, and the remaining ids are ignored.
        if (!node->IsClass(IMI_RUNTIME_CLASS(CTagsRegNodeContainer)))
            break;
        node = static_cast<CTagsRegNodeContainer*>(node)->PeekChildById(ids[i]);
    }
    return node;
}

CImiRef<CTagsRegNode> CTagsRegistryServer::FindNodeByIdArray(int count, const int* ids) const
{
    // A count of zero or less yields the root.
    if (count > 0 && !ids)
        return {};
    return FindNodeByIdArray(std::span<const int>(ids, count > 0 ? static_cast<std::size_t>(count) : 0));
}

CImiRef<CTagsRegNode> CTagsRegistryServer::FindNodeByIds(std::initializer_list<int> ids) const
{
    return FindNodeByIdArray(std::span<const int>(ids.begin(), ids.size()));
}

ImiTagId CTagsRegistryServer::GetNodeId(const CTagsRegNode* node) const
{
    if (!node)
        return 0;
    // Cast to unsigned so the root's -1 becomes 0xFFFFFFFF; each part is then masked to its own
    // field.
    const auto a = static_cast<std::uint32_t>(node->GetId());
    std::uint32_t b = 0, c = 0;
    const CTagsRegNode* parent = node->GetParent().Get();
    if (parent && parent != m_root.Get()) {
        b = static_cast<std::uint32_t>(parent->GetId());
        const CTagsRegNode* grand = parent->GetParent().Get();
        if (grand && grand != m_root.Get())
            c = static_cast<std::uint32_t>(grand->GetId());
    }
    // Ids are tested by value: no family or group has id 0.
    if (b == 0)
        return a;
    if (c == 0)
        return (b & 0xFF) << 8 | (a & 0xFF);
    // Family 0x02, group 0x03 and tag 0x0110 pack to 0x02030110, and a group alone to 0x0203; a
    // deeper node uses only its parent and grandparent.
    return (c & 0xFF) << 24 | (b & 0xFF) << 16 | (a & 0xFFFF);
}

std::string CTagsRegistryServer::GetNodePath(const CTagsRegNode* node) const
{
    if (!node)
        return {};
    if (node == m_root.Get())
        return "/";
    std::string path = "/" + node->GetName();
    const CTagsRegNode* parent = node->GetParent().Get();
    if (parent && parent != m_root.Get()) {
        path = "/" + parent->GetName() + path;
        const CTagsRegNode* grand = parent->GetParent().Get();
        // A node four levels deep loses its topmost name.
        if (grand && grand != m_root.Get())
            path = "/" + grand->GetName() + path;
    }
    return path;
}

ImiTagId CTagsRegistryServer::GetIdByPath(std::string_view path) const
{
    CTagsRegNode* node = Resolve(path, nullptr);
    // A path that reaches the root returns 0xFFFFFFFF, not 0.
    return node ? GetNodeId(node) : 0;
}

// ---- CTagsRegNodeIterator ------------------------------------------------------------------

CTagsRegNodeIterator::CTagsRegNodeIterator(CImiRef<CTagsRegNodeContainer> start,
                                           const CImiRuntimeClass* wanted)
    : m_start(start), m_current(start), m_wanted(wanted)
{
    // Positions on the first wanted node, so a new iterator is already ready to read or already
    // invalid.
    Advance();
}

CImiRef<CTagsRegNode> CTagsRegNodeIterator::GetCurrent() const
{
    return IsValid() ? m_current->GetChildAt(m_position) : CImiRef<CTagsRegNode>();
}

CImiRef<CTagsRegNode> CTagsRegNodeIterator::MoveNext()
{
    Advance();
    return GetCurrent();
}

void CTagsRegNodeIterator::Advance()
{
    for (;;) {
        Step();
        if (!IsValid())
            return;
        CTagsRegNode* node = m_current->GetChildAt(m_position).Get();
        if (!m_wanted || (node && node->IsKindOf(m_wanted)))
            return;
    }
}

void CTagsRegNodeIterator::Step()
{
    if (!m_current)
        return;
    auto next = [](const CTagsRegNodeContainer* c, TagsRegPosition p) {
        return p + 1 < c->GetChildCount() ? p + 1 : TAGSREG_NO_POSITION;
    };
    // The first step enters the start container; an empty one ends the walk at once.
    if (!m_started) {
        m_started = true;
        m_position = m_current->GetFirstChildPosition();
    } else if (m_position == TAGSREG_NO_POSITION) {
        return; // the walk has ended
    } else {
        CImiRef<CTagsRegNode> node = m_current->GetChildAt(m_position);
        // The container itself was the previous step's node; its children come next, and its
        // position is saved so the walk resumes after them.
        if (node && node->IsClass(IMI_RUNTIME_CLASS(CTagsRegNodeContainer))) {
            m_positionStack.push_back(m_position);
            m_containerStack.push_back(m_current);
            m_current = static_cast<CTagsRegNodeContainer*>(node.Get());
            m_position = m_current->GetFirstChildPosition();
        } else {
            m_position = next(m_current, m_position);
        }
    }
    // Climbs out of each exhausted container to the sibling after it; the stacks hold only
    // containers below the start, so the walk never leaves it.
    while (m_position == TAGSREG_NO_POSITION && !m_containerStack.empty()) {
        m_current = std::move(m_containerStack.back());
        m_containerStack.pop_back();
        m_position = next(m_current, m_positionStack.back());
        m_positionStack.pop_back();
    }
}

} // namespace IMILib
