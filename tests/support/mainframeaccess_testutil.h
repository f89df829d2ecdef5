// What the frame's tests need and a user cannot reach through its window: the
// workers' state, whether it settled or is closing, the image the panes show
// and the pending edit; and what only the frame itself calls.
// The frame befriends this struct; nothing else in the program may use it.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include <QAction>
#include <QLabel>
#include <QPoint>
#include <QString>

#include "app/filelistview.h"
#include "app/mainframe.h"

struct MainFrameTestAccess {
    static bool IsClosing(const CMainFrame& frame) { return frame.m_closing; }
    static CBackgroundFolderReader& FolderReader(CMainFrame& frame) { return frame.m_folderReader; }
    static CBackgroundWork& BatchWorker(CMainFrame& frame) { return frame.m_batchWorker; }

    static const IMILib::CImiRef<IMILib::CImiImage>& CurrentImage(const CMainFrame& frame)
    {
        return frame.m_currentImage;
    }
    static void SetCurrentImage(CMainFrame& frame, IMILib::CImiRef<IMILib::CImiImage> image)
    {
        frame.m_currentImage = std::move(image);
    }
    static IMILib::CImiMetadata& EditMetadata(CMainFrame& frame) { return frame.m_editMetadata; }

    // What the progress dialog's Close asks of the frame first, its window
    // left open so that the log can still be read.
    static void ProgressClosed(CMainFrame& frame) { frame.OnProgressClosed(); }

    // A context-menu request that reaches the frame while a row's step runs,
    // when the user's input waits (the step's nested loop lets none through).
    static void ContextMenu(CMainFrame& frame, QWidget* source, const QPoint& screenPoint)
    {
        frame.OnContextMenu(source, screenPoint);
    }

    // What the frame's commands and views start; named as the frame names them.
    static std::span<const CMainFrame::CommandRoute> GetCommandRoutes()
    {
        return CMainFrame::GetCommandRoutes();
    }
    static QString GetHelpFilePath() { return CMainFrame::GetHelpFilePath(); }
    static bool OpenItemWithProgram(CMainFrame& frame, const CShellFolder* folder, LPCITEMIDLIST child,
                                    std::uint32_t attributes)
    {
        return frame.OpenItemWithProgram(folder, child, attributes);
    }
    static void StartBatch(CMainFrame& frame, BatchOperation operation) { frame.StartBatch(operation); }
    static void StartEditBatch(CMainFrame& frame, const IMILib::CImiMetadata& edit)
    {
        frame.StartEditBatch(edit);
    }
    static bool EditPropertyValue(CMainFrame& frame, IMILib::ImiTagId id, int occurrence = 0)
    {
        return frame.EditPropertyValue(id, occurrence);
    }

    // Past the first idle moment and done reading the folder it opened.
    static bool IsSettled(CMainFrame& frame)
    {
        return !frame.m_firstIdle && !frame.m_folderReader.IsRunning();
    }
};

// The file list as the user finds it: the frame's client window, by its
// object name.
inline CFileListView* FileListOf(const QWidget& frame)
{
    return frame.findChild<CFileListView*>(QStringLiteral("CFileListView"));
}

// A menu command as the user finds it; null for a command no menu carries.
inline QAction* CommandAction(const QWidget& frame, int id)
{
    return frame.findChild<QAction*>(QStringLiteral("id_%1").arg(id));
}

// What the status bar's one pane says.
inline QString StatusText(const QWidget& frame)
{
    const auto* pane = frame.findChild<QLabel*>(QStringLiteral("statusPane0"));
    return pane ? pane->text() : QString();
}
