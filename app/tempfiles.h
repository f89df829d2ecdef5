// Our temporary files and work folders beside the photos. They have hidden
// names of one pattern, and the program that made one holds a lock (flock) on
// it (on a work folder's marker file) for as long as it exists: what a killed
// run left behind can so be told from what a running one is still writing,
// and is removed when the folder is listed again. A name alone proves
// nothing: only the user's own entries are taken, a work folder only with its
// marker and only when it holds nothing but the names we put there.
#pragma once

#include <string>
#include <string_view>

#include "imilib/imifilereplace.h"

// The prefix of every temporary name, the library's as well; mkstemp and
// mkdtemp add six letters or digits.
inline constexpr const char* kTempPrefix = IMILib::IMI_TEMP_PREFIX;

// The name is exactly one of ours: the prefix and six letters or digits.
bool IsTempName(std::string_view name);

// The file a work folder holds from its first moment, and the one its lock is
// held on: a folder without it is not ours.
inline constexpr const char* kWorkFolderMarker = ".orvella-work";
// The workbook an export builds in a work folder.
inline constexpr const char* kWorkFolderWorkbook = "export.xls";

// A work folder of ours in a folder, locked while this object has it.
class CTempWorkFolder {
public:
    CTempWorkFolder() = default;
    ~CTempWorkFolder();
    CTempWorkFolder(const CTempWorkFolder&) = delete;
    CTempWorkFolder& operator=(const CTempWorkFolder&) = delete;

    // Makes the work folder in folder: 0 or the errno.
    int Create(const std::string& folder);
    // Its path; empty before Create and after Remove.
    const std::string& GetPath() const { return m_path; }
    // Removes the files we put in it and the folder, then gives up the lock;
    // a folder that holds other names stays as it is.
    void Remove();

private:
    std::string m_path;
    int m_folder = -1; // the folder, open
    int m_lock = -1;   // its marker, locked
};

// Removes from folder the temporary files and work folders of ours that no
// running program holds: only names of our pattern that belong to the
// effective user and whose lock can be taken go; a work folder only with its
// marker, and only when it holds nothing but the marker and the workbook (or
// the workbook's half-written replacement), or when it is empty. Nothing goes while a replacement
// holds the folder (CTempFolderHold). First the originals that a killed
// replacement left under a hidden name are put back
// (IMILib::ImiRestoreHeldFiles). Answers how many names went or were put
// back.
int RemoveLeftoverTemporaries(const std::string& folder);

// Opens a folder and takes its lock (flock; how is LOCK_SH or LOCK_EX),
// trying every 10 ms for as many attempts while another holder keeps it: the
// open folder on success, else -1 with errno EWOULDBLOCK (held too long) or
// why the folder could not be opened or locked.
int LockFolder(const std::string& folder, int how, int attempts);

// Held by a replacement while a file that is not ours may sit under one of our
// temporary names (from an exchanging rename until that file has its place
// back or a name of its own): no cleaner removes anything from the folder
// meanwhile. Replacements do not hold each other up; a cleaner at work holds
// them up for as long as it takes.
class CTempFolderHold {
public:
    CTempFolderHold() = default;
    ~CTempFolderHold();
    CTempFolderHold(const CTempFolderHold&) = delete;
    CTempFolderHold& operator=(const CTempFolderHold&) = delete;

    // Takes the folder: 0; EWOULDBLOCK when a cleaner kept it for more than a
    // moment; or the errno of a folder that cannot be opened or locked (where
    // folders cannot be locked, no cleaner can take one either).
    int Take(const std::string& folder);

private:
    int m_fd = -1;
};
