#include "app/backgroundfolderreader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <iterator>
#include <limits>
#include <memory>

#include <QObject>

#include "app/folderreadahead.h"
#include "app/scopeexit.h"
#include "app/tempfiles.h"
#include "imilib/imiimage.h"
#include "imilib/imiinit.h"

using namespace IMILib;

namespace {

constexpr const char* kImageExtensions[] = {
    ".tif", ".tiff", ".jpg", ".jpeg", ".nef", ".crw", ".cr2", ".mrw", ".png",
    ".pef", ".arw",  ".sr2", ".dng",  ".jp2", ".raf", ".orf", ".psd",
};

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

CBackgroundFolderReader::~CBackgroundFolderReader()
{
    Stop(); // the run uses our members
}

std::span<const char* const> CBackgroundFolderReader::GetExtensions()
{
    return kImageExtensions;
}

bool CBackgroundFolderReader::HasImageExtension(std::string_view name)
{
    for (std::string_view ext : kImageExtensions) {
        // The last n bytes against the extension; letters are ASCII in every
        // extension, and no byte of a multi-byte character is an ASCII letter.
        if (name.size() < ext.size())
            continue;
        const std::string_view tail = name.substr(name.size() - ext.size());
        bool same = true;
        for (std::size_t i = 0; i < ext.size() && same; ++i)
            same = LowerAscii(tail[i]) == ext[i];
        if (same)
            return true;
    }
    return false;
}

bool CBackgroundFolderReader::Start(QObject* window, const FolderTreeItem& item, std::string leftovers)
{
    auto* target = dynamic_cast<IFolderReadTarget*>(window);
    if (!target || !item.folder || item.relative.IsEmpty() || IsRunning())
        return false;
    m_window = window;
    m_target = target;
    m_parent = item.folder;
    m_relative = item.relative;
    m_leftovers = std::move(leftovers);
    // Exiv2's global state is set up here, before any thread parses.
    ImiLibInitialize();
    if (CThreadImpl::Start())
        return true;
    m_window = nullptr;
    m_target = nullptr;
    return false;
}

int CBackgroundFolderReader::Run()
{
    QObject* window = m_window;
    IFolderReadTarget* target = m_target;

    // What a killed run left in the folder goes before it is listed: here,
    // where a slow disk holds up no window.
    if (!m_leftovers.empty())
        RemoveLeftoverTemporaries(m_leftovers);

    // A folder that cannot be read says why; nothing else is sent.
    const auto failed = [&](HRESULT result) {
        SendToWindow(window, [&] { target->OnFolderReadFailed(result); });
    };
    ShellFolderPtr folder;
    if (!m_parent)
        return 0;
    if (const HRESULT bound = m_parent->BindToObject(m_relative, folder); Failed(bound) || !folder) {
        failed(Failed(bound) ? bound : E_FAIL);
        return 0;
    }
    std::unique_ptr<CEnumIDList> items;
    if (const HRESULT listed = folder->EnumObjects(SHCONTF_NONFOLDERS, items); Failed(listed) || !items) {
        failed(Failed(listed) ? listed : E_FAIL);
        return 0;
    }
    // Names that may be listed but whose files cannot be reached (a folder
    // without the search right) would list as an empty folder.
    if (!folder->GetPath().empty() &&
        ::faccessat(AT_FDCWD, folder->GetPath().c_str(), X_OK, AT_EACCESS) != 0) {
        failed(HResultFromErrno(errno));
        return 0;
    }

    SendToWindow(window, [&] { target->OnFolderReadStart(); });
    // The end message also follows a failure inside the loop: the frame's
    // wait cursor and status text depend on it.
    const CScopeExit sendEnd([&] {
        SendToWindow(window, [&] { target->OnFolderReadEnd(); });
        m_window = nullptr;
        m_target = nullptr;
    });

    // The read-ahead starts with the folder's first image file and lives as
    // long as the loop; a stop cancels it at once, and what it still holds is
    // freed before the end message. Without threads of its own it parses each
    // file here, before the file is handed over.
    const bool readAheadOn = !CFolderReadAhead::IsOff();
    std::unique_ptr<CFolderReadAhead> readAhead;
    const auto startReadAhead = [&] {
        readAhead = std::make_unique<CFolderReadAhead>(CFolderReadAhead::GetThreadCount());
        const std::lock_guard lock(m_readAheadMutex);
        m_readAhead = readAhead.get();
        if (IsStopRequested())
            readAhead->Cancel();
    };
    const CScopeExit endReadAhead([&] {
        {
            const std::lock_guard lock(m_readAheadMutex);
            m_readAhead = nullptr;
        }
        readAhead.reset();
    });

    // The image files fetched and not yet handed over, in the folder's order;
    // the read-ahead has the same files queued.
    struct Waiting {
        CItemIDList id;
        FolderReadItem item;
    };
    std::deque<Waiting> waiting;
    bool enumerated = false;
    HRESULT broken = S_OK; // the listing broke off on the way
    bool stopped = false;  // a fetch met a stop
    // Fetches while the read-ahead has room (without one: one file at a time),
    // at most up to a number of waiting files.
    constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
    const auto fetch = [&](std::size_t most) {
        while (!enumerated && !stopped && waiting.size() < most &&
               (waiting.empty() || (readAhead && readAhead->HasRoom()))) {
            LPITEMIDLIST raw = nullptr;
            if (const HRESULT next = items->Next(raw); next != S_OK) {
                enumerated = true;
                if (Failed(next))
                    broken = next;
                break;
            }
            CItemIDList item;
            item.Attach(raw);
            if (IsStopRequested()) {
                stopped = true;
                break;
            }
            std::string name;
            if (!GetItemDisplayName(folder.get(), item, SHGDN_FORPARSING, name))
                name.clear();
            if (!HasImageExtension(name))
                continue;
            if (readAheadOn && !readAhead)
                startReadAhead();
            Waiting& next = waiting.emplace_back();
            if (readAhead) {
                if (!readAhead->Push(name)) {
                    waiting.pop_back();
                    stopped = true; // cancelled by a stop
                    break;
                }
                // What the frame would ask of the file, asked here.
                next.item.path = std::move(name);
                next.item.attributes = SFGAO_DISPLAYATTRMASK;
                next.item.attributesResult = folder->GetAttributesOf(item, next.item.attributes);
                next.item.haveAttributes = true;
            }
            next.id = std::move(item);
        }
    };
    ParsedFilePtr used; // the last file the frame gave back
    std::size_t usedThread = 0;
    // While the frame takes a file, the reader frees the one it gave back
    // before and fetches and queues the next ones: nothing of the frame's.
    const auto meanwhile = [&] {
        if (used)
            readAhead->Discard(std::move(used), usedThread);
        fetch(kAll);
    };
    // The first file goes to the frame as soon as it is parsed: only as many
    // files are queued before as there are parsers, the rest while the frame
    // takes it.
    fetch(CFolderReadAhead::GetThreadCount() + 1);
    for (;;) {
        if (stopped || IsStopRequested())
            return 0;
        if (waiting.empty()) {
            // The files listed so far stay; the frame says that the rest could not be read.
            if (Failed(broken))
                failed(broken);
            return 0;
        }
        Waiting file = std::move(waiting.front());
        waiting.pop_front();
        std::size_t parsedThread = 0;
        if (readAhead && !readAhead->Pop(file.item.parsed, parsedThread))
            return 0;
        HandOverFile(window, target, folder, file.id, file.item,
                     readAhead ? meanwhile : std::function<void()>());
        used = std::move(file.item.parsed);
        usedThread = parsedThread;
        if (!readAhead)
            fetch(kAll);
    }
}

void CBackgroundFolderReader::OnStopRequested()
{
    const std::lock_guard lock(m_readAheadMutex);
    if (m_readAhead)
        m_readAhead->Cancel();
}

void CBackgroundFolderReader::HandOverFile(QObject* window, IFolderReadTarget* target,
                                           const ShellFolderPtr& folder, LPCITEMIDLIST child,
                                           FolderReadItem& item, const std::function<void()>& meanwhile)
{
    SendToWindow(
        window, [&] { target->OnFolderReadFile(folder, child, item); }, meanwhile);
}
