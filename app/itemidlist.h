// Item id lists: the owning wrapper CItemIDList and the free functions that
// copy, measure, join and cut raw lists, turn them into display names and paths
// and back, and find their icons. Memory of raw lists comes from ShellAlloc and
// goes back through FreeItemIDList.
#pragma once

#include <string>
#include <string_view>

#include "app/platform/shellfolder.h"
#include "app/platform/shelltypes.h"

class CItemIDList {
public:
    CItemIDList() = default;
    CItemIDList(const CItemIDList& other);
    CItemIDList(CItemIDList&& other) noexcept;
    explicit CItemIDList(LPCITEMIDLIST list);
    virtual ~CItemIDList();

    CItemIDList& operator=(const CItemIDList& other);
    CItemIDList& operator=(CItemIDList&& other) noexcept;
    // Frees the current list, then holds a copy of the given one (null only frees).
    CItemIDList& operator=(LPCITEMIDLIST list);

    void Free();
    bool Set(LPCITEMIDLIST list);
    bool IsEmpty() const { return m_list == nullptr; }
    unsigned GetCount() const;
    // The n-th id (from 0) as a one-id list; empty when n is not below the count.
    CItemIDList GetItemID(unsigned n) const;
    int GetIconIndex(unsigned flags) const;

    LPCITEMIDLIST Get() const { return m_list; }
    operator LPCITEMIDLIST() const { return m_list; }
    // Takes ownership of a raw list.
    void Attach(LPITEMIDLIST list);
    LPITEMIDLIST Detach();

private:
    LPITEMIDLIST m_list = nullptr;
};

// A zero-filled block of size bytes; null on failure or for size 0.
LPITEMIDLIST AllocItemIDList(unsigned size);
// Frees the list when it is not null and sets the pointer to null.
void FreeItemIDList(LPITEMIDLIST& list);
LPITEMIDLIST CopyItemIDList(LPCITEMIDLIST list);
// The id after the given one; null when the given one is the terminator.
LPCITEMIDLIST GetNextItemID(LPCITEMIDLIST id);
unsigned CountItemIDs(LPCITEMIDLIST list);
// Bytes including the terminator; 0 for null.
unsigned GetItemIDListSize(LPCITEMIDLIST list);
// The first list's ids followed by the whole second list; a null first list
// gives a copy of the second, a null second one a copy of the first.
LPITEMIDLIST ConcatItemIDLists(LPCITEMIDLIST first, LPCITEMIDLIST second);
LPITEMIDLIST CopyNthItemID(LPCITEMIDLIST list, int n);

// The child's name as the folder gives it for the SHGDN_* flags. The name is
// kept whole, however long.
bool GetItemDisplayName(const CShellFolder* folder, LPCITEMIDLIST child, unsigned flags, std::string& name);
// The child's absolute list: its parsing name parsed again by the desktop.
LPITEMIDLIST GetChildAbsoluteItemIDList(const CShellFolder* folder, LPCITEMIDLIST child);
// Parses an absolute path into an absolute list. A path is never shortened to
// fit a buffer: a path that the system cannot take fails.
HRESULT ParsePathFromDesktop(LPITEMIDLIST& list, std::string_view path);
// Index in CShellImageList of the absolute list's icon (SHGFI_OPENICON for the
// open state); -1 when the list names nothing.
int GetItemIDListIconIndex(LPCITEMIDLIST list, unsigned flags);
