// The desktop's Trash (freedesktop.org's Trash layout) in place of
// the Recycle Bin.
//
// A file goes to the trash of its own volume: the home trash
// ($XDG_DATA_HOME/Trash) when the file lies on the volume of the data folder,
// otherwise $topdir/.Trash/$uid (only when $topdir/.Trash is a real folder with
// the sticky bit) or $topdir/.Trash-$uid, $topdir being the mount point of the
// file's volume. Only when neither can be used does a file go to the home trash
// as a copy. Each trashed item gets a name of its own under files/ and an
// info/<name>.trashinfo with its original path (URL-encoded: absolute in the
// home trash, relative to $topdir in a volume's trash) and the deletion date.
// The .trashinfo is created first and exclusively: it reserves the name. It
// stays locked until its item is in place and goes again when the item does
// not get there; one that a killed program left without its item (an hour old
// and held by nobody) gives its name back when the name is wanted.
//
// A failure to trash is reported as a failure: nothing here ever deletes a
// file that did not reach the trash.
#pragma once

#include <string>

#include "imilib/imitypes.h"

namespace Platform {

// One item placed in the trash.
struct TrashEntry {
    std::string filePath; // the item under files/
    std::string infoPath; // its .trashinfo under info/
    bool copied = false;  // a copy in the home trash (another volume), not the file itself
};

// Moves a file or folder into the trash. 0x8007xxxx codes on failure; the item
// then stays where it was.
IMILib::HRESULT MoveToTrash(const std::string& path, TrashEntry* entry = nullptr);

// Puts a second name of a regular file into the trash while it stays at its
// path (a hard link, or a copy where no link can be made), so that the path
// can then be given to a new file without the old one ever being missing.
// When device or inode is not 0, the item in the trash must be that file: a
// path that names another file by then gives ERROR_SHARING_VIOLATION and
// leaves nothing in the trash.
IMILib::HRESULT LinkIntoTrash(const std::string& path, TrashEntry& entry, std::uint64_t device = 0,
                              std::uint64_t inode = 0);

// Takes an entry out of the trash again (its item and its .trashinfo): for a
// replacement that did not happen after all.
IMILib::HRESULT RemoveTrashEntry(const TrashEntry& entry);

// The Path value of a .trashinfo: every byte but the unreserved characters
// of URLs and '/' as %XX.
std::string EncodeTrashInfoPath(const std::string& path);

} // namespace Platform
