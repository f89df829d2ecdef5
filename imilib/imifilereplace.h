// The one way a file is replaced, so that a reader never sees half a file and
// the file is never lost: a complete, flushed new file beside the target takes
// the target's name in one step (ImiReplaceFile), then the folder is flushed.
// ImiReplaceFileContents does all of it for bytes held in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "imilib/imitypes.h"

struct stat;

namespace IMILib {

// The hidden prefix of every temporary name the program makes beside the
// user's files; the library's own ones, too, so that one cleaner knows them.
inline constexpr const char* IMI_TEMP_PREFIX = ".IMI";

// Writes all size bytes, going on after short writes and EINTR. 0, or the
// errno (EIO for a write that wrote nothing). It calls nothing but write,
// which is async-signal-safe, so that crash handlers and freshly forked
// children may use it: keep it so.
int WriteAll(int fd, const void* data, std::size_t size);

// Flushes a folder's entries to the disk (a rename is durable only then). A
// file system that cannot flush folders counts as done. 0 or the errno.
int ImiFlushFolder(const std::string& folder);

// What a file was when it was read: a file replaced by another one (another
// inode) or rewritten in place (size, modification time, or the change time,
// which every write and every change of the modification time moves and no
// program can put back) since then is no longer the file that was read.
struct ImiFileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t mtimeSeconds = 0;
    std::int64_t mtimeNanoseconds = 0;
    std::int64_t ctimeSeconds = 0;
    std::int64_t ctimeNanoseconds = 0;
    bool valid = false;

    bool operator==(const ImiFileIdentity&) const = default;
    // The same file with the same bytes, whatever its change time: a rename
    // or a new link, our own among them, moves that time too.
    bool SameFile(const ImiFileIdentity& other) const
    {
        return valid == other.valid && device == other.device && inode == other.inode && size == other.size &&
               mtimeSeconds == other.mtimeSeconds && mtimeNanoseconds == other.mtimeNanoseconds;
    }
};
// The identity of the regular file at path (not following a final link);
// valid is false when there is none.
ImiFileIdentity ImiGetFileIdentity(const std::string& path);
// The identity of an open file.
ImiFileIdentity ImiGetFileIdentity(int fd);
// The identity a stat answer describes.
ImiFileIdentity ImiGetFileIdentity(const struct stat& st);

// The target was not the file expected (or went) when it was to be replaced.
constexpr HRESULT IMI_E_TARGET_CHANGED = MakeHResult(0x80040273);

// What ImiReplaceFile checks and does around its swap; every part may stay empty.
struct ImiReplaceSteps {
    // The file the target must still be; when valid, the target is checked
    // before and after the swap.
    ImiFileIdentity expected;
    // After the check, right before the swap: a failure ends the replacement
    // with that code, nothing changed.
    std::function<HRESULT()> beforeSwap;
    // Takes back what beforeSwap did when the new file did not take the path.
    std::function<void()> undo;
    // Right after a swap, before the file that left the path is checked.
    std::function<void()> afterSwap;

    // Out: where another program's file met in the swap was kept, or empty.
    std::string keptPath;
    // Out: the errno of the system call that failed, or 0.
    int error = 0;
    // Out: the folder flush's errno, or 0 (the new file is in place either way).
    int flushError = 0;
};

// Gives target's path to the complete, flushed and closed file newFile (in
// target's folder, or in a folder of ours inside it):
// 1. with an expected identity, target must still be that file, else
//    IMI_E_TARGET_CHANGED and nothing happens;
// 2. steps->beforeSwap runs;
// 3. with an expected identity, newFile and target swap places in one step;
//    should the file that left the path not be the expected one after all,
//    they swap back and the answer is IMI_E_TARGET_CHANGED, or, when even that
//    fails, newFile keeps the path and the other file is kept beside it as
//    "<target> (kept N)" (steps->keptPath); otherwise the old file's name
//    goes. Where the file system cannot swap (FUSE, NFS, SMB), nothing is
//    ever renamed over the target: it moves to a hidden name of ours, is
//    checked there, and newFile is linked under the path only while no file
//    holds it (link never replaces); a file that was not the expected one
//    gets its path back the same way, or a "(kept N)" name. Before its hidden
//    name goes, the original is looked at once more (through the descriptor
//    held on it: size, modification and change time): one another program
//    wrote into meanwhile is kept as "<target> (kept N)", newFile keeps the
//    path, and the answer is IMI_E_TARGET_CHANGED. The path is then
//    empty for the moment between the two calls; a kill in that moment
//    leaves the original for ImiRestoreHeldFiles. A file system that cannot
//    link either is refused (ENOTSUP), and so is a target whose name leaves
//    no room for the hidden one (ENAMETOOLONG), nothing changed. Without an
//    expected identity, a plain rename;
// 4. the folder is flushed (steps->flushError).
// Right before the swap (after beforeSwap), the target's path is walked once
// more with the rule of ImiResolveReplaceTarget: one that now leads through a
// link the rule does not follow is refused with EACCES (steps->error).
// On every other failure target is left as it was, newFile stays where it
// is, and steps->undo runs when beforeSwap had run. S_OK or the failure's code.
HRESULT ImiReplaceFile(const std::string& newFile, const std::string& target,
                       ImiReplaceSteps* steps = nullptr);

// The file a replacement writes: the file a symbolic link names (the link stays
// a link), also one that does not exist yet (a dangling link is followed link
// by link), else the path itself. Every name on the way is looked at, so a
// folder that is a link counts as much as a file that is one (a path without
// any link answers itself unchanged). Links are followed only where the kernel's
// rule for sticky folders (fs.protected_symlinks) would follow them, whatever
// the system's setting: in a sticky folder everyone may write in, only the
// user's own links and those of the folder's owner; another user's link
// there could lead to any file the user may write. A link that is not
// followed answers itself, with refused (when given) set to the errno:
// EACCES and othersLink set for another user's link in such a folder, ELOOP
// for a chain that cannot be followed (a loop), or the errno of a name on the
// way that cannot be looked at. ImiReplaceFileContents refuses such a path
// with that errno.
std::string ImiResolveReplaceTarget(const std::string& path, int* refused = nullptr,
                                    bool* othersLink = nullptr);

// Gives a new file the attributes of the file it is to replace, so that the
// replacement loses nothing the file system keeps beside the bytes: the
// extended attributes of the user namespace ("user.*"), the POSIX ACLs
// (through their attributes "system.posix_acl_access" and "_default"; an ACL
// the new file inherited from its folder goes when the old file has none), the
// owner and group as far as we may set them, and the mode. Answers 0, or the
// errno of the first extended attribute or ACL that could not be carried over
// (the others are carried all the same); owner, group and mode are carried
// where permitted and never make it fail.
int ImiCopyFileAttributes(int fromFd, int toFd);

// The name is one of the temporary files a replacement of targetName (a file
// name without folder) made beside it in earlier versions, unlocked: what a
// killed run of ImiReplaceFileContents left behind then.
bool ImiIsReplaceTempName(std::string_view name, std::string_view targetName);

// The name is one of the program's temporary files: IMI_TEMP_PREFIX and the
// six letters or digits mkstemp gives it.
bool ImiIsTempName(std::string_view name);

// Where a file system cannot exchange two names, a replacement moves the
// target to a hidden name of its own while it checks it (".IMIold", the
// process id and a number, then the target's name), and a process killed in
// that moment leaves the original there and its path empty. Puts back every
// such file in folder whose process is gone: at its path while that is free;
// where the path holds the new file of a replacement that got that far (one
// of our temporary names still names it), the hidden name goes as the
// replacement would have taken it; where another file holds the path, the
// original is kept beside it as "<name> (kept N)". Answers how many were
// handled. The folder's temporary names (ImiIsTempName) go into
// temporaryNames when it is given: the one pass over a big folder serves a
// clean-up that follows.
int ImiRestoreHeldFiles(const std::string& folder, std::vector<std::string>* temporaryNames = nullptr);

// Whether the regular file at target (a link already resolved) may be
// replaced at all: 0 (also when there is none); EACCES when it is read-only
// (for the superuser as well when no write bit is set at all); EMLINK when it
// has more than one name, which the new file would not take over.
int ImiCheckReplaceable(const std::string& target);

// The mode of a new file of the user's: 0666 less the process's umask.
unsigned ImiDefaultFileMode();

// Replaces path's contents by bytes through a locked temporary file of our
// pattern beside it (IMI_TEMP_PREFIX) and ImiReplaceFile, checked against the
// file whose attributes it took (EBUSY when another program put another file
// there meanwhile); a symbolic link stays one, the file it leads to is
// written (ELOOP when its chain cannot be followed, EACCES for another user's
// link in a shared sticky folder: ImiResolveReplaceTarget), and the folder it
// leads to must still be the one found when the new file takes the path
// (EBUSY). A file that may not be replaced is refused first
// (ImiCheckReplaceable). A regular file keeps its
// mode, its extended attributes and ACLs, and its owner and group where
// permitted (ImiCopyFileAttributes); a new one gets the user's mode. Answers 0
// or the errno of the step that failed; on failure the target is untouched
// and no temporary file is left. folderFlushed (optional) tells whether the
// folder entry was flushed as well (the new file is in place either way).
int ImiReplaceFileContents(const std::string& path, std::string_view bytes, bool* folderFlushed = nullptr);

} // namespace IMILib
