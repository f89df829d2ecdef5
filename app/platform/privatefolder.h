// A folder of our own under a shared temporary folder such as /tmp, where
// another user could have made the name first or planted links.
//
// The folder base/name is used only when it is a real folder (not a link),
// owned by us and with mode 0700; when it does not exist it is made so. In any
// other case a fresh folder base/name-XXXXXX is made instead. The folder stays
// open, so that files are made relative to the folder that was checked, not to
// whatever its path names later.
#pragma once

#include <string>

namespace Platform {

struct PrivateFolder {
    int fd = -1;      // open folder (close-on-exec)
    std::string path; // without a trailing separator
};

// False when neither folder could be had; out is then left closed.
bool OpenPrivateFolder(const std::string& base, const std::string& name, PrivateFolder& out);

void ClosePrivateFolder(PrivateFolder& folder);

} // namespace Platform
