#include "app/imagereplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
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

HRESULT CheckReplaceTarget(const std::string& target)
{
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0)
        return HResultFromErrno(errno);
    if (!S_ISREG(st.st_mode))
        return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0 ? S_OK : HResultFromErrno(errno);
    const int err = ImiCheckReplaceable(target);
    if (err == EMLINK)
        return APP_E_FILE_HAS_LINKS;
    return err != 0 ? HResultFromErrno(err) : S_OK;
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
        if (const ReplaceImageHook& hook = Hook())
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
    return std::exchange(Hook(), std::move(hook));
}
