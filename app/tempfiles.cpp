#include "app/tempfiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "imilib/imifd.h"
#include "imilib/imifilereplace.h"

using IMILib::CImiFd;

namespace {

// New names tried for a work folder whose first names a cleaner took.
constexpr int kAttempts = 100;
// How long a replacement waits for a cleaner to let go of a folder: 2 s.
constexpr int kHoldAttempts = 200;
constexpr useconds_t kLockPause = 10'000;

// Takes the lock of the open file without waiting; errno tells why not.
bool TryLock(int fd, int how = LOCK_EX)
{
    int locked = ::flock(fd, how | LOCK_NB);
    while (locked != 0 && errno == EINTR)
        locked = ::flock(fd, how | LOCK_NB);
    return locked == 0;
}

// The name (relative to dirFd) still names what fd has open.
bool StillNamed(int dirFd, const char* name, int fd)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// The names in an open folder but "." and "..".
std::vector<std::string> ListNames(int folderFd)
{
    std::vector<std::string> names;
    // A descriptor of its own: the listing moves its position.
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return names;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// A name we put into a work folder: its marker, the workbook, and what a
// replacement of the workbook writes beside it.
bool IsWorkFolderName(std::string_view name)
{
    return name == kWorkFolderMarker || name == kWorkFolderWorkbook || IsTempName(name) ||
           IMILib::ImiIsReplaceTempName(name, kWorkFolderWorkbook);
}

// Empties a work folder of the names we put there, the marker last: false,
// and nothing removed, when it holds any other name (the user's, or a folder).
// The marker's lock is given up (lock closed) before the marker goes: a FUSE
// file system keeps a removed file that is still open under a hidden name of
// its own, and the folder would then never be empty.
bool RemoveWorkFolderNames(int folderFd, int& lock)
{
    const std::vector<std::string> names = ListNames(folderFd);
    for (const std::string& name : names) {
        struct stat st {};
        if (!IsWorkFolderName(name) || ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            return false;
    }
    for (const std::string& name : names)
        if (name != kWorkFolderMarker)
            ::unlinkat(folderFd, name.c_str(), 0);
    // A cleaner that takes the lock now finds only the marker, and removes
    // it and the folder as we would.
    if (lock >= 0)
        ::close(std::exchange(lock, -1));
    ::unlinkat(folderFd, kWorkFolderMarker, 0);
    return true;
}

// The entry belongs to the user this program runs as.
bool IsOwn(const struct stat& st)
{
    return st.st_uid == ::geteuid();
}

// A work folder of ours that nobody holds: its marker is the user's own file
// and its lock can be taken. An empty one of the user's goes as well (what a
// run that lost its marker first left): removing an empty folder loses
// nothing, and a program that was making it finds it gone and takes another
// name.
bool RemoveLeftoverFolder(int dirFd, const std::string& name)
{
    const CImiFd folder(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (folder.Get() < 0 || ::fstat(folder.Get(), &st) != 0 || !IsOwn(st) ||
        !StillNamed(dirFd, name.c_str(), folder.Get()))
        return false;
    if (ListNames(folder.Get()).empty())
        return ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0;
    CImiFd marker(
        ::openat(folder.Get(), kWorkFolderMarker, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (marker.Get() < 0 || ::fstat(marker.Get(), &st) != 0 || !S_ISREG(st.st_mode) || !IsOwn(st) ||
        !TryLock(marker.Get()) || !StillNamed(dirFd, name.c_str(), folder.Get()) ||
        !StillNamed(folder.Get(), kWorkFolderMarker, marker.Get()))
        return false;
    // The names go while we hold the lock: a program that was making the
    // folder then finds it gone and takes another name.
    int lock = marker.Release();
    const bool emptied = RemoveWorkFolderNames(folder.Get(), lock);
    if (lock >= 0)
        ::close(lock);
    return emptied && ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0;
}

// A temporary file of ours that nobody holds.
bool RemoveLeftoverFile(int dirFd, const std::string& name)
{
    const CImiFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode) || !IsOwn(st) ||
        !TryLock(fd.Get()) || !StillNamed(dirFd, name.c_str(), fd.Get()))
        return false;
    return ::unlinkat(dirFd, name.c_str(), 0) == 0;
}

// One name of our pattern: removed when it is a file or work folder of ours
// that nobody holds.
bool RemoveLeftover(int dirFd, const std::string& name)
{
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !IsOwn(st))
        return false;
    if (S_ISDIR(st.st_mode))
        return RemoveLeftoverFolder(dirFd, name);
    if (S_ISREG(st.st_mode))
        return RemoveLeftoverFile(dirFd, name);
    return false;
}

} // namespace

bool IsTempName(std::string_view name)
{
    return IMILib::ImiIsTempName(name);
}

CTempWorkFolder::~CTempWorkFolder()
{
    Remove();
}

int CTempWorkFolder::Create(const std::string& folder)
{
    Remove();
    std::string pattern = folder;
    if (!pattern.empty() && pattern.back() != '/')
        pattern += '/';
    pattern += std::string(kTempPrefix) + "XXXXXX";
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!::mkdtemp(name.data()))
            return errno;
        // A cleaner removes a folder of ours that is still empty: then
        // another name is taken.
        CImiFd dir(::open(name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (dir.Get() < 0) {
            const int err = errno;
            if (err == ENOENT)
                continue;
            ::rmdir(name.data());
            return err;
        }
        // The marker first: until it is there no cleaner takes the folder
        // for one of its own.
        CImiFd marker(::openat(dir.Get(), kWorkFolderMarker,
                               O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600));
        if (marker.Get() < 0) {
            const int err = errno;
            if (err == ENOENT)
                continue;
            ::rmdir(name.data());
            return err;
        }
        // As for a temporary file: a cleaner that found the marker before our
        // lock holds it or has removed the folder. Where files cannot be
        // locked, no cleaner can lock them either.
        if (TryLock(marker.Get()) ? !StillNamed(AT_FDCWD, name.data(), dir.Get()) ||
                                        !StillNamed(dir.Get(), kWorkFolderMarker, marker.Get())
                                  : errno == EWOULDBLOCK)
            continue;
        m_path = name.data();
        m_folder = dir.Release();
        m_lock = marker.Release();
        return 0;
    }
    return EEXIST;
}

void CTempWorkFolder::Remove()
{
    if (m_path.empty())
        return;
    if (StillNamed(AT_FDCWD, m_path.c_str(), m_folder) && RemoveWorkFolderNames(m_folder, m_lock))
        ::rmdir(m_path.c_str());
    if (m_lock >= 0)
        ::close(std::exchange(m_lock, -1));
    ::close(std::exchange(m_folder, -1));
    m_path.clear();
}

int RemoveLeftoverTemporaries(const std::string& folder)
{
    const CImiFd dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A replacement at work may have another program's file under one of our
    // names for a moment; the next listing comes soon enough.
    if (dirFd.Get() < 0 || !TryLock(dirFd.Get()))
        return 0;
    // Originals a killed replacement left under a hidden name go back first,
    // while the temporaries that tell how far it got are still there; the
    // same pass over the folder names the temporaries (a folder of 10,000
    // photos takes about 2 ms a pass, before its first file is listed).
    std::vector<std::string> temporaries;
    int removed = IMILib::ImiRestoreHeldFiles(folder, &temporaries);
    for (const std::string& name : temporaries)
        if (RemoveLeftover(dirFd.Get(), name))
            ++removed;
    return removed;
}

CTempFolderHold::~CTempFolderHold()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int LockFolder(const std::string& folder, int how, int attempts)
{
    CImiFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0)
        return -1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (TryLock(fd.Get(), how))
            return fd.Release();
        if (errno != EWOULDBLOCK)
            return -1;
        ::usleep(kLockPause);
    }
    errno = EWOULDBLOCK;
    return -1;
}

int CTempFolderHold::Take(const std::string& folder)
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    // A cleaner holds the folder for as long as a few unlinks take.
    m_fd = LockFolder(folder, LOCK_SH, kHoldAttempts);
    return m_fd >= 0 ? 0 : errno;
}
