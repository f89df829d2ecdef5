#include "app/platform/trash.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "imilib/imifd.h"
#include "imilib/imifilereplace.h"

using namespace IMILib;

namespace Platform {

namespace {

// Names tried for one item before the trash is taken to be unusable.
constexpr int kMaxNameAttempts = 10000;
constexpr std::size_t kNameMax = 255;
constexpr std::string_view kInfoSuffix = ".trashinfo";
// A .trashinfo without its item this old was left by a program that ended
// between the two steps; a younger one may belong to a trashing under way.
constexpr std::time_t kOrphanInfoAge = 3600;

HRESULT ErrnoResult(int err)
{
    return HResultFromErrno(err != 0 ? err : EIO);
}

std::string DataHome()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share";
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return std::string(pw->pw_dir) + "/.local/share";
    return std::string();
}

// A real folder (not a link) that belongs to us.
bool IsOwnFolder(const std::string& path, struct stat* out = nullptr)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if (out)
        *out = st;
    return true;
}

// Makes every missing folder along the path with the mode; true when the
// path is a folder afterwards.
bool MakeFolders(const std::string& path, mode_t mode)
{
    if (path.empty())
        return false;
    for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string part = at == std::string::npos ? path : path.substr(0, at);
        if (::mkdir(part.c_str(), mode) != 0 && errno != EEXIST)
            return false;
        if (at == std::string::npos)
            break;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// files/ and info/ of a trash folder, as real folders of ours.
bool PrepareTrashFolder(const std::string& trash)
{
    for (const char* sub : {"/files", "/info"}) {
        const std::string path = trash + sub;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (!IsOwnFolder(path))
            return false;
    }
    return true;
}

std::string ParentOf(const std::string& folder)
{
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return folder.substr(0, slash);
}

// Where an item goes: the trash folder, and the Path its .trashinfo records.
struct TrashPlace {
    std::string folder;
    std::string infoPath; // the Path value, not yet encoded
    bool sameVolume = false;
    std::string topdir; // the volume's mount point; empty for the home trash
};

// The canonical folder and the name of a path; the item itself is not resolved
// (a link is trashed as the link).
bool SplitCanonical(const std::string& path, std::string& folder, std::string& name)
{
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const std::size_t slash = p.rfind('/');
    name = slash == std::string::npos ? p : p.substr(slash + 1);
    const std::string rawFolder = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    if (name.empty() || name == "." || name == "..")
        return false;
    char* real = ::realpath(rawFolder.c_str(), nullptr);
    if (!real)
        return false;
    folder = real;
    std::free(real);
    return true;
}

// The trash of the volume whose mount point is topdir, or false.
bool FindVolumeTrash(const std::string& topdir, dev_t device, std::string& trash)
{
    const std::string base = topdir == "/" ? std::string() : topdir;
    const std::string uid = std::to_string(::getuid());
    // $topdir/.Trash/$uid: only under an administrator's folder with the sticky
    // bit that is no link; anything else there is not to be trusted.
    struct stat shared {};
    const std::string sharedPath = base + "/.Trash";
    if (::lstat(sharedPath.c_str(), &shared) == 0 && S_ISDIR(shared.st_mode) && (shared.st_mode & S_ISVTX) &&
        shared.st_dev == device) {
        const std::string candidate = sharedPath + "/" + uid;
        struct stat st {};
        if ((::mkdir(candidate.c_str(), 0700) == 0 || errno == EEXIST) && IsOwnFolder(candidate, &st) &&
            st.st_dev == device && PrepareTrashFolder(candidate)) {
            trash = candidate;
            return true;
        }
    }
    const std::string own = base + "/.Trash-" + uid;
    struct stat st {};
    if ((::mkdir(own.c_str(), 0700) == 0 || errno == EEXIST) && IsOwnFolder(own, &st) &&
        st.st_dev == device && PrepareTrashFolder(own)) {
        trash = own;
        return true;
    }
    return false;
}

// The home trash, made when missing; empty when there is no data folder.
std::string HomeTrash(dev_t* device)
{
    const std::string data = DataHome();
    if (data.empty())
        return std::string();
    const std::string trash = data + "/Trash";
    if (!MakeFolders(data, 0700) || (::mkdir(trash.c_str(), 0700) != 0 && errno != EEXIST))
        return std::string();
    struct stat st {};
    if (!IsOwnFolder(trash, &st) || !PrepareTrashFolder(trash))
        return std::string();
    if (device)
        *device = st.st_dev;
    return trash;
}

bool Locate(const std::string& path, const struct stat& item, TrashPlace& place)
{
    std::string folder, name;
    if (!SplitCanonical(path, folder, name))
        return false;
    const std::string absolute = (folder == "/" ? std::string() : folder) + "/" + name;

    dev_t homeDevice = 0;
    const std::string home = HomeTrash(&homeDevice);
    if (!home.empty() && homeDevice == item.st_dev) {
        place = {home, absolute, true, std::string()};
        return true;
    }
    // The mount point: the highest folder above the item on its volume.
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0 && st.st_dev == item.st_dev) {
        std::string topdir = folder;
        while (topdir != "/") {
            const std::string parent = ParentOf(topdir);
            struct stat pst {};
            if (::stat(parent.c_str(), &pst) != 0 || pst.st_dev != item.st_dev)
                break;
            topdir = parent;
        }
        std::string trash;
        if (FindVolumeTrash(topdir, item.st_dev, trash)) {
            std::string relative = topdir == "/" ? absolute.substr(1) : absolute.substr(topdir.size() + 1);
            place = {trash, relative, true, topdir};
            return true;
        }
    }
    if (home.empty())
        return false;
    place = {home, absolute, false, std::string()};
    return true;
}

// Cuts text to at most size bytes without splitting a UTF-8 character.
std::string CutUtf8(const std::string& text, std::size_t size)
{
    if (text.size() <= size)
        return text;
    std::size_t end = size;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The n-th name tried for an item: "photo.jpg", "photo.2.jpg", "photo.3.jpg"...
// always short enough for its .trashinfo.
std::string CandidateName(const std::string& name, int n)
{
    const std::size_t dot = name.rfind('.');
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict" // GCC 12 warns falsely inside std::string here
    const std::string number = n > 1 ? "." + std::to_string(n) : std::string();
#pragma GCC diagnostic pop
    const std::size_t room = kNameMax - kInfoSuffix.size();
    if (ext.size() > room / 2)
        ext = CutUtf8(ext, room / 2);
    stem = CutUtf8(stem, room - ext.size() - number.size());
    return stem + number + ext;
}

std::string DeletionDate()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// Flushes and closes; 0 or the first error.
int SyncAndClose(int fd)
{
    int err = 0;
    if (::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && err == 0 && errno != EINTR)
        err = errno;
    return err;
}

// Creates info/<name>.trashinfo exclusively and flushed. Answers its
// descriptor, locked, for the caller to hold until the item is in place; or
// -1 with errno (EEXIST when the name is taken).
int WriteInfo(const std::string& infoPath, const std::string& content)
{
    const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    (void)::flock(fd, LOCK_EX | LOCK_NB); // a new file: nobody else holds it
    int err = IMILib::WriteAll(fd, content.data(), content.size());
    if (err == 0 && ::fsync(fd) != 0)
        err = errno;
    if (err != 0) {
        ::unlink(infoPath.c_str());
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

// Takes away a .trashinfo whose item is missing, when it is old and nobody
// holds it: what a run killed between the two steps left. True when it went.
bool RemoveOrphanInfo(const std::string& infoPath, const std::string& filePath)
{
    struct stat item {};
    if (::lstat(filePath.c_str(), &item) == 0 || errno != ENOENT)
        return false;
    const CImiFd fd(::open(infoPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    struct stat named {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        std::time(nullptr) - info.st_mtime < kOrphanInfoAge || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    // Still the same .trashinfo, and still without its item.
    if (::lstat(infoPath.c_str(), &named) != 0 || named.st_dev != info.st_dev ||
        named.st_ino != info.st_ino || ::lstat(filePath.c_str(), &item) == 0 || errno != ENOENT)
        return false;
    return ::unlink(infoPath.c_str()) == 0;
}

// Copies a regular file's bytes, mode and times into a new file.
int CopyFile(int source, const struct stat& st, const std::string& target)
{
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno;
    int err = 0;
    if (::lseek(source, 0, SEEK_SET) < 0)
        err = errno;
    char buffer[64 * 1024];
    while (err == 0) {
        const ssize_t n = ::read(source, buffer, sizeof buffer);
        if (n < 0) {
            if (errno != EINTR)
                err = errno;
            continue;
        }
        if (n == 0)
            break;
        err = IMILib::WriteAll(fd, buffer, static_cast<std::size_t>(n));
    }
    if (err == 0) {
        (void)::fchmod(fd, st.st_mode & 07777);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        (void)::futimens(fd, times);
        err = SyncAndClose(fd);
    } else {
        ::close(fd);
    }
    if (err != 0)
        ::unlink(target.c_str());
    return err;
}

bool IsFree(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

enum class PlaceHow { Rename, Link, Copy };

// Reserves a name in the trash and puts the item there. 0 or the error.
int PlaceItem(const std::string& path, const TrashPlace& place, PlaceHow how, int sourceFd,
              const struct stat& item, TrashEntry& entry)
{
    std::string name;
    {
        std::string folder;
        if (!SplitCanonical(path, folder, name))
            return EINVAL;
    }
    const std::string content = "[Trash Info]\nPath=" + EncodeTrashInfoPath(place.infoPath) +
                                "\nDeletionDate=" + DeletionDate() + "\n";
    for (int n = 1; n <= kMaxNameAttempts; ++n) {
        const std::string candidate = CandidateName(name, n);
        const std::string infoPath = place.folder + "/info/" + candidate + std::string(kInfoSuffix);
        const std::string filePath = place.folder + "/files/" + candidate;
        // The .trashinfo first: it reserves the name, and it is taken away
        // again when the item does not get there.
        int infoFd = WriteInfo(infoPath, content);
        int err = infoFd < 0 ? errno : 0;
        if (err == EEXIST && RemoveOrphanInfo(infoPath, filePath)) {
            infoFd = WriteInfo(infoPath, content);
            err = infoFd < 0 ? errno : 0;
        }
        if (err == EEXIST)
            continue;
        if (err != 0)
            return err;
        const CImiFd infoLock(infoFd); // held until the item is in place
        bool copied = how == PlaceHow::Copy;
        switch (how) {
        case PlaceHow::Rename:
            // A plain rename would replace what it finds there.
            err = ::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, filePath.c_str(), RENAME_NOREPLACE) == 0
                      ? 0
                      : errno;
            if (err == EINVAL || err == ENOSYS) {
                err = !IsFree(filePath) ? EEXIST : ::rename(path.c_str(), filePath.c_str()) == 0 ? 0 : errno;
            }
            break;
        case PlaceHow::Link:
            err = ::link(path.c_str(), filePath.c_str()) == 0 ? 0 : errno;
            if (err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == EMLINK || err == EXDEV) {
                // A file system without hard links: a copy serves as well.
                err = CopyFile(sourceFd, item, filePath);
                copied = true;
            }
            break;
        case PlaceHow::Copy:
            err = CopyFile(sourceFd, item, filePath);
            break;
        }
        if (err != 0) {
            ::unlink(infoPath.c_str());
            if (err == EEXIST)
                continue;
            return err;
        }
        entry.filePath = filePath;
        entry.infoPath = infoPath;
        entry.copied = copied;
        (void)ImiFlushFolder(place.folder + "/files");
        (void)ImiFlushFolder(place.folder + "/info");
        return 0;
    }
    return EEXIST;
}

} // namespace

std::string EncodeTrashInfoPath(const std::string& path)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0x0F];
        }
    }
    return out;
}

HRESULT MoveToTrash(const std::string& path, TrashEntry* entry)
{
    struct stat item {};
    if (::lstat(path.c_str(), &item) != 0)
        return ErrnoResult(errno);
    TrashPlace place;
    if (!Locate(path, item, place))
        return HResultFromWin32(ERROR_ACCESS_DENIED);
    TrashEntry made;
    int err = 0;
    if (place.sameVolume) {
        // The name under files/ is checked to be free: rename would replace it.
        err = PlaceItem(path, place, PlaceHow::Rename, -1, item, made);
    } else {
        // Another volume without a trash of its own: a copy goes to the home
        // trash, and only then does the item leave its place.
        if (!S_ISREG(item.st_mode))
            return HResultFromErrno(EXDEV);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return ErrnoResult(errno);
        struct stat st {};
        if (::fstat(fd, &st) != 0 || st.st_dev != item.st_dev || st.st_ino != item.st_ino) {
            ::close(fd);
            return HResultFromWin32(ERROR_SHARING_VIOLATION);
        }
        err = PlaceItem(path, place, PlaceHow::Copy, fd, st, made);
        ::close(fd);
        if (err == 0 && ::unlink(path.c_str()) != 0) {
            err = errno;
            RemoveTrashEntry(made);
        }
    }
    if (err != 0)
        return ErrnoResult(err);
    std::string folder, name;
    if (SplitCanonical(path, folder, name))
        (void)ImiFlushFolder(folder);
    if (entry)
        *entry = made;
    return S_OK;
}

HRESULT LinkIntoTrash(const std::string& path, TrashEntry& entry, std::uint64_t device, std::uint64_t inode)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return ErrnoResult(errno);
    struct stat item {};
    if (::fstat(fd, &item) != 0) {
        const int err = errno;
        ::close(fd);
        return ErrnoResult(err);
    }
    const bool checkIdentity = device != 0 || inode != 0;
    if (!S_ISREG(item.st_mode) || (checkIdentity && (static_cast<std::uint64_t>(item.st_dev) != device ||
                                                     static_cast<std::uint64_t>(item.st_ino) != inode))) {
        ::close(fd);
        return HResultFromWin32(ERROR_SHARING_VIOLATION);
    }
    TrashPlace place;
    if (!Locate(path, item, place)) {
        ::close(fd);
        return HResultFromWin32(ERROR_ACCESS_DENIED);
    }
    TrashEntry made;
    int err = PlaceItem(path, place, place.sameVolume ? PlaceHow::Link : PlaceHow::Copy, fd, item, made);
    ::close(fd);
    if (err != 0)
        return ErrnoResult(err);
    if (!made.copied) {
        // The link names whatever the path named at that moment: it must be the
        // file that was checked.
        struct stat linked {};
        if (::lstat(made.filePath.c_str(), &linked) != 0 || linked.st_dev != item.st_dev ||
            linked.st_ino != item.st_ino) {
            RemoveTrashEntry(made);
            return HResultFromWin32(ERROR_SHARING_VIOLATION);
        }
    }
    entry = made;
    return S_OK;
}

HRESULT RemoveTrashEntry(const TrashEntry& entry)
{
    HRESULT hr = S_OK;
    if (!entry.filePath.empty() && ::unlink(entry.filePath.c_str()) != 0 && errno != ENOENT)
        hr = ErrnoResult(errno);
    if (!entry.infoPath.empty() && ::unlink(entry.infoPath.c_str()) != 0 && errno != ENOENT && Succeeded(hr))
        hr = ErrnoResult(errno);
    if (!entry.filePath.empty())
        (void)ImiFlushFolder(ParentOf(entry.filePath));
    if (!entry.infoPath.empty())
        (void)ImiFlushFolder(ParentOf(entry.infoPath));
    return hr;
}

} // namespace Platform
