// The record behind one folder tree item: what names the item to the shell.
#pragma once

#include <string_view>

#include "app/itemidlist.h"
#include "app/platform/shellfolder.h"

struct FolderTreeItem {
    ShellFolderPtr folder; // the folder that holds the item (the desktop for root items)
    CItemIDList relative;  // the item's one id inside that folder
    CItemIDList absolute;  // the item's whole list from the desktop
};

// The record the folder tree makes for the item at an absolute path; false
// when the path names nothing or only the desktop.
bool MakeFolderTreeItem(std::string_view path, FolderTreeItem& item);
