/*
 * Finds the program's own files from its executable path: a file beside the executable comes
 * first, then the file of the same name in the data folder, and the beside path is the fallback.
 */
#include "app/programfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString GetProgramDataFolder(const QString& executablePath)
{
    if (executablePath.isEmpty())
        return QString();
    return QDir::cleanPath(QFileInfo(executablePath).absolutePath() + QLatin1Char('/') +
                           QStringLiteral(ORVELLA_DATA_RELATIVE_DIR));
}

QString FindProgramFile(const QString& executablePath, const QString& suffix)
{
    if (executablePath.isEmpty())
        return QString();
    const QString beside = executablePath + suffix;
    if (QFileInfo(beside).isFile())
        return beside;
    const QString installed = GetProgramDataFolder(executablePath) + QLatin1Char('/') +
                              QFileInfo(executablePath).fileName() + suffix;
    // When neither file exists the beside path is answered, so a caller still gets a path, which
    // IsReadableFile then rejects.
    return QFileInfo(installed).isFile() ? installed : beside;
}

bool IsReadableFile(const QString& path)
{
    QFile file(path);
    return !path.isEmpty() && QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly);
}
