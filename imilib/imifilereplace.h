// Replacing a file's contents so that a reader never sees half a file: the new
// contents go into a temporary file beside the target, are flushed, and take the
// target's name in one rename.
#pragma once

#include <string>
#include <string_view>

namespace IMILib {

// The file a replacement writes: the file a symbolic link names (the link stays
// a link), else the path itself.
std::string ImiResolveReplaceTarget(const std::string& path);

// Replaces path's contents by bytes. A regular file keeps its mode. Answers 0 or
// the errno of the step that failed; on failure the target is untouched and no
// temporary file is left. folderFlushed (optional) tells whether the folder
// entry was flushed as well (the new file is in place either way).
int ImiReplaceFileContents(const std::string& path, std::string_view bytes, bool* folderFlushed = nullptr);

} // namespace IMILib
