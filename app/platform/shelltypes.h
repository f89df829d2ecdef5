// Types and constants of our shell namespace layer.
//
// Item id lists keep the shell's byte layout: each item id is a 16-bit byte
// count (counting itself) followed by its payload, and a 16-bit zero ends the
// list. The empty list (only the terminator) names the desktop. A payload is one
// kind byte (ShellItemKind) and the item's name in UTF-8 without a terminator:
// a root item of the desktop carries its absolute path, every other item its
// name inside its folder. Ids are packed without alignment, so their counts are
// only ever read and written through bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "imilib/imitypes.h"

using IMILib::HRESULT;

// Opaque: an item id list is only ever addressed as bytes.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

enum ShellItemKind : std::uint8_t {
    SHELL_ITEM_HOME = 1,    // root: the user's home folder
    SHELL_ITEM_DESKTOP = 2, // root: the user's desktop folder
    SHELL_ITEM_ROOT = 3,    // root: the file system root "/"
    SHELL_ITEM_VOLUME = 4,  // root: a mounted volume
    SHELL_ITEM_FOLDER = 16, // a folder inside a folder
    SHELL_ITEM_FILE = 17,   // anything else inside a folder
};

constexpr bool IsShellRootKind(unsigned kind)
{
    return kind >= SHELL_ITEM_HOME && kind <= SHELL_ITEM_VOLUME;
}

// Attributes (SFGAO_*), the shell's bit values.
constexpr std::uint32_t SFGAO_LINK = 0x00010000u;
constexpr std::uint32_t SFGAO_SHARE = 0x00020000u;
constexpr std::uint32_t SFGAO_READONLY = 0x00040000u;
constexpr std::uint32_t SFGAO_HIDDEN = 0x00080000u;
constexpr std::uint32_t SFGAO_DISPLAYATTRMASK = 0x000FC000u;
constexpr std::uint32_t SFGAO_STREAM = 0x00400000u;
constexpr std::uint32_t SFGAO_FOLDER = 0x20000000u;
constexpr std::uint32_t SFGAO_FILESYSTEM = 0x40000000u;
constexpr std::uint32_t SFGAO_HASSUBFOLDER = 0x80000000u;

// Enumeration flags (SHCONTF_*).
constexpr unsigned SHCONTF_FOLDERS = 0x20;
constexpr unsigned SHCONTF_NONFOLDERS = 0x40;
constexpr unsigned SHCONTF_INCLUDEHIDDEN = 0x80;

// Display-name flags (SHGDN_*).
constexpr unsigned SHGDN_NORMAL = 0;
constexpr unsigned SHGDN_INFOLDER = 0x1;
constexpr unsigned SHGDN_FOREDITING = 0x1000;
constexpr unsigned SHGDN_FORADDRESSBAR = 0x4000;
constexpr unsigned SHGDN_FORPARSING = 0x8000;

// Kinds of a returned display name.
constexpr unsigned STRRET_WSTR = 0;
constexpr unsigned STRRET_OFFSET = 1;
constexpr unsigned STRRET_CSTR = 2;

// A display name as a folder answers it: UTF-16 text, an offset of the text
// inside the child's item id, or 8-bit text.
struct STRRET {
    unsigned uType = STRRET_CSTR;
    std::u16string wide;
    std::uint32_t uOffset = 0;
    std::string text;
};

// Icon requests (SHGFI_*).
constexpr unsigned SHGFI_SMALLICON = 0x1;
constexpr unsigned SHGFI_OPENICON = 0x2;
constexpr unsigned SHGFI_PIDL = 0x8;
constexpr unsigned SHGFI_SYSICONINDEX = 0x4000;

// Context-menu flags (CMF_*).
constexpr unsigned CMF_NORMAL = 0;
constexpr unsigned CMF_EXPLORE = 4;

// Special folders (CSIDL_*).
constexpr int CSIDL_DESKTOP = 0;

// Success codes whose low 16 bits carry a number (comparisons, menu counts).
constexpr HRESULT MakeSuccessCode(int value)
{
    return static_cast<HRESULT>(static_cast<std::uint16_t>(value));
}
constexpr short ShortFromResult(HRESULT hr)
{
    return static_cast<short>(static_cast<std::uint32_t>(hr) & 0xFFFFu);
}

// ---- Raw bytes of item ids ----------------------------------------------------------

// The allocator of every item id list (the shell's task allocator).
void* ShellAlloc(std::size_t size);
void ShellFree(void* p);

inline const std::uint8_t* ItemIdBytes(LPCITEMIDLIST p)
{
    return reinterpret_cast<const std::uint8_t*>(p);
}
inline std::uint8_t* ItemIdBytes(LPITEMIDLIST p)
{
    return reinterpret_cast<std::uint8_t*>(p);
}
inline LPCITEMIDLIST ItemIdFromBytes(const std::uint8_t* p)
{
    return reinterpret_cast<LPCITEMIDLIST>(p);
}
inline LPITEMIDLIST ItemIdFromBytes(std::uint8_t* p)
{
    return reinterpret_cast<LPITEMIDLIST>(p);
}

// The byte count of the id at p (little-endian, unaligned).
std::uint16_t ReadItemIdSize(const std::uint8_t* p);
void WriteItemIdSize(std::uint8_t* p, std::uint16_t cb);

// Largest payload name an id can carry: the count, the kind byte and the name
// must fit 16 bits.
constexpr std::size_t kMaxItemIdName = 0xFFFFu - 3;
