/*
 * Checks the main window: the order of its start-up and shut-down messages, its menus and string
 * table, how commands are routed, its dock panes with their View-menu check marks and default
 * layout, Tab focus order, context-menu requests and the help window, including what a screen
 * reader gets from it. The FrameTest fixture isolates the user folders and installs hooks that
 * record every traced message and answer every message box with IDOK, and TearDown puts the
 * previous hooks back. StartFrame returns a frame only after the folder read started at its first
 * idle moment has finished, then clears the trace so that Steps reports only what the test itself
 * caused. HelpFileInPlace puts the help page where the program looks for it for the length of one
 * test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>

#include "app/accessibility.h"
#include "app/appentry.h"
#include "app/appmessages.h"
#include "app/filelistview.h"
#include "app/mainframe.h"
#include "app/messagebox.h"
#include "app/platform/shellmenu.h"
#include "res/resource.h"
#include "res/stringtable.h"
#include "tests/support/app_testutil.h"
#include "tests/support/editdialog_testutil.h"
#include "tests/support/mainframeaccess_testutil.h"

namespace {

// The help page where the program looks for it, for as long as this lives.
struct HelpFileInPlace {
    // copied records whether QFile::copy succeeded. The tests check it, because QFile::copy does
    // not overwrite a file that already exists.
    explicit HelpFileInPlace(const QString& where)
        : path(where),
          copied(QFile::copy(QDir::cleanPath(QStringLiteral(ORVELLA_TEST_DATA_DIR "/../../res/help.html")),
                             where))
    {}
    // The tests assert that the help file is absent before building this object, so removing it
    // here deletes only the copy.
    ~HelpFileInPlace() { QFile::remove(path); }
    // Copying is disabled so that one object alone removes the file.
    HelpFileInPlace(const HelpFileInPlace&) = delete;
    HelpFileInPlace& operator=(const HelpFileInPlace&) = delete;

    QString path;
    bool copied;
};

// Records the frame's messages and answers its message boxes.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The isolated folders come first, so that any frame built afterwards reads and writes
        // settings inside them.
        dirs = std::make_unique<IsolatedUserDirs>();
        oldTrace = SetMessageTraceHook([this](const MessageTrace& t) { trace.push_back(t); });
        // Every box is answered IDOK at once, so no modal box blocks a test. Each request is kept
        // for the test to inspect.
        oldBox = SetMessageBoxHook([this](const MessageBoxRequest& r) {
            boxes.push_back(r);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // The earlier hooks are restored before the folders go away, which holds even when a test
        // has replaced the trace hook itself.
        SetMessageTraceHook(oldTrace);
        SetMessageBoxHook(oldBox);
        dirs.reset();
    }

    // A frame whose window exists, shown, past its first idle moment and done
    // reading the folder that moment opened.
    std::unique_ptr<CMainFrame> StartFrame()
    {
        auto frame = std::make_unique<CMainFrame>();
        // The window is created explicitly, since construction alone builds no child windows. Then
        // the test waits for the idle-time folder read to finish.
        EXPECT_TRUE(frame->CreateFrameWindow());
        // The first idle moment opens the saved folder: its reading ends first.
        EXPECT_TRUE(WaitUntil([&] { return MainFrameTestAccess::IsSettled(*frame); }));
        EXPECT_TRUE(ActivateWindow(frame.get()));
        // A few passes of the event loop let the docked panes reach their final sizes before any
        // test measures them.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(); // the panes settle in their places
        // Messages from start-up are dropped here, so the trace holds only what the test does
        // next.
        trace.clear();
        return frame;
    }

    std::vector<std::string> Steps(unsigned message = WM_COMMAND) const
    {
        std::vector<std::string> steps;
        for (const MessageTrace& t : trace) {
            if (t.message == message)
                steps.push_back(t.step);
        }
        return steps;
    }

    std::unique_ptr<IsolatedUserDirs> dirs;
    std::vector<MessageTrace> trace;
    std::vector<MessageBoxRequest> boxes;
    MessageTraceHook oldTrace;
    MessageBoxHook oldBox;
};

bool PaneShown(CMainFrame& frame, QDockWidget* pane)
{
    // isVisibleTo asks only whether the pane would be shown along with the frame, so the answer
    // does not depend on the frame being on screen.
    return pane->isVisibleTo(&frame);
}

// Opening a menu refreshes its check marks, as the user sees them.
void OpenMenuOf(CMainFrame& frame, int id)
{
    QAction* action = CommandAction(frame, id);
    ASSERT_NE(action, nullptr);
    // findChildren also finds submenus. Emitting aboutToShow on each menu that holds the action
    // runs the same check-mark refresh that opening it would, without showing a popup.
    for (QMenu* menu : frame.menuBar()->findChildren<QMenu*>()) {
        if (menu->actions().contains(action))
            emit menu->aboutToShow();
    }
}

// ---- Start-up and shut-down --------------------------------------------------------------

TEST_F(FrameTest, StartsAndClosesInOrder)
{
    bool hiddenAtPostCreate = false, shownAtFirstIdle = false;
    bool closeQueued = false;
    // This replaces the fixture's hook for this test only, and TearDown restores the earlier one.
    // It records whether the window was still hidden at the post-create message and visible at the
    // first idle moment.
    SetMessageTraceHook([&](const MessageTrace& t) {
        trace.push_back(t);
        CMainFrame* frame = GetMainFrame();
        if (t.message == WM_USER_POSTCREATE)
            hiddenAtPostCreate = frame && !frame->isVisible();
        // closeQueued makes sure the close is requested only once, even if the first-idle step is
        // traced again.
        if (t.message == TRACE_FIRST_IDLE && frame && !closeQueued) {
            shownAtFirstIdle = frame->isVisible();
            closeQueued = true;
            // The close is queued, so it runs from the event loop after the hook returns rather
            // than inside the traced step.
            QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
        }
    });

    // RunMainFrame runs the whole program, frame and event loop included, and returns its exit
    // code.
    const int code = RunMainFrame();

    EXPECT_EQ(code, kExitNormal);
    EXPECT_EQ(GetMainFrame(), nullptr);
    // The life of the frame; the reading of the folder opened at the first
    // idle moment runs in between.
    std::vector<unsigned> messages;
    for (const MessageTrace& t : trace) {
        // WM_NOTIFY and the folder-read range are filtered out because the folder read interleaves
        // with the frame's own messages in ways that vary.
        if (t.message != WM_NOTIFY &&
            (t.message < WM_USER_FOLDERREAD_START || t.message > WM_USER_FOLDERREAD_END))
            messages.push_back(t.message);
    }
    const std::vector<unsigned> expected = {TRACE_FRAME_CONSTRUCTED,
                                            WM_CREATE,
                                            WM_USER_POSTCREATE,
                                            TRACE_FIRST_IDLE,
                                            WM_CLOSE,
                                            WM_DESTROY,
                                            WM_QUIT,
                                            TRACE_FRAME_DESTROYED};
    ASSERT_EQ(messages.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(messages[i], expected[i]) << i << ": " << GetMessageName(messages[i]);
    EXPECT_TRUE(hiddenAtPostCreate); // the follow-up message shows the window
    EXPECT_TRUE(shownAtFirstIdle);
}

TEST_F(FrameTest, ConstructionState)
{
    EXPECT_EQ(GetMainFrame(), nullptr);
    {
        CMainFrame frame;
        // The frame registers itself as the main frame while it is constructed and unregisters
        // when destroyed, so GetMainFrame is null before and after the block.
        EXPECT_EQ(GetMainFrame(), &frame);
        EXPECT_EQ(FindNamed<QDockWidget>(&frame, "CFoldersTreeDockView"),
                  nullptr); // no windows before window creation
    }
    EXPECT_EQ(GetMainFrame(), nullptr);
}

TEST_F(FrameTest, ExitCommandClosesOnce)
{
    auto frame = StartFrame();
    QSignalSpy quit(frame.get(), &CMainFrame::QuitRequested);
    // OnCommand reports the exit command as handled but only posts the close, so the window is
    // still visible right after it.
    EXPECT_TRUE(frame->OnCommand(ID_APP_EXIT, 0));
    EXPECT_TRUE(frame->isVisible()); // the close is posted
    ASSERT_TRUE(WaitUntil([&] { return !frame->isVisible(); }));
    // QuitRequested is emitted once, and its argument is 1.
    ASSERT_EQ(quit.count(), 1);
    EXPECT_EQ(quit.at(0).at(0).toInt(), 1);
    EXPECT_TRUE(MainFrameTestAccess::IsClosing(*frame));

    // A second close changes nothing.
    frame->close();
    // The second close produces no further WM_CLOSE step and no second quit request.
    EXPECT_EQ(Steps(WM_CLOSE).size(), 1u);
    EXPECT_EQ(quit.count(), 1);
}

// ---- Resources ---------------------------------------------------------------------------------

TEST_F(FrameTest, MenusCarryTextsAndIds)
{
    auto frame = StartFrame();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Orvella"));

    struct Item {
        int id; // 0: separator
        const char* text;
    };
    struct Popup {
        const char* title;
        std::vector<Item> items;
    };
    // Each popup's entries are listed in order. An id of 0 stands for a separator, which carries
    // no text or id to compare.
    const std::vector<Popup> expected = {
        {"&File", {{ID_APP_EXIT, "E&xit"}}},
        {"&View",
         {{32772, "&Folders"}, {32773, "&Properties"}, {32783, "T&humbnail"}, {0, ""}, {32782, "&Default"}}},
        {"Edit EXIF",
         {{32795, "Edit EXIF Data..."},
          {0, ""},
          {32781, "Clear EXIF Info"},
          {0, ""},
          {32804, "Copy EXIF to XMP"},
          {32805, "Copy XMP to EXIF"},
          {32806, "Copy IPTC to XMP"},
          {32807, "Copy XMP to IPTC"}}},
        {"Import/Export",
         {{32778, "Import EXIF from XML ..."},
          {32779, "Export EXIF to XML"},
          {0, ""},
          {32787, "Import EXIF from MS Excel..."},
          {32788, "Export EXIF to MS Excel"},
          {0, ""},
          {32790, "Import EXIF from CSV Format..."},
          {32789, "Export EXIF to CSV Format"},
          {0, ""},
          {32798, "Create Template for Export..."}}},
        {"&Tools", {{32785, "&Options..."}}},
        {"&Help", {{32784, "Help"}, {0, ""}, {57664, "&About Orvella"}}},
    };
    // The menu bar's own actions are the popup titles, and each one owns the menu whose entries
    // are compared below.
    const QList<QAction*> popups = frame->menuBar()->actions();
    ASSERT_EQ(popups.size(), static_cast<qsizetype>(expected.size()));
    for (std::size_t p = 0; p < expected.size(); ++p) {
        EXPECT_EQ(popups[p]->text(), QString::fromUtf8(expected[p].title));
        QMenu* menu = popups[p]->menu();
        ASSERT_NE(menu, nullptr);
        const QList<QAction*> items = menu->actions();
        ASSERT_EQ(items.size(), static_cast<qsizetype>(expected[p].items.size())) << expected[p].title;
        for (std::size_t i = 0; i < expected[p].items.size(); ++i) {
            const Item& e = expected[p].items[i];
            if (e.id == 0) {
                EXPECT_TRUE(items[i]->isSeparator());
                continue;
            }
            // The command id travels in each action's data, which is what routing and
            // CommandAction look it up by.
            EXPECT_EQ(items[i]->data().toInt(), e.id);
            EXPECT_EQ(items[i]->text(), QString::fromUtf8(e.text));
        }
    }

    // Prompts in the status bar.
    const std::pair<int, const char*> prompts[] = {
        {32772, "Show or hide the folder view"},
        {32787, "Load EXIF information from MS Excel  file"},
        {32807, "Copy XMP info to IPTC"},
        {57665, "Quit the application"},
        {32784, "Open Help file"},
    };
    // Status-bar prompts are the actions' status tips. Their text must match the table exactly,
    // spacing included.
    for (const auto& [id, text] : prompts)
        EXPECT_EQ(CommandAction(*frame, id)->statusTip(), QString::fromUtf8(text)) << id;
    EXPECT_EQ(frame->findChild<QLabel*>(QStringLiteral("statusPane0"))->text(), QStringLiteral("Ready"));
    // The status-bar command has no menu item.
    EXPECT_EQ(CommandAction(*frame, ID_VIEW_STATUS_BAR), nullptr);
}

TEST(StringTableTest, IdsAscendAndAreUnique)
{
    const auto table = GetStringTable();
    // Each id must be strictly greater than the one before it, which also rules out duplicates.
    for (std::size_t i = 1; i < table.size(); ++i)
        EXPECT_LT(table[i - 1].id, table[i].id) << table[i].id;
    EXPECT_STREQ(LoadResString(ATL_IDS_IDLEMESSAGE), "Ready");
    // An id missing from the table gives an empty string rather than null.
    EXPECT_STREQ(LoadResString(12345), "");
}

// ---- Routing ------------------------------------------------------------------------------------

TEST_F(FrameTest, RoutingRunsInOrderAndStopsAtTheFirstHandler)
{
    auto frame = StartFrame();
    struct Case {
        int id;
        int code;
        bool handled;
        std::vector<std::string> handlers;
    };
    // The handled flag is what OnCommand returns, and handlers lists every step traced, in order.
    // A case can therefore trace a handler yet return false when no handler ended the search. The
    // repeated pane and status-bar cases show that a second toggle routes the same way as the
    // first.
    const Case cases[] = {
        // Menu items carry code 0, accelerators code 1: those pass the property
        // pane's selection handler first, which never ends the search.
        {ID_TOOLS_OPTIONS, 0, true, {"OnOptions"}},
        {ID_TOOLS_OPTIONS, 1, true, {"OnPropertySelChange", "OnOptions"}},
        {IDC_PROPERTY_EDIT, 0, true, {"OnEditExifData"}},
        {IDC_PROPERTY_EDIT, 1, false, {"OnPropertySelChange"}},
        {IDC_PROPERTY_TOGGLE, 0, true, {"OnToggleSelectedTags"}},
        {IDC_PROPERTY_LIST, 2, false, {"OnPropertyDblClk"}},
        {ID_EDIT_COPY, 1, false, {"OnPropertySelChange"}}, // an accelerator without a handler
        {ID_CLEAR_EXIF, 0, true, {"OnClearExif"}},
        {ID_COPY_XMP_TO_IPTC, 0, true, {"OnCopyXmpToIptc"}},
        {ID_EXPORT_CSV, 0, true, {"OnExportCsv"}},
        {ID_APP_ABOUT, 0, true, {"OnAbout"}},
        {ID_VIEW_FOLDERS, 0, false, {"OnViewFolders"}}, // pane toggles let the search go on
        {ID_VIEW_FOLDERS, 0, false, {"OnViewFolders"}},
        {ID_VIEW_STATUS_BAR, 0, true, {"OnViewStatusBar"}},
        {ID_VIEW_STATUS_BAR, 0, true, {"OnViewStatusBar"}},
    };
    for (const Case& c : cases) {
        trace.clear();
        // These two open modal dialogs: cancelled as soon as they run.
        if (c.id == ID_TOOLS_OPTIONS || c.id == ID_APP_ABOUT)
            edittest::OnModal<QDialog>([](QDialog& dialog) { dialog.reject(); });
        // The dialog hook is registered before the command, so the modal dialog is rejected as
        // soon as it opens and OnCommand can return.
        EXPECT_EQ(frame->OnCommand(c.id, c.code), c.handled) << c.id << "/" << c.code;
        EXPECT_EQ(Steps(), c.handlers) << c.id << "/" << c.code;
        // Other messages traced meanwhile are skipped. Every WM_COMMAND step must carry the id and
        // code that were sent.
        for (const MessageTrace& t : trace) {
            if (t.message != WM_COMMAND)
                continue; // the batches the commands start
            EXPECT_EQ(t.id, static_cast<unsigned>(c.id));
            EXPECT_EQ(t.code, c.code);
        }
    }

    // Each id of the table is routed once, the two code entries aside.
    std::vector<int> ids;
    for (const auto& route : MainFrameTestAccess::GetCommandRoutes()) {
        if (route.id != CMainFrame::kAny) {
            // An id already collected would mean a second route for the same command.
            EXPECT_EQ(std::count(ids.begin(), ids.end(), route.id), 0) << route.id;
            ids.push_back(route.id);
        }
    }
}

TEST_F(FrameTest, MenuItemsAndAcceleratorsRoute)
{
    auto frame = StartFrame();
    // Triggering the menu action routes with the id stored in its data.
    CommandAction(*frame, ID_EDIT_EXIF)->trigger();
    EXPECT_EQ(Steps(), (std::vector<std::string>{"OnEditExifCommand"}));

    // F1 refreshes the property pane's texts before the help opens.
    trace.clear();
    QTest::keyClick(frame.get(), Qt::Key_F1);
    // F1 arrives as an accelerator, so the selection handler runs before the help handler. With no
    // help file present, the box it raises is answered by the fixture's hook.
    EXPECT_EQ(Steps(), (std::vector<std::string>{"OnPropertySelChange", "OnHelp"}));

    trace.clear();
    QTest::keyClick(frame.get(), Qt::Key_S, Qt::ControlModifier);
    // Ctrl+S reaches only the selection handler. No route handles it.
    EXPECT_EQ(Steps(), (std::vector<std::string>{"OnPropertySelChange"}));
}

// ---- Panes --------------------------------------------------------------------------------------

TEST_F(FrameTest, PaneTogglesAndCheckMarks)
{
    auto frame = StartFrame();
    struct Pane {
        int id;
        QDockWidget* pane;
    };
    const Pane panes[] = {
        {ID_VIEW_FOLDERS, FindNamed<QDockWidget>(&*frame, "CFoldersTreeDockView")},
        {ID_VIEW_PROPERTIES, FindNamed<QDockWidget>(&*frame, "CPropertyDockView")},
        {ID_VIEW_THUMBNAIL, FindNamed<QDockWidget>(&*frame, "CImagePreviewDockView")},
    };
    // Each pane goes through one cycle: shown and checked, hidden and unchecked, shown again in
    // its dock area, then closed from its own caption. The last OnCommand shows it again, so the
    // next pane, and the floating check after the loop, start from all panes visible.
    for (const Pane& p : panes) {
        QAction* action = CommandAction(*frame, p.id);
        OpenMenuOf(*frame, p.id);
        EXPECT_TRUE(PaneShown(*frame, p.pane));
        EXPECT_TRUE(action->isChecked());

        frame->OnCommand(p.id, 0);
        EXPECT_FALSE(PaneShown(*frame, p.pane));
        OpenMenuOf(*frame, p.id);
        EXPECT_FALSE(action->isChecked());

        frame->OnCommand(p.id, 0);
        EXPECT_TRUE(PaneShown(*frame, p.pane));
        // Folders return to the left area, and properties and preview return to the right.
        EXPECT_EQ(frame->dockWidgetArea(p.pane),
                  p.id == ID_VIEW_FOLDERS ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea);
        OpenMenuOf(*frame, p.id);
        EXPECT_TRUE(action->isChecked());

        // Closed through its own caption button: the mark follows as well.
        p.pane->close();
        OpenMenuOf(*frame, p.id);
        EXPECT_FALSE(action->isChecked());
        frame->OnCommand(p.id, 0);
    }

    // A floating pane comes back where it floated.
    QDockWidget* preview = FindNamed<QDockWidget>(&*frame, "CImagePreviewDockView");
    // The pane is made floating and then hidden and shown again. It must come back floating, not
    // docked.
    preview->setFloating(true);
    frame->OnCommand(ID_VIEW_THUMBNAIL, 0);
    frame->OnCommand(ID_VIEW_THUMBNAIL, 0);
    EXPECT_TRUE(preview->isFloating());
    EXPECT_TRUE(preview->isVisible());

    // The status bar.
    frame->OnCommand(ID_VIEW_STATUS_BAR, 0);
    EXPECT_FALSE(frame->statusBar()->isVisible());
    frame->OnCommand(ID_VIEW_STATUS_BAR, 0);
    EXPECT_TRUE(frame->statusBar()->isVisible());
}

TEST_F(FrameTest, DefaultLayout)
{
    auto frame = StartFrame();
    QDockWidget* folders = FindNamed<QDockWidget>(&*frame, "CFoldersTreeDockView");
    QDockWidget* properties = FindNamed<QDockWidget>(&*frame, "CPropertyDockView");
    QDockWidget* preview = FindNamed<QDockWidget>(&*frame, "CImagePreviewDockView");

    // check runs three times to show that ID_VIEW_DEFAULT restores the layout and that applying it
    // again leaves it as it was. Widths allow 4 pixels of slack for frames and splitters.
    const auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(folders->objectName(), QStringLiteral("CFoldersTreeDockView"));
        EXPECT_EQ(folders->windowTitle(), QStringLiteral("Folders"));
        EXPECT_EQ(properties->windowTitle(), QStringLiteral("Properties"));
        EXPECT_EQ(preview->windowTitle(), QStringLiteral("Preview"));
        for (QDockWidget* pane : {folders, properties, preview}) {
            EXPECT_TRUE(pane->isVisible());
            EXPECT_FALSE(pane->isFloating());
        }
        EXPECT_EQ(frame->dockWidgetArea(folders), Qt::LeftDockWidgetArea);
        EXPECT_EQ(frame->dockWidgetArea(properties), Qt::RightDockWidgetArea);
        EXPECT_EQ(frame->dockWidgetArea(preview), Qt::RightDockWidgetArea);
        EXPECT_NEAR(folders->width(), 200, 4);
        EXPECT_NEAR(properties->width(), 300, 4);
        EXPECT_EQ(preview->width(), properties->width());
        // The preview lies above the properties in the same bar.
        EXPECT_EQ(preview->x(), properties->x());
        EXPECT_LT(preview->y(), properties->y());
        EXPECT_NEAR(preview->height(), 120, 4);
        EXPECT_GT(properties->height(), preview->height());
        EXPECT_EQ(frame->centralWidget(), FileListOf(*frame));
    };
    check("at start");

    // Moved about, then put back.
    frame->removeDockWidget(folders);
    frame->addDockWidget(Qt::RightDockWidgetArea, folders);
    properties->setFloating(true);
    preview->hide();
    frame->resizeDocks({folders}, {450}, Qt::Horizontal);
    // The command reports success and rearranges the panes, but the sizes settle only once events
    // are processed.
    EXPECT_TRUE(frame->OnCommand(ID_VIEW_DEFAULT, 0));
    QCoreApplication::processEvents(); // the layout places the panes
    QCoreApplication::processEvents();
    check("put back");

    // Asking again changes nothing.
    EXPECT_TRUE(frame->OnCommand(ID_VIEW_DEFAULT, 0));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    check("again");
}

// ---- Keyboard -----------------------------------------------------------------------------------

TEST_F(FrameTest, TabCyclesThroughThePanes)
{
    auto frame = StartFrame();
    // A pane passes the focus on to its main control.
    const auto focusTarget = [](QWidget* w) { return w->focusProxy() ? w->focusProxy() : w; };
    // Focus is compared against each pane's focus proxy, since that is the widget that actually
    // holds the focus.
    QWidget* tree = focusTarget(FindNamed<QDockWidget>(&*frame, "CFoldersTreeDockView")->widget());
    QWidget* list = focusTarget(FileListOf(*frame));
    QWidget* props = focusTarget(FindNamed<QDockWidget>(&*frame, "CPropertyDockView")->widget());
    // At start the folder tree holds the focus, so the Tab sequence below begins from the tree.
    ASSERT_TRUE(WaitUntil([&] { return QApplication::focusWidget() == tree; }));

    // Inside the property pane: tab strip, property list, "Edit EXIF Data".
    QWidget* propList = FindNamed<QDockWidget>(&*frame, "CPropertyDockView")
                            ->findChild<QWidget*>(QStringLiteral("idc_10006"));
    QWidget* editButton = FindNamed<QDockWidget>(&*frame, "CPropertyDockView")
                              ->findChild<QWidget*>(QStringLiteral("idc_10007"));
    ASSERT_TRUE(propList && editButton);
    // Tab goes from the list to the property pane, then through that pane's two inner controls,
    // then on to the tree and back to the list. Each press is sent to whichever widget holds the
    // focus at that moment.
    const QWidget* forward[] = {list, props, propList, editButton, tree, list};
    for (const QWidget* next : forward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << (next ? next->objectName().toStdString() : "");
    }
    // list → tree → props → list
    const QWidget* backward[] = {tree, props, list};
    // Shift+Tab moves between panes only: from the tree it lands on the property pane's main
    // control, not on its last inner control.
    for (const QWidget* next : backward) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), next) << (next ? next->objectName().toStdString() : "");
    }
}

TEST_F(FrameTest, ContextMenuRequestsReachTheFrame)
{
    auto frame = StartFrame();
    // The tree's selected folder has a menu: it is answered at once.
    std::vector<QPoint> menus;
    // The hook returns 0, so no command runs. It records where each menu would have opened.
    const TrackPopupMenuHook oldHook = SetTrackPopupMenuHook([&](QMenu*, const QPoint& pt) {
        menus.push_back(pt);
        return 0;
    });
    QWidget* viewport = FileListOf(*frame)->GetListCtrl()->viewport();
    // A mouse request on the list's empty space and a keyboard request on the tree are both sent
    // straight to the widgets. Both must reach the frame's handler, which traces them with their
    // source.
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(viewport, &mouse);
    QWidget* tree = FindNamed<QDockWidget>(&*frame, "CFoldersTreeDockView")->widget();
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), tree->mapToGlobal(QPoint(0, 0)));
    tree->setFocus();
    QApplication::sendEvent(tree, &key);
    EXPECT_EQ(Steps(WM_CONTEXTMENU), (std::vector<std::string>{"CMainFrame::OnContextMenu file list",
                                                               "CMainFrame::OnContextMenu folder tree"}));
    // No menu of Qt's own opened meanwhile; the list's empty space has none.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Only the tree's selected folder produced a menu, so the hook ran once.
    EXPECT_EQ(menus.size(), 1u);
    SetTrackPopupMenuHook(oldHook);
}

// ---- Help ---------------------------------------------------------------------------------------

TEST_F(FrameTest, HelpWithoutItsFileSaysSo)
{
    auto frame = StartFrame();
    // The test relies on no help file being present, so the help command takes its error path.
    ASSERT_FALSE(QFile::exists(MainFrameTestAccess::GetHelpFilePath()));
    QTest::keyClick(frame.get(), Qt::Key_F1);
    // One error box owned by the frame is raised, and the fixture's hook answers it.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Orvella.chm not found"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(boxes[0].type, MB_ICONERROR);
    EXPECT_EQ(boxes[0].owner, frame.get());
    // No help window is created when the file is missing.
    EXPECT_EQ(FindNamed<QTextBrowser>(frame.get(), "HelpWindow"), nullptr);
}

TEST_F(FrameTest, HelpShowsItsFile)
{
    const QString path = MainFrameTestAccess::GetHelpFilePath();
    ASSERT_FALSE(QFile::exists(path));
    // The file is put in place before the frame starts, so the help command finds it.
    const HelpFileInPlace helpFile(path);
    ASSERT_TRUE(helpFile.copied);

    auto frame = StartFrame();
    // Triggering the menu action opens the help without any message box.
    CommandAction(*frame, ID_HELP_CONTENTS)->trigger();
    EXPECT_TRUE(boxes.empty());
    QTextBrowser* help = FindNamed<QTextBrowser>(frame.get(), "HelpWindow");
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->windowTitle(), QStringLiteral("Orvella Help"));
    EXPECT_TRUE(help->toPlainText().contains(QStringLiteral("The main window")));
    // The page names every command of an item's context menu.
    QMenu menu;
    // A context menu built for the test data folder provides the full set of item commands. Its
    // entries must number VERB_COUNT, so the help is checked against every command.
    CShellContextMenu commands(ORVELLA_TEST_DATA_DIR, {});
    ASSERT_TRUE(IMILib::Succeeded(commands.QueryContextMenu(&menu, 0, 1, 0x7FFF, 0)));
    ASSERT_EQ(menu.actions().size(), static_cast<qsizetype>(CShellContextMenu::VERB_COUNT));
    for (const QAction* action : menu.actions()) {
        // The ampersand marks a keyboard shortcut and is not shown, so it is removed before the
        // text is searched for in the page.
        const QString text = action->text().remove(QLatin1Char('&'));
        EXPECT_TRUE(help->toPlainText().contains(text)) << text.toStdString();
    }
    // It names each pane by its caption and by the View menu's item that
    // shows or hides it, which for the preview is "Thumbnail".
    for (const int id : {ID_VIEW_FOLDERS, ID_VIEW_PROPERTIES, ID_VIEW_THUMBNAIL}) {
        const QString text = CommandAction(*frame, id)->text().remove(QLatin1Char('&'));
        EXPECT_TRUE(help->toPlainText().contains(text)) << text.toStdString();
    }
    // These are the pane captions from the string table, as shown in the dock title bars.
    for (const int id : {IDS_PANE_FOLDERS, IDS_PANE_PROPERTIES, IDS_PANE_PREVIEW})
        EXPECT_TRUE(help->toPlainText().contains(LoadResQString(id))) << LoadResString(id);
    EXPECT_TRUE(help->toPlainText().contains(QStringLiteral("View > Thumbnail shows or hides this pane")));

    // The help window goes with the frame's window.
    frame->close();
    // The help window belongs to the frame, so closing the frame hides it.
    EXPECT_FALSE(help->isVisible());
}

// Opened from the menu, the help looks as a plain browser of the same page
// does: the focus it takes and its caret show nothing until a key is used.
TEST_F(FrameTest, TheHelpOpenedFromTheMenuLooksAsItDid)
{
    const QString path = MainFrameTestAccess::GetHelpFilePath();
    ASSERT_FALSE(QFile::exists(path));
    const HelpFileInPlace helpFile(path);
    ASSERT_TRUE(helpFile.copied);

    auto frame = StartFrame();
    CommandAction(*frame, ID_HELP_CONTENTS)->trigger();
    auto* help = FindNamed<QTextBrowser>(frame.get(), "HelpWindow");
    ASSERT_NE(help, nullptr);
    // The help is compared only after it holds the focus, so the comparison covers its focused
    // state.
    ASSERT_TRUE(WaitUntil([help] { return QApplication::focusWidget() == help; }));
    QTextBrowser plain;
    // Qt::Window makes the comparison browser a top-level window like the help, so both lay out
    // the page the same way.
    plain.setWindowFlags(Qt::Window);
    plain.resize(help->size());
    plain.setSource(help->source(), QTextDocument::HtmlResource);
    plain.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    // The same scroll position and identical pixels show that neither the focus nor the caret
    // changed what is drawn.
    EXPECT_EQ(plain.verticalScrollBar()->value(), help->verticalScrollBar()->value());
    EXPECT_EQ(help->grab().toImage(), plain.grab().toImage());
    frame->close();
}

// The help is a document that a screen reader reads: it takes the focus as
// it opens, the keys move its caret line by line (and it stays as it is),
// and Escape closes it.
TEST_F(FrameTest, TheHelpIsADocumentThatTakesTheFocusAndEscapeCloses)
{
    const QString path = MainFrameTestAccess::GetHelpFilePath();
    ASSERT_FALSE(QFile::exists(path));
    const HelpFileInPlace helpFile(path);
    ASSERT_TRUE(helpFile.copied);
    struct Heard {
        QAccessible::Event type;
        QObject* object;
        int caret;
    };
    std::vector<Heard> heard;
    // The hook records every accessibility event, together with the caret position for caret moves
    // and -1 for anything else.
    const AccessibleEventHook oldHook = SetAccessibleEventHook([&heard](QAccessibleEvent* event) {
        const int caret = event->type() == QAccessible::TextCaretMoved
                              ? static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition()
                              : -1;
        heard.push_back({event->type(), event->object(), caret});
    });
    // The destructor restores the old hook when the test ends, including when an ASSERT returns
    // early.
    struct Restore {
        AccessibleEventHook hook;
        ~Restore() { SetAccessibleEventHook(hook); }
    } restore{oldHook};
    const auto focusHeard = [&heard](QObject* object) {
        return std::any_of(heard.begin(), heard.end(), [object](const Heard& h) {
            return h.type == QAccessible::Focus && h.object == object;
        });
    };

    auto frame = StartFrame();
    // The help is opened twice to show that reopening it behaves like the first opening.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        heard.clear();
        // F1 is sent to whichever widget holds the focus, or to the frame when none does, which is
        // the case after reactivation.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : frame.get(), Qt::Key_F1);
        auto* help = FindNamed<QTextBrowser>(frame.get(), "HelpWindow");
        ASSERT_NE(help, nullptr);
        ASSERT_TRUE(WaitUntil([help] { return QApplication::focusWidget() == help; }));
        // The help is its own active window, and a focus event for it was announced.
        EXPECT_TRUE(help->isActiveWindow());
        EXPECT_TRUE(focusHeard(help));

        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(help);
        ASSERT_NE(iface, nullptr);
        // A screen reader sees a read-only document that is not editable, named by the window
        // title, with the whole page as its text.
        EXPECT_EQ(iface->role(), QAccessible::Document);
        EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Orvella Help"));
        EXPECT_TRUE(iface->state().focused);
        EXPECT_TRUE(iface->state().readOnly);
        EXPECT_FALSE(iface->state().editable);
        QAccessibleTextInterface* text = iface->textInterface();
        ASSERT_NE(text, nullptr);
        const QString all = help->toPlainText();
        EXPECT_EQ(text->characterCount(), all.size());
        EXPECT_EQ(text->text(0, text->characterCount()), all);

        // Down from the top, line by line through the first paragraph.
        QTest::keyClick(help, Qt::Key_Home, Qt::ControlModifier);
        int start = 0;
        int end = 0;
        EXPECT_EQ(
            text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end).trimmed(),
            QStringLiteral("Orvella"));
        std::vector<QString> lines;
        // Each Down press must move the caret forward, announce exactly one caret-moved event
        // carrying the new position, and report a line whose bounds enclose the caret and whose
        // text matches those bounds in the page.
        for (int press = 0; press < 3; ++press) {
            heard.clear();
            const int before = text->cursorPosition();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            const int caret = text->cursorPosition();
            EXPECT_GT(caret, before);
            EXPECT_EQ(caret, help->textCursor().position());
            ASSERT_EQ(heard.size(), 1u);
            EXPECT_EQ(heard[0].type, QAccessible::TextCaretMoved);
            EXPECT_EQ(heard[0].object, help);
            EXPECT_EQ(heard[0].caret, caret);
            const QString line = text->textAtOffset(caret, QAccessible::LineBoundary, &start, &end);
            EXPECT_LE(start, caret);
            EXPECT_GE(end, caret);
            EXPECT_EQ(line, all.mid(start, end - start));
            lines.push_back(line.trimmed());
        }
        // A line as laid out in the window, not the whole paragraph.
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Orvella shows and changes")))
            << lines[0].toStdString();
        // The second line differs from the first and is shorter than its block, which shows that
        // lines follow the window's layout rather than whole paragraphs.
        EXPECT_NE(lines[1], lines[0]);
        EXPECT_TRUE(help->textCursor().block().text().contains(lines[1]));
        EXPECT_LT(lines[1].size(), help->textCursor().block().text().size());
        int before = 0;
        int after = 0;
        // Here start is the third line's start, left by the last textAtOffset. The line before the
        // caret is the second line, and it ends at or before that start.
        EXPECT_EQ(text->textBeforeOffset(text->cursorPosition(), QAccessible::LineBoundary, &before, &after)
                      .trimmed(),
                  lines[1]);
        EXPECT_LE(after, start);

        // The read-only browser ignores typing and Delete, so the text stays exactly as it was.
        QTest::keyClicks(help, "xy");
        QTest::keyClick(help, Qt::Key_Delete);
        EXPECT_EQ(help->toPlainText(), all);

        // Escape hides the help window.
        QTest::keyClick(help, Qt::Key_Escape);
        EXPECT_FALSE(help->isVisible());
        // The frame is activated again so that the next opening starts with the focus back in the
        // main window.
        ASSERT_TRUE(ActivateWindow(frame.get()));
    }
    frame->close();
}

} // namespace
