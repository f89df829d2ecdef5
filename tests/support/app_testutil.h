// Helpers of the application tests: temporary folders, environment overrides,
// a catcher for URLs handed to the desktop, and the one wait for a condition.
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QByteArray>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QObject>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QUrl>
#include <QWidget>

#include "app/folderstreedockview.h"
#include "app/foldertreeitem.h"
#include "app/platform/regstore.h"

// A temporary folder with helpers to make files and folders in it.
class TestDir {
public:
    TestDir() : m_dir(QDir::tempPath() + QStringLiteral("/orvella-test-XXXXXX")) {}
    bool IsValid() const { return m_dir.isValid(); }
    std::string Path() const { return m_dir.path().toStdString(); }
    std::string Sub(const std::string& rel) const { return Path() + "/" + rel; }
    std::string MakeFolder(const std::string& rel) const
    {
        const std::string p = Sub(rel);
        ::mkdir(p.c_str(), 0755);
        return p;
    }
    std::string MakeFile(const std::string& rel, const std::string& content = "x") const
    {
        const std::string p = Sub(rel);
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }

private:
    QTemporaryDir m_dir;
};

// Sets environment variables for its lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        m_had = qEnvironmentVariableIsSet(name);
        m_old = qgetenv(name);
        qputenv(name, QByteArray::fromStdString(value));
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    QByteArray m_old;
};

// A home, configuration and data folder of their own for the program while
// this lives, so that settings a frame saves never reach the user's, and the
// settings store starts empty.
class IsolatedUserDirs {
public:
    IsolatedUserDirs()
        : m_home(m_dir.MakeFolder("home")), m_config(m_dir.MakeFolder("config")),
          m_data(m_dir.MakeFolder("data")), m_homeEnv("HOME", m_home),
          m_configEnv("XDG_CONFIG_HOME", m_config), m_dataEnv("XDG_DATA_HOME", m_data)
    {
        Platform::CRegStore::ResetDefault();
        // The tag-description file is then read and written here, never
        // beside the test program.
        m_dir.MakeFolder("data/Vantorne");
        m_dir.MakeFolder("data/Vantorne/Orvella");
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        m_dir.MakeFile("data/Vantorne/Orvella/" + program.toStdString() + ".tags",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tags/>\n");
    }
    ~IsolatedUserDirs() { Platform::CRegStore::ResetDefault(); }
    IsolatedUserDirs(const IsolatedUserDirs&) = delete;
    IsolatedUserDirs& operator=(const IsolatedUserDirs&) = delete;

    const std::string& Home() const { return m_home; }
    const std::string& Config() const { return m_config; }
    const std::string& Data() const { return m_data; }
    std::string SettingsFile() const { return m_config + "/Vantorne/Orvella.reg"; }
    std::string EflFile() const { return m_data + "/Vantorne/Orvella/efl.xml"; }
    const TestDir& Dir() const { return m_dir; }

private:
    TestDir m_dir;
    std::string m_home, m_config, m_data;
    ScopedEnv m_homeEnv, m_configEnv, m_dataEnv;
};

// Receives the file URLs that the program hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    UrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~UrlCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    std::vector<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.push_back(url); }
};

// A widget found as the user finds it: by its object name and type, anywhere
// below root. The frame's panes are "CFoldersTreeDockView", "CPropertyDockView"
// and "CImagePreviewDockView" (a pane's view adds "Content"); a dialog control
// is "idc_<id>" (FindDlgItem); a tab control's strip is "tabs"; an up-down
// control's arrows are "up" and "down".
template <class T>
T* FindNamed(const QObject* root, const char* objectName)
{
    return root->findChild<T*>(QString::fromLatin1(objectName));
}

// A dialog tab control's tab strip.
inline QTabBar* TabBar(const QWidget& tabs)
{
    return FindNamed<QTabBar>(&tabs, "tabs");
}

// An up-down control's arrow buttons.
inline QToolButton* UpButton(const QWidget& updown)
{
    return FindNamed<QToolButton>(&updown, "up");
}
inline QToolButton* DownButton(const QWidget& updown)
{
    return FindNamed<QToolButton>(&updown, "down");
}

// The tests' one wait: processes events until the condition holds; false when
// it still does not after timeoutMs. The default limit is generous, so that a
// program that hangs fails its test instead of hanging it; a short limit suits
// a condition that may rightly never come.
inline constexpr int kWaitLimitMs = 10 * 60 * 1000;

inline bool WaitUntil(const std::function<bool()>& done, int timeoutMs = kWaitLimitMs)
{
    // processEvents returns at once when nothing is pending, so the clock, not
    // a count of rounds, bounds the wait: a loaded machine must not make it shorter.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (done())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // A round lasts a moment even when nothing came: a worker may wait
        // for threads of its own (the folder reader's read-ahead) and send
        // nothing for a while.
        if (!done())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return done();
}

// Makes a shown window the active one, as a click into it would; false when
// the window system did not follow.
inline bool ActivateWindow(QWidget* window)
{
    window->activateWindow();
    return WaitUntil([window] { return QApplication::activeWindow() == window; }, 2000);
}

// The user's context-menu request on a widget: the mouse's at a point in
// screen coordinates, or the keyboard's (no point) with the focus on the
// widget, its window made active first.
inline void RequestContextMenu(QWidget* widget, std::optional<QPoint> screenPoint = std::nullopt)
{
    if (screenPoint) {
        QContextMenuEvent mouse(QContextMenuEvent::Mouse, widget->mapFromGlobal(*screenPoint), *screenPoint);
        QApplication::sendEvent(widget, &mouse);
        return;
    }
    ActivateWindow(widget->window());
    widget->setFocus();
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), widget->mapToGlobal(QPoint(0, 0)));
    QApplication::sendEvent(widget, &key);
}

// The folder tree's item of a folder, its ancestors expanded on the way down;
// null when the tree does not hold it.
inline QTreeWidgetItem* FindFolderTreeItem(CFoldersTreeDockView& tree, const std::string& path)
{
    FolderTreeItem record;
    if (!MakeFolderTreeItem(path, record))
        return nullptr;
    QTreeWidgetItem* item = nullptr;
    for (unsigned i = 0; i < record.absolute.GetCount(); ++i) {
        item = tree.FindChildItem(record.absolute.GetItemID(i), item);
        if (!item)
            return nullptr;
        if (i + 1 < record.absolute.GetCount())
            item->setExpanded(true);
    }
    return item;
}

// The frame's folder tree item of a folder below home, expanded down to it.
inline QTreeWidgetItem* FrameTreeItem(const QWidget* frame, const std::string& path)
{
    return FindFolderTreeItem(*FindNamed<CFoldersTreeDockView>(frame, "CFoldersTreeDockViewContent"), path);
}

// The user clicks a folder in the frame's tree; false when the tree does not
// hold it or the click did not select it.
inline bool ClickFolder(const QWidget* frame, const std::string& path)
{
    QTreeWidgetItem* item = FrameTreeItem(frame, path);
    if (!item)
        return false;
    QTreeWidget* tree = FindNamed<CFoldersTreeDockView>(frame, "CFoldersTreeDockViewContent")->GetTreeCtrl();
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    return tree->currentItem() == item;
}

// The program's worker threads alive now, counted by their name (threads that
// Qt or other tests start meanwhile do not count).
// Threads of this process by the name they carry.
inline int CountThreadsNamed(const std::string& wanted)
{
    int n = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(dir)) {
            if (e->d_name[0] == '.')
                continue;
            std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            n += name == wanted;
        }
        ::closedir(dir);
    }
    return n;
}

inline int CountWorkerThreads()
{
    return CountThreadsNamed("orvella-worker");
}
