// Putting a rewritten file in the place of the original, so that a file is
// never lost: the new file is complete and flushed before it takes the path,
// the path changes hands in one rename, and at every moment the path names
// either the original or the new file.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "imilib/imitypes.h"

// The file a rewrite replaces: the file a symbolic link names (the link
// stays a link), else the path itself.
std::string ResolveReplaceTarget(const std::string& path);
// Up to and including the last '/'; "./" when there is none.
std::string GetReplaceFolder(const std::string& target);

// Flushes a folder's entries to the disk (a rename is durable only then). A
// file system that cannot flush folders counts as done.
IMILib::HRESULT FlushFolder(const std::string& folder);

// The mode of a new file of the user's: 0666 less the process's umask.
unsigned GetDefaultFileMode();

// Gives the path target to the finished file newFile (same folder): target
// must still be the file (device, inode) that was read, or nothing happens
// and the answer is APP_E_FILE_CHANGED. With toTrash, a second name of the
// original goes into the Trash first; when the rename then fails, that name
// is taken out again. Otherwise the original is simply replaced. The folder is
// flushed afterwards.
IMILib::HRESULT ReplaceImageFile(const std::string& newFile, const std::string& target, std::uint64_t device,
                                 std::uint64_t inode, bool toTrash);

// Tests change files underneath: the hook runs at the start of every
// ReplaceImageFile with the target. Returns the previous hook.
using ReplaceImageHook = std::function<void(const std::string& target)>;
ReplaceImageHook SetReplaceImageHook(ReplaceImageHook hook);
