// The main frame: the program's only top-level window and the owner of nearly
// all application state. Its command routing is a static ordered table; menu
// items call OnCommand(id, 0), accelerators OnCommand(id, 1).
#pragma once

#include <span>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPointer>

#include "app/platform/shellfolder.h"
#include "app/settingstypes.h"
#include "app/waitcursor.h"
#include "imilib/imiimage.h"
#include "imilib/imimetadata.h"
#include "imilib/tagsregistry.h"

class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QTableView;
class QTextBrowser;
class QTimer;

class CMainFrame;

// The one frame while it lives: null before its constructor has run and from
// the start of its destructor.
CMainFrame* GetMainFrame();

class CMainFrame : public QMainWindow
{
    Q_OBJECT

public:
    // One entry of the command routing: id and notification code (kAny matches
    // every value) and the handler, which answers whether it handled the command.
    using CommandHandler = bool (CMainFrame::*)(int id, int code);
    struct CommandRoute {
        int id;
        int code;
        CommandHandler handler;
        const char* name;
    };
    static constexpr int kAny = -1;

    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Window creation: title, icon and size, then OnCreate, then the
    // accelerators. The window stays hidden until the posted follow-up shows it.
    bool CreateFrameWindow();

    // Routes a command through the table, top to bottom; the first entry whose
    // handler handles it ends the search. Answers whether one did.
    bool OnCommand(int id, int code);
    static std::span<const CommandRoute> GetCommandRoutes();

    // The shell item's context menu at a point in screen coordinates; false
    // when any step fails (nothing is shown then).
    bool ShowShellContextMenu(QWidget* owner, const CShellFolder* folder, LPCITEMIDLIST child,
                              const QPoint& pt);
    // Opens a file with its program; folders (SFGAO_FOLDER) are not opened.
    bool OpenItemWithProgram(const CShellFolder* folder, LPCITEMIDLIST child, std::uint32_t attributes);
    // The help file: the executable's path with ".chm" appended; it holds HTML.
    static QString GetHelpFilePath();
    void ShowHelpTopic(unsigned topic);

    bool IsClosing() const { return m_closing; }
    bool IsFirstIdlePending() const { return m_firstIdle; }

    // Members other parts of the program reach through GetMainFrame().
    std::vector<FileListColumn>& GetColumns() { return m_columns; }
    AppOptions& GetOptions() { return m_options; }
    std::vector<CategoryState>& GetCategoryStates() { return m_categoryStates; }
    const std::string& GetCurrentFolderPath() const { return m_currentFolderPath; }
    void SetStatusText(const QString& text);

    QDockWidget* GetFoldersPane() const { return m_foldersPane; }
    QDockWidget* GetPropertyPane() const { return m_propertyPane; }
    QDockWidget* GetPreviewPane() const { return m_previewPane; }
    QTableView* GetFileListView() const { return m_fileListView; }
    QTextBrowser* GetHelpWindow() const;
    QAction* GetCommandAction(int id) const;

    // ---- Editing: the edit dialog and the value editors (mainframe_editing.cpp) ------
    // The pending edit: the modified entries batch operation 1 applies to every selected file.
    IMILib::CImiMetadata& GetEditMetadata() { return m_editMetadata; }
    // The image shown in the panes; the edit commands start from its metadata.
    const IMILib::CImiRef<IMILib::CImiImage>& GetCurrentImage() const { return m_currentImage; }
    void SetCurrentImage(IMILib::CImiRef<IMILib::CImiImage> image) { m_currentImage = std::move(image); }
    // The property list's double click on a row with this data word (a tag or
    // group id): the tag's value editor; on OK batch operation 1 starts.
    // Answers whether the editor ended with OK.
    bool EditPropertyValue(IMILib::ImiTagId id);
    // Stops a running batch and starts one with the operation (1: edit) over the
    // file list's selection. PENDING: the batch worker does not exist yet, so
    // this only traces the request as a step of the command.
    void StartBatch(int operation);

signals:
    // The frame window is gone: the program's loop ends with this code.
    void QuitRequested(int exitCode);

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- Window life (start-up and shut-down order) --------------------------------
    bool OnCreate();
    void OnPostCreate();
    void OnIdle();
    void OnFirstIdle();
    void OnClose();

    void CreateMenuBar();
    void CreateAccelerators();
    void CreateDockingPanes();
    QDockWidget* CreatePane(const char* objectName, int captionId);
    void DockPanesInDefaultLayout();
    void ApplyDefaultPaneSizes(bool again = true);
    void UpdateCheckMarks();
    bool PreTranslateTab(QObject* watched, QKeyEvent* key);
    bool IsInsideFrame(const QWidget* widget) const;
    void FocusPane(QWidget* pane);

    // ---- Command handlers, in routing order ----------------------------------------
    bool OnPropertySelChange(int id, int code);
    bool OnPropertyDblClk(int id, int code);
    bool OnEditExifData(int id, int code);
    bool OnToggleSelectedTags(int id, int code);
    bool OnFileExit(int id, int code);
    bool OnViewStatusBar(int id, int code);
    bool OnOptions(int id, int code);
    bool OnEditExifCommand(int id, int code);
    bool OnClearExif(int id, int code);
    bool OnCopyExifToXmp(int id, int code);
    bool OnCopyXmpToExif(int id, int code);
    bool OnCopyIptcToXmp(int id, int code);
    bool OnCopyXmpToIptc(int id, int code);
    bool OnImportXml(int id, int code);
    bool OnExportXml(int id, int code);
    bool OnImportExcel(int id, int code);
    bool OnExportExcel(int id, int code);
    bool OnImportCsv(int id, int code);
    bool OnExportCsv(int id, int code);
    bool OnCreateTemplate(int id, int code);
    bool OnViewFolders(int id, int code);
    bool OnViewProperties(int id, int code);
    bool OnViewPreview(int id, int code);
    bool OnAbout(int id, int code);
    bool OnViewDefaultLayout(int id, int code);
    bool OnHelp(int id, int code);
    bool TogglePane(QDockWidget* pane);

public:
    // ---- Private messages and notifications ------------------------------------------
    // Queued or blocking calls from the panes and the workers. The handlers of
    // later parts of the program (folder reading, batches, property pane) are
    // in place and do nothing yet.
    void OnContextMenu(QWidget* source, const QPoint& screenPoint);
    void OnOpenSelected();
    void OnFileListDblClk(const QPoint& screenPoint);
    void OnPropertyTabChange();
    void OnCategoryToggled();
    void OnFileListItemChanged();
    void OnFolderSelChanged();
    void OnFolderExpanded();
    void OnFolderReadStart();
    void OnFolderReadFile();
    void OnFolderReadEnd();
    void OnBatchStart();
    int OnBatchItem();
    void OnBatchDone();
    void OnProgressClosed();

private:
    static const CommandRoute s_commandRoutes[];

    // ---- Members, in the order of construction ----------------------------------------
    std::vector<FileListColumn> m_columns;        // file-list columns; the "Custom" tab's tags
    std::vector<std::uint32_t> m_optionColumnIds; // the columns' tag ids for the options dialog
    // export template (ExportTemplate): arrives with the export page.
    // 35 mm table (CEflTable): arrives with the 35 mm table.
    AppOptions m_options; // seven option words
    // command bar: it carries no menu and shows no buttons, so it has no counterpart here.
    QLabel* m_statusPane = nullptr; // the status bar's one pane (id 0)
    // progress dialog (CProgressDialog): arrives with the batches.
    QTableView* m_fileListView = nullptr;  // client window; CFileListView arrives with the file list
    QDockWidget* m_foldersPane = nullptr;  // "Folders"; the folder tree arrives later
    QDockWidget* m_previewPane = nullptr;  // "Preview"; the image preview arrives later
    QDockWidget* m_propertyPane = nullptr; // "Properties"; the property pane arrives later
    bool m_firstIdle = true;               // the first idle moment still has to open the saved folder
    std::string m_currentFolderPath;       // full path of the folder opened last ("cwd"), kept whole
    bool m_rebuildMark = true;             // the property pane's tab handling
    bool m_selectionOpened = false;        // a folder was opened by a selection the program made
    // folder reader (CBackgroundFolderReader) and batch worker (CBackgroundWork):
    // arrive with the worker threads; OnClose stops them before anything is saved.
    std::string m_importPath;                    // the file chosen by an import
    std::vector<CategoryState> m_categoryStates; // remembered collapsed property categories
    IMILib::CTagsRegistry m_tagsRegistry;        // the process-wide tag registry, every built-in table
    IMILib::CImiRef<IMILib::CImiImage> m_currentImage; // shown in the panes; set by the property pane
    IMILib::CImiMetadata m_editMetadata;               // the pending edit of the edit dialog and editors
    CWaitCursor m_waitCursor; // set by the first idle moment, folder reading and batches
    // window-state manager: arrives with the settings.
    std::vector<std::string> m_importTags;   // Excel import: tag paths
    std::vector<std::string> m_importValues; // Excel import: values
    std::vector<std::string> m_failedTags;   // import: tags whose values were refused

    // Qt-side state.
    bool m_closing = false; // OnClose has begun: no worker starts any more
    bool m_postCreateDone = false;
    QTimer* m_idleTimer = nullptr;
    QPointer<QTextBrowser> m_helpWindow;
    std::vector<QAction*> m_commandActions;
};
