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
#include <utility>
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

// Names tried for a file kept aside.
constexpr int kMaxKeptNames = 1000;

// Gives the file at path (a file of another program under our temporary name)
// the visible name "<target's name> (kept N)" beside target, never over a
// name that exists. The file system swapped names, so it renames with flags.
std::string KeepAside(const std::string& path, const std::string& target)
{
    for (int n = 1; n <= kMaxKeptNames; ++n) {
        std::string kept = target + " (kept " + std::to_string(n) + ")";
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0)
            return kept;
        if (errno != EEXIST)
            break;
    }
    return std::string();
}

std::string FolderOf(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? std::string(".")
                                      : (slash == 0 ? std::string("/") : target.substr(0, slash));
}

} // namespace

int WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

int ImiFlushFolder(const std::string& folder)
{
    CImiFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Get() < 0)
        return errno;
    while (::fsync(fd.Get()) != 0) {
        if (errno == EINTR)
            continue;
        return errno == EINVAL || errno == EROFS ? 0 : errno;
    }
    return 0;
}

ImiFileIdentity ImiGetFileIdentity(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return ImiFileIdentity();
    return ImiGetFileIdentity(st);
}

ImiFileIdentity ImiGetFileIdentity(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return ImiFileIdentity();
    return ImiGetFileIdentity(st);
}

ImiFileIdentity ImiGetFileIdentity(const struct stat& st)
{
    ImiFileIdentity id;
    if (!S_ISREG(st.st_mode))
        return id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.mtimeSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    id.mtimeNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    id.valid = true;
    return id;
}

HRESULT ImiReplaceFile(const std::string& newFile, const std::string& target, ImiReplaceSteps* steps)
{
    ImiReplaceSteps none;
    ImiReplaceSteps& s = steps ? *steps : none;
    s.keptPath.clear();
    s.error = 0;
    s.flushError = 0;
    const bool checked = s.expected.valid;
    if (checked && ImiGetFileIdentity(target) != s.expected)
        return IMI_E_TARGET_CHANGED;
    if (s.beforeSwap) {
        if (const HRESULT hr = s.beforeSwap(); Failed(hr))
            return hr;
    }
    const auto fail = [&](int err) {
        s.error = err;
        if (s.beforeSwap && s.undo)
            s.undo();
        return HResultFromErrno(err);
    };

    // A swap leaves the file that was at the path under the new file's name,
    // where it can be checked: a program that replaced the original after the
    // check above gets its file back instead of losing it.
    bool swapped = false;
    if (checked) {
        swapped = ::renameat2(AT_FDCWD, newFile.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0;
        const int err = swapped ? 0 : errno;
        if (!swapped && err != EINVAL && err != ENOSYS && err != ENOTSUP && err != EOPNOTSUPP) {
            // The original went away since the check, while the new file is still there.
            if (err == ENOENT && !ImiGetFileIdentity(target).valid && ImiGetFileIdentity(newFile).valid) {
                (void)fail(err);
                return IMI_E_TARGET_CHANGED;
            }
            return fail(err);
        }
    }
    // A file system that cannot swap: the check above has to do.
    if (!swapped && ::rename(newFile.c_str(), target.c_str()) != 0)
        return fail(errno);
    if (swapped) {
        if (s.afterSwap)
            s.afterSwap();
        if (ImiGetFileIdentity(newFile) != s.expected) {
            if (::renameat2(AT_FDCWD, newFile.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
                if (s.beforeSwap && s.undo)
                    s.undo();
                return IMI_E_TARGET_CHANGED;
            }
            // Not swapped back: the new file keeps the path, the other
            // program's file gets a name of its own; what beforeSwap did stays.
            s.keptPath = KeepAside(newFile, target);
            s.flushError = ImiFlushFolder(FolderOf(target));
            return IMI_E_TARGET_CHANGED;
        }
        // The original's old name. A name left behind costs nothing but room.
        (void)::unlink(newFile.c_str());
    }
    // The rename itself is durable only once the folder is flushed.
    s.flushError = ImiFlushFolder(FolderOf(target));
    return S_OK;
}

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
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict" // GCC 12 warns falsely inside std::string here
    const std::string prefix = "." + std::string(targetName.substr(0, kTempStemLength)) + ".";
#pragma GCC diagnostic pop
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
    const std::string folder = FolderOf(target);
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
    int err = WriteAll(fd.Get(), bytes.data(), bytes.size());
    if (!err && ::fsync(fd.Get()) != 0)
        err = errno;
    if (fd.Close() != 0 && !err && errno != EINTR)
        err = errno;
    ImiReplaceSteps steps;
    if (!err && Failed(ImiReplaceFile(tempPath, target, &steps)))
        err = steps.error != 0 ? steps.error : EIO;
    if (err) {
        ::unlink(tempPath.c_str());
        return err;
    }
    if (folderFlushed)
        *folderFlushed = steps.flushError == 0;
    return 0;
}

} // namespace IMILib
