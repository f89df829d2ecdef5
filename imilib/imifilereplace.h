// Replacing a file's contents so that a reader never sees half a file: the new
// contents go into a temporary file beside the target, are flushed, and take the
// target's name in one rename.
#pragma once

#include <string>
#include <string_view>

namespace IMILib {

// The file a replacement writes: the file a symbolic link names (the link stays
// a link), also one that does not exist yet (a dangling link is followed link
// by link), else the path itself. A link whose chain cannot be followed (a
// loop) answers itself, and ImiReplaceFileContents refuses it.
std::string ImiResolveReplaceTarget(const std::string& path);

// Gives a new file the attributes of the file it is to replace, so that the
// replacement loses nothing the file system keeps beside the bytes: the
// extended attributes of the user namespace ("user.*"), the POSIX ACLs
// (through their attributes "system.posix_acl_access" and "_default"; an ACL
// the new file inherited from its folder goes when the old file has none), the
// owner and group as far as we may set them, and the mode. Answers 0, or the
// errno of the first extended attribute or ACL that could not be carried over
// (the others are carried all the same); owner, group and mode are carried
// where permitted and never make it fail.
int ImiCopyFileAttributes(int fromFd, int toFd);

// The name is one of the temporary files a replacement of targetName (a file
// name without folder) makes beside it and removes again: what a killed run
// of ImiReplaceFileContents left behind.
bool ImiIsReplaceTempName(std::string_view name, std::string_view targetName);

// Replaces path's contents by bytes; a symbolic link stays one, the file it
// leads to is written (ELOOP when its chain cannot be followed). A regular
// file keeps its mode, its
// extended attributes and ACLs, and its owner and group where permitted
// (ImiCopyFileAttributes). Answers 0 or
// the errno of the step that failed; on failure the target is untouched and no
// temporary file is left. folderFlushed (optional) tells whether the folder
// entry was flushed as well (the new file is in place either way).
int ImiReplaceFileContents(const std::string& path, std::string_view bytes, bool* folderFlushed = nullptr);

} // namespace IMILib
