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

using IMILib::CImiFd;

namespace {

// The XXXXXX of mkstemp and mkdtemp.
constexpr std::size_t kRandomLength = 6;
// New names tried for a work folder whose first names a cleaner took.
constexpr int kAttempts = 100;

bool IsRandomChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Takes the lock of the open file without waiting; errno tells why not.
bool TryLock(int fd)
{
    int locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR)
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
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

// The names in an open folder but "." and "..", or those that keep says.
std::vector<std::string> ListNames(int folderFd, bool (*keep)(std::string_view) = nullptr)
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
        if (name != "." && name != ".." && (!keep || keep(name)))
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// The files of a work folder; a folder in it stays (and so does the work folder).
void RemoveFilesIn(int folderFd)
{
    for (const std::string& name : ListNames(folderFd))
        ::unlinkat(folderFd, name.c_str(), 0);
}

// One name of our pattern: removed when it is a file or folder of ours that
// nobody holds.
bool RemoveLeftover(int dirFd, const std::string& name)
{
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const bool folder = S_ISDIR(st.st_mode);
    if (!folder && !S_ISREG(st.st_mode))
        return false;
    const CImiFd fd(
        ::openat(dirFd, name.c_str(),
                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (folder ? O_DIRECTORY : 0)));
    if (fd.Get() < 0 || !TryLock(fd.Get()) || !StillNamed(dirFd, name.c_str(), fd.Get()))
        return false;
    // The name goes while we hold the lock: a program that was making it
    // then finds it gone and takes another name.
    if (folder) {
        RemoveFilesIn(fd.Get());
        return ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0;
    }
    return ::unlinkat(dirFd, name.c_str(), 0) == 0;
}

} // namespace

bool IsTempName(std::string_view name)
{
    const std::string_view prefix = kTempPrefix;
    if (name.size() != prefix.size() + kRandomLength || !name.starts_with(prefix))
        return false;
    for (char c : name.substr(prefix.size()))
        if (!IsRandomChar(c))
            return false;
    return true;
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
        const int fd = ::open(name.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            const int err = errno;
            if (err == ENOENT) // a cleaner took it already
                continue;
            ::rmdir(name.data());
            return err;
        }
        // As for a temporary file: a cleaner that found the name before our
        // lock holds it or has removed the folder. Where folders cannot be
        // locked, no cleaner can lock them either.
        if (TryLock(fd) ? !StillNamed(AT_FDCWD, name.data(), fd) : errno == EWOULDBLOCK) {
            ::close(fd);
            continue;
        }
        m_path = name.data();
        m_lock = fd;
        return 0;
    }
    return EEXIST;
}

void CTempWorkFolder::Remove()
{
    if (m_path.empty())
        return;
    if (StillNamed(AT_FDCWD, m_path.c_str(), m_lock)) {
        RemoveFilesIn(m_lock);
        ::rmdir(m_path.c_str());
    }
    ::close(std::exchange(m_lock, -1));
    m_path.clear();
}

int RemoveLeftoverTemporaries(const std::string& folder)
{
    const CImiFd dirFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.Get() < 0)
        return 0;
    int removed = 0;
    for (const std::string& name : ListNames(dirFd.Get(), &IsTempName))
        if (RemoveLeftover(dirFd.Get(), name))
            ++removed;
    return removed;
}
