#include "imilib/imifilereplace.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "imilib/imifd.h"
#include "imilib/imiio.h"

namespace IMILib {

namespace {

// mkstemp's XXXXXX.
constexpr std::size_t kTempRandomLength = 6;

// Keep the temporary name within NAME_MAX however long the target's is.
constexpr std::size_t kTempStemLength = 96;
constexpr std::string_view kTempSuffix = ".tmp";

bool IsHexDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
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

// KeepAside for a file system that renames without flags: the visible name
// is linked (never over a name that exists), then the hidden one goes.
std::string KeepAsideByLink(const std::string& path, const std::string& target)
{
    for (int n = 1; n <= kMaxKeptNames; ++n) {
        std::string kept = target + " (kept " + std::to_string(n) + ")";
        if (::link(path.c_str(), kept.c_str()) == 0) {
            (void)::unlink(path.c_str());
            return kept;
        }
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
    id.ctimeSeconds = static_cast<std::int64_t>(st.st_ctim.tv_sec);
    id.ctimeNanoseconds = static_cast<std::int64_t>(st.st_ctim.tv_nsec);
    id.valid = true;
    return id;
}

namespace {

int WalkReplacePath(const std::string& path, std::string& target, int& folderFd, bool& othersLink,
                    bool* linked = nullptr);

// 0, or EACCES when the path leads through a link the rule does not follow
// (below, with the walk).
int CheckWalkedPath(const std::string& path)
{
    std::string target;
    int folderFd = -1;
    bool othersLink = false;
    (void)WalkReplacePath(path, target, folderFd, othersLink);
    const CImiFd folder(folderFd);
    return othersLink ? EACCES : 0;
}

constexpr std::string_view kHoldMark = "old";

// The name the target is moved to while it is checked, where the file system
// cannot swap: hidden, never of the pattern of a temporary file (which a
// cleaner removes), and saying whose it is and where it belongs: ".IMIold",
// the process id and a number in hexadecimal, then the target's name. Empty
// when that is longer than a name may be.
std::string HoldName(const std::string& target)
{
    static std::atomic<unsigned> counter{0};
    const std::size_t slash = target.rfind('/');
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, "%x.%x.", static_cast<unsigned>(::getpid()), counter.fetch_add(1));
    const std::string hold = std::string(IMI_TEMP_PREFIX) + std::string(kHoldMark) + numbers + name;
    if (hold.size() > NAME_MAX)
        return std::string();
    return FolderOf(target) + "/" + hold;
}

// The process and the target's name that a name of HoldName's carries; false
// for any other name.
bool ParseHoldName(std::string_view name, pid_t& pid, std::string& target)
{
    const std::string prefix = std::string(IMI_TEMP_PREFIX) + std::string(kHoldMark);
    if (!name.starts_with(prefix))
        return false;
    name.remove_prefix(prefix.size());
    const std::size_t dot = name.find('.');
    if (dot == std::string_view::npos || !IsHexDigits(name.substr(0, dot)))
        return false;
    unsigned number = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + dot, number, 16);
    if (ec != std::errc() || end != name.data() + dot || number == 0 || number > INT_MAX)
        return false;
    name.remove_prefix(dot + 1);
    const std::size_t second = name.find('.');
    if (second == std::string_view::npos || !IsHexDigits(name.substr(0, second)))
        return false;
    name.remove_prefix(second + 1);
    if (name.empty() || name == "." || name == "..")
        return false;
    pid = static_cast<pid_t>(number);
    target = name;
    return true;
}

// Where renameat2 cannot exchange: the target moves to a hidden name (a fresh
// one, so nothing is replaced), is checked there, and the new file is linked
// under the path, which link does only while no file holds it. Whatever
// another program put at the path meanwhile stays; a file of another program
// that we moved gets its path back the same way. A kill in between leaves the
// original under the hidden name, whole, for ImiRestoreHeldFiles.
HRESULT ReplaceByLink(const std::string& newFile, const std::string& target, ImiReplaceSteps& s,
                      const std::function<HRESULT(int)>& fail)
{
    const std::string hold = HoldName(target);
    if (hold.empty())
        return fail(ENAMETOOLONG);
    // Whether the file system links at all: asked before anything moves. A
    // kill right here leaves a second name of the new file, which the next
    // cleaner knows as one.
    if (::link(newFile.c_str(), hold.c_str()) != 0) {
        const int err = errno;
        return fail(err == EPERM || err == EXDEV || err == ENOSYS || err == EOPNOTSUPP ? ENOTSUP : err);
    }
    (void)::unlink(hold.c_str());

    // Locked while it is under the hidden name (where the file system locks),
    // so that no cleaner of another process takes it for one whose
    // replacement died.
    const CImiFd held(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    if (held.Get() >= 0)
        (void)::flock(held.Get(), LOCK_EX | LOCK_NB);
    if (::rename(target.c_str(), hold.c_str()) != 0) {
        const int err = errno;
        if (err == ENOENT) {
            (void)fail(err);
            return IMI_E_TARGET_CHANGED;
        }
        return fail(err);
    }
    if (s.afterSwap)
        s.afterSwap();
    // What the original is under its hidden name, change time and all: the
    // moves below take long on a network (each a round trip), and another
    // program that writes into it meanwhile must not lose its write.
    const ImiFileIdentity heldAt = ImiGetFileIdentity(hold);
    const bool heldOpen = held.Get() >= 0 && ImiGetFileIdentity(held.Get()) == heldAt;
    const auto heldUnchanged = [&] {
        return ImiGetFileIdentity(hold) == heldAt && (!heldOpen || ImiGetFileIdentity(held.Get()) == heldAt);
    };
    if (!heldAt.SameFile(s.expected)) {
        // Another program's file: its path back, or a name of its own when
        // the path has been taken again meanwhile.
        if (::link(hold.c_str(), target.c_str()) == 0)
            (void)::unlink(hold.c_str());
        else
            s.keptPath = KeepAsideByLink(hold, target);
        if (s.beforeSwap && s.undo)
            s.undo();
        s.flushError = ImiFlushFolder(FolderOf(target));
        return IMI_E_TARGET_CHANGED;
    }
    if (::link(newFile.c_str(), target.c_str()) != 0) {
        const int err = errno;
        // The original goes back where it was, unless the path has been
        // taken meanwhile: then that file stays, and the original is kept.
        if (::link(hold.c_str(), target.c_str()) == 0) {
            (void)::unlink(hold.c_str());
            return fail(err);
        }
        s.keptPath = KeepAsideByLink(hold, target);
        if (s.beforeSwap && s.undo)
            s.undo();
        s.flushError = ImiFlushFolder(FolderOf(target));
        return err == EEXIST ? IMI_E_TARGET_CHANGED : HResultFromErrno(err);
    }
    // Looked at once more before its last name goes: a write into the
    // original since the check is kept under a name of its own, and the new
    // file keeps the path.
    if (!heldUnchanged()) {
        s.keptPath = KeepAsideByLink(hold, target);
        if (s.beforeSwap && s.undo)
            s.undo();
        // Without its temporary name the new file is not taken for one whose
        // replacement got through: a cleaner keeps a hidden name left here.
        (void)::unlink(newFile.c_str());
        s.flushError = ImiFlushFolder(FolderOf(target));
        return IMI_E_TARGET_CHANGED;
    }
    // The original's hidden name first: while the new file's own name is
    // left, a cleaner can tell that this replacement got through.
    (void)::unlink(hold.c_str());
    (void)::unlink(newFile.c_str());
    s.flushError = ImiFlushFolder(FolderOf(target));
    return S_OK;
}

} // namespace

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
    // The path is walked once more right before the swap, link by link with
    // the rule: a folder on the way that became another user's link since
    // the target was resolved would take the swap elsewhere.
    if (const int err = CheckWalkedPath(target))
        return fail(err);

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
        // A file system that cannot swap: never a rename over the target.
        if (!swapped)
            return ReplaceByLink(newFile, target, s, fail);
    }
    if (!swapped && ::rename(newFile.c_str(), target.c_str()) != 0)
        return fail(errno);
    if (swapped) {
        if (s.afterSwap)
            s.afterSwap();
        if (!ImiGetFileIdentity(newFile).SameFile(s.expected)) {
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

namespace {

// The kernel's rule for links in folders others may write in
// (fs.protected_symlinks), kept whatever the system's setting: in a sticky
// folder that everyone may write in, a link is followed only when it is ours
// or the folder owner's. Another user's link there may lead anywhere he
// likes, a file only we may write among them.
bool MayFollowLink(const struct stat& link, const struct stat& folder)
{
    if (link.st_uid == ::geteuid())
        return true;
    if ((folder.st_mode & (S_ISVTX | S_IWOTH)) != (S_ISVTX | S_IWOTH))
        return true;
    return link.st_uid == folder.st_uid;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Walks path name by name as the kernel does, with the rule above for every
// link met (the link's owner read from the link itself, its folder's from a
// descriptor of the folder it was met in, the link's text read from the
// link that was checked). Answers 0, the file the path leads to in target
// (no link left in it; a last name that does not exist yet is kept) and a
// descriptor of its folder in folderFd (O_PATH, the caller closes it); or
// EACCES with othersLink set for a link the rule keeps us from, ELOOP for
// more links than the kernel follows, or the errno of a name that cannot be
// walked. linked tells whether a link was met on the way, whatever the answer.
int WalkReplacePath(const std::string& path, std::string& target, int& folderFd, bool& othersLink,
                    bool* linked)
{
    folderFd = -1;
    othersLink = false;
    if (linked)
        *linked = false;
    std::optional<CImiFd> dir;
    std::string walked;
    std::vector<std::string> pending; // the names still to walk, the next one last
    const auto push = [&pending](std::string_view text) {
        std::vector<std::string> names;
        for (std::size_t at = 0; at <= text.size();) {
            const std::size_t slash = std::min(text.find('/', at), text.size());
            if (slash > at)
                names.emplace_back(text.substr(at, slash - at));
            at = slash + 1;
        }
        pending.insert(pending.end(), names.rbegin(), names.rend());
    };
    const auto startAt = [&](bool root) {
        if (root) {
            walked = "/";
        } else {
            char* cwd = ::getcwd(nullptr, 0);
            walked = cwd ? cwd : "";
            std::free(cwd);
        }
        dir.emplace(::open(root ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        return walked.empty() || dir->Get() < 0 ? (errno != 0 ? errno : ENOENT) : 0;
    };
    if (path.empty())
        return ENOENT;
    if (const int err = startAt(path.front() == '/'))
        return err;
    push(path);
    int hops = 0;
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (name == ".")
            continue;
        if (name == "..") {
            // No link in what is walked: its parent is its own.
            dir.emplace(::openat(dir->Get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (dir->Get() < 0)
                return errno;
            walked = FolderOf(walked);
            continue;
        }
        struct stat st {};
        if (::fstatat(dir->Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            // A link to a file that does not exist yet (a dotfiles folder's
            // link before its first save) leads to that name.
            if (errno != ENOENT || !pending.empty())
                return errno;
            st.st_mode = S_IFREG;
        }
        if (S_ISLNK(st.st_mode)) {
            if (linked)
                *linked = true;
            if (++hops > kMaxLinkHops)
                return ELOOP;
            const CImiFd link(::openat(dir->Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
            struct stat linkSt {};
            struct stat folderSt {};
            if (link.Get() < 0 || ::fstat(link.Get(), &linkSt) != 0 || ::fstat(dir->Get(), &folderSt) != 0)
                return errno;
            if (!S_ISLNK(linkSt.st_mode)) {
                pending.push_back(name); // replaced meanwhile: looked at again
                continue;
            }
            if (!MayFollowLink(linkSt, folderSt)) {
                othersLink = true;
                return EACCES;
            }
            std::vector<char> buffer(
                static_cast<std::size_t>(linkSt.st_size > 0 ? linkSt.st_size : PATH_MAX) + 1);
            const ssize_t size = ::readlinkat(link.Get(), "", buffer.data(), buffer.size());
            if (size < 0)
                return errno;
            if (size == 0 || static_cast<std::size_t>(size) >= buffer.size())
                return ENOENT; // empty, or grown since it was looked at
            const std::string_view text(buffer.data(), static_cast<std::size_t>(size));
            if (text.front() == '/') {
                if (const int err = startAt(true))
                    return err;
            }
            push(text);
            continue;
        }
        if (pending.empty()) {
            target = JoinPath(walked, name);
            folderFd = dir->Release();
            return 0;
        }
        if (!S_ISDIR(st.st_mode))
            return ENOTDIR;
        dir.emplace(::openat(dir->Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (dir->Get() < 0)
            return errno;
        walked = JoinPath(walked, name);
    }
    return EISDIR; // the path ends in a folder
}

} // namespace

std::string ImiResolveReplaceTarget(const std::string& path, int* refused, bool* othersLink)
{
    if (refused)
        *refused = 0;
    if (othersLink)
        *othersLink = false;
    // Every name on the way is looked at, not only the last: a folder that
    // is a link leads the path elsewhere as much as a file that is one.
    std::string target;
    int folderFd = -1;
    bool others = false;
    bool linked = false;
    const int err = WalkReplacePath(path, target, folderFd, others, &linked);
    const CImiFd folder(folderFd);
    // Without a link the path is the file's own; what cannot be walked there
    // the calls on the path report themselves.
    if (!linked)
        return path;
    if (err == 0)
        return target;
    if (refused)
        *refused = err;
    if (othersLink)
        *othersLink = others;
    return path;
}

namespace {

// The errno inside a result of the 0x8007xxxx form; EIO for any other failure.
int ErrnoOf(HRESULT hr)
{
    const auto code = static_cast<std::uint32_t>(hr);
    const int err = (code & 0xFFFF0000u) == 0x80070000u ? ErrnoFromWin32(code & 0xFFFFu) : 0;
    return err > 0 ? err : EIO;
}

} // namespace

int ImiCheckReplaceable(const std::string& target)
{
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISREG(st.st_mode))
        return 0; // for the caller to judge
    // Asked as the file system decides for us (modes, ACLs, a read-only mount).
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    // The superuser may write any file; one without a write bit is read-only
    // for him as it is for everyone else.
    if (::geteuid() == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    if (st.st_nlink > 1)
        return EMLINK;
    return 0;
}

unsigned ImiDefaultFileMode()
{
    // umask() would change the mask for a moment for every thread: the
    // process's status tells it without that.
    unsigned mask = 022;
    CImiFd fd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    char buffer[4096];
    const ssize_t got = fd.Get() >= 0 ? ::read(fd.Get(), buffer, sizeof buffer - 1) : -1;
    if (got > 0) {
        const std::string_view status(buffer, static_cast<std::size_t>(got));
        const std::size_t at = status.find("\nUmask:");
        if (at != std::string_view::npos) {
            std::size_t p = at + 7;
            while (p < status.size() && (status[p] == ' ' || status[p] == '\t'))
                ++p;
            unsigned parsed = 0;
            const auto [next, ec] =
                std::from_chars(status.data() + p, status.data() + status.size(), parsed, 8);
            if (ec == std::errc() && next != status.data() + p && parsed <= 0777)
                mask = parsed;
        }
    }
    return 0666u & ~mask;
}

bool ImiIsTempName(std::string_view name)
{
    const std::string_view prefix = IMI_TEMP_PREFIX;
    if (name.size() != prefix.size() + kTempRandomLength || !name.starts_with(prefix))
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

int ImiRestoreHeldFiles(const std::string& folder, std::vector<std::string>* temporaryNames)
{
    const std::string dirPath = folder.empty() ? std::string(".") : folder;
    const CImiFd dir(::open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0)
        return 0;
    struct Held {
        std::string name;
        pid_t pid = 0;
        std::string target;
    };
    std::vector<Held> held;
    // The files our temporary names name: a replacement's new file among them.
    std::set<std::pair<dev_t, ino_t>> temporaries;
    const int listFd = ::openat(dir.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!listing) {
        if (listFd >= 0)
            ::close(listFd);
        return 0;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        Held h;
        struct stat st {};
        if (ImiIsTempName(name)) {
            if (temporaryNames)
                temporaryNames->emplace_back(name);
            if (::fstatat(dir.Get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                temporaries.insert({st.st_dev, st.st_ino});
        } else if (ParseHoldName(name, h.pid, h.target)) {
            h.name = name;
            held.push_back(std::move(h));
        }
    }
    ::closedir(listing);

    int done = 0;
    const std::string base = dirPath + "/";
    for (const Held& h : held) {
        // Its replacement may still be at work: only a process that is gone
        // leaves it, and only while nobody holds its lock.
        if (::kill(h.pid, 0) == 0 || errno == EPERM)
            continue;
        const CImiFd fd(
            ::openat(dir.Get(), h.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat st {};
        struct stat named {};
        if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            continue;
        if (::fstatat(dir.Get(), h.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_dev != st.st_dev || named.st_ino != st.st_ino)
            continue;
        // A second name of a new file (the replacement was killed while it
        // asked whether the file system links): only the name goes.
        if (temporaries.count({st.st_dev, st.st_ino}) != 0) {
            done += ::unlinkat(dir.Get(), h.name.c_str(), 0) == 0;
            continue;
        }
        // The original back at its path, which link takes only while it is free.
        if (::linkat(dir.Get(), h.name.c_str(), dir.Get(), h.target.c_str(), 0) == 0) {
            (void)::unlinkat(dir.Get(), h.name.c_str(), 0);
            ++done;
            continue;
        }
        if (errno != EEXIST)
            continue;
        // The path holds the new file, still also under its temporary name:
        // the replacement got through, and the old file's name goes as it
        // would have. Any other file there stays, and the original is kept
        // beside it.
        struct stat now {};
        if (::fstatat(dir.Get(), h.target.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            temporaries.count({now.st_dev, now.st_ino}) != 0)
            done += ::unlinkat(dir.Get(), h.name.c_str(), 0) == 0;
        else if (!KeepAsideByLink(base + h.name, base + h.target).empty())
            ++done;
    }
    return done;
}

int ImiReplaceFileContents(const std::string& path, std::string_view bytes, bool* folderFlushed)
{
    if (folderFlushed)
        *folderFlushed = false;
    if (path.empty())
        return ENOENT;
    // A link on the way, the folders' as well as the file's own, is followed
    // as the kernel would in a folder others write in, and the folder it
    // leads to is held, to be checked again at the swap.
    std::string target = path;
    int walkedFd = -1;
    bool othersLink = false;
    bool linked = false;
    const int walkError = WalkReplacePath(path, target, walkedFd, othersLink, &linked);
    const CImiFd walkedFolder(walkedFd);
    if (!linked)
        target = path; // what cannot be walked there the calls on the path report
    else if (walkError != 0)
        return walkError;
    struct stat st {};
    const std::size_t slash = target.rfind('/');
    const std::string folder = FolderOf(target);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    if (name.empty())
        return EISDIR;

    // A link we could not follow to its end is never renamed over: it would
    // stop being a link.
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
        return ELOOP;
    bool exists = false;
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return EISDIR;
        exists = S_ISREG(st.st_mode);
    }
    // A file the user made read-only stays as it is, and one with a second
    // name would lose it to the new file: both are refused, as for photos.
    if (const int err = exists ? ImiCheckReplaceable(target) : 0)
        return err;

    // Our temporary pattern, locked while it exists: a cleaner knows it.
    CImiStreamFileIo file;
    if (const HRESULT hr = file.OpenTemporary(folder, IMI_TEMP_PREFIX); Failed(hr))
        return ErrnoOf(hr);
    const int fd = file.GetDescriptor();
    struct stat made {};
    if (::fstat(fd, &made) != 0) {
        const int err = errno;
        (void)file.Discard();
        return err;
    }
    ImiFileIdentity expected;
    if (exists) {
        // The old file's attributes as far as they can be read; its mode at least.
        CImiFd old(::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
        struct stat oldSt {};
        if (old.Get() >= 0 && ::fstat(old.Get(), &oldSt) == 0 && oldSt.st_ino == st.st_ino &&
            oldSt.st_dev == st.st_dev) {
            (void)ImiCopyFileAttributes(old.Get(), fd);
            expected = ImiGetFileIdentity(oldSt);
        } else {
            (void)::fchmod(fd, st.st_mode & 07777); // a file system without modes keeps its own
        }
    } else {
        (void)::fchmod(fd, ImiDefaultFileMode());
    }
    HRESULT hr = file.WriteBytes(bytes.data(), bytes.size());
    if (Succeeded(hr))
        hr = file.Commit();
    int err = Failed(hr) ? ErrnoOf(hr) : 0;
    // Only the file whose attributes were taken is replaced: one that another
    // program put there meanwhile stays.
    ImiReplaceSteps steps;
    steps.expected = expected;
    if (linked && walkedFolder.Get() >= 0) {
        // The names on the way to the link's file were walked once: the
        // folder's path must still lead to the folder found then, and the
        // new file must be in it, or a name swapped meanwhile would take
        // the replacement somewhere else.
        const std::string tempName = file.GetPath().substr(file.GetPath().rfind('/') + 1);
        steps.beforeSwap = [&, tempName]() -> HRESULT {
            struct stat walked {};
            struct stat now {};
            struct stat there {};
            if (::fstat(walkedFolder.Get(), &walked) != 0 || ::stat(folder.c_str(), &now) != 0 ||
                walked.st_dev != now.st_dev || walked.st_ino != now.st_ino ||
                ::fstatat(walkedFolder.Get(), tempName.c_str(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
                there.st_dev != made.st_dev || there.st_ino != made.st_ino)
                return IMI_E_TARGET_CHANGED;
            return S_OK;
        };
    }
    if (!err) {
        hr = ImiReplaceFile(file.GetPath(), target, &steps);
        if (hr == IMI_E_TARGET_CHANGED)
            err = EBUSY;
        else if (Failed(hr))
            err = steps.error != 0 ? steps.error : EIO;
    }
    if (err) {
        (void)file.Discard();
        return err;
    }
    if (folderFlushed)
        *folderFlushed = steps.flushError == 0;
    return 0;
}

} // namespace IMILib
