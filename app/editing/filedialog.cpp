/*
 * Picks the folder a file dialog opens in and runs Qt's file dialog for CFileDialog. A
 * process-wide map keeps, per kind of file, the folder of the file chosen last.
 * RememberFileDialogFolder fills it after each accepted dialog, and GetFileDialogFolder asks it
 * first. The installed folder source is asked only when neither the remembered folder nor the
 * given one exists. DoModal turns the OFN flags into QFileDialog options and returns IDOK or
 * IDCANCEL.
 */
#include "app/editing/filedialog.h"

#include <map>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

#include "app/editing/dialogtemplate.h"
#include "app/messagebox.h"

namespace {

// Read by each DoModal; false makes it use Qt's own widget dialog instead of the platform's.
bool g_nativeDialogs = true;

// Kind of file -> the folder of the file chosen last.
std::map<QString, QString>& RememberedFolders()
{
    // A function-local static is built on first call, so it is ready whatever the order of static
    // initialization.
    static std::map<QString, QString> folders;
    return folders;
}

bool IsFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

FileDialogFolderSource& FolderSource()
{
    static FileDialogFolderSource source;
    return source;
}

// The first existing folder of those the program shows.
QString GetShownFolder()
{
    // An unset source (an empty std::function) gives no folder; calling it would throw
    // bad_function_call.
    if (!FolderSource())
        return QString();
    // The source is called anew on each lookup, so it names what is shown now; the first entry
    // that is still a folder wins.
    for (const QString& folder : FolderSource()()) {
        if (IsFolder(folder))
            return folder;
    }
    return QString();
}

} // namespace

QString GetFileDialogFolder(const QString& kind, const QString& folder)
{
    const auto& remembered = RememberedFolders();
    // For example, with "xml" remembered as a folder that still exists, that folder wins even over
    // a given one; once it is deleted, the given folder, then the shown one, then home is used.
    if (const auto it = remembered.find(kind); it != remembered.end() && IsFolder(it->second))
        return it->second;
    if (IsFolder(folder))
        return folder;
    const QString shown = GetShownFolder();
    return shown.isEmpty() ? QDir::homePath() : shown;
}

void RememberFileDialogFolder(const QString& kind, const QString& chosenFile)
{
    // An empty choice keeps the earlier folder. The absolute parent makes even a relative file
    // name give a full folder path.
    if (!chosenFile.isEmpty())
        RememberedFolders()[kind] = QFileInfo(chosenFile).absolutePath();
}

void SetFileDialogFolderSource(FileDialogFolderSource source)
{
    FolderSource() = std::move(source);
}

void ForgetFileDialogFolders()
{
    RememberedFolders().clear();
}

CFileDialog::CFileDialog(bool open, const char* defaultExt, const char* fileName, unsigned flags,
                         std::initializer_list<FileDialogFilter> filters)
    : m_open(open), m_defaultExt(QString::fromUtf8(defaultExt ? defaultExt : "")),
      m_fileName(QString::fromUtf8(fileName ? fileName : "")), m_flags(flags)
{
    // Each filter takes Qt's "text (patterns)" form, so {"XML files", "*.xml"} becomes "XML files
    // (*.xml)".
    for (const FileDialogFilter& f : filters)
        m_filters << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(f.text), QString::fromUtf8(f.patterns));
}

void CFileDialog::SetUseNativeDialogs(bool native)
{
    g_nativeDialogs = native;
}

int CFileDialog::DoModal(QWidget* owner)
{
    QFileDialog dialog(GetDialogOwner(owner));
    dialog.setObjectName(m_open ? QStringLiteral("FileOpenDialog") : QStringLiteral("FileSaveDialog"));
    if (!g_nativeDialogs)
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(m_open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    // A file that must exist only means something when opening: a save dialog
    // with it could never make a new file.
    dialog.setFileMode(m_open && (m_flags & OFN_FILEMUSTEXIST) ? QFileDialog::ExistingFile
                                                               : QFileDialog::AnyFile);
    // Qt asks before overwriting only for a save dialog whose flags include OFN_OVERWRITEPROMPT.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, m_open || !(m_flags & OFN_OVERWRITEPROMPT));
    if (!m_filters.isEmpty())
        dialog.setNameFilters(m_filters);
    dialog.setDefaultSuffix(m_defaultExt);
    // Without SetKind, dialogs that share a default extension share one remembered folder.
    const QString kind = m_kind.isEmpty() ? m_defaultExt : m_kind;
    dialog.setDirectory(GetFileDialogFolder(kind));
    if (!m_fileName.isEmpty())
        dialog.selectFile(m_fileName);
    // The path is cleared first, so a cancelled run leaves no earlier path in GetFilePath.
    m_path.clear();
    if (dialog.exec() != QDialog::Accepted)
        return IDCANCEL;
    const QStringList files = dialog.selectedFiles();
    // An accepted dialog with no selection, or an empty one, counts as a cancel and remembers
    // nothing.
    if (files.isEmpty() || files.front().isEmpty())
        return IDCANCEL;
    m_path = files.front();
    RememberFileDialogFolder(kind, m_path);
    return IDOK;
}
