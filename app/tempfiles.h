// Our temporary files and work folders beside the photos. They have hidden
// names of one pattern, and the program that made one holds a lock (flock) on
// it for as long as it exists: what a killed run left behind can so be told
// from what a running one is still writing, and is removed when the folder is
// listed again.
#pragma once

#include <string>
#include <string_view>

// The prefix of every temporary name; mkstemp and mkdtemp add six letters or
// digits.
inline constexpr const char* kTempPrefix = ".IMI";

// The name is exactly one of ours: the prefix and six letters or digits.
bool IsTempName(std::string_view name);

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
    // Removes the files in it and the folder, then gives up the lock.
    void Remove();

private:
    std::string m_path;
    int m_lock = -1;
};

// Removes from folder the temporary files and work folders of ours that no
// running program holds: only names of our pattern whose lock can be taken
// go, a work folder with the files in it (never with a folder in it). Answers
// how many names went.
int RemoveLeftoverTemporaries(const std::string& folder);
