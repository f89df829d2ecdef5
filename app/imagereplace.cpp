#include "app/imagereplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/batchoperation.h"
#include "app/platform/errortext.h"
#include "app/platform/trash.h"
#include "app/tempfiles.h"
#include "imilib/imifd.h"
#include "imilib/imifilereplace.h"
#include "res/resource.h"
#include "res/stringtable.h"

using namespace IMILib;

namespace {

ReplaceImageHook& CurrentReplaceImageHook()
{
    static ReplaceImageHook hook;
    return hook;
}

constexpr int kOpenToRead = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

// The system's text of an errno, as the batch report gives it.
std::string ErrnoReason(int err)
{
    return GetErrorText(static_cast<std::uint32_t>(HResultFromErrno(err)));
}

// The original's attributes for the new file, the original checked once more
// through the descriptor they are read from.
HRESULT TakeOverAttributes(const std::string& target, const std::string& newFile,
                           const ImiFileIdentity& original)
{
    const CImiFd from(::open(target.c_str(), kOpenToRead));
    struct stat st {};
    if (from.Get() < 0 || ::fstat(from.Get(), &st) != 0)
        return errno == ENOENT ? APP_E_FILE_CHANGED : HResultFromErrno(errno);
    if (ImiGetFileIdentity(from.Get()) != original)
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

} // namespace

std::string GetReplaceFolder(const std::string& target)
{
    const std::size_t slash = target.rfind('/');
    return slash == std::string::npos ? std::string("./") : target.substr(0, slash + 1);
}

unsigned GetDefaultFileMode()
{
    return ImiDefaultFileMode();
}

HRESULT CheckLinksOnTheWay(const std::string& path, std::string* reason, std::string* resolved)
{
    int refused = 0;
    bool othersLink = false;
    std::string target = ImiResolveReplaceTarget(path, &refused, &othersLink);
    if (resolved)
        *resolved = std::move(target);
    if (refused == 0)
        return S_OK;
    if (reason) {
        struct stat st {};
        const bool fileIsLink = ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        *reason = !othersLink ? ErrnoReason(refused)
                              : LoadResString(fileIsLink ? IDS_BATCH_LINK_NOT_FOLLOWED
                                                         : IDS_BATCH_FOLDER_LINK_NOT_FOLLOWED);
    }
    return HResultFromErrno(refused);
}

HRESULT CheckReplaceTarget(const std::string& target, std::string* reason)
{
    const auto refuse = [reason](HRESULT result, std::string why) {
        if (reason)
            *reason = std::move(why);
        return result;
    };
    // A link on the way that the resolution did not follow: why, in words.
    std::string resolved;
    if (const HRESULT hr = CheckLinksOnTheWay(target, reason, &resolved); Failed(hr))
        return hr;
    // A link that leads somewhere now was changed since it was resolved.
    if (resolved != target)
        return refuse(APP_E_FILE_CHANGED, LoadResString(IDS_BATCH_CHANGED_REASON));
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0)
        return refuse(HResultFromErrno(errno), ErrnoReason(errno));
    int err = 0;
    if (!S_ISREG(st.st_mode))
        err = ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 ? 0 : errno;
    else
        err = ImiCheckReplaceable(target);
    if (err == EMLINK)
        return refuse(APP_E_FILE_HAS_LINKS, LoadResString(IDS_BATCH_HAS_LINKS_REASON));
    if (err == EACCES || err == EPERM) {
        // A mode without any write bit is the user's mark that the file stays as it is.
        const bool readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
        return refuse(HResultFromErrno(err),
                      LoadResString(readOnly ? IDS_BATCH_FILE_READ_ONLY : IDS_BATCH_FILE_NOT_WRITABLE));
    }
    if (err != 0)
        return refuse(HResultFromErrno(err), ErrnoReason(err));
    // The new file is made beside the old one and renamed over it.
    return CheckFolderWritable(GetReplaceFolder(target), reason);
}

HRESULT CheckFolderWritable(const std::string& folder, std::string* reason)
{
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
        return S_OK;
    const HRESULT result = HResultFromErrno(errno);
    if (reason)
        *reason = NewFileReason(result);
    return result;
}

std::string NewFileReason(HRESULT result)
{
    if (result == HResultFromErrno(EACCES) || result == HResultFromErrno(EPERM))
        return LoadResString(IDS_BATCH_FOLDER_NOT_WRITABLE);
    return GetErrorText(static_cast<std::uint32_t>(result));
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
                         const ImiFileIdentity& original, bool toTrash, std::string* keptPath)
{
    if (keptPath)
        keptPath->clear();
    const auto runHook = [&](ReplaceStage stage) {
        if (const ReplaceImageHook& hook = CurrentReplaceImageHook())
            hook(target, stage);
    };
    runHook(ReplaceStage::Start);
    // Only the file that was read is ever replaced.
    if (!original.valid)
        return APP_E_FILE_CHANGED;

    Platform::TrashEntry entry;
    const auto undoTrash = [&] {
        if (toTrash)
            Platform::RemoveTrashEntry(entry); // the original never left its place
    };
    CTempFolderHold hold;
    ImiReplaceSteps steps;
    steps.expected = original;
    steps.beforeSwap = [&]() -> HRESULT {
        // Whatever the file system keeps beside the bytes goes with them.
        if (const HRESULT hr = TakeOverAttributes(target, newFile, original); Failed(hr))
            return hr;
        // Between the swap and its check the file that left the path sits
        // under our temporary name without our lock: no cleaner may take the
        // folder's temporaries meanwhile. Taken before the Trash's link, which
        // moves the original's change time: a refusal leaves it untouched.
        if (hold.Take(GetReplaceFolder(target)) == EWOULDBLOCK)
            return HResultFromErrno(EWOULDBLOCK);
        if (toTrash) {
            const HRESULT hr = Platform::LinkIntoTrash(target, entry, original.device, original.inode);
            if (hr == HResultFromWin32(ERROR_SHARING_VIOLATION))
                return APP_E_FILE_CHANGED;
            if (Failed(hr))
                return hr;
        }
        runHook(ReplaceStage::BeforeSwap);
        return S_OK;
    };
    steps.undo = undoTrash;
    steps.afterSwap = [&] { runHook(ReplaceStage::AfterSwap); };
    const HRESULT hr = ImiReplaceFile(newFile, target, &steps);
    if (keptPath)
        *keptPath = steps.keptPath;
    if (hr == IMI_E_TARGET_CHANGED)
        return APP_E_FILE_CHANGED;
    if (Failed(hr))
        return hr;
    return steps.flushError != 0 ? HResultFromErrno(steps.flushError) : S_OK;
}

ReplaceImageHook SetReplaceImageHook(ReplaceImageHook hook)
{
    return std::exchange(CurrentReplaceImageHook(), std::move(hook));
}
