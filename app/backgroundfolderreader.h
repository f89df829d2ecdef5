// The folder reader: enumerates one folder's files on a thread of its own and
// hands each image file to the frame with a blocking call, in the folder's
// order, so that every image object is made and read on the user-interface
// thread. Ahead of the file being handed over, a few threads open and parse
// the next files with Exiv2 (CFolderReadAhead); each file goes to the frame
// with its parse.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "app/foldertreeitem.h"
#include "app/itemidlist.h"
#include "app/threadimpl.h"
#include "imilib/imitypes.h"

class QObject;
class CFolderReadAhead;
namespace IMILib {
class CImiParsedFile;
}

// A file opened and parsed ahead of its hand-over; null when it was not.
using ParsedFilePtr = std::unique_ptr<IMILib::CImiParsedFile>;

// What the reader learnt of an image file before handing it over, so that
// the receiver need not ask again; it takes what it uses.
struct FolderReadItem {
    std::string path;                     // the parsing name; empty: not asked
    bool haveAttributes = false;          // the shell attributes (SFGAO_DISPLAYATTRMASK) were asked:
    IMILib::HRESULT attributesResult = 0; // the answer
    std::uint32_t attributes = 0;
    ParsedFilePtr parsed; // the file opened and parsed by the read-ahead
};

// The receiver of the folder reader's messages; its handlers run on the
// thread of the window object given to Start.
class IFolderReadTarget {
public:
    // WM_USER_FOLDERREAD_START: before the first file.
    virtual void OnFolderReadStart() = 0;
    // WM_USER_FOLDERREAD_FILE: one image file. Both are valid during the call
    // only: a receiver that keeps the folder copies the pointer, one that keeps
    // the id copies the id. item holds what the reader learnt of the file
    // ahead (with the read-ahead: its path, attributes and parse); a receiver
    // takes the parse over by moving it. What is in item.parsed after the
    // call (left, or an image's closed file put back) is freed off the
    // receiver's thread.
    virtual void OnFolderReadFile(const ShellFolderPtr& folder, LPCITEMIDLIST child,
                                  FolderReadItem& item) = 0;
    // WM_USER_FOLDERREAD_END: after the last file, also after a stop.
    virtual void OnFolderReadEnd() = 0;
    // WM_USER_FOLDERREAD_FAILED: the folder cannot be read (result: why). It
    // comes instead of the other messages when the folder cannot be opened or
    // its files cannot be reached, and before the end message when listing
    // it broke off on the way.
    virtual void OnFolderReadFailed(IMILib::HRESULT result) = 0;

protected:
    ~IFolderReadTarget() = default;
};

class CBackgroundFolderReader : public CThreadImpl {
public:
    CBackgroundFolderReader() = default;
    ~CBackgroundFolderReader() override;

    // Reads the folder that the tree item names. window must also be an
    // IFolderReadTarget. The reader keeps its own copy of the item's folder
    // and id: the tree may drop the item (a collapse rebuilds a level) while
    // the read goes on. False when no run was started.
    // leftovers: the folder's path, whose temporaries that nobody holds any
    // more go first (RemoveLeftoverTemporaries), on the reader's thread; empty
    // for none.
    bool Start(QObject* window, const FolderTreeItem& item, std::string leftovers = std::string());

    // The file-name endings that make a file an image, in the order they are tried.
    static std::span<const char* const> GetExtensions();
    // The name ends in one of them; letter case does not count.
    static bool HasImageExtension(std::string_view name);

protected:
    int Run() override;
    void OnStopRequested() override;
    // Sends one image file to the target (WM_USER_FOLDERREAD_FILE); the
    // reader runs meanwhile (if any) while the target takes the file.
    virtual void HandOverFile(QObject* window, IFolderReadTarget* target, const ShellFolderPtr& folder,
                              LPCITEMIDLIST child, FolderReadItem& item,
                              const std::function<void()>& meanwhile);

private:
    // The run's read-ahead, made and ended by the run; a stop cancels it.
    std::mutex m_readAheadMutex;
    CFolderReadAhead* m_readAhead = nullptr;

    QObject* m_window = nullptr; // set by Start, cleared by the run when it ends
    IFolderReadTarget* m_target = nullptr;
    ShellFolderPtr m_parent; // the folder that holds the folder to read
    CItemIDList m_relative;  // the folder's id inside m_parent
    std::string m_leftovers; // the folder cleaned before it is read
};
