// The program's "system image list": the icons of shell items, made once per
// kind of item with QFileIconProvider and kept, so that every tree item and
// list row asks for an index, as the shell's image list is used. User-interface
// thread only.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <QFileIconProvider>
#include <QIcon>

#include "app/platform/shelltypes.h"

class CShellImageList {
public:
    static CShellImageList& Instance();

    // Index of the icon of an item (path: absolute; empty for the desktop);
    // -1 off the user-interface thread.
    int GetIconIndex(const std::string& path, ShellItemKind kind, bool folder, bool open);
    // The icon at an index; a null icon for an index outside the list.
    QIcon GetIcon(int index) const;
    int GetCount() const { return static_cast<int>(m_icons.size()); }

private:
    CShellImageList() = default;
    int Add(const std::string& key, const QIcon& icon);

    std::unique_ptr<QFileIconProvider> m_provider; // made on first use, on the user-interface thread
    std::vector<QIcon> m_icons;
    std::unordered_map<std::string, int> m_indexes;
};
