// The record behind one folder tree item: what names the item to the shell.
#pragma once

#include "app/itemidlist.h"
#include "app/platform/shellfolder.h"

struct FolderTreeItem {
    ShellFolderPtr folder; // the folder that holds the item (the desktop for root items)
    CItemIDList relative;  // the item's one id inside that folder
    CItemIDList absolute;  // the item's whole list from the desktop
};
