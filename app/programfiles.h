// Files the program finds by its own name, the executable's path with a suffix
// appended ("orvella.chm", "orvella.tags"): beside the executable in a build
// tree, in the installed data folder (<prefix>/share/orvella) once installed.
#pragma once

#include <QString>

// The installed data folder as seen from the executable's folder; empty for
// an empty path.
QString GetProgramDataFolder(const QString& executablePath);

// "<executablePath><suffix>" when that file exists; else the file of the same
// name in the data folder when that exists; else the first path. Empty for an
// empty executable path.
QString FindProgramFile(const QString& executablePath, const QString& suffix);

// Whether path is a file the program may open for reading (not a folder).
bool IsReadableFile(const QString& path);
