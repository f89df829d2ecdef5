// A folder of our own under a shared temporary folder such as /tmp, where
// another user could have made the name first or planted links.
//
// The folder base/name is used only when it is a real folder (not a link),
// owned by us and with mode 0700; when it does not exist it is made so. In any
// other case a fresh folder base/name-XXXXXX is made instead. The folder stays
// open, so that files are made relative to the folder that was checked, not to
// whatever its path names later.
#pragma once

#include <cstddef>
#include <string>

namespace Platform {

struct PrivateFolder {
    int fd = -1;      // open folder (close-on-exec)
    std::string path; // without a trailing separator
};

// The base folder as the functions below take it: without a trailing
// separator, "/tmp" for an empty or relative path.
std::string PrivateFolderBase(const std::string& base);

// False when neither folder could be had; out is then left closed.
bool OpenPrivateFolder(const std::string& base, const std::string& name, PrivateFolder& out);

void ClosePrivateFolder(PrivateFolder& folder);

// The same inside the base folder open as baseFd, with system calls only, so
// that a signal handler may call it. Answers the open folder (close-on-exec),
// or -1; the name it got (name, or name-XXXXXX) goes to madeName (capacity
// cap, which must hold name and 7 more characters).
int OpenPrivateFolderAt(int baseFd, const char* name, char* madeName, std::size_t cap);

} // namespace Platform
