#include "app/mainframe.h"

#include <mutex>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include "app/appmessages.h"
#include "app/editing/dialogtemplate.h"
#include "app/editing/filedialog.h"
#include "app/filelistview.h"
#include "app/folderstreedockview.h"
#include "app/helpwindow.h"
#include "app/imagepreviewdockview.h"
#include "app/itemidlist.h"
#include "app/mainmenubar.h"
#include "app/messagebox.h"
#include "app/platform/errortext.h"
#include "app/platform/regstore.h"
#include "app/platform/shellfolder.h"
#include "app/platform/shellmenu.h"
#include "app/programfiles.h"
#include "app/propertydockview.h"
#include "app/tempfiles.h"
#include "imilib/imimetadata.h"
#include "imilib/imithumbnail.h"
#include "imilib/imivartext.h"
#include "res/appresources.h"
#include "res/menus.h"
#include "res/resource.h"
#include "res/stringtable.h"

namespace {

CMainFrame* g_mainFrame = nullptr;

// Pane sizes of the default layout, in pixels.
constexpr int kFoldersPaneWidth = 200;
constexpr int kRightPaneWidth = 300;
constexpr int kPreviewPaneHeight = 120;

bool IsWithin(const QWidget* widget, const QWidget* container)
{
    for (const QWidget* w = widget; w && container; w = w->parentWidget()) {
        if (w == container)
            return true;
    }
    return false;
}

} // namespace

CMainFrame* GetMainFrame()
{
    return g_mainFrame;
}

// ---- Command routing ------------------------------------------------------------------------

namespace {
using F = CMainFrame;
} // namespace

// Searched top to bottom. Entries 1 and 2 (notification codes 1 and 2 from any
// source: the property list's selection change and double-click, and every
// accelerator) never end the search, nor do the pane toggles.
const CMainFrame::CommandRoute CMainFrame::s_commandRoutes[] = {
    {F::kAny, 1, &F::OnPropertySelChange, "OnPropertySelChange"},
    {F::kAny, 2, &F::OnPropertyDblClk, "OnPropertyDblClk"},
    {IDC_PROPERTY_EDIT, 0, &F::OnEditExifData, "OnEditExifData"},
    {IDC_PROPERTY_TOGGLE, 0, &F::OnToggleSelectedTags, "OnToggleSelectedTags"},
    {ID_APP_EXIT, F::kAny, &F::OnFileExit, "OnFileExit"},
    {ID_VIEW_STATUS_BAR, F::kAny, &F::OnViewStatusBar, "OnViewStatusBar"},
    {ID_TOOLS_OPTIONS, F::kAny, &F::OnOptions, "OnOptions"},
    {ID_EDIT_EXIF, F::kAny, &F::OnEditExifCommand, "OnEditExifCommand"},
    {ID_CLEAR_EXIF, F::kAny, &F::OnClearExif, "OnClearExif"},
    {ID_COPY_EXIF_TO_XMP, F::kAny, &F::OnCopyExifToXmp, "OnCopyExifToXmp"},
    {ID_COPY_XMP_TO_EXIF, F::kAny, &F::OnCopyXmpToExif, "OnCopyXmpToExif"},
    {ID_COPY_IPTC_TO_XMP, F::kAny, &F::OnCopyIptcToXmp, "OnCopyIptcToXmp"},
    {ID_COPY_XMP_TO_IPTC, F::kAny, &F::OnCopyXmpToIptc, "OnCopyXmpToIptc"},
    {ID_IMPORT_XML, F::kAny, &F::OnImportXml, "OnImportXml"},
    {ID_EXPORT_XML, F::kAny, &F::OnExportXml, "OnExportXml"},
    {ID_IMPORT_EXCEL, F::kAny, &F::OnImportExcel, "OnImportExcel"},
    {ID_EXPORT_EXCEL, F::kAny, &F::OnExportExcel, "OnExportExcel"},
    {ID_IMPORT_CSV, F::kAny, &F::OnImportCsv, "OnImportCsv"},
    {ID_EXPORT_CSV, F::kAny, &F::OnExportCsv, "OnExportCsv"},
    {ID_CREATE_TEMPLATE, F::kAny, &F::OnCreateTemplate, "OnCreateTemplate"},
    {ID_VIEW_FOLDERS, F::kAny, &F::OnViewFolders, "OnViewFolders"},
    {ID_VIEW_PROPERTIES, F::kAny, &F::OnViewProperties, "OnViewProperties"},
    {ID_VIEW_THUMBNAIL, F::kAny, &F::OnViewPreview, "OnViewPreview"},
    {ID_APP_ABOUT, F::kAny, &F::OnAbout, "OnAbout"},
    {ID_VIEW_DEFAULT, F::kAny, &F::OnViewDefaultLayout, "OnViewDefaultLayout"},
    {ID_HELP_CONTENTS, F::kAny, &F::OnHelp, "OnHelp"},
};

std::span<const CMainFrame::CommandRoute> CMainFrame::GetCommandRoutes()
{
    return s_commandRoutes;
}

bool CMainFrame::OnCommand(int id, int code)
{
    // Inside a step every command waits until it is over: many would wait
    // for the batch, which waits for this step.
    if (m_waitGate.Hold([this, id, code] { OnCommand(id, code); }))
        return true;
    for (const CommandRoute& route : GetCommandRoutes()) {
        if ((route.id != kAny && route.id != id) || (route.code != kAny && route.code != code))
            continue;
        TraceMessage(WM_COMMAND, route.name, static_cast<unsigned>(id), code);
        if ((this->*route.handler)(id, code))
            return true;
    }
    // Nothing further handles commands: the toolkit's maps have no entries for them.
    return false;
}

// ---- Construction ------------------------------------------------------------------------------

CMainFrame::CMainFrame(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("CMainFrame"));
    // The tag registry, a member, is built with all its tables by now. The
    // camera's tags are asked for once, not for every image opened.
    m_makeTagId = m_tagsRegistry.GetIdByPath("/Exif/Image/Make");
    m_modelTagId = m_tagsRegistry.GetIdByPath("/Exif/Image/Model");
    g_mainFrame = this;
    m_currentFolderPath.clear();
    m_options = AppOptions();
    // A wait for the write helper or the workbook reader keeps the window alive.
    // Of the user's input only the progress dialog's gets through then.
    m_waitGate.InstallHook([this] { return m_progressDialog.GetWindow(); });
    // Dialogs keep this window on the screen and open file dialogs where it looks.
    SetDialogMainWindow(this);
    SetFileDialogFolderSource([this] {
        std::vector<QString> folders;
        if (m_currentImage && !m_currentImage->GetIo().GetPath().empty())
            folders.push_back(
                QFileInfo(QFile::decodeName(m_currentImage->GetIo().GetPath().c_str())).absolutePath());
        folders.push_back(QFile::decodeName(m_currentFolderPath.c_str()));
        return folders;
    });
    TraceMessage(TRACE_FRAME_CONSTRUCTED, "CMainFrame::CMainFrame");
}

CMainFrame::~CMainFrame()
{
    // A frame that never closed may still have a worker calling it.
    m_folderReader.StopAndWait();
    m_batchWorker.StopAndWait();
    m_waitGate.RemoveHook();
    SetFileDialogFolderSource(nullptr);
    SetDialogMainWindow(nullptr);
    g_mainFrame = nullptr;
    CThreadImpl::RefuseStarts(false);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    TraceMessage(TRACE_FRAME_DESTROYED, "CMainFrame::~CMainFrame");
}

bool CMainFrame::CreateFrameWindow()
{
    setWindowTitle(LoadResQString(IDS_APP_TITLE));
    setWindowIcon(GetAppIcon());
    // The system's default placement: three quarters of the screen.
    QSize size(1024, 700);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize avail = screen->availableGeometry().size();
        if (avail.width() > 0 && avail.height() > 0)
            size = QSize(std::max(800, avail.width() * 3 / 4), std::max(600, avail.height() * 3 / 4))
                       .boundedTo(avail);
    }
    resize(size);
    if (!OnCreate())
        return false;
    CreateAccelerators();
    return true;
}

// ---- Window life -------------------------------------------------------------------------------

bool CMainFrame::OnCreate()
{
    TraceMessage(WM_CREATE, "CMainFrame::OnCreate");
    // The picture readers are looked up beside the window's start, not when
    // the first folder's first thumbnail is shown; once per process.
    static std::once_flag readersPrepared;
    std::call_once(readersPrepared,
                   [] { QThreadPool::globalInstance()->start([] { IMILib::ImiPreparePictureReaders(); }); });
    CreateMenuBar();

    // The command bar carries no menu and shows nothing, so none is made.

    // The simple status bar with its one pane showing the idle text.
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("idc_%1").arg(ID_VIEW_STATUS_BAR));
    bar->setSizeGripEnabled(true);
    m_statusPane = new QLabel(LoadResQString(ATL_IDS_IDLEMESSAGE), bar);
    m_statusPane->setObjectName(QStringLiteral("statusPane0"));
    bar->addWidget(m_statusPane, 1);

    // The file list is the client window.
    m_fileListView = new CFileListView(
        &m_columns,
        [this](const std::string& path, ParsedFilePtr parsed, const std::vector<IMILib::ImiTagId>& tags) {
            return OpenImage(path, std::move(parsed), &tags);
        },
        this);
    setCentralWidget(m_fileListView);
    connect(m_fileListView, &CFileListView::FocusedRowChanged, this, &CMainFrame::OnFileListItemChanged);
    connect(m_fileListView, &CFileListView::RowDoubleClicked, this, &CMainFrame::OnFileListDblClk);

    // Message filter (the Tab cycle) and idle handler (the first idle moment).
    qApp->installEventFilter(this);
    m_idleTimer = new QTimer(this);
    m_idleTimer->setSingleShot(true);
    m_idleTimer->setInterval(0);
    connect(m_idleTimer, &QTimer::timeout, this, &CMainFrame::OnIdle);
    m_idleTimer->start();

    LoadSettings();

    CreateDockingPanes();

    QMetaObject::invokeMethod(this, &CMainFrame::OnPostCreate, Qt::QueuedConnection);
    return true;
}

void CMainFrame::OnPostCreate()
{
    TraceMessage(WM_USER_POSTCREATE, "CMainFrame::OnPostCreate");
    if (m_closing)
        return;
    m_fileListView->ResetColumns();
    // The stored window state places and shows the frame and places the
    // panes; with nothing stored the frame is just shown and the panes keep
    // their default docking.
    m_windowState.Initialize(this, {m_previewPane, m_propertyPane, m_foldersPane});
    Platform::CRegKey key;
    key.Open(Platform::HKEY_CURRENT_USER, kSettingsKey, Platform::KEY_READ);
    if (!m_windowState.Restore(key))
        ApplyDefaultPaneSizes(); // now that the frame has its real size
    FocusPane(m_foldersPane);
    m_postCreateDone = true;
}

void CMainFrame::OnIdle()
{
    if (m_firstIdle && !m_closing) {
        if (!m_postCreateDone) {
            // The posted follow-up comes first; wait for the next idle moment.
            m_idleTimer->start();
            return;
        }
        OnFirstIdle();
    }
    UpdateCheckMarks();
}

void CMainFrame::OnFirstIdle()
{
    TraceMessage(TRACE_FIRST_IDLE, "CMainFrame::OnIdle");
    m_waitCursor.Set();
    ShellFolderPtr desktop;
    if (SHGetDesktopFolder(desktop) < 0 || !desktop) {
        // The flag stays set: the next idle moment (a menu opening) tries again.
        m_waitCursor.Restore();
        return;
    }
    m_foldersTree->InsertChildFolders(desktop, nullptr, nullptr);
    // Expanding along the saved folder selects it, which opens it. A saved
    // folder that is gone (or none) opens the first root item instead, so
    // the list never stays empty for want of a folder.
    LPITEMIDLIST saved = nullptr;
    if (ParsePathFromDesktop(saved, m_currentFolderPath) != IMILib::S_OK)
        FreeItemIDList(saved);
    m_foldersTree->ExpandToItemIDList(saved);
    FreeItemIDList(saved);
    m_firstIdle = false;
    m_waitCursor.Restore();
}

void CMainFrame::OnClose()
{
    TraceMessage(WM_CLOSE, "CMainFrame::OnClose");
    m_closing = true;
    CThreadImpl::RefuseStarts(true); // from here on no worker starts again
    SetDialogMainWindow(nullptr);
    m_folderReader.StopAndWait();
    m_batchWorker.StopAndWait();
    SaveSettings();
    Platform::CRegKey key;
    if (key.Create(Platform::HKEY_CURRENT_USER, kSettingsKey,
                   Platform::KEY_READ | Platform::KEY_CREATE_SUB_KEY | Platform::KEY_SET_VALUE) ==
        Platform::ERROR_SUCCESS) {
        m_windowState.Store(key);
        key.Close();
    }
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    // A second close while the first one waits for a worker changes nothing.
    if (m_closing) {
        event->ignore();
        return;
    }
    // Inside a step the batch cannot be waited for: a wait for the write
    // helper is given up (the file stays as it is), the batch stops after the
    // step, and the window closes then.
    if (m_waitGate.IsBusy()) {
        event->ignore();
        m_waitGate.StopStep();
        m_batchWorker.RequestStop();
        m_waitGate.Hold([this] { close(); });
        return;
    }
    OnClose();
    event->accept();
    if (m_helpWindow)
        m_helpWindow->close();
    TraceMessage(WM_DESTROY, "CMainFrame window destroyed");
    emit QuitRequested(1);
}

void CMainFrame::contextMenuEvent(QContextMenuEvent* event)
{
    // The file list's and the folder tree's context-menu requests end here, as
    // the default handling of child windows passes them to the frame. The
    // keyboard's request carries the point (-1, -1). Qt's own menu of panes and
    // toolbars is not offered.
    QWidget* source = nullptr;
    QPoint point(-1, -1);
    if (event->reason() == QContextMenuEvent::Keyboard) {
        source = QApplication::focusWidget();
    } else {
        source = childAt(event->pos());
        point = event->globalPos();
    }
    OnContextMenu(source, point);
    event->accept();
}

// ---- Menus, accelerators, panes ----------------------------------------------------------------

void CMainFrame::CreateMenuBar()
{
    setMenuBar(new CMainMenuBar(this));
    QMenuBar* bar = menuBar();
    for (const MenuPopupResource& popup : GetMainMenuResource()) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(popup.text));
        // Check marks follow the panes whenever a menu opens.
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::OnIdle);
        for (const MenuItemResource& item : popup.items) {
            if (item.id == 0) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(item.text));
            const int id = item.id;
            action->setObjectName(QStringLiteral("id_%1").arg(id));
            action->setData(id);
            action->setStatusTip(LoadCommandPrompt(id));
            if (id == ID_VIEW_FOLDERS || id == ID_VIEW_PROPERTIES || id == ID_VIEW_THUMBNAIL)
                action->setCheckable(true);
            connect(action, &QAction::triggered, this, [this, id] { OnCommand(id, 0); });
            m_commandActions.push_back(action);
        }
    }
}

void CMainFrame::CreateAccelerators()
{
    for (const AcceleratorResource& accel : GetMainAccelerators()) {
        auto* shortcut = new QShortcut(QKeySequence(accel.key), this);
        shortcut->setContext(Qt::WindowShortcut);
        const int id = accel.id;
        connect(shortcut, &QShortcut::activated, this, [this, id] { OnCommand(id, 1); });
    }
}

QAction* CMainFrame::GetCommandAction(int id) const
{
    for (QAction* action : m_commandActions) {
        if (action->data().toInt() == id)
            return action;
    }
    return nullptr;
}

QDockWidget* CMainFrame::CreatePane(const char* objectName, int captionId, QWidget* content)
{
    auto* pane = new QDockWidget(LoadResQString(captionId), this);
    pane->setObjectName(QString::fromLatin1(objectName));
    if (!content) {
        // The pane's own window arrives with its part of the program; an
        // empty widget holds its place and takes the focus for it.
        content = new QWidget(pane);
        content->setObjectName(QString::fromLatin1(objectName) + QStringLiteral("Content"));
        content->setFocusPolicy(Qt::StrongFocus);
    }
    pane->setWidget(content);
    return pane;
}

void CMainFrame::CreateDockingPanes()
{
    m_foldersTree = new CFoldersTreeDockView();
    m_foldersPane = CreatePane("CFoldersTreeDockView", IDS_PANE_FOLDERS, m_foldersTree);
    connect(m_foldersTree, &CFoldersTreeDockView::FolderSelChanged, this, &CMainFrame::OnFolderSelChanged);
    connect(m_foldersTree, &CFoldersTreeDockView::FolderExpanded, this, &CMainFrame::OnFolderExpanded);
    m_propertyView = new CPropertyDockView(&m_options);
    m_propertyPane = CreatePane("CPropertyDockView", IDS_PANE_PROPERTIES, m_propertyView);
    m_previewView = new CImagePreviewDockView(&m_options);
    m_previewPane = CreatePane("CImagePreviewDockView", IDS_PANE_PREVIEW, m_previewView);
    ConnectPaneViews();
    DockPanesInDefaultLayout();
}

void CMainFrame::DockPanesInDefaultLayout()
{
    // Folders at the left; properties at the right, with the preview docked
    // above them in the same bar.
    const struct {
        QDockWidget* pane;
        Qt::DockWidgetArea area;
    } docking[] = {
        {m_foldersPane, Qt::LeftDockWidgetArea},
        {m_propertyPane, Qt::RightDockWidgetArea},
        {m_previewPane, Qt::RightDockWidgetArea},
    };
    for (const auto& d : docking) {
        d.pane->setFloating(false);
        addDockWidget(d.area, d.pane);
        d.pane->show();
    }
    splitDockWidget(m_previewPane, m_propertyPane, Qt::Vertical);
    ApplyDefaultPaneSizes();
}

void CMainFrame::ApplyDefaultPaneSizes(bool again)
{
    resizeDocks({m_foldersPane, m_propertyPane}, {kFoldersPaneWidth, kRightPaneWidth}, Qt::Horizontal);
    // Qt shares the bar's height by the weights given, so the property pane is
    // given the rest of it explicitly. With nothing docked at the top or the
    // bottom, the side bars are as high as the client window.
    const int bar = isVisible() && centralWidget() ? centralWidget()->height() : height();
    const int separator = style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, this);
    const int rest = std::max(1, bar - kPreviewPaneHeight - separator);
    resizeDocks({m_previewPane, m_propertyPane}, {kPreviewPaneHeight, rest}, Qt::Vertical);
    // Panes docked just now have their places only after the layout has run:
    // the sizes are given once more then.
    if (again)
        QMetaObject::invokeMethod(
            this, [this] { ApplyDefaultPaneSizes(false); }, Qt::QueuedConnection);
}

void CMainFrame::UpdateCheckMarks()
{
    const struct {
        int id;
        QWidget* pane;
    } marks[] = {
        {ID_VIEW_STATUS_BAR, statusBar()},
        {ID_VIEW_FOLDERS, m_foldersPane},
        {ID_VIEW_PROPERTIES, m_propertyPane},
        {ID_VIEW_THUMBNAIL, m_previewPane},
    };
    for (const auto& m : marks) {
        QAction* action = GetCommandAction(m.id);
        if (action && m.pane)
            action->setChecked(m.pane->isVisibleTo(this));
    }
}

void CMainFrame::SetStatusText(const QString& text)
{
    if (m_statusPane)
        m_statusPane->setText(text);
}

// ---- Keyboard filter ---------------------------------------------------------------------------

bool CMainFrame::IsInsideFrame(const QWidget* widget) const
{
    // The frame's own windows are the frame and its (possibly floating) panes;
    // dialogs and other windows keep their own Tab handling.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w == this)
            return true;
        if (w->isWindow() && w != m_foldersPane && w != m_propertyPane && w != m_previewPane)
            return false;
    }
    return false;
}

void CMainFrame::FocusPane(QWidget* pane)
{
    if (!pane)
        return;
    // A pane passes the focus on to its main control.
    if (auto* dock = qobject_cast<QDockWidget*>(pane); dock && dock->widget())
        dock->widget()->setFocus(Qt::TabFocusReason);
    else
        pane->setFocus(Qt::TabFocusReason);
}

bool CMainFrame::PreTranslateMessage(QObject* watched, QEvent* event)
{
    // The accelerators are the actions' shortcuts, which Qt matches itself;
    // what is left is the focus cycle of Tab and Shift+Tab between the panes.
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const bool tab = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
    if (!tab || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !IsInsideFrame(widget))
        return false;
    const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
    if (m_foldersPane && IsWithin(widget, m_foldersPane->widget())) {
        FocusPane(back ? static_cast<QWidget*>(m_propertyPane) : m_fileListView);
    } else if (IsWithin(widget, m_fileListView)) {
        FocusPane(back ? m_foldersPane : m_propertyPane);
    } else if (m_propertyView && IsWithin(widget, m_propertyView) && m_propertyView->PreTranslateTab(back)) {
        // The property pane moved the focus among its own controls.
    } else {
        FocusPane(back ? static_cast<QWidget*>(m_fileListView) : m_foldersPane);
    }
    return true;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* event)
{
    return PreTranslateMessage(watched, event) || QMainWindow::eventFilter(watched, event);
}

// ---- Command handlers --------------------------------------------------------------------------

// The edit command's handlers are in mainframe_editing.cpp, the property
// pane's in mainframe_panes.cpp, the options and About commands' in
// mainframe_options.cpp, the batch commands' in mainframe_batch.cpp.

bool CMainFrame::OnFileExit(int, int)
{
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    return true;
}

bool CMainFrame::OnViewStatusBar(int, int)
{
    QStatusBar* bar = statusBar();
    bar->setVisible(!bar->isVisibleTo(this));
    return true;
}

bool CMainFrame::TogglePane(QDockWidget* pane)
{
    // A docked pane returns to its place, a floating one to where it floated.
    if (pane)
        pane->setVisible(!pane->isVisibleTo(this));
    return false; // the search goes on
}

bool CMainFrame::OnViewFolders(int, int)
{
    return TogglePane(m_foldersPane);
}
bool CMainFrame::OnViewProperties(int, int)
{
    return TogglePane(m_propertyPane);
}
bool CMainFrame::OnViewPreview(int, int)
{
    return TogglePane(m_previewPane);
}

bool CMainFrame::OnViewDefaultLayout(int, int)
{
    DockPanesInDefaultLayout();
    return true;
}

bool CMainFrame::OnHelp(int, int)
{
    ShowHelpTopic(1);
    return true;
}

// ---- Help --------------------------------------------------------------------------------------

QString CMainFrame::GetHelpFilePath()
{
    return FindProgramFile(QCoreApplication::applicationFilePath(), QStringLiteral(".chm"));
}

void CMainFrame::ShowHelpTopic(unsigned topic)
{
    const QString path = GetHelpFilePath();
    if (!IsReadableFile(path)) {
        AppMessageBox(this, LoadResQString(IDS_HELP_NOT_FOUND), QString(), MB_ICONERROR);
        return;
    }
    if (!m_helpWindow)
        m_helpWindow = new CHelpWindow(this);
    QUrl url = QUrl::fromLocalFile(path);
    url.setFragment(QStringLiteral("topic%1").arg(topic));
    m_helpWindow->ShowSource(url);
}

// ---- Shell items -------------------------------------------------------------------------------

bool CMainFrame::ShowShellContextMenu(QWidget* owner, const CShellFolder* folder, LPCITEMIDLIST child,
                                      const QPoint& pt)
{
    if (!folder || !child)
        return false;
    std::unique_ptr<CShellContextMenu> context;
    if (folder->GetUIObjectOf(ErrorBoxReporter(owner ? owner : this), child, context) < 0 || !context)
        return false;
    QMenu menu(owner ? owner : this);
    if (context->QueryContextMenu(&menu, 0, 1, 0x7FFF, CMF_EXPLORE) < 0)
        return false;
    const int chosen = TrackPopupMenu(&menu, pt);
    if (chosen > 0)
        context->InvokeCommand(static_cast<unsigned>(chosen - 1));
    return true;
}

bool CMainFrame::OpenItemWithProgram(const CShellFolder* folder, LPCITEMIDLIST child,
                                     std::uint32_t attributes)
{
    if (attributes & SFGAO_FOLDER)
        return false;
    std::string path;
    if (!GetItemDisplayName(folder, child, SHGDN_FORPARSING, path))
        return false;
    return OpenPathWithProgram(path);
}

// ---- Private messages and notifications ------------------------------------------------------

namespace {

// The top-left corner of a rectangle of a widget, in screen coordinates.
QPoint ScreenTopLeft(const QWidget* widget, const QRect& rect)
{
    return widget->mapToGlobal(rect.topLeft());
}

// The label (text) part of a tree item, in the tree's viewport coordinates:
// a click on the icon or beside the text is no click on the item.
QRect GetTreeItemLabelRect(const QTreeWidget* tree, QTreeWidgetItem* item)
{
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.rect = tree->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = item->text(0);
    option.font = tree->font();
    option.fontMetrics = tree->fontMetrics();
    if (!item->icon(0).isNull()) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.icon = item->icon(0);
        option.decorationSize = tree->iconSize().isValid()
                                    ? tree->iconSize()
                                    : QSize(tree->style()->pixelMetric(QStyle::PM_SmallIconSize),
                                            tree->style()->pixelMetric(QStyle::PM_SmallIconSize));
    }
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    const QRect text = tree->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, tree);
    // Only as wide as the text itself.
    const int width = tree->fontMetrics().horizontalAdvance(item->text(0)) + 6;
    return QRect(text.topLeft(), QSize(std::min(text.width(), width), text.height()));
}

} // namespace

void CMainFrame::OnContextMenu(QWidget* source, const QPoint& screenPoint)
{
    const bool keyboard = screenPoint == QPoint(-1, -1);
    if (IsWithin(source, m_fileListView)) {
        TraceMessage(WM_CONTEXTMENU, "CMainFrame::OnContextMenu file list");
        CFileListViewCtrl* list = m_fileListView->GetListCtrl();
        CFileListModel* model = m_fileListView->GetModel();
        int row = -1;
        QPoint point = screenPoint;
        if (keyboard) {
            row = CBackgroundWork::GetNextSelected(list, -1);
            if (row >= 0)
                point = ScreenTopLeft(list->viewport(), list->visualRect(model->index(row, 0)));
        } else {
            const QModelIndex hit = list->indexAt(list->viewport()->mapFromGlobal(screenPoint));
            row = hit.isValid() ? hit.row() : -1;
        }
        const FileListPosition position = model->GetPosition(row);
        const FileListItem* record = row >= 0 ? m_fileListView->GetItem(position) : nullptr;
        std::string path;
        const bool named =
            record && GetItemDisplayName(record->folder.get(), record->child, SHGDN_FORPARSING, path);
        if (record && ShowShellContextMenu(m_fileListView, record->folder.get(), record->child, point) &&
            named)
            RemoveRowIfGone(position, path); // moved to the Trash, say
    } else if (m_foldersPane && IsWithin(source, m_foldersPane)) {
        TraceMessage(WM_CONTEXTMENU, "CMainFrame::OnContextMenu folder tree");
        QTreeWidget* tree = m_foldersTree->GetTreeCtrl();
        QTreeWidgetItem* item = nullptr;
        QPoint point = screenPoint;
        if (keyboard) {
            item = tree->currentItem();
            if (item)
                point = ScreenTopLeft(tree->viewport(), GetTreeItemLabelRect(tree, item));
        } else {
            const QPoint at = tree->viewport()->mapFromGlobal(screenPoint);
            item = tree->itemAt(at);
            if (item && !GetTreeItemLabelRect(tree, item).contains(at))
                item = nullptr;
        }
        if (const FolderTreeItem* record = CFoldersTreeDockView::GetRecord(item))
            ShowShellContextMenu(m_foldersTree, record->folder.get(), record->relative, point);
    }
}

void CMainFrame::RemoveRowIfGone(FileListPosition position, const std::string& path)
{
    if (PathNameExists(path))
        return;
    // A running batch walks the rows by their index: the row goes at its end.
    if (m_batchWorker.IsRunning()) {
        m_goneRows.emplace_back(position, path);
        return;
    }
    RemoveRow(position);
}

void CMainFrame::RemoveGoneRows()
{
    for (const auto& [position, path] : std::exchange(m_goneRows, {})) {
        if (!PathNameExists(path))
            RemoveRow(position);
    }
}

void CMainFrame::RemoveRow(FileListPosition position)
{
    // The panes follow the focus to a neighbouring row; the last row leaves them empty.
    if (!m_fileListView->GetModel()->Remove(position) || m_fileListView->GetFocusedPosition())
        return;
    SetCurrentImage(IMILib::CImiRef<IMILib::CImiImage>());
    ClearPanes();
}

void CMainFrame::OnOpenSelected()
{
    TraceMessage(WM_USER_OPENSELECTED, "CMainFrame::OnOpenSelected");
    const int row = CBackgroundWork::GetNextSelected(m_fileListView->GetListCtrl(), -1);
    if (const FileListItem* record =
            row >= 0 ? m_fileListView->GetItem(m_fileListView->GetModel()->GetPosition(row)) : nullptr)
        OpenItemWithProgram(record->folder.get(), record->child, record->attributes);
}

void CMainFrame::OnFileListDblClk(int row)
{
    TraceMessage(WM_NOTIFY, "CMainFrame::OnFileListDblClk");
    if (const FileListItem* record =
            row >= 0 ? m_fileListView->GetItem(m_fileListView->GetModel()->GetPosition(row)) : nullptr)
        OpenItemWithProgram(record->folder.get(), record->child, record->attributes);
}

void CMainFrame::OnFileListItemChanged(int row)
{
    TraceMessage(WM_NOTIFY, "CMainFrame::OnFileListItemChanged");
    if (row < 0)
        return;
    const FileListItem* record = m_fileListView->GetItem(m_fileListView->GetModel()->GetPosition(row));
    if (!record)
        return;
    if (m_previewView)
        m_previewView->SetBitmap(QPixmap());
    ShowItem(record);
}

// ---- Opening a folder ---------------------------------------------------------------------------

void CMainFrame::OnFolderSelChanged(int action, FolderTreeItem* record)
{
    TraceMessage(WM_NOTIFY, "CMainFrame::OnFolderSelChanged");
    if (!record)
        return;
    if (m_propertyView && m_propertyView->GetDialog())
        m_propertyView->GetDialog()->Clear(true);
    if (m_previewView)
        m_previewView->SetBitmap(QPixmap());
    if (action != TVC_UNKNOWN) {
        OpenFolder(record);
    } else if (!m_selectionOpened) {
        // The program's first selection is the saved folder at start-up.
        m_selectionOpened = true;
        OpenFolder(record);
    } else {
        // The tree moved the selection by itself (its item went away).
        m_fileListView->Clear();
    }
}

void CMainFrame::OnFolderExpanded(int action, QTreeWidgetItem* item)
{
    TraceMessage(WM_NOTIFY, "CMainFrame::OnFolderExpanded");
    // The selected folder's level was rebuilt: it is read again.
    if (action == TVE_COLLAPSE && item && item == m_foldersTree->GetSelectedItem())
        OpenFolder(CFoldersTreeDockView::GetRecord(item));
}

bool CMainFrame::OpenFolder(const FolderTreeItem* record)
{
    if (!record)
        return true;
    // Our own copy: the waits below answer the workers' calls, and nothing
    // may pull the tree item away underneath.
    const FolderTreeItem folder = *record;
    if (m_waitGate.Hold([this, folder] { OpenFolder(&folder); }))
        return true;
    m_folderReader.StopAndWait();
    m_batchWorker.StopAndWait();
    std::string path;
    if (GetItemDisplayName(folder.folder.get(), folder.relative, SHGDN_FORPARSING, path))
        m_currentFolderPath = path;
    else
        path.clear();
    m_fileListView->Clear();
    // The reader removes what a killed run left in the folder before it lists it.
    m_folderReader.Start(this, folder, path);
    return true;
}

namespace {

// The text of a value that is exactly of the ASCII kind; empty otherwise.
std::string GetAsciiValue(const IMILib::CImiMetadata& metadata, IMILib::ImiTagId id)
{
    const IMILib::CImiRef<IMILib::CImiVar> value = metadata.GetValue(id);
    if (!value || !value->IsClass(IMI_RUNTIME_CLASS(IMILib::CImiVarAscii)))
        return std::string();
    return static_cast<const IMILib::CImiVarAscii*>(value.Get())->GetText();
}

} // namespace

IMILib::CImiRef<IMILib::CImiImage> CMainFrame::OpenImage(const std::string& path)
{
    return OpenImage(path, nullptr);
}

IMILib::CImiRef<IMILib::CImiImage> CMainFrame::OpenImage(const std::string& path, ParsedFilePtr parsed,
                                                         const std::vector<IMILib::ImiTagId>* only)
{
    using namespace IMILib;
    CImiRef<CImiImage> image =
        parsed ? m_tagsRegistry.OpenImage(std::move(parsed)) : m_tagsRegistry.OpenImage(path);
    if (!image)
        return CImiRef<CImiImage>();

    HRESULT read = S_OK;
    if (only) {
        std::vector<ImiTagId> tags = *only;
        tags.push_back(m_makeTagId);
        tags.push_back(m_modelTagId);
        read = image->ReadMetadata(tags);
    } else {
        read = image->ReadMetadata();
    }
    if (read >= 0) {
        if (const CImiRef<CImiMetadata> metadata = image->GetMetadata()) {
            // The camera becomes the table's current one; a new camera gets
            // a row with factor 0, a known one answers its row.
            const EflEntry* row = m_eflTable.RecordCamera(GetAsciiValue(*metadata, m_makeTagId),
                                                          GetAsciiValue(*metadata, m_modelTagId));
            // The factor fills /Exif/Photo/FocalLengthIn35mmFilm in memory
            // only; a factor of 0 (a camera not yet set up) changes nothing.
            if (row)
                image->SetFocalLength35mm(row->factor);
        }
    }
    return image;
}

void CMainFrame::OnFolderReadStart()
{
    TraceMessage(WM_USER_FOLDERREAD_START, "CMainFrame::OnFolderReadStart");
    m_waitCursor.Set();
    m_folderReadFailed = false;
    SetStatusText(LoadResQString(IDS_FOLDERREAD_START));
}

void CMainFrame::OnFolderReadFile(const ShellFolderPtr& folder, LPCITEMIDLIST child, FolderReadItem& item)
{
    TraceMessage(WM_USER_FOLDERREAD_FILE, "CMainFrame::OnFolderReadFile");
    m_fileListView->AddFile(folder, child, item);
    SetStatusText(LoadResQString(IDS_FOLDERREAD_FILE));
}

void CMainFrame::OnFolderReadEnd()
{
    TraceMessage(WM_USER_FOLDERREAD_END, "CMainFrame::OnFolderReadEnd");
    m_fileListView->GetModel()->FlushPendingRows();
    m_waitCursor.Restore();
    // A read that broke off keeps saying why.
    if (!m_folderReadFailed)
        SetStatusText(LoadResQString(ATL_IDS_IDLEMESSAGE));
}

void CMainFrame::OnFolderReadFailed(IMILib::HRESULT result)
{
    TraceMessage(WM_USER_FOLDERREAD_FAILED, "CMainFrame::OnFolderReadFailed");
    m_folderReadFailed = true;
    SetStatusText(QString::fromStdString(
        FormatText(IDS_FOLDERREAD_FAILED, GetErrorText(static_cast<std::uint32_t>(result)))));
}

// The batches are in mainframe_batch.cpp.
