// The main frame: the program's only top-level window and the owner of nearly
// all application state. Its command routing is a static ordered table; menu
// items call OnCommand(id, 0), accelerators OnCommand(id, 1).
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include "app/backgroundfolderreader.h"
#include "app/backgroundwork.h"
#include "app/batchstep.h"
#include "app/editing/metadataexchange.h"
#include "app/efltable.h"
#include "app/filelistview.h"
#include "app/foldertreeitem.h"
#include "app/platform/shellfolder.h"
#include "app/progressdialog.h"
#include "app/settingstypes.h"
#include "app/waitcursor.h"
#include "app/windowstatemgr.h"
#include "app/windowwait.h"
#include "imilib/imiimage.h"
#include "imilib/imimetadata.h"
#include "imilib/tagsregistry.h"

class QAction;
class QDockWidget;
class QLabel;
class QMenu;
class QTimer;
class QTreeWidgetItem;
class CFileListView;
class CFoldersTreeDockView;
class CHelpWindow;
class CImagePreviewDockView;
class CPropertyDockView;
class IProperty;
struct FileListItem;

class CMainFrame;

// The one frame while it lives: null before its constructor has run and from
// the start of its destructor.
CMainFrame* GetMainFrame();

class CMainFrame : public QMainWindow, public IFolderReadTarget, public IBatchTarget, public IBatchExchange {
    Q_OBJECT
    // The tests' one seam into the frame's state (tests/support/mainframeaccess_testutil.h).
    friend struct MainFrameTestAccess;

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

    // The shell item's context menu at a point in screen coordinates; false
    // when any step fails (nothing is shown then).
    bool ShowShellContextMenu(QWidget* owner, const CShellFolder* folder, LPCITEMIDLIST child,
                              const QPoint& pt);
    void ShowHelpTopic(unsigned topic);

    // ---- Folders and images ----------------------------------------------------------
    // Stops both workers, remembers the folder's path as the current folder,
    // empties the file list and starts reading the folder's files.
    bool OpenFolder(const FolderTreeItem* record);
    // The one place where an image is opened for listing or showing: the file
    // opened, its metadata read and the 35 mm table applied. Empty only when
    // the file cannot be opened; an image whose metadata could not be read
    // has no metadata.
    IMILib::CImiRef<IMILib::CImiImage> OpenImage(const std::string& path);
    // The same for a file the folder reader's read-ahead opened and parsed
    // (null: opened and parsed here). With only, just those tags are read
    // (and the camera's make and model, for the table): enough for a row of
    // the file list, and the image is then never written.
    IMILib::CImiRef<IMILib::CImiImage> OpenImage(const std::string& path, ParsedFilePtr parsed,
                                                 const std::vector<IMILib::ImiTagId>* only = nullptr);
    // The folder reader's messages (blocking calls from its thread).
    void OnFolderReadStart() override;
    void OnFolderReadFile(const ShellFolderPtr& folder, LPCITEMIDLIST child, FolderReadItem& item) override;
    void OnFolderReadEnd() override;
    // The folder cannot be read: the status bar says so and why.
    void OnFolderReadFailed(IMILib::HRESULT result) override;

    // ---- Settings (the settings key, the 35 mm table, the tag-description file) --------
    // "SOFTWARE\Vantorne\Orvella" under the current user's store.
    static constexpr const char* kSettingsKey = "SOFTWARE\\Vantorne\\Orvella";
    static constexpr std::uint32_t kSettingsVersion = 1025;
    // The longest "cwd" and "Set4" taken on load, with their terminating zero.
    static constexpr std::size_t kMaxFolderPath = 260;
    static constexpr std::size_t kMaxTemplateComment = 264;
    // Once, during window creation; answers 0.
    int LoadSettings();
    // Once, when the frame closes and no worker runs any more; answers 0.
    int SaveSettings();

    // ---- Property and preview panes (mainframe_panes.cpp) --------------------------------
    // Shows a file in the panes: its tabs, its rows and its picture. The file
    // becomes the current image; it is opened for this and closed again.
    // Answers 1.
    int ShowItem(const FileListItem* record);

    // ---- Batches (mainframe_batch.cpp) ------------------------------------------------
    // The batch worker's messages (blocking calls from its thread).
    void OnBatchStart(int selectedCount, BatchOperation operation) override;
    IMILib::HRESULT OnBatchItem(int row, BatchOperation operation) override;
    void OnBatchDone(IMILib::HRESULT result, BatchOperation operation) override;

signals:
    // The frame window is gone: the program's loop ends with this code.
    void QuitRequested(int exitCode);

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ---- What only the frame itself calls (and its tests) ------------------------------
    static std::span<const CommandRoute> GetCommandRoutes();
    // Opens a file with its program; folders (SFGAO_FOLDER) are not opened.
    bool OpenItemWithProgram(const CShellFolder* folder, LPCITEMIDLIST child, std::uint32_t attributes);
    // The help file: the executable's path with ".chm" appended, or that name in
    // the installed data folder (programfiles.h); it holds HTML.
    static QString GetHelpFilePath();
    // Stops a running batch (waiting for its end) and starts one with the
    // operation over the file list's selection (mainframe_batch.cpp).
    void StartBatch(BatchOperation operation);
    // Empties the property pane's list and the preview pane's picture, and
    // disables the property pane's edit button (after the options dialog's OK;
    // mainframe_options.cpp).
    void ClearPanes();
    // The property list's double click on a row with this data word (a tag or
    // group id): the tag's value editor, on the occurrence-th entry with the
    // tag (a repeated IPTC dataset lists one row per entry); on OK batch
    // BATCH_OP_EDIT starts. A tag no write stores opens none, and the status
    // bar says so. Answers whether the editor ended with OK (mainframe_editing.cpp).
    bool EditPropertyValue(IMILib::ImiTagId id, int occurrence = 0);
    // Stops a running batch, then makes edit the pending edit and starts the
    // edit batch with it.
    void StartEditBatch(const IMILib::CImiMetadata& edit);

    // ---- Window life (start-up and shut-down order) --------------------------------
    bool OnCreate();
    void OnPostCreate();
    // The message filter (the event filter on the application): every event
    // of the program comes here before its target. Answers whether the frame
    // took it.
    bool PreTranslateMessage(QObject* watched, QEvent* event);
    void OnIdle();
    void OnFirstIdle();
    void OnClose();

    void CreateMenuBar();
    void CreateAccelerators();
    void CreateDockingPanes();
    QDockWidget* CreatePane(const char* objectName, int captionId, QWidget* content = nullptr);
    void DockPanesInDefaultLayout();
    void ApplyDefaultPaneSizes(bool again = true);
    void UpdateCheckMarks();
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

    // ---- Private messages and notifications ------------------------------------------
    // Queued or blocking calls from the panes and the progress dialog.
    void OnContextMenu(QWidget* source, const QPoint& screenPoint);
    void OnOpenSelected();
    // NM_DBLCLK on a row of the file list.
    void OnFileListDblClk(int row);
    void OnPropertyTabChange();
    // A category row of the property list was folded or unfolded.
    void OnCategoryToggled(IProperty* row);
    // LVN_ITEMCHANGED: a row (-1: none) of the file list received the focus.
    void OnFileListItemChanged(int row);
    // TVN_SELCHANGED: the cause (TVC_*) and the newly selected item's record.
    void OnFolderSelChanged(int action, FolderTreeItem* record);
    // TVN_ITEMEXPANDED: TVE_EXPAND or TVE_COLLAPSE of a tree item.
    void OnFolderExpanded(int action, QTreeWidgetItem* item);
    void OnProgressClosed();
    // Has the desktop show the files of its folder anew (after a batch that
    // rewrote files there).
    void RefreshDesktop();

    // A row whose file is gone (its context menu moved it to the Trash)
    // leaves the list; while a batch runs, at the batch's end.
    void RemoveRowIfGone(FileListPosition position, const std::string& path);
    void SetStatusText(const QString& text);
    QAction* GetCommandAction(int id) const;
    void SetCurrentImage(IMILib::CImiRef<IMILib::CImiImage> image) { m_currentImage = std::move(image); }

    static const CommandRoute s_commandRoutes[];

    void RemoveGoneRows();
    void RemoveRow(FileListPosition position);
    std::vector<std::pair<FileListPosition, std::string>> m_goneRows; // to go when the batch ends

    // ---- Members, in the order of construction ----------------------------------------
    std::vector<FileListColumn> m_columns;        // file-list columns; the "Custom" tab's tags
    std::vector<std::uint32_t> m_optionColumnIds; // the columns' tag ids for the options dialog
    ExportTemplate m_exportTemplate;              // tags, comment and in-use flag of exports
    CEflTable m_eflTable;                         // 35 mm factors and the camera of the image opened last
    CEflTableFile m_eflFile;                      // what efl.xml held at start: written back only on a change
    AppOptions m_options;                         // seven option words
    // command bar: it carries no menu and shows no buttons, so it has no counterpart here.
    QLabel* m_statusPane = nullptr; // the status bar's one pane (id 0)
    // progress dialog (CProgressDialog): with the batch members below.
    CFileListView* m_fileListView = nullptr;       // the client window
    QDockWidget* m_foldersPane = nullptr;          // "Folders"
    CFoldersTreeDockView* m_foldersTree = nullptr; // the folder tree inside it
    QDockWidget* m_previewPane = nullptr;          // "Preview"
    QDockWidget* m_propertyPane = nullptr;         // "Properties"
    bool m_firstIdle = true;                       // the first idle moment still has to open the saved folder
    std::string m_currentFolderPath;               // full path of the folder opened last ("cwd"), kept whole
    bool m_rebuildMark = true;                     // the property pane's tab handling
    bool m_selectionOpened = false;                // a folder was opened by a selection the program made
    bool m_folderReadFailed = false;               // the read that runs could not read all of its folder
    CBackgroundFolderReader m_folderReader;        // OnClose stops both workers before anything is saved
    CBackgroundWork m_batchWorker;
    std::vector<CategoryState> m_categoryStates;       // remembered collapsed property categories
    IMILib::CTagsRegistry m_tagsRegistry;              // the process-wide tag registry, every built-in table
    IMILib::ImiTagId m_makeTagId = 0;                  // /Exif/Image/Make and /Exif/Image/Model, looked up
    IMILib::ImiTagId m_modelTagId = 0;                 // once for every image opened
    IMILib::CImiRef<IMILib::CImiImage> m_currentImage; // shown in the panes; set by the property pane
    IMILib::CImiMetadata m_editMetadata;               // the pending edit of the edit dialog and editors
    CWaitCursor m_waitCursor;      // set by the first idle moment, folder reading and batches
    CWindowStateMgr m_windowState; // the frame's and the panes' places
    BatchShared m_batch;           // the import and the tally of the running batch

    // Qt-side state.
    bool m_closing = false; // OnClose has begun: no worker starts any more
    bool m_postCreateDone = false;
    QTimer* m_idleTimer = nullptr;
    QPointer<CHelpWindow> m_helpWindow;
    std::vector<QAction*> m_commandActions;

    // ---- Property and preview panes (mainframe_panes.cpp) --------------------------------
    void ConnectPaneViews();
    void ShowPreviewOf(const IMILib::CImiRef<IMILib::CImiImage>& image);
    CPropertyDockView* m_propertyView = nullptr;    // inside m_propertyPane
    CImagePreviewDockView* m_previewView = nullptr; // inside m_previewPane
    // The picture made from the file of the current image when it has no EXIF
    // thumbnail: made once while the file is open, shown again on tab changes.
    IMILib::CImiRef<IMILib::CImiImage> m_previewImage;
    QPixmap m_previewPicture;

    // ---- Batches (mainframe_batch.cpp) ------------------------------------------------
    // The export rows and the text import of the batch's steps.
    void WriteExcelRows(Platform::IDbDatabase& database, const IMILib::CImiMetadata& metadata,
                        std::uint16_t family, ExportLeftOut& leftOut) override;
    void WriteExcelTemplateRows(Platform::IDbDatabase& database, const IMILib::CImiMetadata* metadata,
                                ExportLeftOut& leftOut) override;
    IMILib::HRESULT WriteCsvRows(IMILib::CImiStreamFileIo& file, const IMILib::CImiMetadata& metadata,
                                 std::uint16_t family, ExportLeftOut& leftOut) override;
    IMILib::HRESULT WriteCsvTemplateRows(IMILib::CImiStreamFileIo& file, const IMILib::CImiMetadata* metadata,
                                         ExportLeftOut& leftOut) override;
    IMILib::HRESULT ImportCsv(const std::string& path, IMILib::CImiImage& image) override;
    // The import commands' open dialog; empty when cancelled.
    std::string ChooseImportFile(const char* filterText, const char* pattern, const char* extension);
    // Stops a running batch and waits for its end; false (the stop only
    // asked for) while a row's step runs, which cannot be waited for.
    bool StopBatch();

    CProgressDialog m_progressDialog; // its window exists from a batch's start until the user closes it
    // What is held while a row's step runs or the frame waits for a process of ours.
    CWindowWaitGate m_waitGate{this};
};
