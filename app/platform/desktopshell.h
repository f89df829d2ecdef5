// What the program asked of the Windows desktop after a batch, answered for
// this desktop.
#pragma once

#include <string>

namespace Platform {

// The major version of Windows the program runs on: 0, as this is not
// Windows (the crash report names the system and its release instead).
unsigned GetWindowsMajorVersion();

// The user's desktop folder; false when there is none.
bool GetDesktopDirectory(std::string& path);

// Has the desktop show its folder's files anew: nothing to do here, since the
// desktop's file manager watches its folder itself.
void RefreshDesktopWindow();

} // namespace Platform
