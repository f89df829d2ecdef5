#include "app/foldertreeitem.h"

using namespace IMILib;

bool MakeFolderTreeItem(std::string_view path, FolderTreeItem& item)
{
    item = FolderTreeItem();
    LPITEMIDLIST absolute = nullptr;
    if (ParsePathFromDesktop(absolute, path) != S_OK)
        return false;
    item.absolute.Attach(absolute);
    const unsigned count = item.absolute.GetCount();
    if (count == 0)
        return false;
    item.relative = item.absolute.GetItemID(count - 1);

    // The folder that holds the item: the desktop, bound down the list's
    // other ids one by one.
    ShellFolderPtr folder;
    if (SHGetDesktopFolder(folder) < 0 || !folder)
        return false;
    for (unsigned i = 0; i + 1 < count; ++i) {
        ShellFolderPtr next;
        if (folder->BindToObject(item.absolute.GetItemID(i), next) < 0 || !next)
            return false;
        folder = std::move(next);
    }
    item.folder = std::move(folder);
    return true;
}
