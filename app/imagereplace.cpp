#include "app/imagereplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>

#include "app/batchoperation.h"
#include "app/platform/trash.h"
#include "app/tempfiles.h"
#include "imilib/imifd.h"
#include "imilib/imifilereplace.h"

using namespace IMILib;

namespace {

ReplaceImageHook& Hook()
{
    static ReplaceImageHook hook;
    return hook;
}

constexpr int kOpenToRead = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
// Names tried for a file kept aside.
constexpr int kMaxKeptNames = 1000;

ReplaceIdentity IdentityOf(const struct stat& st)
{
    ReplaceIdentity id;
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

// The original's attributes for the new file, the original checked once more
// through the descriptor they are read from.
HRESULT TakeOverAttributes(const std::string& target, const std::string& newFile,
                           const ReplaceIdentity& original)
{
    const CImiFd from(::open(target.c_str(), kOpenToRead));
    struct stat st {};
    if (from.Get() < 0 || ::fstat(from.Get(), &st) != 0)
        return errno == ENOENT ? APP_E_FILE_CHANGED : HResultFromErrno(errno);
    if (IdentityOf(st) != original)
        return APP_E_FILE_CHANGED;
    if (st.st_nlink > 1)
        return APP_E_FILE_HAS_LINKS;
    const CImiFd to(::open(newFile.c_str(), kOpenToRead));
    if (to.Get() < 0)
        return HResultFromErrno(errno);
    if (const int err = ImiCopyFileAttributes(from.Get(), to.Get()))
        return HResultFromErrno(err);
    return S_OK;
}

// Gives the file at path (a file of another program under our temporary name)
// the visible name "<target's name> (kept N)" beside target, never over a
// name that exists. The file system swapped names, so it renames with flags.
void KeepAside(const std::string& path, const std::string& target, std::string* keptPath)
{
    for (int n = 1; n <= kMaxKeptNames; ++n) {
        const std::string kept = target + " (kept " + std::to_string(n) + ")";
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, kept.c_str(), RENAME_NOREPLACE) == 0) {
            if (keptPath)
                *keptPath = kept;
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

} // namespace

std::string GetReplaceFolder(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1);
}

HRESULT FlushFolder(const std::string& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return HResultFromErrno(errno);
    HRESULT hr = S_OK;
    while (::fsync(fd) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EINVAL && errno != EROFS)
            hr = HResultFromErrno(errno);
        break;
    }
    ::close(fd);
    return hr;
}

unsigned GetDefaultFileMode()
{
    // umask() would change the mask for a moment for every thread: the
    // process's status tells it without that.
    unsigned mask = 022;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            std::size_t at = 6;
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
                ++at;
            unsigned parsed = 0;
            const auto [end, ec] = std::from_chars(line.data() + at, line.data() + line.size(), parsed, 8);
            if (ec == std::errc() && end != line.data() + at && parsed <= 0777)
                mask = parsed;
            break;
        }
    }
    return 0666u & ~mask;
}

ReplaceIdentity GetReplaceIdentity(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return ReplaceIdentity();
    return IdentityOf(st);
}

HRESULT CheckReplaceTarget(const std::string& target)
{
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0)
        return HResultFromErrno(errno);
    // Asked as the file system decides for us (modes, ACLs, a read-only mount).
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        return HResultFromErrno(errno);
    // The superuser may write any file; one without a write bit is read-only
    // for him as it is for everyone else.
    if (::geteuid() == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return HResultFromErrno(EACCES);
    if (S_ISREG(st.st_mode) && st.st_nlink > 1)
        return APP_E_FILE_HAS_LINKS;
    return S_OK;
}

int CarryOverAttributes(const std::string& original, const std::string& newFile)
{
    const CImiFd to(::open(newFile.c_str(), kOpenToRead));
    if (to.Get() < 0)
        return errno;
    if (original.empty())
        return ::fchmod(to.Get(), GetDefaultFileMode()) == 0 ? 0 : errno;
    const CImiFd from(::open(original.c_str(), kOpenToRead));
    if (from.Get() >= 0)
        return ImiCopyFileAttributes(from.Get(), to.Get());
    // A file we may not read: its mode at least.
    const int err = errno;
    struct stat st {};
    if (::stat(original.c_str(), &st) == 0)
        (void)::fchmod(to.Get(), st.st_mode & 07777);
    return err;
}

HRESULT ReplaceImageFile(const std::string& newFile, const std::string& target,
                         const ReplaceIdentity& original, bool toTrash, std::string* keptPath)
{
    if (keptPath)
        keptPath->clear();
    const auto runHook = [&](ReplaceStage stage) {
        if (const ReplaceImageHook& hook = Hook())
            hook(target, stage);
    };
    runHook(ReplaceStage::Start);
    if (!original.valid || GetReplaceIdentity(target) != original)
        return APP_E_FILE_CHANGED;
    // Whatever the file system keeps beside the bytes goes with them.
    if (const HRESULT hr = TakeOverAttributes(target, newFile, original); Failed(hr))
        return hr;
    Platform::TrashEntry entry;
    if (toTrash) {
        const HRESULT hr = Platform::LinkIntoTrash(target, entry, original.device, original.inode);
        if (hr == HResultFromWin32(ERROR_SHARING_VIOLATION))
            return APP_E_FILE_CHANGED;
        if (Failed(hr))
            return hr;
    }
    const auto undoTrash = [&] {
        if (toTrash)
            Platform::RemoveTrashEntry(entry); // the original never left its place
    };

    // A swap leaves the file that was at the path under the new file's name,
    // where it can be checked: a program that replaced the original after the
    // check above gets its file back instead of losing it. Until it has, that
    // file sits under our temporary name without our lock: no cleaner may
    // take the folder's temporaries meanwhile.
    CTempFolderHold hold;
    if (hold.Take(GetReplaceFolder(target)) == EWOULDBLOCK) {
        undoTrash();
        return HResultFromErrno(EWOULDBLOCK);
    }
    runHook(ReplaceStage::BeforeSwap);
    bool swapped = ::renameat2(AT_FDCWD, newFile.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0;
    if (!swapped) {
        const int err = errno;
        if (err != EINVAL && err != ENOSYS && err != ENOTSUP && err != EOPNOTSUPP) {
            undoTrash();
            // The original went away since the check, while the new file is still there.
            if (err == ENOENT && !GetReplaceIdentity(target).valid && GetReplaceIdentity(newFile).valid)
                return APP_E_FILE_CHANGED;
            return HResultFromErrno(err);
        }
        // A file system that cannot swap: the check above has to do.
        if (::rename(newFile.c_str(), target.c_str()) != 0) {
            const int renameErr = errno;
            undoTrash();
            return HResultFromErrno(renameErr);
        }
    }
    if (swapped) {
        runHook(ReplaceStage::AfterSwap);
        if (GetReplaceIdentity(newFile) != original) {
            if (::renameat2(AT_FDCWD, newFile.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
                undoTrash();
                return APP_E_FILE_CHANGED;
            }
            // Not swapped back: the new file keeps the path, the other
            // program's file gets a name of its own that no cleaner takes;
            // the Trash entry is the original's and stays.
            KeepAside(newFile, target, keptPath);
            (void)FlushFolder(GetReplaceFolder(target));
            return APP_E_FILE_CHANGED;
        }
        // The original's old name; its content lives on in the Trash when it
        // was sent there. A name left behind costs nothing but room.
        (void)::unlink(newFile.c_str());
    }
    return FlushFolder(GetReplaceFolder(target));
}

ReplaceImageHook SetReplaceImageHook(ReplaceImageHook hook)
{
    return std::exchange(Hook(), std::move(hook));
}
