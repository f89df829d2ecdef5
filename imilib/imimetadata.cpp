/*
 * Keeps an image's metadata entries in a list and gives each appended entry a number from a
 * process-wide counter, recorded with the entry's list iterator in a vector that stays sorted, so
 * a position is looked up by binary search and a removed entry's position finds nothing. Append is
 * the only way entries enter and Erase the only way single entries leave; both keep the list and
 * the index in step. The item setters set the modified flag; Set shares the value, while Assign,
 * SetCopy and SetClone clone it. ApplyChanges pairs entries of another container with these by
 * their order within each id, and the registry-backed setters check and parse values against the
 * singleton registry's tag.
 */
#include "imilib/imimetadata.h"

#include <algorithm>
#include <unordered_map>

#include "imilib/imivardate.h"
#include "imilib/imivarorder.h"
#include "imilib/tagsregistryserver.h"

namespace IMILib {

namespace {

// The registry's tag for a tag-level id; empty without registry or tag.
CImiRef<CTagsRegNodeTag> FindTagNode(ImiTagId id)
{
    // GetInstance may answer null; then no tag is found and the callers answer false.
    const CTagsRegistryServer* server = CTagsRegistryServer::GetInstance();
    return server ? server->FindTag(id) : CImiRef<CTagsRegNodeTag>();
}

// An empty value stays empty instead of being dereferenced.
CImiRef<CImiVar> CloneOf(const CImiRef<CImiVar>& value)
{
    return value ? value->Clone() : CImiRef<CImiVar>();
}

bool IsDateShift(const CImiRef<CImiVar>& value)
{
    // Only an EXIF date counts, and only when its operation is not '='; an empty value or any
    // other class gives false.
    const auto* date = ImiDynamicCast<CImiVarExifDateTime>(value.Get());
    return date && date->GetOperation() != '=';
}

} // namespace

// ---- CImiMetadataItem ---------------------------------------------------------------

CImiMetadataItem::CImiMetadataItem(ImiTagId id, CImiRef<CImiVar> value) : m_id(id), m_value(std::move(value))
{}

// m_position is not listed, so the copy keeps its default IMI_NO_POSITION.
CImiMetadataItem::CImiMetadataItem(const CImiMetadataItem& other)
    : m_modified(other.m_modified), m_id(other.m_id), m_value(other.m_value), m_name(other.m_name),
      m_exiv2Group(other.m_exiv2Group)
{}

CImiMetadataItem::CImiMetadataItem(CImiMetadataItem&& other) noexcept
    : m_modified(other.m_modified), m_id(other.m_id), m_value(std::move(other.m_value)),
      m_name(std::move(other.m_name)), m_exiv2Group(std::move(other.m_exiv2Group))
{}

// As in the copy assignment, m_position is left as it was.
CImiMetadataItem& CImiMetadataItem::operator=(CImiMetadataItem&& other) noexcept
{
    if (this != &other) {
        m_modified = other.m_modified;
        m_id = other.m_id;
        m_value = std::move(other.m_value);
        m_name = std::move(other.m_name);
        m_exiv2Group = std::move(other.m_exiv2Group);
    }
    return *this;
}

CImiMetadataItem& CImiMetadataItem::operator=(const CImiMetadataItem& other)
{
    if (this != &other) {
        m_modified = other.m_modified;
        m_id = other.m_id;
        m_value = other.m_value;
        m_name = other.m_name;
        m_exiv2Group = other.m_exiv2Group;
    }
    return *this;
}

void CImiMetadataItem::SetId(ImiTagId id)
{
    // The Exiv2 group belongs to the tag it was read for.
    if (id != m_id)
        m_exiv2Group.clear();
    m_id = id;
}

void CImiMetadataItem::Set(ImiTagId id, CImiRef<CImiVar> value)
{
    SetId(id);
    m_value = std::move(value);
    m_modified = true;
}

// Assigning an entry to itself keeps its id, group and value and only sets the modified flag.
void CImiMetadataItem::Assign(const CImiMetadataItem& other)
{
    if (this == &other) {
        m_modified = true;
        return;
    }
    SetId(other.m_id);
    // An entry made from an id alone does not know the Exiv2 group; the one
    // this entry was read from then stays.
    if (!other.m_exiv2Group.empty())
        m_exiv2Group = other.m_exiv2Group;
    m_value = CloneOf(other.m_value);
    m_modified = true;
}

void CImiMetadataItem::SetCopy(ImiTagId id, const CImiRef<CImiVar>& value)
{
    SetId(id);
    m_value = CloneOf(value);
    m_modified = true;
}

void CImiMetadataItem::SetClone(ImiTagId id, const CImiVar& value)
{
    SetId(id);
    m_value = value.Clone();
    m_modified = true;
}

// Values handed out by Set, AddItem or GetValue may be held elsewhere too, so a CopyTo into this
// entry's object is seen by those holders as well.
void CImiMetadataItem::SetValue(const CImiRef<CImiVar>& value)
{
    if (value)
        value->CopyTo(m_value);
    else
        m_value.Reset();
    m_modified = true;
}

// Example: for id 0x03050012 the group is 0x0305; filter 3 matches it because 0x0305 >> 8 is 3,
// filter 0x0305 matches it exactly, and filter 0x0300 matches only group 0 of family 3.
bool CImiMetadataItem::MatchesFilter(std::uint16_t filter) const
{
    if (filter == 0)
        return true;
    const std::uint16_t group = GetGroupId();
    if (filter <= 0xFF)
        return (group >> 8) == filter;
    return group == filter;
}

// ---- CImiMetadata -----------------------------------------------------------------------

std::atomic<ImiMetadataPosition> CImiMetadata::s_nextPosition{1};

// Every copied entry gets a new position, so positions of the copy never equal those of other.
CImiMetadata::CImiMetadata(const CImiMetadata& other) : CImiRefCounted(other)
{
    CopyItems(other);
}

CImiMetadata& CImiMetadata::operator=(const CImiMetadata& other)
{
    // Clearing first would leave nothing to copy.
    if (this != &other) {
        RemoveAll();
        CopyItems(other);
    }
    return *this;
}

void CImiMetadata::RemoveAll()
{
    m_index.clear();
    m_items.clear();
}

// std::list iterators survive inserts and erases elsewhere in the list, which is what lets the
// index hold them.
CImiMetadataItem& CImiMetadata::Append(CImiMetadataItem&& item)
{
    m_items.push_back(std::move(item));
    const Iterator it = std::prev(m_items.end());
    // Relaxed ordering is enough: only the uniqueness and growth of the numbers matter.
    it->m_position = s_nextPosition.fetch_add(1, std::memory_order_relaxed);
    m_index.emplace_back(it->m_position, it);
    return *it;
}

std::vector<std::pair<ImiMetadataPosition, CImiMetadata::Iterator>>::const_iterator
CImiMetadata::FindIndex(ImiMetadataPosition position) const
{
    // Example: with index positions 4, 7 and 9, looking for 8 lands on 9, which is not equal, so
    // end() is answered.
    auto found = std::lower_bound(m_index.begin(), m_index.end(), position,
                                  [](const auto& entry, ImiMetadataPosition p) { return entry.first < p; });
    return found != m_index.end() && found->first == position ? found : m_index.end();
}

CImiMetadata::Iterator CImiMetadata::Find(ImiMetadataPosition position)
{
    // The counter starts at 1, so 0 never names an entry and needs no search.
    if (position == IMI_NO_POSITION)
        return m_items.end();
    auto found = FindIndex(position);
    return found == m_index.end() ? m_items.end() : found->second;
}

CImiMetadata::ConstIterator CImiMetadata::Find(ImiMetadataPosition position) const
{
    if (position == IMI_NO_POSITION)
        return m_items.end();
    auto found = FindIndex(position);
    return found == m_index.end() ? m_items.end() : ConstIterator(found->second);
}

// it must name an entry of this container; the vector erase shifts the later index entries,
// leaving them sorted.
CImiMetadata::Iterator CImiMetadata::Erase(Iterator it)
{
    auto found = FindIndex(it->m_position);
    if (found != m_index.end())
        m_index.erase(found);
    return m_items.erase(it);
}

int CImiMetadata::GetCount(std::uint16_t filter) const
{
    // Without a filter every entry matches, so the list size is answered without a walk.
    if (filter == 0)
        return static_cast<int>(m_items.size());
    int count = 0;
    for (const CImiMetadataItem& item : m_items)
        if (item.MatchesFilter(filter))
            ++count;
    return count;
}

ImiMetadataPosition CImiMetadata::GetFirstPosition(std::uint16_t filter) const
{
    for (const CImiMetadataItem& item : m_items)
        if (item.MatchesFilter(filter))
            return item.m_position;
    return IMI_NO_POSITION;
}

void CImiMetadata::GetNextPosition(ImiMetadataPosition& position, std::uint16_t filter) const
{
    ConstIterator it = Find(position);
    // Cleared first, so a position that names no entry ends the walk instead of repeating it.
    position = IMI_NO_POSITION;
    if (it == m_items.end())
        return;
    for (++it; it != m_items.end(); ++it)
        if (it->MatchesFilter(filter)) {
            position = it->m_position;
            return;
        }
}

CImiMetadataItem* CImiMetadata::GetAt(ImiMetadataPosition position)
{
    Iterator it = Find(position);
    return it == m_items.end() ? nullptr : &*it;
}

const CImiMetadataItem* CImiMetadata::GetAt(ImiMetadataPosition position) const
{
    ConstIterator it = Find(position);
    return it == m_items.end() ? nullptr : &*it;
}

// The entry at start itself is never answered: the search begins with the one after it, so passing
// each answer back steps through every entry with the id.
ImiMetadataPosition CImiMetadata::FindItem(ImiTagId id, ImiMetadataPosition start) const
{
    ConstIterator it = m_items.begin();
    if (start != IMI_NO_POSITION) {
        it = Find(start);
        if (it == m_items.end())
            return IMI_NO_POSITION;
        ++it;
    }
    for (; it != m_items.end(); ++it)
        if (it->m_id == id)
            return it->m_position;
    return IMI_NO_POSITION;
}

CImiRef<CImiVar> CImiMetadata::GetValue(ImiTagId id) const
{
    const CImiMetadataItem* item = GetAt(FindItem(id));
    return item ? item->m_value : CImiRef<CImiVar>();
}

CImiMetadataItem& CImiMetadata::AddItem(ImiTagId id, CImiRef<CImiVar> value)
{
    CImiMetadataItem item(id, std::move(value));
    // The constructor leaves the flag clear; an added entry is a change.
    item.m_modified = true;
    return Append(std::move(item));
}

CImiMetadataItem& CImiMetadata::AppendItem(const CImiMetadataItem& item)
{
    // Assign into a blank entry clones the value, copies the Exiv2 group when known and sets the
    // modified flag; no XMP name is carried.
    CImiMetadataItem copy;
    copy.Assign(item);
    return Append(std::move(copy));
}

CImiMetadataItem& CImiMetadata::AddValue(ImiTagId id, const CImiVar& value)
{
    CImiMetadataItem item;
    item.SetClone(id, value);
    return Append(std::move(item));
}

CImiMetadataItem& CImiMetadata::SetItem(const CImiMetadataItem& item)
{
    Iterator first = Find(FindItem(item.m_id));
    if (first == m_items.end())
        return AppendItem(item);
    // item may be one of the later entries removed below: assign first.
    first->Assign(item);
    // Assign has set this entry's id to item's, so later entries are matched against the id as
    // stored here.
    const ImiTagId id = first->m_id;
    for (Iterator it = std::next(first); it != m_items.end();)
        it = it->m_id == id ? Erase(it) : std::next(it);
    return *first;
}

void CImiMetadata::CopyItems(const CImiMetadata& other)
{
    if (&other == this) {
        // Copy from a snapshot, or the loop would meet its own copies.
        const CImiMetadata snapshot(other);
        CopyItems(snapshot);
        return;
    }
    for (const CImiMetadataItem& item : other.m_items)
        AppendItem(item).m_modified = item.m_modified;
}

CImiMetadataItem& CImiMetadata::GetOrCreateItem(ImiTagId id)
{
    if (CImiMetadataItem* item = GetAt(FindItem(id)))
        return *item;
    // The new entry keeps the modified flag clear, so merely creating it asks no write-back.
    return Append(CImiMetadataItem(id, CImiRef<CImiVar>()));
}

int CImiMetadata::ApplyChanges(const CImiMetadata& other)
{
    if (&other == this)
        return 0;
    int changed = 0;
    // Per id, the entry here the last entry of other with that id stands for:
    // the next one goes on from there (thousands of occurrences of one tag
    // would otherwise be counted from the first each time).
    struct Walk {
        ImiMetadataPosition last = IMI_NO_POSITION;
        bool beyond = false; // past the last entry here: the rest are appended
    };
    std::unordered_map<ImiTagId, Walk> walks;
    // Example: other holds Keywords A, B and C, and this container holds X and Y; A pairs with X,
    // B with Y, and for C the search after Y finds nothing, so C's entry is appended.
    for (const CImiMetadataItem& source : other.m_items) {
        Walk& walk = walks[source.m_id];
        ImiMetadataPosition pos = IMI_NO_POSITION;
        if (!walk.beyond) {
            pos = FindItem(source.m_id, walk.last);
            walk.last = pos;
            walk.beyond = pos == IMI_NO_POSITION;
        }
        // The walk has already advanced, so an unmodified source still uses up its counterpart and
        // later occurrences stay paired by order.
        if (!source.m_modified)
            continue;
        CImiMetadataItem* target = GetAt(pos);
        // A date shift needs a date to shift: an image without one has nothing to change.
        if (IsDateShift(source.m_value) &&
            !(target && target->m_value && target->m_value->IsClass(source.m_value->GetRuntimeClass())))
            continue;
        // An appended entry starts empty, so giving it a value counts as a change.
        if (!target)
            target = &Append(CImiMetadataItem(source.m_id, CImiRef<CImiVar>()));
        // The value may be changed in place: what it was is kept apart.
        const CImiRef<CImiVar> before = CloneOf(target->m_value);
        target->SetValue(source.m_value);
        if (!ImiVarSameContent(before.Get(), target->m_value.Get()))
            ++changed;
    }
    return changed;
}

bool CImiMetadata::SetValue(ImiTagId id, const CImiRef<CImiVar>& value)
{
    const CImiRef<CTagsRegNodeTag> node = FindTagNode(id);
    if (!node)
        return false;
    if (value && value->GetType().GetCode() != node->GetType())
        return false;
    // The temporary entry shares the caller's object, but SetItem assigns a clone of it.
    SetItem(CImiMetadataItem(id, value));
    return true;
}

bool CImiMetadata::SetValueFromString(ImiTagId id, const std::string& text)
{
    const CImiRef<CTagsRegNodeTag> node = FindTagNode(id);
    if (!node)
        return false;
    CImiRef<CImiVar> value;
    // A parse that fails or gives no value is refused, so a text never empties an entry here.
    if (!node->CreateValue(value, text) || !value)
        return false;
    return SetValue(id, value);
}

bool CImiMetadata::GetValueString(ImiTagId id, std::string& text) const
{
    const CImiRef<CTagsRegNodeTag> node = FindTagNode(id);
    if (!node)
        return false;
    // Only the first entry with the id is formatted; later occurrences are not read.
    const CImiRef<CImiVar> value = GetValue(id);
    if (!value)
        return false;
    return node->FormatValue(value, text);
}

bool CImiMetadata::RemoveAt(ImiMetadataPosition position)
{
    Iterator it = Find(position);
    if (it == m_items.end())
        return false;
    Erase(it);
    return true;
}

// The entry at start is kept; only later entries with the id go.
void CImiMetadata::RemoveItems(ImiTagId id, ImiMetadataPosition start)
{
    Iterator it = m_items.begin();
    if (start != IMI_NO_POSITION) {
        it = Find(start);
        if (it == m_items.end())
            return;
        ++it;
    }
    while (it != m_items.end())
        it = it->m_id == id ? Erase(it) : std::next(it);
}

// Every entry is touched, whatever its id or value.
void CImiMetadata::SetAllModified(bool modified)
{
    for (CImiMetadataItem& item : m_items)
        item.m_modified = modified;
}

} // namespace IMILib
