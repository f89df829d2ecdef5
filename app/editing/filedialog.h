// The open and save file dialogs of the program, with the flags and filters
// the dialogs ask for.
#pragma once

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

class QWidget;

// Flags (OFN_*), the shell's values.
constexpr unsigned OFN_OVERWRITEPROMPT = 0x2;
constexpr unsigned OFN_HIDEREADONLY = 0x4;
constexpr unsigned OFN_FILEMUSTEXIST = 0x1000;

// One filter: the text shown and its patterns ("*.xml").
struct FileDialogFilter {
    const char* text;
    const char* patterns;
};

// Where a file dialog opens: the folder of the file chosen last in a dialog
// for the same kind of file during this run, else the given folder, else the
// folder of the image shown in the panes, else the folder open in the file
// list, else the home folder; never the process's working folder. Folders that
// no longer exist are passed over.
QString GetFileDialogFolder(const QString& kind, const QString& folder = QString());
// Remembers the folder of a file chosen for the kind.
void RememberFileDialogFolder(const QString& kind, const QString& chosenFile);
// The folders of what the program shows, best first (the folder of the image
// shown in the panes, then the folder open in the file list): the frame names
// them for the dialogs while it lives.
using FileDialogFolderSource = std::function<std::vector<QString>()>;
void SetFileDialogFolderSource(FileDialogFolderSource source);
// Forgets every remembered folder (tests).
void ForgetFileDialogFolders();

class CFileDialog {
public:
    // open: an open dialog, else a save dialog. defaultExt (without the dot) is
    // appended to a name typed without one; fileName is proposed.
    CFileDialog(bool open, const char* defaultExt, const char* fileName, unsigned flags,
                std::initializer_list<FileDialogFilter> filters);

    // The kind of file the dialog is for (GetFileDialogFolder); without one the
    // default extension stands for it.
    void SetKind(const QString& kind) { m_kind = kind; }
    // Runs the dialog modally over the owner (the active window when null),
    // opening in GetFileDialogFolder's folder: IDOK with a path chosen (its
    // folder is remembered for the kind), else IDCANCEL.
    int DoModal(QWidget* owner = nullptr);
    // The chosen file's path (local file-name encoding).
    const QString& GetFilePath() const { return m_path; }

    // Tests use Qt's own dialog, which they can drive; the program leaves the
    // choice to the platform.
    static void SetUseNativeDialogs(bool native);

private:
    bool m_open;
    QString m_defaultExt;
    QString m_fileName;
    unsigned m_flags;
    QString m_kind;
    QStringList m_filters;
    QString m_path;
};
