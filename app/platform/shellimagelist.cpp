/*
 * Keeps one icon per key in a vector and maps each key to its index, so repeated requests for the
 * same kind of item get the same index. GetIconIndex builds the key from the item's kind, or for
 * folders and files from the open state and the extension. Only on a miss does it ask
 * QFileIconProvider or the style for an icon and append it. Entries are never removed, so an index
 * stays valid for GetIcon.
 */
#include "app/platform/shellimagelist.h"

#include <cctype>

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QStyle>
#include <QThread>

#include "imilib/imiconvert.h"

using namespace IMILib;

CShellImageList& CShellImageList::Instance()
{
    static CShellImageList list;
    return list;
}

int CShellImageList::Add(const std::string& key, const QIcon& icon)
{
    // The new index is the old count, so indexes run 0, 1, 2 in the order icons are added.
    const int index = static_cast<int>(m_icons.size());
    m_icons.push_back(icon);
    m_indexes.emplace(key, index);
    return index;
}

int CShellImageList::GetIconIndex(const std::string& path, ShellItemKind kind, bool folder, bool open)
{
    QCoreApplication* app = QCoreApplication::instance();
    // With no application, or on any thread but the application's, no icon is made and -1 is
    // returned.
    if (!app || QThread::currentThread() != app->thread())
        return -1;

    // One icon per kind of item: files share the icon of their extension.
    std::string key;
    switch (kind) {
    case SHELL_ITEM_HOME:
        key = "home";
        break;
    case SHELL_ITEM_DESKTOP:
        key = "desktop";
        break;
    case SHELL_ITEM_ROOT:
        key = "root";
        break;
    case SHELL_ITEM_VOLUME:
        key = "volume";
        break;
    default:
        if (folder) {
            key = open ? "folder-open" : "folder";
        } else {
            key = "file." + GetPathExtension(path);
            // The whole key is lowercased, so extensions that differ only in case share one icon.
            for (char& c : key)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        break;
    }
    if (const auto it = m_indexes.find(key); it != m_indexes.end())
        return it->second;

    if (!m_provider)
        m_provider = std::make_unique<QFileIconProvider>();
    QIcon icon;
    switch (kind) {
    case SHELL_ITEM_HOME:
        icon = QIcon::fromTheme(QStringLiteral("user-home"),
                                m_provider->icon(QAbstractFileIconProvider::Folder));
        break;
    case SHELL_ITEM_DESKTOP:
        icon = m_provider->icon(QAbstractFileIconProvider::Desktop);
        break;
    case SHELL_ITEM_ROOT:
        icon = m_provider->icon(QAbstractFileIconProvider::Computer);
        break;
    case SHELL_ITEM_VOLUME:
        icon = m_provider->icon(QAbstractFileIconProvider::Drive);
        break;
    default:
        // The open-folder icon needs a QApplication style; under a plain QCoreApplication, open
        // folders get the closed folder icon.
        if (folder && open && qobject_cast<QApplication*>(app))
            icon = QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
        else if (folder)
            icon = m_provider->icon(QAbstractFileIconProvider::Folder);
        else
            icon = m_provider->icon(QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))));
        break;
    }
    return Add(key, icon);
}

QIcon CShellImageList::GetIcon(int index) const
{
    return index >= 0 && index < GetCount() ? m_icons[static_cast<std::size_t>(index)] : QIcon();
}
