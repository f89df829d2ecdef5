/*
 * Answers the program's Windows desktop queries here: version 0, the desktop folder from Qt's
 * standard locations, and a refresh that does nothing.
 */
#include "app/platform/desktopshell.h"

#include <QFile>
#include <QStandardPaths>

namespace Platform {

unsigned GetWindowsMajorVersion()
{
    return 0;
}

bool GetDesktopDirectory(std::string& path)
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (desktop.isEmpty())
        return false;
    // Converted to the local file-name encoding that file system calls expect.
    path = QFile::encodeName(desktop).toStdString();
    return true;
}

void RefreshDesktopWindow() {}

} // namespace Platform
