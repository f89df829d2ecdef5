#include "app/backgroundfolderreader.h"

#include <iterator>
#include <memory>

#include <QObject>

#include "app/scopeexit.h"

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

bool CBackgroundFolderReader::Start(QObject* window, const FolderTreeItem& item)
{
    auto* target = dynamic_cast<IFolderReadTarget*>(window);
    if (!target || !item.folder || item.relative.IsEmpty() || IsRunning())
        return false;
    m_window = window;
    m_target = target;
    m_parent = item.folder;
    m_relative = item.relative;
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

    ShellFolderPtr folder;
    if (!m_parent || m_parent->BindToObject(m_relative, folder) < 0 || !folder)
        return 0;
    std::unique_ptr<CEnumIDList> items;
    if (folder->EnumObjects(SHCONTF_NONFOLDERS, items) < 0 || !items)
        return 0;

    SendToWindow(window, [&] { target->OnFolderReadStart(); });
    // The end message also follows a failure inside the loop: the frame's
    // wait cursor and status text depend on it.
    const CScopeExit sendEnd([&] {
        SendToWindow(window, [&] { target->OnFolderReadEnd(); });
        m_window = nullptr;
        m_target = nullptr;
    });

    for (;;) {
        LPITEMIDLIST raw = nullptr;
        if (items->Next(raw) != S_OK)
            break;
        CItemIDList item;
        item.Attach(raw);
        if (IsStopRequested())
            break;
        std::string name;
        if (!GetItemDisplayName(folder.get(), item, SHGDN_FORPARSING, name))
            name.clear();
        if (HasImageExtension(name))
            HandOverFile(window, target, folder, item);
    }
    return 0;
}

void CBackgroundFolderReader::HandOverFile(QObject* window, IFolderReadTarget* target,
                                           const ShellFolderPtr& folder, LPCITEMIDLIST child)
{
    SendToWindow(window, [&] { target->OnFolderReadFile(folder, child); });
}
