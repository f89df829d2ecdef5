/*
 * Keeps shell item-ID lists: an owning CItemIDList wrapper and the raw functions that allocate,
 * copy, walk, join and name them. A list is a chain of ids, each starting with its own 16-bit byte
 * count, and it ends at a count below 2, in practice the two-byte zero terminator that every size
 * here includes. All memory goes through ShellAlloc and ShellFree by way of AllocItemIDList and
 * FreeItemIDList. Names come from a CShellFolder's display name, absolute lists are parsed again
 * from the desktop folder, and icon indexes come from CShellImageList.
 */
#include "app/itemidlist.h"

#include <sys/stat.h>

#include <cstring>
#include <utility>

#include "app/platform/shellimagelist.h"
#include "imilib/imiconvert.h"

using namespace IMILib;

// ---- CItemIDList --------------------------------------------------------------------------

CItemIDList::CItemIDList(const CItemIDList& other) : m_list(CopyItemIDList(other.m_list)) {}

// The source is left empty, so its destructor frees nothing.
CItemIDList::CItemIDList(CItemIDList&& other) noexcept : m_list(std::exchange(other.m_list, nullptr)) {}

CItemIDList::CItemIDList(LPCITEMIDLIST list) : m_list(CopyItemIDList(list)) {}

CItemIDList::~CItemIDList()
{
    Free();
}

CItemIDList& CItemIDList::operator=(const CItemIDList& other)
{
    // Goes through the pointer overload, which copies before freeing, so assigning a list to
    // itself keeps it.
    return *this = other.m_list;
}

CItemIDList& CItemIDList::operator=(CItemIDList&& other) noexcept
{
    // Moving into itself would otherwise free the list and then take back the freed pointer.
    if (this != &other) {
        Free();
        m_list = std::exchange(other.m_list, nullptr);
    }
    return *this;
}

CItemIDList& CItemIDList::operator=(LPCITEMIDLIST list)
{
    // Copy before freeing: the list given may be our own.
    LPITEMIDLIST copy = CopyItemIDList(list);
    Free();
    m_list = copy;
    return *this;
}

void CItemIDList::Free()
{
    // FreeItemIDList also nulls m_list, so a second Free or the destructor does nothing.
    FreeItemIDList(m_list);
}

bool CItemIDList::Set(LPCITEMIDLIST list)
{
    *this = list;
    // Always true; a failed copy leaves the wrapper empty.
    return true;
}

unsigned CItemIDList::GetCount() const
{
    return CountItemIDs(m_list);
}

CItemIDList CItemIDList::GetItemID(unsigned n) const
{
    CItemIDList item;
    // An index past the last id gives an empty list.
    if (n < GetCount())
        item.Attach(CopyNthItemID(m_list, static_cast<int>(n)));
    return item;
}

int CItemIDList::GetIconIndex(unsigned flags) const
{
    return GetItemIDListIconIndex(m_list, flags);
}

void CItemIDList::Attach(LPITEMIDLIST list)
{
    // Attaching the list already held must not free it first.
    if (list != m_list)
        Free();
    m_list = list;
}

LPITEMIDLIST CItemIDList::Detach()
{
    // The caller now owns the list and must free it with FreeItemIDList.
    return std::exchange(m_list, nullptr);
}

// ---- Raw lists ----------------------------------------------------------------------------

LPITEMIDLIST AllocItemIDList(unsigned size)
{
    return static_cast<LPITEMIDLIST>(ShellAlloc(size));
}

void FreeItemIDList(LPITEMIDLIST& list)
{
    if (list) {
        // The pointer is nulled before the memory is given back, so the caller's variable never
        // holds a freed address.
        ShellFree(std::exchange(list, nullptr));
    }
}

LPITEMIDLIST CopyItemIDList(LPCITEMIDLIST list)
{
    if (!list)
        return nullptr;
    // The size includes the terminator, so the copy ends where the source does.
    const unsigned size = GetItemIDListSize(list);
    LPITEMIDLIST copy = AllocItemIDList(size);
    if (copy)
        std::memcpy(copy, list, size);
    return copy;
}

LPCITEMIDLIST GetNextItemID(LPCITEMIDLIST id)
{
    if (!id)
        return nullptr;
    const std::uint16_t cb = ReadItemIdSize(ItemIdBytes(id));
    // A count below 2 cannot step on: it ends the list instead of looping on it.
    return cb < 2 ? nullptr : ItemIdFromBytes(ItemIdBytes(id) + cb);
}

unsigned CountItemIDs(LPCITEMIDLIST list)
{
    unsigned count = 0;
    // Counting stops at a null pointer or at the first count below 2.
    for (LPCITEMIDLIST id = list; id && ReadItemIdSize(ItemIdBytes(id)) >= 2; id = GetNextItemID(id))
        ++count;
    return count;
}

unsigned GetItemIDListSize(LPCITEMIDLIST list)
{
    if (!list)
        return 0;
    unsigned size = 0;
    LPCITEMIDLIST id = list;
    for (; ReadItemIdSize(ItemIdBytes(id)) >= 2; id = GetNextItemID(id))
        size += ReadItemIdSize(ItemIdBytes(id));
    // The ids' counts plus the two-byte terminator: ids of 10 and 6 bytes give 18.
    return size + 2;
}

LPITEMIDLIST ConcatItemIDLists(LPCITEMIDLIST first, LPCITEMIDLIST second)
{
    if (!first)
        return CopyItemIDList(second);
    if (!second)
        return CopyItemIDList(first);
    // The first list's terminator is dropped and the second's kept. Sizes 18 and 8 give 16 + 8 =
    // 24 bytes, with one terminator.
    const unsigned head = GetItemIDListSize(first) - 2;
    const unsigned tail = GetItemIDListSize(second);
    LPITEMIDLIST list = AllocItemIDList(head + tail);
    if (list) {
        std::memcpy(ItemIdBytes(list), ItemIdBytes(first), head);
        std::memcpy(ItemIdBytes(list) + head, ItemIdBytes(second), tail);
    }
    return list;
}

LPITEMIDLIST CopyNthItemID(LPCITEMIDLIST list, int n)
{
    // A negative or out-of-range index, or a null list, gives null.
    if (n < 0 || !list || static_cast<unsigned>(n) >= CountItemIDs(list))
        return nullptr;
    LPCITEMIDLIST id = list;
    for (int i = 0; i < n; ++i)
        id = GetNextItemID(id);
    const std::uint16_t cb = ReadItemIdSize(ItemIdBytes(id));
    // Room for the one id plus a terminator.
    LPITEMIDLIST one = AllocItemIDList(cb + 2u);
    if (one)
        std::memcpy(one, id, cb); // the terminator is already zero
    return one;
}

// ---- Names and paths ----------------------------------------------------------------------

bool GetItemDisplayName(const CShellFolder* folder, LPCITEMIDLIST child, unsigned flags, std::string& name)
{
    if (!folder || !child)
        return false;
    STRRET ret;
    // Preset to the plain-text form before the folder fills it in.
    ret.uType = STRRET_CSTR;
    if (folder->GetDisplayNameOf(child, flags, ret) != S_OK)
        return false;
    switch (ret.uType) {
    case STRRET_WSTR:
        return WideToAnsi(ret.wide, name);
    case STRRET_OFFSET: {
        // The text lies inside the child's ids: read it up to their end or a
        // zero byte, never beyond.
        const unsigned size = GetItemIDListSize(child) - 2;
        // The text must start past the first id's count and lie inside the ids, the terminator
        // left out. With a size of 16, an offset of 20 is refused.
        if (ret.uOffset < 2 || ret.uOffset > size)
            return false;
        const char* text = reinterpret_cast<const char*>(ItemIdBytes(child) + ret.uOffset);
        const std::size_t room = size - ret.uOffset;
        const void* zero = std::memchr(text, 0, room);
        // The name stops at the first zero byte or, without one, at the end of the ids.
        name.assign(text, zero ? static_cast<const char*>(zero) - text : room);
        return true;
    }
    case STRRET_CSTR:
        name = ret.text;
        return true;
    default:
        return false;
    }
}

LPITEMIDLIST GetChildAbsoluteItemIDList(const CShellFolder* folder, LPCITEMIDLIST child)
{
    std::string path;
    // The parsing name is a path, which the desktop folder parses back into an absolute list.
    if (!GetItemDisplayName(folder, child, SHGDN_FORPARSING, path))
        return nullptr;
    LPITEMIDLIST list = nullptr;
    return ParsePathFromDesktop(list, path) == S_OK ? list : nullptr;
}

HRESULT ParsePathFromDesktop(LPITEMIDLIST& list, std::string_view path)
{
    // The list is null on every failure, the desktop folder's too.
    list = nullptr;
    ShellFolderPtr desktop;
    if (SHGetDesktopFolder(desktop) < 0 || !desktop)
        return E_FAIL;
    return desktop->ParseDisplayName(path, list);
}

int GetItemIDListIconIndex(LPCITEMIDLIST list, unsigned flags)
{
    if (!list)
        return -1;
    const bool open = (flags & SHGFI_OPENICON) != 0;
    // An empty list (terminator only) is the desktop itself.
    if (CountItemIDs(list) == 0)
        return CShellImageList::Instance().GetIconIndex(std::string(), SHELL_ITEM_DESKTOP, true, open);
    std::string path;
    ShellItemKind kind = SHELL_ITEM_FILE;
    const CShellFolder desktop(true, std::string());
    if (!desktop.GetPathOf(list, path, &kind))
        return -1;
    struct stat st {};
    // A path that stat can read decides folder or not. Otherwise the shell's item kind decides,
    // and anything that is not a file counts as a folder.
    const bool folder = ::stat(path.c_str(), &st) == 0 ? S_ISDIR(st.st_mode) : kind != SHELL_ITEM_FILE;
    return CShellImageList::Instance().GetIconIndex(path, kind, folder, open);
}
