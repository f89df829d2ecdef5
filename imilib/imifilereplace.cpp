#include "imilib/imifilereplace.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "imilib/imifd.h"

namespace IMILib {

namespace {

// Keep the temporary name within NAME_MAX however long the target's is.
constexpr std::size_t kTempStemLength = 96;
constexpr std::string_view kTempSuffix = ".tmp";

bool IsHexDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

int CreateTempBeside(const std::string& folder, const std::string& name, std::string& tempPath)
{
    static std::atomic<unsigned> counter{0};
    const std::string stem = name.substr(0, kTempStemLength);
    for (int attempt = 0; attempt < 100; ++attempt) {
        timespec ts{};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        char suffix[64];
        std::snprintf(suffix, sizeof suffix, ".%x.%x%lx.tmp", static_cast<unsigned>(::getpid()),
                      counter.fetch_add(1), static_cast<unsigned long>(ts.tv_nsec));
        tempPath = folder + "/." + stem + suffix;
        // 0666 lets the umask decide, as for any new file of the user's.
        const int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// As the kernel's limit on the links followed in one path.
constexpr int kMaxLinkHops = 40;

constexpr const char* kAclAccess = "system.posix_acl_access";
constexpr const char* kAclDefault = "system.posix_acl_default";

// The attributes a replacement carries over: the ones an ordinary program may
// read and write.
bool IsCarriedAttribute(std::string_view name)
{
    return name.starts_with("user.") || name == kAclAccess || name == kAclDefault;
}

bool IsUnsupported(int err)
{
    return err == ENOTSUP || err == EOPNOTSUPP;
}

// The names of a file's extended attributes: none on a file system that keeps
// none. 0 or the errno.
int ListAttributes(int fd, std::vector<std::string>& names)
{
    names.clear();
    std::vector<char> buffer;
    for (;;) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0)
            return IsUnsupported(errno) ? 0 : errno;
        if (size == 0)
            return 0;
        buffer.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::flistxattr(fd, buffer.data(), buffer.size());
        if (got >= 0) {
            buffer.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) // ERANGE: the list grew meanwhile
            return errno;
    }
    for (std::size_t at = 0; at < buffer.size();) {
        const std::string name(buffer.data() + at);
        at += name.size() + 1;
        if (!name.empty())
            names.push_back(name);
    }
    return 0;
}

// One attribute's value; 0, ENODATA when it went meanwhile, or the errno.
int GetAttribute(int fd, const std::string& name, std::vector<char>& value)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return errno;
        value.resize(static_cast<std::size_t>(size));
        const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
        if (got >= 0) {
            value.resize(static_cast<std::size_t>(got));
            return 0;
        }
        if (errno != ERANGE)
            return errno;
    }
}

} // namespace

int ImiCopyFileAttributes(int fromFd, int toFd)
{
    struct stat from {};
    if (::fstat(fromFd, &from) != 0)
        return errno;
    // Our new file lets us write its attributes until they are all set.
    (void)::fchmod(toFd, S_IRUSR | S_IWUSR);

    std::vector<std::string> names;
    int err = ListAttributes(fromFd, names);
    // The user's attributes first: an ACL may take our own write permission away.
    std::stable_partition(names.begin(), names.end(),
                          [](const std::string& name) { return name.starts_with("user."); });
    bool accessAcl = false;
    std::vector<char> value;
    for (const std::string& name : names) {
        if (!IsCarriedAttribute(name))
            continue;
        int failed = GetAttribute(fromFd, name, value);
        if (failed == ENODATA)
            continue;
        if (failed == 0 && ::fsetxattr(toFd, name.c_str(), value.data(), value.size(), 0) != 0)
            failed = errno;
        if (failed != 0 && err == 0)
            err = failed;
        accessAcl = accessAcl || name == kAclAccess;
    }
    // An ACL the new file inherited from its folder that the old one lacks.
    if (!accessAcl && ::fremovexattr(toFd, kAclAccess) != 0 && errno != ENODATA && !IsUnsupported(errno) &&
        err == 0)
        err = errno;

    // Owner and group as far as we may: only the superuser gives a file away,
    // its owner may still give it one of his groups.
    struct stat to {};
    if (::fstat(toFd, &to) == 0 && (to.st_uid != from.st_uid || to.st_gid != from.st_gid) &&
        ::fchown(toFd, from.st_uid, from.st_gid) != 0 && to.st_gid != from.st_gid)
        (void)::fchown(toFd, static_cast<uid_t>(-1), from.st_gid);
    // Last: a change of owner clears the set-id bits. A file system without
    // modes keeps its own.
    (void)::fchmod(toFd, from.st_mode & 07777);
    return err;
}

bool ImiIsReplaceTempName(std::string_view name, std::string_view targetName)
{
    // "." stem "." pid "." counter and time ".tmp", the numbers in hexadecimal.
    const std::string prefix = "." + std::string(targetName.substr(0, kTempStemLength)) + ".";
    if (!name.starts_with(prefix) || !name.ends_with(kTempSuffix))
        return false;
    const std::string_view numbers =
        name.substr(prefix.size(), name.size() - prefix.size() - kTempSuffix.size());
    const std::size_t dot = numbers.find('.');
    return dot != std::string_view::npos && IsHexDigits(numbers.substr(0, dot)) &&
           IsHexDigits(numbers.substr(dot + 1));
}

std::string ImiResolveReplaceTarget(const std::string& path)
{
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) != 0 || !S_ISLNK(lst.st_mode))
        return path;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        std::string target(real);
        std::free(real);
        return target;
    }
    // A link to a file that does not exist yet (a dotfiles folder's link
    // before its first save): the name it leads to, link by link, each
    // relative one read from its link's folder.
    std::string current = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        // The end of the chain; a name that cannot be written fails the write.
        if (::lstat(current.c_str(), &lst) != 0)
            return current;
        if (!S_ISLNK(lst.st_mode))
            return current;
        std::vector<char> buffer(static_cast<std::size_t>(lst.st_size > 0 ? lst.st_size : PATH_MAX) + 1);
        const ssize_t size = ::readlink(current.c_str(), buffer.data(), buffer.size());
        if (size <= 0 || static_cast<std::size_t>(size) >= buffer.size())
            return path;
        const std::string next(buffer.data(), static_cast<std::size_t>(size));
        if (next.front() == '/') {
            current = next;
        } else {
            const std::size_t slash = current.rfind('/');
            current = slash == std::string::npos ? next : current.substr(0, slash + 1) + next;
        }
    }
    return path; // a loop, or a chain too long to be meant
}

int ImiReplaceFileContents(const std::string& path, std::string_view bytes, bool* folderFlushed)
{
    if (folderFlushed)
        *folderFlushed = false;
    if (path.empty())
        return ENOENT;
    const std::string target = ImiResolveReplaceTarget(path);
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos
                                   ? std::string(".")
                                   : (slash == 0 ? std::string("/") : target.substr(0, slash));
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty())
        return EISDIR;

    struct stat st {};
    // A link we could not follow to its end is never renamed over: it would
    // stop being a link.
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return ELOOP;
    bool keepMode = false;
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        keepMode = S_ISREG(st.st_mode);
    }

    std::string tempPath;
    CImiFd fd(CreateTempBeside(folder, name, tempPath));
    if (fd.Get() < 0)
        return errno;

    int err = 0;
    if (keepMode) {
        // The old file's attributes as far as they can be read; its mode at least.
        CImiFd old(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
        struct stat oldSt {};
        if (old.Get() >= 0 && ::fstat(old.Get(), &oldSt) == 0 && oldSt.st_ino == st.st_ino &&
            oldSt.st_dev == st.st_dev)
            (void)ImiCopyFileAttributes(old.Get(), fd.Get());
        else
            (void)::fchmod(fd.Get(), st.st_mode & 07777); // a file system without modes keeps its own
    }
    for (std::size_t done = 0; done < bytes.size() && !err;) {
        const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno != EINTR)
                err = errno;
        } else if (n == 0) {
            err = EIO;
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
    if (!err && ::fsync(fd.Get()) != 0)
        err = errno;
    if (fd.Close() != 0 && !err && errno != EINTR)
        err = errno;
    if (!err && ::rename(tempPath.c_str(), target.c_str()) != 0)
        err = errno;
    if (err) {
        ::unlink(tempPath.c_str());
        return err;
    }

    // The rename itself is durable only once the folder is flushed.
    CImiFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const bool flushed = dir.Get() >= 0 && ::fsync(dir.Get()) == 0;
    if (folderFlushed)
        *folderFlushed = flushed;
    return 0;
}

} // namespace IMILib
