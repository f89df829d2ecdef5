// Our shell namespace: the desktop folder with its root items (Home, Desktop,
// the file system root and mounted volumes) and the folders of the file system
// below them, named by item id lists (see shelltypes.h).
//
// A folder object is immutable once made, so the folder reader may use one on
// its own thread; folders are shared through std::shared_ptr, whose counts are
// safe across threads.
#pragma once

#include <dirent.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/shelltypes.h"

class QWidget;
class CShellContextMenu;
class CShellFolder;
using ShellFolderPtr = std::shared_ptr<CShellFolder>;

// One root item of the desktop.
struct ShellRoot {
    ShellItemKind kind;
    std::string path;
};

// The items of one folder, read one at a time.
class CEnumIDList {
public:
    CEnumIDList(const CEnumIDList&) = delete;
    CEnumIDList& operator=(const CEnumIDList&) = delete;
    ~CEnumIDList();

    // S_OK with a new one-id list that the caller frees (FreeItemIDList),
    // S_FALSE at the end, or the errno's code when the folder could not be
    // read on (item set to null).
    HRESULT Next(LPITEMIDLIST& item);

private:
    friend class CShellFolder;
    CEnumIDList() = default;

    std::vector<ShellRoot> m_roots; // the desktop's items
    std::size_t m_nextRoot = 0;
    DIR* m_dir = nullptr; // a file-system folder's items
    std::string m_path;
    unsigned m_flags = 0;
};

class CShellFolder {
public:
    // The folder of an absolute path; only SHGetDesktopFolder and BindToObject make them.
    CShellFolder(bool desktop, std::string path);

    bool IsDesktop() const { return m_desktop; }
    // Absolute path of a file-system folder; empty for the desktop.
    const std::string& GetPath() const { return m_path; }

    // Parses a name into an id list relative to this folder: at the desktop an
    // absolute POSIX path (the empty name gives the empty list), elsewhere a
    // path relative to the folder. Every component must exist; "." and empty
    // components are skipped, ".." steps back. attributes (optional) receives
    // the attributes of the named item for the bits it asks.
    HRESULT ParseDisplayName(std::string_view name, LPITEMIDLIST& pidl,
                             std::uint32_t* attributes = nullptr) const;
    // SHCONTF_* flags; hidden items (names beginning with '.') only with SHCONTF_INCLUDEHIDDEN.
    HRESULT EnumObjects(unsigned flags, std::unique_ptr<CEnumIDList>& items) const;
    HRESULT BindToObject(LPCITEMIDLIST pidl, ShellFolderPtr& folder) const;
    // The low 16 bits of the answer are negative, 0 or positive (ShortFromResult).
    HRESULT CompareIDs(std::intptr_t lParam, LPCITEMIDLIST a, LPCITEMIDLIST b) const;
    // attributes: in the bits asked, out the bits that hold among them.
    HRESULT GetAttributesOf(LPCITEMIDLIST pidl, std::uint32_t& attributes) const;
    HRESULT GetDisplayNameOf(LPCITEMIDLIST pidl, unsigned flags, STRRET& name) const;
    // The item's context menu; its commands report their failures through report.
    HRESULT GetUIObjectOf(std::function<void(const std::string&)> report, LPCITEMIDLIST pidl,
                          std::unique_ptr<CShellContextMenu>& menu) const;

    // The absolute path of an id list relative to this folder; false when the
    // list names the desktop itself or is malformed.
    bool GetPathOf(LPCITEMIDLIST pidl, std::string& path, ShellItemKind* lastKind = nullptr) const;

private:
    bool m_desktop;
    std::string m_path;
};

HRESULT SHGetDesktopFolder(ShellFolderPtr& folder);
// Only CSIDL_DESKTOP: the empty list.
HRESULT SHGetSpecialFolderLocation(int csidl, LPITEMIDLIST& pidl);
// The file-system path of an absolute id list; false for the desktop itself.
bool SHGetPathFromIDList(LPCITEMIDLIST pidl, std::string& path);
// Whether a name stands at path: a link counts, even one whose target is gone.
bool PathNameExists(const std::string& path);

// ---- Parts exposed for the tests --------------------------------------------------

// The desktop's root items, in order: Home, Desktop (when it is a folder of its
// own), "/", then the mounted volumes.
std::vector<ShellRoot> GetShellRoots();
// Mount points of real volumes in /proc/self/mounts text (octal escapes
// decoded): pseudo file systems and system folders are left out.
std::vector<std::string> ParseMountTable(std::string_view text);
// A one-id list of the given kind and name; null when the name is too long or
// memory runs out.
LPITEMIDLIST MakeItemIDList(ShellItemKind kind, std::string_view name);
// The kind and name of the id at p; false for the terminator or a malformed id.
bool ReadItemID(LPCITEMIDLIST p, ShellItemKind& kind, std::string_view& name);
// Natural, case-insensitive order ("img2" before "IMG10"); names that differ
// only in case or leading zeros are ordered by their bytes, so two different
// names never compare equal.
int CompareNamesNatural(std::string_view a, std::string_view b);
