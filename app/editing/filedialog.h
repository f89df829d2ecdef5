// The open and save file dialogs of the program, with the flags and filters
// the dialogs ask for.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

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

class CFileDialog {
public:
    // open: an open dialog, else a save dialog. defaultExt (without the dot) is
    // appended to a name typed without one; fileName is proposed.
    CFileDialog(bool open, const char* defaultExt, const char* fileName, unsigned flags,
                std::initializer_list<FileDialogFilter> filters);

    // Runs the dialog modally over the owner (the active window when null):
    // IDOK with a path chosen, else IDCANCEL.
    int DoModal(QWidget* owner = nullptr);
    // The chosen file's path (local file-name encoding).
    const QString& GetFilePath() const { return m_path; }

    // Tests use Qt's own dialog, which they can drive; the program leaves the
    // choice to the platform.
    static void SetUseNativeDialogs(bool native);
    static bool GetUseNativeDialogs();

private:
    bool m_open;
    QString m_defaultExt;
    QString m_fileName;
    unsigned m_flags;
    QStringList m_filters;
    QString m_path;
};
