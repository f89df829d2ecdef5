// Putting a rewritten image in the place of the original, so that a file is
// never lost: the new file is complete and flushed before it takes the path,
// the path changes hands in one step (IMILib::ImiReplaceFile), and at every
// moment the path names either the original or the new file. On top of the
// library's replacement: the original's attributes checked and carried over,
// its second name in the Trash, and no cleaner of temporaries at work meanwhile.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "imilib/imifilereplace.h"
#include "imilib/imitypes.h"

// Up to and including the last '/'; "./" when there is none.
std::string GetReplaceFolder(const std::string& target);

// The mode of a new file of the user's: 0666 less the process's umask.
unsigned GetDefaultFileMode();

// Whether the file at target (a link already resolved) may be rewritten at
// all, asked before any work is done on it: S_OK; the errno's code when we may
// not write the file (EACCES; for the superuser as well when no write bit is
// set at all, so that a read-only file is read-only for everyone) or may not
// make a new file in its folder; or APP_E_FILE_HAS_LINKS when it has more
// than one name. A link that IMILib::ImiResolveReplaceTarget did not follow
// is refused with its errno's code (EACCES for another user's link in a
// shared sticky folder). reason (when given) gets why in words: the file
// read-only, the folder closed to us, the second name, the link not
// followed, or the errno's text.
IMILib::HRESULT CheckReplaceTarget(const std::string& target, std::string* reason = nullptr);

// Whether the path leads only through links that IMILib::ImiResolveReplaceTarget
// follows, folders' links on the way as well as the file's own: S_OK, or the
// errno's code of the link not followed (EACCES for another user's link in a
// shared sticky folder), with reason (when given) in words. resolved (when
// given) gets the file the path leads to (the path itself when refused).
IMILib::HRESULT CheckLinksOnTheWay(const std::string& path, std::string* reason = nullptr,
                                   std::string* resolved = nullptr);

// Whether we may make new files in folder (and rename them there): S_OK, or
// the errno's code with reason (when given) in words.
IMILib::HRESULT CheckFolderWritable(const std::string& folder, std::string* reason = nullptr);

// Why a new file could not be made in a folder, from the code the attempt
// answered: the folder closed to us, or the code's text.
std::string NewFileReason(IMILib::HRESULT result);

// Gives a new file that is to replace original the original's attributes:
// mode, extended attributes and ACLs, and owner and group where permitted
// (ImiCopyFileAttributes); of an original we may not read, its mode only. An
// empty original: a new file of the user's mode. 0 or the errno.
int CarryOverAttributes(const std::string& original, const std::string& newFile);

// Gives the path target to the finished new file newFile (same folder),
// through IMILib::ImiReplaceFile:
// 1. target must still be the file that was read (original), or nothing
//    happens and the answer is APP_E_FILE_CHANGED; it must have no second
//    name (APP_E_FILE_HAS_LINKS); newFile gets its attributes
//    (CarryOverAttributes), or the failure is the answer;
// 2. with toTrash, a second name of the original goes into the Trash;
// 3. newFile and target swap places in one step (a plain rename where the
//    file system cannot swap); should the file that left the path not be the
//    original after all, they swap back and the answer is APP_E_FILE_CHANGED;
//    otherwise the original's old name goes;
// 4. the folder is flushed.
// When the swap or rename fails, the Trash entry of step 2 is taken out again.
// On every failure target is left as it was and newFile stays where it is,
// but one: when the swap back fails, newFile keeps the path and the other
// program's file is kept beside it as "<target> (kept N)", its path in
// keptPath (empty when not even that name could be given). No cleaner of
// temporaries takes that file meanwhile (CTempFolderHold).
IMILib::HRESULT ReplaceImageFile(const std::string& newFile, const std::string& target,
                                 const IMILib::ImiFileIdentity& original, bool toTrash,
                                 std::string* keptPath = nullptr);

// Tests change files underneath: the hook runs with the target at the start
// of every ReplaceImageFile (before the check), right before the swap (after
// the check and the Trash), and right after a swap (before the file that left
// the path is checked). Returns the previous hook.
enum class ReplaceStage { Start, BeforeSwap, AfterSwap };
using ReplaceImageHook = std::function<void(const std::string& target, ReplaceStage stage)>;
ReplaceImageHook SetReplaceImageHook(ReplaceImageHook hook);
