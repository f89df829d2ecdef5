// The options dialog and its four pages (columns, 35 mm factors, settings,
// export template), the template file, the frame's options commands and the
// About dialog.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include "app/aboutdlg.h"
#include "app/appmessages.h"
#include "app/editing/filedialog.h"
#include "app/editing/optionspropertydlg.h"
#include "app/exporttemplate.h"
#include "app/filelistview.h"
#include "app/folderstreedockview.h"
#include "app/mainframe.h"
#include "app/palettecolors.h"
#include "imilib/tagsregistry.h"
#include "res/resource.h"
#include "res/stringtable.h"
#include "tests/support/app_testutil.h"
#include "tests/support/editdialog_testutil.h"
#include "tests/support/mainframeaccess_testutil.h"
#include "tests/support/settings_testutil.h"

using namespace IMILib;
using edittest::Control;
using edittest::MaybeGrab;
using edittest::OnModal;

namespace {

// Returns the tag ids of a list's items in row order, through TagLists::Ids. Tests compare these
// vectors with the expected column or template order, so the order of items matters as much as
// their content.
std::vector<std::uint32_t> ListIds(const QListWidget* list)
{
    return TagLists::Ids(list);
}

// Collects the ids of the selected rows by scanning from the top. The result follows list order,
// not the order in which rows were selected. An empty vector means nothing is selected.
std::vector<std::uint32_t> SelectedIds(const QListWidget* list)
{
    std::vector<std::uint32_t> ids;
    // Each item's isSelected is asked in turn, rather than taking selectedItems(), so the ids come
    // out in row order whatever order the selection was made in.
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->isSelected())
            ids.push_back(TagLists::ItemId(list, row));
    }
    return ids;
}

// Gives the row of a selected item, or -1 when nothing is selected, so a test can check where a
// moved column ended up.
int SelectedRow(const QListWidget* list)
{
    const QList<QListWidgetItem*> items = list->selectedItems();
    return items.isEmpty() ? -1 : list->row(items.front());
}

// Finds the button with this dialog item id under root and clicks it in code, which runs its
// clicked handlers as a user click would. A fatal assertion here returns from this helper only, so
// the calling test carries on after the failure is reported.
void Click(QWidget* root, int id)
{
    auto* button = Control<QAbstractButton>(root, id);
    ASSERT_TRUE(button) << id;
    button->click();
}

// Selects the group with this path in a group list.
void SelectGroup(QComboBox* groups, const char* path)
{
    // findText matches the whole item text, so the path must be a full entry as listed, such as
    // "/Exif/Photo". A miss gives -1, fails the assertion and leaves the current group unchanged.
    const int index = groups->findText(QString::fromUtf8(path));
    ASSERT_GE(index, 0) << path;
    // The pages react to the change of current index as to a user's pick: the available list is
    // refilled with the tags of that group, as the group tests show.
    groups->setCurrentIndex(index);
}

// Toggles a tag's selection in an available list as a click does.
void SetTagSelected(QListWidget* available, std::uint32_t id, bool selected)
{
    // FindId gives -1 when the tag is not offered in the group now shown. The assertion then stops
    // the helper and prints the id in hex.
    const int row = TagLists::FindId(available, id);
    ASSERT_GE(row, 0) << std::hex << id;
    // The selection changes without a mouse event, yet the page's selection handling still runs.
    // That is how the tests add and remove columns and template tags.
    available->item(row)->setSelected(selected);
}

// Answers the next file dialog with a path, or cancels it for an empty one;
// tells the folder it opened in when asked.
void AnswerFileDialog(const QString& path, bool* ran = nullptr, QString* openedIn = nullptr)
{
    // Registers the handler for the next modal QFileDialog. When given, ran reports whether the
    // handler was called, so a test can tell that a button really opened a dialog.
    OnModal<QFileDialog>(
        [path, openedIn](QFileDialog& dialog) {
            // The folder is read before selectFile can move the dialog, so openedIn holds the
            // folder the dialog first showed.
            if (openedIn)
                *openedIn = dialog.directory().absolutePath();
            // The dialog would refuse a missing file with a message of its own.
            const bool missing =
                !path.isEmpty() && dialog.acceptMode() == QFileDialog::AcceptOpen && !QFileInfo::exists(path);
            if (path.isEmpty() || missing) {
                EXPECT_FALSE(missing) << path.toStdString();
                static_cast<QDialog&>(dialog).reject();
                return;
            }
            // selectFile sets the name the dialog returns on accept. A save dialog takes a path
            // that does not exist yet; only open dialogs are checked for a missing file above.
            dialog.selectFile(path);
            static_cast<QDialog&>(dialog).accept();
        },
        ran);
}

// Reads the whole file as bytes in binary mode, so the "\r\n" line ends a template save writes are
// compared exactly. A file that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// What the frame hands the dialog.
struct FrameData {
    // Column tag ids in column order. The columns page writes this vector on OK, and its Default
    // button writes it at once.
    std::vector<std::uint32_t> ids;
    // The 35 mm table: maker, model and factor rows, plus the camera seen last, which the page
    // selects or adds when it opens.
    CEflTable efl;
    // The settings words. The settings page shows five of them and writes those back; other words
    // such as ShowSelectedTagsOnly are left alone.
    AppOptions options;
    // The export template the export page starts from: its use flag, comment and tag ids.
    ExportTemplate exportTemplate;
};

// Fixture for the dialog's pages. It turns native file dialogs off so AnswerFileDialog can find
// and drive them. It also installs a trace hook that records the step name of each traced message,
// so tests can check which commits ran and in what order.
class OptionsPageTest : public edittest::EditDialogTest {
protected:
    void SetUp() override
    {
        EditDialogTest::SetUp();
        CFileDialog::SetUseNativeDialogs(false);
        // The hook being replaced is kept and put back in TearDown, so one test's recorder does
        // not outlive it.
        oldTrace = SetMessageTraceHook([this](const MessageTrace& t) { trace.emplace_back(t.step); });
    }
    void TearDown() override
    {
        // Teardown undoes SetUp in reverse order: hook first, then native dialogs, then the base
        // fixture.
        SetMessageTraceHook(oldTrace);
        CFileDialog::SetUseNativeDialogs(true);
        EditDialogTest::TearDown();
    }

    // The dialog on the data, created and shown without a modal loop.
    std::unique_ptr<COptionsPropertyDlg> Open(FrameData& data, int page = COptionsPropertyDlg::kColumnsPage)
    {
        // The dialog keeps pointers into data, so data must outlive it. Each test keeps its
        // FrameData in an enclosing scope. The page argument picks the tab shown first.
        auto dialog = std::make_unique<COptionsPropertyDlg>(&data.ids, &data.efl, &data.options,
                                                            &data.exportTemplate, page);
        // CreateDialog builds the four pages before the window shows. No modal loop runs, so a
        // test drives the controls directly and ends the dialog itself by clicking IDOK or
        // IDCANCEL.
        dialog->CreateDialog();
        dialog->show();
        dialog->activateWindow();
        // Waits until the window is mapped, so later checks of visibility and focus see a real
        // window.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    // The title as the registry gives it; the chosen list shows tags by this text.
    std::string Title(std::uint32_t id) const { return registry->GetTagTitle(id); }

    // Folder for the files the tests make; Sub gives a path in it without creating the file.
    TestDir dir;
    // Step names recorded by the hook, in the order the messages were traced.
    std::vector<std::string> trace;
    MessageTraceHook oldTrace;
};

// ---- Options dialog ----------------------------------------------------------------------------

TEST_F(OptionsPageTest, PagesStandInTabOrderAndTheStartPageIsShown)
{
    FrameData data;
    // Opening at page 0 and at page 3 checks that the start page is both the tab bar's current
    // index and the one visible page.
    for (int start : {0, 3}) {
        auto dialog = Open(data, start);
        EXPECT_EQ(dialog->windowTitle(), "Options");
        QTabBar* tabs = TabBar(dialog->GetTabCtrl());
        ASSERT_EQ(tabs->count(), 4);
        EXPECT_EQ(tabs->tabText(0), "Customize columns");
        EXPECT_EQ(tabs->tabText(1), "Customize 35mm equivalent");
        EXPECT_EQ(tabs->tabText(2), "Settings");
        EXPECT_EQ(tabs->tabText(3), "Customize export");
        EXPECT_EQ(dialog->GetTabCtrl().GetCurSel(), start);
        CDlgContainerCtrl* container = dialog->GetTabCtrl().GetContainer();
        EXPECT_EQ(container->GetPage(0), &dialog->GetColumnsPage());
        EXPECT_EQ(container->GetPage(1), &dialog->Get35mmPage());
        EXPECT_EQ(container->GetPage(2), &dialog->GetSettingsPage());
        EXPECT_EQ(container->GetPage(3), &dialog->GetExportPage());
        EXPECT_TRUE(container->GetPage(start)->isVisible());
        // Only the first pass walks through all four pages. It selects each one and processes
        // events so the page is drawn before it is handed to MaybeGrab.
        if (start == 0) {
            for (int page = 0; page < 4; ++page) {
                dialog->GetTabCtrl().SelectPage(page);
                QCoreApplication::processEvents();
                MaybeGrab(dialog.get(), QStringLiteral("options-page-%1").arg(page));
            }
        }
        // Cancel commits nothing, so the same data serves the second pass unchanged.
        Click(dialog.get(), IDCANCEL);
    }
}

TEST_F(OptionsPageTest, OkCommitsThePagesInTabOrderAndCancelCommitsNothing)
{
    FrameData data;
    data.ids = {Id("/File/Main/FileName")};
    data.efl.AddItem("Canon", "EOS 5D", 1.6);
    // A copy of the frame's data, to show after Cancel that no page wrote anything back.
    const FrameData before = data;

    // Cancel after changes on every page.
    {
        auto dialog = Open(data);
        // One change on each page: a tag chosen, a 35 mm row deleted, a box ticked on the settings
        // page and on the export page.
        SetTagSelected(AvailableList(dialog->GetColumnsPage()), Id("/Exif/Photo/FNumber"), true);
        EflList(dialog->Get35mmPage())->selectRow(0);
        Click(&dialog->Get35mmPage(), IDC_EFL_DELETE);
        Control<QCheckBox>(&dialog->GetSettingsPage(), IDC_SETTINGS_FIT_THUMBNAIL)->setChecked(true);
        Control<QCheckBox>(&dialog->GetExportPage(), IDC_EXPORT_USE_TEMPLATE)->setChecked(true);
        // The trace is cleared just before closing, so only the messages caused by closing are
        // checked; Cancel must trace none.
        trace.clear();
        Click(dialog.get(), IDCANCEL);
        EXPECT_EQ(dialog->result(), IDCANCEL);
        EXPECT_TRUE(trace.empty());
    }
    EXPECT_EQ(data.ids, before.ids);
    EXPECT_EQ(data.efl.GetCount(), 1u);
    EXPECT_EQ(data.options.FitThumbnail, 0u);
    EXPECT_FALSE(data.exportTemplate.useTemplate);
    EXPECT_TRUE(data.exportTemplate.ids.empty());

    // The same changes confirmed.
    {
        auto dialog = Open(data);
        SetTagSelected(AvailableList(dialog->GetColumnsPage()), Id("/Exif/Photo/FNumber"), true);
        EflList(dialog->Get35mmPage())->selectRow(0);
        Click(&dialog->Get35mmPage(), IDC_EFL_DELETE);
        Control<QCheckBox>(&dialog->GetSettingsPage(), IDC_SETTINGS_FIT_THUMBNAIL)->setChecked(true);
        Control<QCheckBox>(&dialog->GetExportPage(), IDC_EXPORT_USE_TEMPLATE)->setChecked(true);
        trace.clear();
        Click(dialog.get(), IDOK);
        EXPECT_EQ(dialog->result(), IDOK);
    }
    // The four commits run in tab order: columns, 35 mm, settings, export.
    EXPECT_EQ(trace, (std::vector<std::string>{
                         "CCustomizeColumnsDlgPage::Commit", "CCustomize35mmEquivDlgPage::Commit",
                         "CSettingsDlgPage::Commit", "CCustomizeExportDlgPage::Commit"}));
    // The newly selected tag is appended after the column the frame already had.
    EXPECT_EQ(data.ids, (std::vector<std::uint32_t>{Id("/File/Main/FileName"), Id("/Exif/Photo/FNumber")}));
    EXPECT_EQ(data.efl.GetCount(), 0u);
    EXPECT_EQ(data.options.FitThumbnail, 1u);
    EXPECT_TRUE(data.exportTemplate.useTemplate);
    // With no template given, the export page commits FilePath alone, the tag a fresh template
    // always holds.
    EXPECT_EQ(data.exportTemplate.ids, std::vector<std::uint32_t>{Id("/File/Main/FilePath")});
}

TEST_F(OptionsPageTest, SwitchingTabsWithTheFocusInAPageFocusesTheNewPagesFirstControl)
{
    FrameData data;
    data.ids = {Id("/File/Main/FileName")};
    auto dialog = Open(data);
    // Focus moves only within the active window, so the test waits for activation before giving
    // the chosen list focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QListWidget* chosen = dialog->GetColumnsPage().GetChosenList();
    chosen->setFocus();
    ASSERT_TRUE(chosen->hasFocus());
    // Setting the tab bar's index directly switches pages as a click does. Focus must land on the
    // recycle-bin box, the settings page's first control, not stay on the hidden columns page.
    TabBar(dialog->GetTabCtrl())->setCurrentIndex(COptionsPropertyDlg::kSettingsPage);
    EXPECT_EQ(QApplication::focusWidget(), FindDlgItem(&dialog->GetSettingsPage(), IDC_SETTINGS_RECYCLE_BIN));
    Click(dialog.get(), IDCANCEL);
}

// ---- Columns page ------------------------------------------------------------------------------

TEST_F(OptionsPageTest, ColumnsPageListsTheGroupsAndTheChosenTagsSelectedAmongAllTags)
{
    FrameData data;
    data.ids = {Id("/Exif/Photo/FNumber"), Id("/File/Main/FileName")};
    auto dialog = Open(data);
    CCustomizeColumnsDlgPage& page = dialog->GetColumnsPage();

    QComboBox* groups = GroupList(page);
    // More than ten entries: "All" followed by every family and group the registry offers.
    ASSERT_GT(groups->count(), 10);
    EXPECT_EQ(groups->itemText(0), "All");
    // "All" carries 0 as its data. Each other entry carries its family or group id.
    EXPECT_EQ(groups->itemData(0).toUInt(), 0u);
    EXPECT_EQ(groups->currentIndex(), 0);
    // Containers in the registry's order, a family before its groups.
    EXPECT_EQ(groups->itemText(1), "/File");
    EXPECT_EQ(groups->itemText(2), "/File/Main");
    EXPECT_EQ(groups->itemData(2).toUInt(), Id("/File/Main"));
    // The family entry is followed at once by its first group, because families come before their
    // groups.
    const int exif = groups->findText("/Exif");
    const int image = groups->findText("/Exif/Image");
    ASSERT_GT(exif, 2);
    EXPECT_EQ(image, exif + 1);
    // A family entry holds the family constant, and a group entry holds the group's registry id.
    EXPECT_EQ(groups->itemData(exif).toUInt(), static_cast<unsigned>(IMI_FAMILY_EXIF));
    EXPECT_EQ(groups->itemData(image).toUInt(), Id("/Exif/Image"));
    EXPECT_GE(groups->findText("/Xmp/Dublin Core Schema"), 0);

    QListWidget* chosen = page.GetChosenList();
    ASSERT_EQ(chosen->count(), 2);
    EXPECT_EQ(chosen->item(0)->text().toStdString(), Title(Id("/Exif/Photo/FNumber")));
    EXPECT_EQ(ListIds(chosen), data.ids);

    // "All": every tag of every family; the chosen ones selected, nothing else.
    QListWidget* available = AvailableList(page);
    // Under "All" the available list holds every tag of every family. It has over a thousand
    // entries, starting with FilePath because the File family comes first.
    const std::vector<std::uint32_t> all = ListIds(available);
    EXPECT_GT(all.size(), 1000u);
    EXPECT_EQ(all.front(), Id("/File/Main/FilePath"));
    EXPECT_NE(std::find(all.begin(), all.end(), Id("/Xmp/Iptc/Contact Info-State/Province")), all.end());
    // Selected ids come in list order: FileName before FNumber, although data.ids lists FNumber
    // first. The available list keeps registry order whatever the column order.
    EXPECT_EQ(SelectedIds(available),
              (std::vector<std::uint32_t>{Id("/File/Main/FileName"), Id("/Exif/Photo/FNumber")}));
    Click(dialog.get(), IDCANCEL);
}

TEST_F(OptionsPageTest, ColumnsFollowTheSelectionOfTheShownGroupOnly)
{
    FrameData data;
    data.ids = {Id("/File/Main/FileName"), Id("/Exif/Photo/FNumber")};
    auto dialog = Open(data);
    CCustomizeColumnsDlgPage& page = dialog->GetColumnsPage();
    QListWidget* available = AvailableList(page);
    QListWidget* chosen = page.GetChosenList();

    SelectGroup(GroupList(page), "/Exif/Photo");
    // Under "/Exif/Photo" every listed id shares its upper 16 bits with FNumber's, so no tag of
    // another group is mixed in.
    for (std::uint32_t id : ListIds(available))
        EXPECT_EQ(id & 0xFFFF0000u, Id("/Exif/Photo/FNumber") & 0xFFFF0000u) << std::hex << id;
    // FileName is still chosen but is not offered in this group, so only FNumber shows as
    // selected.
    EXPECT_EQ(SelectedIds(available), std::vector<std::uint32_t>{Id("/Exif/Photo/FNumber")});

    // Selecting appends, deselecting removes wherever the tag stands; the file
    // name, of another group, stays.
    SetTagSelected(available, Id("/Exif/Photo/ExposureTime"), true);
    SetTagSelected(available, Id("/Exif/Photo/ISOSpeedRatings"), true);
    EXPECT_EQ(ListIds(chosen), (std::vector<std::uint32_t>{
                                   Id("/File/Main/FileName"), Id("/Exif/Photo/FNumber"),
                                   Id("/Exif/Photo/ExposureTime"), Id("/Exif/Photo/ISOSpeedRatings")}));
    // Deselecting FNumber removes it from the second row, in the middle of the list, and the rest
    // keep their order.
    SetTagSelected(available, Id("/Exif/Photo/FNumber"), false);
    EXPECT_EQ(ListIds(chosen),
              (std::vector<std::uint32_t>{Id("/File/Main/FileName"), Id("/Exif/Photo/ExposureTime"),
                                          Id("/Exif/Photo/ISOSpeedRatings")}));

    // Select All and Deselect All act on the shown group.
    SelectGroup(GroupList(page), "/Exif/Iop");
    const std::vector<std::uint32_t> iop = ListIds(available);
    ASSERT_FALSE(iop.empty());
    // Select All appends the shown group's tags, in list order, after the three columns already
    // chosen.
    Click(&page, IDC_COLUMNS_SELECT_ALL);
    std::vector<std::uint32_t> expected = {Id("/File/Main/FileName"), Id("/Exif/Photo/ExposureTime"),
                                           Id("/Exif/Photo/ISOSpeedRatings")};
    expected.insert(expected.end(), iop.begin(), iop.end());
    EXPECT_EQ(ListIds(chosen), expected);
    Click(&page, IDC_COLUMNS_DESELECT_ALL);
    // resize(3) drops exactly the tags of the Iop group. This shows that Deselect All took out
    // only the shown group's tags.
    expected.resize(3);
    EXPECT_EQ(ListIds(chosen), expected);

    Click(dialog.get(), IDOK);
    // OK commits the chosen list in its shown order.
    EXPECT_EQ(data.ids, expected);
}

TEST_F(OptionsPageTest, ChosenColumnsMoveAndGoByButtonsAndShortcuts)
{
    // Three columns, so moves at both ends and in the middle can be traced.
    const std::uint32_t a = Id("/File/Main/FileName"), b = Id("/Exif/Photo/FNumber"),
                        c = Id("/Exif/Photo/Flash");
    FrameData data;
    data.ids = {a, b, c};
    auto dialog = Open(data);
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    CCustomizeColumnsDlgPage& page = dialog->GetColumnsPage();
    QListWidget* chosen = page.GetChosenList();

    // The first item cannot go up, the last not down.
    chosen->setCurrentRow(0);
    Click(&page, IDC_COLUMNS_MOVE_UP);
    EXPECT_EQ(ListIds(chosen), (std::vector<std::uint32_t>{a, b, c}));
    Click(&page, IDC_COLUMNS_MOVE_DOWN);
    EXPECT_EQ(ListIds(chosen), (std::vector<std::uint32_t>{b, a, c}));
    EXPECT_EQ(SelectedRow(chosen), 1);
    // The last row cannot go down. Up swaps c with a, giving b, c, a, and the selection follows to
    // row 1.
    chosen->setCurrentRow(2);
    Click(&page, IDC_COLUMNS_MOVE_DOWN);
    EXPECT_EQ(ListIds(chosen), (std::vector<std::uint32_t>{b, a, c}));
    Click(&page, IDC_COLUMNS_MOVE_UP);
    EXPECT_EQ(ListIds(chosen), (std::vector<std::uint32_t>{b, c, a}));
    EXPECT_EQ(SelectedRow(chosen), 1);

    // Focus with nothing selected selects the first item.
    chosen->clearSelection();
    AvailableList(page)->setFocus();
    chosen->setFocus();
    ASSERT_TRUE(chosen->hasFocus());
    EXPECT_EQ(SelectedRow(chosen), 0);

    // Down alone moves the selection; with Shift or Ctrl it moves the column.
    QTest::keyClick(chosen, Qt::Key_Down);
    EXPECT_EQ(ListIds(chosen), (std::vector<std::uint32_t>{b, c, a}));
    EXPECT_EQ(SelectedRow(chosen), 1);
    // Shift+Down moves the selected column c from row 1 to row 2, giving b, a, c. Ctrl+Up then
    // moves it back, giving b, c, a at row 1.
    QTest::keyClick(chosen, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(ListIds(chosen), (std::vector<std::uint32_t>{b, a, c}));
    EXPECT_EQ(SelectedRow(chosen), 2);
    QTest::keyClick(chosen, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(ListIds(chosen), (std::vector<std::uint32_t>{b, c, a}));
    EXPECT_EQ(SelectedRow(chosen), 1);

    // Delete: the tag goes, and is no longer selected among the available
    // tags, so choosing another one does not bring it back.
    QTest::keyClick(chosen, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(ListIds(chosen), (std::vector<std::uint32_t>{b, a}));
    QListWidget* available = AvailableList(page);
    EXPECT_EQ(SelectedIds(available), (std::vector<std::uint32_t>{a, b}));
    // Choosing another tag appends only that tag, b, a, ExposureTime. c stays out because it is no
    // longer selected among the available tags.
    SetTagSelected(available, Id("/Exif/Photo/ExposureTime"), true);
    EXPECT_EQ(ListIds(chosen), (std::vector<std::uint32_t>{b, a, Id("/Exif/Photo/ExposureTime")}));
    // The Delete button removes b at row 0, leaving a and ExposureTime. The second click finds no
    // selected row and changes nothing.
    chosen->setCurrentRow(0);
    Click(&page, IDC_COLUMNS_DELETE);
    EXPECT_EQ(ListIds(chosen), (std::vector<std::uint32_t>{a, Id("/Exif/Photo/ExposureTime")}));
    // Without a selection Delete does nothing.
    Click(&page, IDC_COLUMNS_DELETE);
    EXPECT_EQ(chosen->count(), 2);

    Click(dialog.get(), IDOK);
    EXPECT_EQ(data.ids, (std::vector<std::uint32_t>{a, Id("/Exif/Photo/ExposureTime")}));
}

TEST_F(OptionsPageTest, DefaultColumnsReachTheFrameAtOnce)
{
    // The five columns Default restores, in this order.
    const std::vector<std::uint32_t> defaults = {Id("/File/Main/FileName"), Id("/Exif/Photo/FocalLength"),
                                                 Id("/Exif/Photo/ExposureTime"), Id("/Exif/Photo/Aperture"),
                                                 Id("/Exif/Photo/Flash")};
    FrameData data;
    data.ids = {Id("/Exif/Photo/FNumber")};
    {
        auto dialog = Open(data);
        CCustomizeColumnsDlgPage& page = dialog->GetColumnsPage();
        // The GPS group is shown first, to check that Default leaves the group list where it was.
        SelectGroup(GroupList(page), "/Exif/Gps");
        Click(&page, IDC_COLUMNS_DEFAULT);
        // Default writes to the frame's vector at once, before OK or Cancel, and refills the
        // chosen list with the same ids.
        EXPECT_EQ(data.ids, defaults);
        EXPECT_EQ(ListIds(page.GetChosenList()), defaults);
        // The tags of every group are offered again; the group list stays.
        EXPECT_EQ(GroupList(page)->currentText(), "/Exif/Gps");
        // After Default, the available list holds every group's tags again, so all five defaults
        // show as selected, even those outside the GPS group.
        EXPECT_EQ(SelectedIds(AvailableList(page)).size(), defaults.size());
        Click(dialog.get(), IDCANCEL);
    }
    // Cancel does not undo Default, since the frame's vector was already written.
    EXPECT_EQ(data.ids, defaults);
}

// ---- 35 mm page --------------------------------------------------------------------------------

class EflPageTest : public OptionsPageTest {
protected:
    // Reads each cell of the page's model as display text, row by row. Whole tables can then be
    // compared with strings such as "1.6000" or "Not Defined".
    std::vector<std::vector<std::string>> Rows(COptionsPropertyDlg& dialog) const
    {
        const CEflTableModel* model = EflModel(dialog.Get35mmPage());
        std::vector<std::vector<std::string>> rows;
        for (int r = 0; r < model->rowCount(); ++r) {
            std::vector<std::string> row;
            for (int c = 0; c < model->columnCount(); ++c)
                row.push_back(model->data(model->index(r, c)).toString().toStdString());
            rows.push_back(row);
        }
        return rows;
    }
    using Rows_t = std::vector<std::vector<std::string>>;
};

TEST_F(EflPageTest, TheCameraSeenLastGetsASelectedRowWithFactorOne)
{
    FrameData data;
    // A factor of 0 is shown as "Not Defined", as the first expected row shows.
    data.efl.AddItem("Nikon", "D70", 0);
    data.efl.AddItem("Canon", "EOS 5D", 1.6);
    // SetCamera records a camera the table does not hold. The page appends it with factor 1 and
    // selects it, at row 2 here.
    data.efl.SetCamera("Canon", "EOS 10D");
    auto dialog = Open(data, COptionsPropertyDlg::k35mmPage);
    CCustomize35mmEquivDlgPage& page = dialog->Get35mmPage();
    QTableView* list = EflList(page);
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), "Manufacturer");
    EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(), "Model");
    EXPECT_EQ(list->model()->headerData(2, Qt::Horizontal).toString(), "Magnification factor");
    // The first two columns have fixed widths; the factor column is only checked to be at least
    // 110 wide.
    EXPECT_EQ(list->columnWidth(0), 165);
    EXPECT_EQ(list->columnWidth(1), 175);
    EXPECT_GE(list->columnWidth(2), 110);
    EXPECT_EQ(Rows(*dialog), (Rows_t{{"Nikon", "D70", "Not Defined"},
                                     {"Canon", "EOS 5D", "1.6000"},
                                     {"Canon", "EOS 10D", "1.0000"}}));
    EXPECT_EQ(page.GetSelectedRow(), 2);
    // The frame's table gets the row only through OK.
    EXPECT_EQ(data.efl.GetCount(), 2u);
    MaybeGrab(dialog.get(), QStringLiteral("options-35mm"));
    Click(dialog.get(), IDOK);
    ASSERT_EQ(data.efl.GetCount(), 3u);
    EXPECT_EQ(data.efl.GetItems().GetAt(2)->model, "EOS 10D");
    EXPECT_EQ(data.efl.GetItems().GetAt(2)->factor, 1.0);
    EXPECT_EQ(data.efl.GetModel(), "EOS 10D");

    // A camera the table knows is selected where it stands; none is added.
    data.efl.SetCamera("Canon", "EOS 5D");
    auto again = Open(data, COptionsPropertyDlg::k35mmPage);
    EXPECT_EQ(again->Get35mmPage().GetSelectedRow(), 1);
    EXPECT_EQ(again->Get35mmPage().GetWorkingTable().GetCount(), 3u);
    Click(again.get(), IDCANCEL);
}

TEST_F(EflPageTest, TheRowEditorTakesOnlyFiniteNumbers)
{
    FrameData data;
    data.efl.AddItem("Canon", "EOS 5D", 0);
    data.efl.AddItem("Nikon", "D70", 1.5);
    auto dialog = Open(data, COptionsPropertyDlg::k35mmPage);
    CCustomize35mmEquivDlgPage& page = dialog->Get35mmPage();

    // Without a selection Edit does nothing.
    EflList(page)->clearSelection();
    bool opened = false;
    OnModal<CCustomize35mmEquivDlg>([](CCustomize35mmEquivDlg& d) { static_cast<QDialog&>(d).reject(); },
                                    &opened);
    Click(&page, IDC_EFL_EDIT);
    WaitUntil([] { return false; }, 100);
    EXPECT_FALSE(opened);
    edittest::CancelModalActions();

    // One typed factor text, whether the editor accepts it, and how the table then shows the
    // factor.
    struct Case {
        const char* typed;
        bool accepted;
        const char* shown;
    };
    // Worked values: " 2.25 " is trimmed to 2.25 and shows "2.2500". "-1" and "0.000001" are
    // accepted but show "Not Defined". "1e1" becomes 10. All go to row 0, so the last case leaves
    // factor 10 there.
    const Case cases[] = {
        {"1.5", true, "1.5000"},           {" 2.25 ", true, "2.2500"}, {"-1", true, "Not Defined"},
        {"0.000001", true, "Not Defined"}, {"1e1", true, "10.0000"},
    };
    // Refused: letters, a comma as the decimal sign, infinity, NaN, an exponent beyond double
    // range, and empty text.
    const Case refused[] = {{"abc", false, ""}, {"1,5", false, ""},   {"inf", false, ""},
                            {"nan", false, ""}, {"1e999", false, ""}, {"", false, ""}};
    for (const Case& c : cases) {
        EflList(page)->selectRow(0);
        // Each accepted case opens the editor on row 0. Maker and model show read-only, and the
        // typed factor is confirmed with OK.
        OnModal<CCustomize35mmEquivDlg>([&](CCustomize35mmEquivDlg& d) {
            EXPECT_EQ(d.windowTitle(), "Customize 35mm equivalent");
            auto* maker = Control<QLineEdit>(&d, IDC_EFL_MAKER);
            EXPECT_EQ(maker->text(), "Canon");
            EXPECT_TRUE(maker->isReadOnly());
            EXPECT_EQ(Control<QLineEdit>(&d, IDC_EFL_MODEL)->text(), "EOS 5D");
            Control<QLineEdit>(&d, IDC_EFL_FACTOR)->setText(QString::fromUtf8(c.typed));
            Click(&d, IDOK);
        });
        Click(&page, IDC_EFL_EDIT);
        EXPECT_EQ(Rows(*dialog)[0][2], c.shown) << c.typed;
    }
    // Accepted factors raise no message box; boxes collects the message boxes raised during the
    // test.
    EXPECT_TRUE(boxes.empty());

    // Refused texts: "Type float error", the factor box focused, the editor open.
    EflList(page)->selectRow(1);
    OnModal<CCustomize35mmEquivDlg>([&](CCustomize35mmEquivDlg& d) {
        EXPECT_TRUE(ActivateWindow(&d));
        EXPECT_EQ(Control<QLineEdit>(&d, IDC_EFL_FACTOR)->text(), "1.5");
        // All refused texts are tried in one editor session. Each one raises a single warning and
        // keeps the editor open, with focus back in the factor box.
        for (const Case& c : refused) {
            boxes.clear();
            Control<QLineEdit>(&d, IDC_EFL_FACTOR)->setText(QString::fromUtf8(c.typed));
            Click(&d, IDOK);
            ASSERT_EQ(boxes.size(), 1u) << c.typed;
            EXPECT_EQ(boxes[0].text, "Type float error");
            EXPECT_EQ(boxes[0].type, MB_ICONWARNING);
            EXPECT_FALSE(d.IsEnded()) << c.typed;
            EXPECT_EQ(QApplication::focusWidget(), FindDlgItem(&d, IDC_EFL_FACTOR));
        }
        MaybeGrab(&d, QStringLiteral("options-35mm-editor"));
        // Cancel leaves row 1 at 1.5 after all the refused tries.
        Click(&d, IDCANCEL);
    });
    Click(&page, IDC_EFL_EDIT);
    EXPECT_EQ(Rows(*dialog)[1][2], "1.5000");

    // Maker and model are not written back; the frame sees the factor after OK.
    Click(dialog.get(), IDOK);
    // OK commits the working copy. Row 0 has factor 10 from "1e1", the last accepted case, and its
    // maker is unchanged.
    EXPECT_EQ(data.efl.GetItems().GetAt(0)->factor, 10.0);
    EXPECT_EQ(data.efl.GetItems().GetAt(0)->maker, "Canon");
}

TEST_F(EflPageTest, DeleteImportAndExportWorkOnTheCopyOnly)
{
    FrameData data;
    data.efl.AddItem("Canon", "EOS 5D", 1.6);
    data.efl.AddItem("Nikon", "D70", 1.5);
    data.efl.AddItem("Pentax", "K10D", 1.53);
    // The camera seen last is in the table, so the page selects its row, row 2, and adds none.
    data.efl.SetCamera("Pentax", "K10D");
    // The export target does not exist yet; the first, cancelled export must not create it.
    const std::string exported = dir.Sub("table.xml");
    // A well-formed table of two rows, used to show that import replaces rows rather than adding
    // to them.
    const std::string imported = dir.MakeFile(
        "import.xml", "<?xml version=\"1.0\"?>\n<efls><eflitem><maker>Sony</maker><model>A100</model>"
                      "<factor>1.52</factor></eflitem><eflitem><maker>Olympus</maker><model>E-1</model>"
                      "<factor>2</factor></eflitem></efls>\n");
    {
        auto dialog = Open(data, COptionsPropertyDlg::k35mmPage);
        CCustomize35mmEquivDlgPage& page = dialog->Get35mmPage();
        EXPECT_EQ(page.GetSelectedRow(), 2);

        // Deleting row 1 of the working copy leaves two rows. The frame's table keeps three until
        // OK.
        EflList(page)->selectRow(1);
        Click(&page, IDC_EFL_DELETE);
        EXPECT_EQ(Rows(*dialog), (Rows_t{{"Canon", "EOS 5D", "1.6000"}, {"Pentax", "K10D", "1.5300"}}));
        // Without a selection Delete does nothing.
        EflList(page)->clearSelection();
        Click(&page, IDC_EFL_DELETE);
        EXPECT_EQ(Rows(*dialog).size(), 2u);

        // Export writes the working table; a cancelled dialog writes nothing.
        AnswerFileDialog(QString());
        Click(&page, IDC_EFL_EXPORT);
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(exported)));
        bool ran = false;
        AnswerFileDialog(QString::fromStdString(exported), &ran);
        Click(&page, IDC_EFL_EXPORT);
        EXPECT_TRUE(ran);
        CEflTable check;
        // LoadXml returning 1 means the file read as a table. The exported file holds the two
        // working rows, not the frame's three.
        ASSERT_EQ(check.LoadXml(exported), 1);
        ASSERT_EQ(check.GetCount(), 2u);
        EXPECT_EQ(check.GetItems().GetAt(1)->model, "K10D");
        EXPECT_EQ(check.GetItems().GetAt(1)->factor, 1.53);

        // Import replaces every row; the camera seen last stays.
        AnswerFileDialog(QString::fromStdString(imported));
        Click(&page, IDC_EFL_IMPORT);
        EXPECT_EQ(Rows(*dialog), (Rows_t{{"Sony", "A100", "1.5200"}, {"Olympus", "E-1", "2.0000"}}));
        // After import, the camera seen last is still the same model, although no row holds it
        // now.
        EXPECT_EQ(page.GetWorkingTable().GetModel(), "K10D");
        // A cancelled import changes nothing.
        AnswerFileDialog(QString());
        Click(&page, IDC_EFL_IMPORT);
        EXPECT_EQ(Rows(*dialog).size(), 2u);

        Click(dialog.get(), IDCANCEL);
    }
    // Cancel: the frame's table is as it was.
    ASSERT_EQ(data.efl.GetCount(), 3u);
    EXPECT_EQ(data.efl.GetItems().GetAt(1)->maker, "Nikon");

    // The exported file imported back and confirmed.
    {
        // The two-row export is imported and confirmed, so the frame's table ends with exactly
        // those two rows.
        auto dialog = Open(data, COptionsPropertyDlg::k35mmPage);
        AnswerFileDialog(QString::fromStdString(exported));
        Click(&dialog->Get35mmPage(), IDC_EFL_IMPORT);
        Click(dialog.get(), IDOK);
    }
    ASSERT_EQ(data.efl.GetCount(), 2u);
    EXPECT_EQ(data.efl.GetItems().GetAt(0)->maker, "Canon");
    EXPECT_EQ(data.efl.GetItems().GetAt(1)->maker, "Pentax");
}

// A file that is no 35 mm table (one that does not parse, or XML whose root is
// not a table's) is refused with a message and leaves the rows as they were;
// an export that cannot be written says so.
TEST_F(EflPageTest, AFileThatIsNoTableIsRefusedAndAFailedExportIsReported)
{
    FrameData data;
    data.efl.AddItem("Canon", "EOS 5D", 1.6);
    data.efl.AddItem("Nikon", "D70", 1.5);
    const Rows_t rows{{"Canon", "EOS 5D", "1.6000"}, {"Nikon", "D70", "1.5000"}};
    // Two files that do not parse lead to "cannot be read". Two that parse but whose root is not a
    // table's lead to "is not". A table item under the wrong root is refused as well.
    const struct {
        const char* name;
        const char* content;
        const char* says;
    } cases[] = {
        {"damaged.xml", "<?xml version=\"1.0\"?>\n<efls><eflitem><maker>Sony</maker><mod",
         " cannot be read as a 35mm equivalent table; the table is left as it was."},
        {"photo.jpg", "\xFF\xD8\xFF\xE0 not XML at all",
         " cannot be read as a 35mm equivalent table; the table is left as it was."},
        {"page.xml", "<?xml version=\"1.0\"?>\n<html><body><p>eflitem</p></body></html>\n",
         " is not a 35mm equivalent table; the table is left as it was."},
        {"rows.xml",
         "<?xml version=\"1.0\"?>\n<cameras><eflitem><maker>Sony</maker><model>A100</model>"
         "<factor>1.5</factor></eflitem></cameras>\n",
         " is not a 35mm equivalent table; the table is left as it was."},
    };
    auto dialog = Open(data, COptionsPropertyDlg::k35mmPage);
    CCustomize35mmEquivDlgPage& page = dialog->Get35mmPage();
    for (const auto& c : cases) {
        // Failures inside the loop name the file being tried.
        SCOPED_TRACE(c.name);
        const std::string path = dir.MakeFile(c.name, c.content);
        boxes.clear();
        AnswerFileDialog(QString::fromStdString(path));
        Click(&page, IDC_EFL_IMPORT);
        ASSERT_EQ(boxes.size(), 1u);
        // The message names the chosen path, and the rows stay exactly as before.
        EXPECT_EQ(boxes[0].text.toStdString(), "The file " + path + c.says);
        EXPECT_EQ(boxes[0].type, MB_ICONERROR);
        EXPECT_EQ(Rows(*dialog), rows);
    }

    // A name that cannot be written (a link that leads to itself).
    const std::string loop = dir.Sub("loop.xml");
    ASSERT_EQ(::symlink("loop.xml", loop.c_str()), 0);
    boxes.clear();
    AnswerFileDialog(QString::fromStdString(loop));
    Click(&page, IDC_EFL_EXPORT);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.toStdString(),
              "The 35mm equivalent table cannot be written to " + loop + ": " + std::strerror(ELOOP));
    EXPECT_EQ(boxes[0].type, MB_ICONERROR);

    // OK stores the rows the user saw.
    Click(dialog.get(), IDOK);
    ASSERT_EQ(data.efl.GetCount(), 2u);
    EXPECT_EQ(data.efl.GetItems().GetAt(1)->model, "D70");
}

// The page's own export of a table without rows imports back as that table:
// no rows, and OK stores it.
TEST_F(EflPageTest, AnExportedEmptyTableImportsAsEmpty)
{
    FrameData data;
    data.efl.AddItem("Canon", "EOS 5D", 1.6);
    const std::string exported = dir.Sub("empty.xml");
    {
        auto dialog = Open(data, COptionsPropertyDlg::k35mmPage);
        CCustomize35mmEquivDlgPage& page = dialog->Get35mmPage();
        // Deleting the only row leaves an empty working table, which is exported. Cancel then
        // keeps the frame's single row.
        EflList(page)->selectRow(0);
        Click(&page, IDC_EFL_DELETE);
        AnswerFileDialog(QString::fromStdString(exported));
        Click(&page, IDC_EFL_EXPORT);
        Click(dialog.get(), IDCANCEL);
    }
    ASSERT_EQ(data.efl.GetCount(), 1u);

    auto dialog = Open(data, COptionsPropertyDlg::k35mmPage);
    // Importing the empty export raises no message and leaves no rows. OK then stores an empty
    // table.
    boxes.clear();
    AnswerFileDialog(QString::fromStdString(exported));
    Click(&dialog->Get35mmPage(), IDC_EFL_IMPORT);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(Rows(*dialog).empty());
    Click(dialog.get(), IDOK);
    EXPECT_EQ(data.efl.GetCount(), 0u);
}

// The options' file dialogs open in the folder last chosen for their kind of
// file (the 35 mm table, the export template), else where the program shows a
// file (with no frame, the home folder), never in the working folder.
TEST_F(OptionsPageTest, FileDialogsOpenWhereTheirKindOfFileWasChosenLast)
{
    // Remembered folders are cleared, so the first dialog of each kind opens in the home folder.
    ForgetFileDialogFolders();
    FrameData data;
    const QString home = QDir::homePath();
    const QString tables = QString::fromStdString(dir.MakeFolder("tables"));
    auto dialog = Open(data, COptionsPropertyDlg::k35mmPage);
    CCustomize35mmEquivDlgPage& efl = dialog->Get35mmPage();
    CCustomizeExportDlgPage& exports = dialog->GetExportPage();
    QString openedIn;

    // The first export opens in home. Choosing a file in tables makes that folder the 35 mm kind's
    // remembered one, and the import then opens there.
    AnswerFileDialog(tables + QStringLiteral("/cameras.xml"), nullptr, &openedIn);
    Click(&efl, IDC_EFL_EXPORT);
    EXPECT_EQ(openedIn, home);
    AnswerFileDialog(QString(), nullptr, &openedIn);
    Click(&efl, IDC_EFL_IMPORT);
    EXPECT_EQ(openedIn, tables);
    // Another kind of file keeps its own folder.
    AnswerFileDialog(QString(), nullptr, &openedIn);
    Click(&exports, IDC_EXPORT_LOAD);
    EXPECT_EQ(openedIn, home);
    EXPECT_NE(openedIn, QDir::currentPath());
    AnswerFileDialog(QString(), nullptr, &openedIn);
    Click(&exports, IDC_EXPORT_SAVE);
    EXPECT_EQ(openedIn, home);

    // A remembered folder that is gone is passed over.
    ASSERT_TRUE(QDir(tables).removeRecursively());
    AnswerFileDialog(QString(), nullptr, &openedIn);
    Click(&efl, IDC_EFL_IMPORT);
    EXPECT_EQ(openedIn, home);
    Click(dialog.get(), IDCANCEL);
}

TEST_F(EflPageTest, CamerasAFolderReadMeetsWhileTheDialogIsOpenOutliveOk)
{
    FrameData data;
    data.efl.AddItem("Canon", "EOS 5D", 1.6);
    data.efl.AddItem("Nikon", "D70", 1.5);
    data.efl.SetCamera("Olympus", "E-1"); // not in the table: the page adds it
    auto dialog = Open(data, COptionsPropertyDlg::k35mmPage);
    CCustomize35mmEquivDlgPage& page = dialog->Get35mmPage();
    // The user deletes the second row in the working copy.
    EflList(page)->selectRow(1);
    Click(&page, IDC_EFL_DELETE);

    // Meanwhile the frame opens images as a folder read hands them over.
    data.efl.RecordCamera("Sony", "A7");
    data.efl.RecordCamera("Olympus", "E-1");
    data.efl.RecordCamera("Nikon", "D70");
    ASSERT_EQ(data.efl.GetCount(), 4u);

    // OK merges the changes. The row the user deleted stays deleted although it was met again. The
    // camera the page added stays once, with factor 1. The camera met only meanwhile is kept with
    // factor 0 at the end.
    Click(dialog.get(), IDOK);
    std::vector<std::pair<std::string, double>> rows;
    for (const EflEntry& row : data.efl.GetItems())
        rows.emplace_back(row.maker + " " + row.model, row.factor);
    // The user's deletion and the page's new row stand; the camera met
    // meanwhile is added once; the camera opened last stays the current one.
    EXPECT_EQ(rows, (std::vector<std::pair<std::string, double>>{
                        {"Canon EOS 5D", 1.6}, {"Olympus E-1", 1.0}, {"Sony A7", 0.0}}));
    // The current camera is the one recorded last, not the one the dialog opened with.
    EXPECT_EQ(data.efl.GetMaker(), "Nikon");
    EXPECT_EQ(data.efl.GetModel(), "D70");
}

// ---- Settings page -----------------------------------------------------------------------------

TEST_F(OptionsPageTest, SettingsPageShowsFiveWordsAndStoresThemOnOk)
{
    // Each settings box: its control id, its text, and the AppOptions word it shows, as a pointer
    // to member so one loop can check all five.
    const struct {
        int id;
        const char* text;
        std::uint32_t AppOptions::*word;
    } words[] = {
        {IDC_SETTINGS_RECYCLE_BIN, "Move original image to Recycle Bin", &AppOptions::MoveToRecycleBin},
        {IDC_SETTINGS_FIT_THUMBNAIL, "Resize thumbnail to fit window", &AppOptions::FitThumbnail},
        {IDC_SETTINGS_NON_EXIF_THUMBNAIL, "Show non-EXIF thumbnail", &AppOptions::ShowNonExifThumbnail},
        {IDC_SETTINGS_CREATE_THUMBNAIL, "Create EXIF thumbnail (if not exist)",
         &AppOptions::CreateExifThumbnail},
        {IDC_SETTINGS_SYSTEM_TAGS, "Show system and unknown tags", &AppOptions::ShowSystemTags},
    };
    FrameData data;
    data.options.FitThumbnail = 7;         // as a damaged settings file may hold it
    data.options.ShowSelectedTagsOnly = 9; // not the page's: left alone
    data.options.SelectedFamily = 3;
    // Default-constructed options, to compare the words Cancel must leave as they were.
    const AppOptions defaults;
    {
        auto dialog = Open(data, COptionsPropertyDlg::kSettingsPage);
        CSettingsDlgPage& page = dialog->GetSettingsPage();
        // The word out of range is 0 as soon as the page loads, Cancel or not.
        EXPECT_EQ(data.options.FitThumbnail, 0u);
        for (const auto& b : words) {
            auto* box = Control<QCheckBox>(&page, b.id);
            ASSERT_TRUE(box) << b.id;
            EXPECT_EQ(box->text(), b.text);
            // Any nonzero word shows as ticked. Each box is then toggled, and Cancel discards the
            // toggles.
            EXPECT_EQ(box->isChecked(), data.options.*b.word != 0) << b.text;
            box->toggle();
        }
        Click(dialog.get(), IDCANCEL);
    }
    // After Cancel the words keep their loaded values. FitThumbnail stays 0, from the reset made
    // when the page loaded.
    EXPECT_EQ(data.options.MoveToRecycleBin, defaults.MoveToRecycleBin);
    EXPECT_EQ(data.options.FitThumbnail, 0u);
    EXPECT_EQ(data.options.ShowNonExifThumbnail, defaults.ShowNonExifThumbnail);

    {
        // Each box is toggled again from the loaded state and confirmed. The five words become 0
        // or 1, and the two words the page does not own keep 9 and 3.
        auto dialog = Open(data, COptionsPropertyDlg::kSettingsPage);
        for (const auto& b : words)
            Control<QCheckBox>(&dialog->GetSettingsPage(), b.id)->toggle();
        Click(dialog.get(), IDOK);
    }
    EXPECT_EQ(data.options.MoveToRecycleBin, 0u);
    EXPECT_EQ(data.options.FitThumbnail, 1u);
    EXPECT_EQ(data.options.ShowNonExifThumbnail, 0u);
    EXPECT_EQ(data.options.CreateExifThumbnail, 0u);
    EXPECT_EQ(data.options.ShowSystemTags, 1u);
    EXPECT_EQ(data.options.ShowSelectedTagsOnly, 9u);
    EXPECT_EQ(data.options.SelectedFamily, 3u);

    // A word of 2 shows ticked and is stored as 1.
    data.options.ShowSystemTags = 2;
    {
        auto dialog = Open(data, COptionsPropertyDlg::kSettingsPage);
        EXPECT_TRUE(Control<QCheckBox>(&dialog->GetSettingsPage(), IDC_SETTINGS_SYSTEM_TAGS)->isChecked());
        Click(dialog.get(), IDOK);
    }
    EXPECT_EQ(data.options.ShowSystemTags, 1u);
}

// ---- Export page -------------------------------------------------------------------------------

class ExportPageTest : public OptionsPageTest {
protected:
    // The tag every export template holds and that cannot be deselected.
    std::uint32_t FilePath() const { return Id("/File/Main/FilePath"); }
};

TEST_F(ExportPageTest, AFreshTemplateHoldsFilePathWhichCannotBeDeselected)
{
    FrameData data;
    auto dialog = Open(data, COptionsPropertyDlg::kExportPage);
    CCustomizeExportDlgPage& page = dialog->GetExportPage();
    QListWidget* tags = TemplateList(page);
    // A fresh template has one item, FilePath, and the use box starts unticked.
    ASSERT_EQ(tags->count(), 1);
    EXPECT_EQ(tags->item(0)->text(), "FilePath");
    EXPECT_FALSE(Control<QCheckBox>(&page, IDC_EXPORT_USE_TEMPLATE)->isChecked());
    EXPECT_EQ(Control<QCheckBox>(&page, IDC_EXPORT_USE_TEMPLATE)->text(), "Use Template Export");

    // Only the offered groups, in the registry's order.
    QComboBox* groups = GroupList(page);
    std::vector<std::string> names;
    for (int i = 0; i < groups->count(); ++i)
        names.push_back(groups->itemText(i).toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"All", "/File", "/File/Main", "/Exif", "/Exif/Image",
                                               "/Exif/Photo", "/Exif/Iop", "/Exif/Gps", "/Iptc",
                                               "/Iptc/Envelope", "/Iptc/Application"}));

    QListWidget* available = AvailableList(page);
    EXPECT_EQ(SelectedIds(available), std::vector<std::uint32_t>{FilePath()});
    // Selection order is template order; deselecting removes, FilePath stays.
    SetTagSelected(available, Id("/Exif/Photo/FNumber"), true);
    SetTagSelected(available, Id("/Exif/Image/Make"), true);
    SetTagSelected(available, Id("/Xmp/Dublin Core Schema/Creator"), true);
    SetTagSelected(available, FilePath(), false);
    SetTagSelected(available, Id("/Exif/Photo/FNumber"), false);
    EXPECT_EQ(ListIds(tags), (std::vector<std::uint32_t>{FilePath(), Id("/Exif/Image/Make"),
                                                         Id("/Xmp/Dublin Core Schema/Creator")}));
    // Deselect All removes every tag but FilePath.
    Click(&page, IDC_EXPORT_DESELECT_ALL);
    EXPECT_EQ(ListIds(tags), std::vector<std::uint32_t>{FilePath()});

    // Select All on the Envelope group appends each of its tags after FilePath, one more than the
    // group's count.
    SelectGroup(groups, "/Iptc/Envelope");
    Click(&page, IDC_EXPORT_SELECT_ALL);
    const std::vector<std::uint32_t> envelope = ListIds(available);
    EXPECT_EQ(ListIds(tags).size(), envelope.size() + 1);
    Control<QPlainTextEdit>(&page, IDC_EXPORT_COMMENT)->setPlainText("For the agency");
    Control<QCheckBox>(&page, IDC_EXPORT_USE_TEMPLATE)->setChecked(true);
    MaybeGrab(dialog.get(), QStringLiteral("options-export"));
    // OK stores the use flag, the comment and the tag ids, with FilePath first.
    Click(dialog.get(), IDOK);
    EXPECT_TRUE(data.exportTemplate.useTemplate);
    EXPECT_EQ(data.exportTemplate.comment, "For the agency");
    ASSERT_EQ(data.exportTemplate.ids.size(), envelope.size() + 1);
    EXPECT_EQ(data.exportTemplate.ids.front(), FilePath());
}

TEST_F(ExportPageTest, SavedTemplateFileLoadsBackWithItsCommentAndOrder)
{
    FrameData data;
    data.exportTemplate.comment = "Agency";
    data.exportTemplate.ids = {FilePath(), Id("/Exif/Photo/FNumber"),
                               Id("/Xmp/Iptc/Contact Info-State/Province"),
                               Id("/Iptc/Application/ObjectName")};
    // The Xmp path must resolve to an id; a 0 here would make the save and load checks
    // meaningless.
    ASSERT_NE(data.exportTemplate.ids[2], 0u);
    const std::string path = dir.Sub("agency.txt");
    {
        auto dialog = Open(data, COptionsPropertyDlg::kExportPage);
        CCustomizeExportDlgPage& page = dialog->GetExportPage();
        EXPECT_EQ(Control<QPlainTextEdit>(&page, IDC_EXPORT_COMMENT)->toPlainText(), "Agency");
        Control<QPlainTextEdit>(&page, IDC_EXPORT_COMMENT)->setPlainText("Agency, 2024");
        // Deselecting and then selecting FNumber moves it from second place to the end of the
        // template.
        SetTagSelected(AvailableList(page), Id("/Exif/Photo/FNumber"), false);
        SetTagSelected(AvailableList(page), Id("/Exif/Photo/FNumber"), true);
        // Saving commits the page at once.
        AnswerFileDialog(QString::fromStdString(path));
        // Save commits the page to the frame's template before writing, so the comment changes
        // even though the dialog is then cancelled.
        Click(&page, IDC_EXPORT_SAVE);
        EXPECT_EQ(data.exportTemplate.comment, "Agency, 2024");
        Click(dialog.get(), IDCANCEL);
    }
    // The file holds the comment after "//", then one full tag path per line, each line ended with
    // "\r\n", in template order.
    EXPECT_EQ(ReadFile(path),
              "//Agency, 2024\r\n/File/Main/FilePath\r\n/Xmp/Iptc/Contact Info-State/Province\r\n"
              "/Iptc/Application/ObjectName\r\n/Exif/Photo/FNumber\r\n");
    const std::vector<std::uint32_t> saved = data.exportTemplate.ids;

    // The frame's template is emptied, so the load below is seen to fill only the page.
    data.exportTemplate = ExportTemplate();
    {
        auto dialog = Open(data, COptionsPropertyDlg::kExportPage);
        CCustomizeExportDlgPage& page = dialog->GetExportPage();
        AnswerFileDialog(QString::fromStdString(path));
        // Load refills the comment and the list in the file's order, and selects the same tags
        // among the available ones.
        Click(&page, IDC_EXPORT_LOAD);
        EXPECT_EQ(Control<QPlainTextEdit>(&page, IDC_EXPORT_COMMENT)->toPlainText(), "Agency, 2024");
        EXPECT_EQ(ListIds(TemplateList(page)), saved);
        EXPECT_EQ(SelectedIds(AvailableList(page)).size(), saved.size());
        // Loading alone leaves the frame's template as it was.
        EXPECT_TRUE(data.exportTemplate.ids.empty());
        // Only OK hands the loaded template to the frame.
        Click(dialog.get(), IDOK);
    }
    EXPECT_EQ(data.exportTemplate.ids, saved);
    EXPECT_EQ(data.exportTemplate.comment, "Agency, 2024");
}

TEST_F(ExportPageTest, LoadSkipsUnknownLinesAndPutsFilePathFirst)
{
    const struct {
        const char* name;
        const char* content;
        const char* comment;
        std::vector<const char*> paths;
    } cases[] = {
        // Bare LF, empty lines and lines that are no tag path (names match
        // with their letter case).
        {"mixed.txt",
         "//Mixed\n\n/Exif/Photo/FNumber\r\n/Exif/Photo/NoSuchTag\r\r/Xmp/Iptc/Contact Info-State/Province\n"
         "/Xmp/iptc/Contact Info-State/Province\r\n",
         "Mixed",
         {"/File/Main/FilePath", "/Exif/Photo/FNumber", "/Xmp/Iptc/Contact Info-State/Province"}},
        // FilePath further down is listed twice.
        {"twice.txt",
         "//Twice\r\n/Exif/Image/Make\r\n/File/Main/FilePath\r\n",
         "Twice",
         {"/File/Main/FilePath", "/Exif/Image/Make", "/File/Main/FilePath"}},
        // A comment typed over two lines: the second line is no tag path.
        {"twolines.txt",
         "//First line\r\nsecond line\r\n/File/Main/FilePath\r\n",
         "First line",
         {"/File/Main/FilePath"}},
        // Only the comment.
        {"empty.txt", "//", "", {"/File/Main/FilePath"}},
        // Text that is not UTF-8 is read as Windows-1252.
        {"latin.txt",
         "//Caf\xE9\r\n/Exif/Photo/FNumber\r\n",
         "Caf\xC3\xA9",
         {"/File/Main/FilePath", "/Exif/Photo/FNumber"}},
    };
    FrameData data;
    auto dialog = Open(data, COptionsPropertyDlg::kExportPage);
    CCustomizeExportDlgPage& page = dialog->GetExportPage();
    // A group is picked before the loads, to show that each load leaves it as the group list's
    // current entry.
    SelectGroup(GroupList(page), "/Exif/Photo");
    for (const auto& c : cases) {
        const std::string path = dir.MakeFile(c.name, c.content);
        AnswerFileDialog(QString::fromStdString(path));
        Click(&page, IDC_EXPORT_LOAD);
        std::vector<std::uint32_t> expected;
        for (const char* p : c.paths)
            expected.push_back(Id(p));
        EXPECT_EQ(ListIds(TemplateList(page)), expected) << c.name;
        EXPECT_EQ(page.GetComment(), c.comment) << c.name;
        // The tags of every group are offered; the group list keeps its selection.
        EXPECT_EQ(GroupList(page)->currentText(), "/Exif/Photo");
        // The first available item is FilePath, which is what "All" lists first, so each load
        // offers every group's tags.
        EXPECT_EQ(TagLists::ItemId(AvailableList(page), 0), Id("/File/Main/FilePath"));
    }

    // A file that cannot be read (larger than any template) and a cancelled
    // dialog leave the list alone.
    const std::vector<std::uint32_t> before = ListIds(TemplateList(page));
    // truncate pads the file with zero bytes to one byte over the size limit, so the load refuses
    // it before reading any line.
    const std::string huge = dir.MakeFile("huge.txt", "//Huge\r\n/Exif/Photo/FNumber\r\n");
    ASSERT_EQ(::truncate(huge.c_str(), kMaxExportTemplateFileSize + 1), 0);
    AnswerFileDialog(QString::fromStdString(huge));
    Click(&page, IDC_EXPORT_LOAD);
    EXPECT_EQ(ListIds(TemplateList(page)), before);
    AnswerFileDialog(QString());
    Click(&page, IDC_EXPORT_LOAD);
    EXPECT_EQ(ListIds(TemplateList(page)), before);
    Click(dialog.get(), IDCANCEL);
    // Cancel after all the loads leaves the frame's template empty.
    EXPECT_TRUE(data.exportTemplate.ids.empty());
}

TEST_F(ExportPageTest, ALongLoadedTemplateFollowsTheSelectionOccurrenceByOccurrence)
{
    // Near the size limit: one tag listed 40000 times. Each change of
    // selection takes out the first occurrence of a deselected tag that is
    // still listed, and appends a selected one that is not.
    const std::uint32_t fnumber = Id("/Exif/Photo/FNumber"), exposure = Id("/Exif/Photo/ExposureTime"),
                        make = Id("/Exif/Image/Make");
    // 40000 FNumber lines and one Make line keep the file under the size limit. The loaded list
    // has 40002 items, counting the FilePath put first.
    std::string text = "//Long\r\n";
    for (int i = 0; i < 40000; ++i)
        text += "/Exif/Photo/FNumber\r\n";
    text += "/Exif/Image/Make\r\n";
    ASSERT_LT(static_cast<qint64>(text.size()), kMaxExportTemplateFileSize);
    const std::string path = dir.MakeFile("long.txt", text);

    FrameData data;
    auto dialog = Open(data, COptionsPropertyDlg::kExportPage);
    CCustomizeExportDlgPage& page = dialog->GetExportPage();
    QListWidget* tags = TemplateList(page);
    QListWidget* available = AvailableList(page);
    AnswerFileDialog(QString::fromStdString(path));
    Click(&page, IDC_EXPORT_LOAD);
    ASSERT_EQ(tags->count(), 40002);

    // Selecting ExposureTime appends it as item 40002, the 40003rd item.
    SetTagSelected(available, exposure, true);
    ASSERT_EQ(tags->count(), 40003);
    EXPECT_EQ(TagLists::ItemId(tags, 40002), exposure);

    // Deselecting Make removes its only occurrence. Deselecting FNumber removes only its first
    // occurrence, leaving 40001 items: FilePath, 39999 FNumbers and ExposureTime last.
    SetTagSelected(available, make, false);
    SetTagSelected(available, fnumber, false);
    ASSERT_EQ(tags->count(), 40001);
    EXPECT_EQ(TagLists::ItemId(tags, 0), FilePath());
    EXPECT_EQ(TagLists::ItemId(tags, 40000), exposure);
    EXPECT_EQ(TagLists::FindId(tags, make), -1);

    // Deselect All: the appended tag and one more occurrence go, FilePath stays.
    Click(&page, IDC_EXPORT_DESELECT_ALL);
    // Deselect All removes ExposureTime and one more FNumber. That leaves 39999 items: FilePath
    // and 39998 FNumbers, the last at index 39998.
    ASSERT_EQ(tags->count(), 39999);
    EXPECT_EQ(TagLists::ItemId(tags, 0), FilePath());
    EXPECT_EQ(TagLists::ItemId(tags, 39998), fnumber);
    Click(dialog.get(), IDOK);
    EXPECT_EQ(data.exportTemplate.ids.size(), 39999u);
}

TEST_F(ExportPageTest, TemplateFilesOfManyTagsAndMultiLineComments)
{
    // 300 tags of several families, with names that hold blanks and '/'.
    std::vector<std::uint32_t> ids;
    // Tags are gathered from groups in several families until there are at least 300; the vector
    // is then cut to exactly 300.
    for (const char* group : {"/Exif/Photo", "/Exif/Image", "/Iptc/Application", "/Xmp/Iptc",
                              "/Xmp/Dublin Core Schema", "/Xmp/Exif", "/Xmp/Tiff", "/Xmp/Adobe Photoshop"}) {
        for (std::uint32_t id : TagLists::TagsOfGroup(registry.get(), Id(group)))
            ids.push_back(id);
    }
    ASSERT_GE(ids.size(), 300u);
    ids.resize(300);
    const QString path = QString::fromStdString(dir.Sub("many.txt"));
    // A comment of two lines is written as "//Line one" followed by "Line two", the second line
    // without the prefix.
    ASSERT_TRUE(SaveExportTemplateFile(path, "Line one\nLine two", ids, *registry));
    const std::string text = ReadFile(dir.Sub("many.txt"));
    EXPECT_EQ(text.rfind("//Line one\r\nLine two\r\n", 0), 0u);
    // 302 lines in all, two for the comment and one per tag, and every line ends with "\r\n".
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 302);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 302);

    ExportTemplateFileContent content;
    // On loading, only the first line is the comment. "Line two" is no tag path and is listed as
    // skipped, and the 300 ids come back in order.
    ASSERT_TRUE(LoadExportTemplateFile(path, *registry, content));
    EXPECT_EQ(content.comment, "Line one");
    EXPECT_EQ(content.skipped, std::vector<std::string>{"Line two"});
    EXPECT_EQ(content.ids, ids);

    // An id the registry has no node for gets no line; a failed save keeps the old file.
    ASSERT_TRUE(SaveExportTemplateFile(path, "", {0x02FF0001u, Id("/Exif/Photo/FNumber")}, *registry));
    EXPECT_EQ(ReadFile(dir.Sub("many.txt")), "//\r\n/Exif/Photo/FNumber\r\n");
    EXPECT_FALSE(
        SaveExportTemplateFile(QString::fromStdString(dir.Sub("no/such/folder/t.txt")), "", ids, *registry));
    // Saving into a missing folder and loading a missing file both return false.
    EXPECT_FALSE(LoadExportTemplateFile(QString::fromStdString(dir.Sub("no-such.txt")), *registry, content));
}

TEST_F(ExportPageTest, TemplateFilesThatAreNoTextAreRefusedAndOnlyTagPathsAreTaken)
{
    // Refused: waiting on a FIFO or reading a folder or binary bytes would
    // only hang or fill the list with junk.
    const std::string fifo = dir.Sub("fifo.txt");
    // A FIFO with no writer would block a reader, so it must be refused before it is read.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Refused inputs: the FIFO, a folder, a file holding a NUL byte (the explicit 29-byte length
    // keeps the NUL in the string), and bytes with NULs between the characters.
    const std::string refused[] = {
        fifo,
        dir.MakeFolder("folder.txt"),
        dir.MakeFile("binary.txt", std::string("//Bin\r\n/Exif/Photo/FNumber\0\r\n", 29)),
        dir.MakeFile("utf16.txt", std::string("/\0/\0C\0\r\0\n\0", 10)),
    };
    ExportTemplateFileContent content;
    for (const std::string& path : refused)
        EXPECT_FALSE(LoadExportTemplateFile(QString::fromStdString(path), *registry, content)) << path;

    const struct {
        const char* text;
        const char* comment;
        std::vector<const char*> paths;
        std::vector<const char*> skipped;
    } cases[] = {
        // A byte-order mark before the comment.
        {"\xEF\xBB\xBF//Marked\r\n/Exif/Photo/FNumber\r\n", "Marked", {"/Exif/Photo/FNumber"}, {}},
        // Two characters of the first line go, whatever their length in bytes.
        {"\xE2\x82\xAC\xE2\x82\xAC Euro\n/Iptc/Application/ObjectName\n",
         " Euro",
         {"/Iptc/Application/ObjectName"},
         {}},
        // Paths of the root, a family and a group name no tag.
        {"//Groups\r\n/\r\n/Exif\r\n/Exif/Photo\r\n/Exif/Photo/FNumber\r\n",
         "Groups",
         {"/Exif/Photo/FNumber"},
         {"/", "/Exif", "/Exif/Photo"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case writes its own file, so no load sees an earlier case's content.
        const std::string path = dir.MakeFile("case" + std::to_string(n++) + ".txt", c.text);
        ASSERT_TRUE(LoadExportTemplateFile(QString::fromStdString(path), *registry, content)) << c.text;
        EXPECT_EQ(content.comment, c.comment);
        std::vector<std::uint32_t> ids;
        for (const char* p : c.paths)
            ids.push_back(Id(p));
        EXPECT_EQ(content.ids, ids) << c.text;
        EXPECT_EQ(content.skipped, std::vector<std::string>(c.skipped.begin(), c.skipped.end())) << c.text;
    }
}

// ---- The frame's commands ----------------------------------------------------------------------

class FrameOptionsTest : public ::testing::Test {
protected:
    // Unlike the page fixture, the hook keeps whole traces, so Steps can filter them by message.
    void SetUp() override
    {
        CFileDialog::SetUseNativeDialogs(false);
        oldTrace = SetMessageTraceHook([this](const MessageTrace& t) { trace.push_back(t); });
    }
    void TearDown() override
    {
        frame.reset();
        SetMessageTraceHook(oldTrace);
        CFileDialog::SetUseNativeDialogs(true);
    }

    // Ids from the registry's shared instance, as the frame uses it.
    std::uint32_t Id(const char* path) const { return CTagsRegistry::GetInstance()->GetIdByPath(path); }

    // The step names traced for one message, in trace order.
    std::vector<std::string> Steps(unsigned message) const
    {
        std::vector<std::string> steps;
        for (const MessageTrace& t : trace) {
            if (t.message == message)
                steps.push_back(t.step);
        }
        return steps;
    }

    // The frame, still without a window, loads the columns an earlier run stored.
    void LoadColumns(const std::vector<FileListColumn>& columns)
    {
        // StoreColumns writes columns to the settings store, and LoadSettings reads them into the
        // frame.
        settingstest::StoreColumns(columns);
        frame->LoadSettings();
    }
    // The columns the export page's template starts from: what Create
    // Template shows on its columns page.
    std::vector<std::uint32_t> TemplateColumnsShown()
    {
        std::vector<std::uint32_t> ids;
        OnModal<COptionsPropertyDlg>([&](COptionsPropertyDlg& d) {
            ids = ListIds(d.GetColumnsPage().GetChosenList());
            Click(&d, IDCANCEL);
        });
        EXPECT_TRUE(frame->OnCommand(ID_CREATE_TEMPLATE, 0));
        return ids;
    }
    // Saves the frame's settings as its close does.
    void Save()
    {
        frame->SaveSettings();
        Platform::CRegStore::ResetDefault();
    }

    // dirs.Dir() is the folder the tests create their images in.
    IsolatedUserDirs dirs;
    std::unique_ptr<CMainFrame> frame;
    std::vector<MessageTrace> trace;
    MessageTraceHook oldTrace;
};

TEST_F(FrameOptionsTest, OptionsOkRebuildsTheColumnsKeepingTheWidthsOfKeptOnes)
{
    frame = std::make_unique<CMainFrame>();
    const std::uint32_t name = Id("/File/Main/FileName"), focal = Id("/Exif/Photo/FocalLength"),
                        flash = Id("/Exif/Photo/Flash"), fnumber = Id("/Exif/Photo/FNumber");
    // Three columns with widths 150, 80 and 60, as a stored earlier run would hold them.
    LoadColumns({{name, 150}, {focal, 80}, {flash, 60}});
    // Opening an image records its camera, which the 35 mm table later shows as its only row.
    ASSERT_TRUE(frame->OpenImage(dirs.Dir().MakeFile("a.jpg", settingstest::CameraJpeg("Canon", "EOS 10D"))));

    bool ran = false;
    OnModal<COptionsPropertyDlg>(
        [&](COptionsPropertyDlg& d) {
            EXPECT_EQ(d.GetTabCtrl().GetCurSel(), 0);
            CCustomizeColumnsDlgPage& page = d.GetColumnsPage();
            EXPECT_EQ(ListIds(page.GetChosenList()), (std::vector<std::uint32_t>{name, focal, flash}));
            // Adding FNumber and removing Flash gives name, focal, fnumber. Moving row 1 up gives
            // focal, name, fnumber.
            SetTagSelected(AvailableList(page), fnumber, true);
            SetTagSelected(AvailableList(page), flash, false);
            page.GetChosenList()->setCurrentRow(1);
            Click(&page, IDC_COLUMNS_MOVE_UP);
            Control<QCheckBox>(&d.GetSettingsPage(), IDC_SETTINGS_RECYCLE_BIN)->setChecked(false);
            Control<QCheckBox>(&d.GetExportPage(), IDC_EXPORT_USE_TEMPLATE)->setChecked(true);
            trace.clear();
            Click(&d, IDOK);
        },
        &ran);
    EXPECT_TRUE(frame->OnCommand(ID_TOOLS_OPTIONS, 0));
    ASSERT_TRUE(ran);
    // After the four commits the frame clears its panes; only the Options command traces that
    // step.
    EXPECT_EQ(Steps(WM_COMMAND),
              (std::vector<std::string>{"CCustomizeColumnsDlgPage::Commit",
                                        "CCustomize35mmEquivDlgPage::Commit", "CSettingsDlgPage::Commit",
                                        "CCustomizeExportDlgPage::Commit", "CMainFrame::ClearPanes"}));
    // Create Template now starts from the columns just confirmed.
    EXPECT_EQ(TemplateColumnsShown(), (std::vector<std::uint32_t>{focal, name, fnumber}));
    EXPECT_EQ(settingstest::TableShown(*frame), std::vector<std::string>{"Canon/EOS 10D"});
    Save();
    const std::vector<FileListColumn> columns = settingstest::StoredColumns();
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].tag, focal);
    // Kept columns keep their widths, 80 and 150. The new FNumber column gets 100.
    EXPECT_EQ(columns[0].width, 80);
    EXPECT_EQ(columns[1].tag, name);
    EXPECT_EQ(columns[1].width, 150);
    EXPECT_EQ(columns[2].tag, fnumber);
    EXPECT_EQ(columns[2].width, 100);
    EXPECT_EQ(settingstest::StoredOptions().MoveToRecycleBin, 0u);
    EXPECT_TRUE(settingstest::StoredTemplateInUse());
    EXPECT_EQ(settingstest::StoredTemplateIds(), std::vector<std::uint32_t>{Id("/File/Main/FilePath")});

    // Cancel changes nothing, whatever was changed in the pages.
    OnModal<COptionsPropertyDlg>([&](COptionsPropertyDlg& d) {
        Click(&d.GetColumnsPage(), IDC_COLUMNS_DEFAULT);
        Control<QCheckBox>(&d.GetSettingsPage(), IDC_SETTINGS_RECYCLE_BIN)->setChecked(true);
        EflList(d.Get35mmPage())->selectRow(0);
        Click(&d.Get35mmPage(), IDC_EFL_DELETE);
        Control<QCheckBox>(&d.GetExportPage(), IDC_EXPORT_USE_TEMPLATE)->setChecked(false);
        trace.clear();
        Click(&d, IDCANCEL);
    });
    EXPECT_TRUE(frame->OnCommand(ID_TOOLS_OPTIONS, 0));
    EXPECT_TRUE(Steps(WM_COMMAND).empty());
    EXPECT_EQ(settingstest::TableShown(*frame).size(), 1u);
    Save();
    ASSERT_EQ(settingstest::StoredColumns().size(), 3u);
    EXPECT_EQ(settingstest::StoredColumns()[0].tag, focal);
    EXPECT_EQ(settingstest::StoredOptions().MoveToRecycleBin, 0u);
    EXPECT_TRUE(settingstest::StoredTemplateInUse());
}

TEST_F(FrameOptionsTest, CreateTemplateOpensOnTheExportPageWithTheLastOptionsColumnIds)
{
    frame = std::make_unique<CMainFrame>();
    const std::uint32_t name = Id("/File/Main/FileName");
    LoadColumns({{name, 120}});

    // Before any Options command the column ids are empty.
    OnModal<COptionsPropertyDlg>([&](COptionsPropertyDlg& d) {
        EXPECT_EQ(d.GetTabCtrl().GetCurSel(), COptionsPropertyDlg::kExportPage);
        EXPECT_TRUE(d.GetExportPage().isVisible());
        EXPECT_EQ(d.GetColumnsPage().GetChosenList()->count(), 0);
        Click(&d, IDCANCEL);
    });
    EXPECT_TRUE(frame->OnCommand(ID_CREATE_TEMPLATE, 0));

    // Confirming Options unchanged gives Create Template the frame's current column, FileName.
    OnModal<COptionsPropertyDlg>([&](COptionsPropertyDlg& d) { Click(&d, IDOK); });
    EXPECT_TRUE(frame->OnCommand(ID_TOOLS_OPTIONS, 0));
    EXPECT_EQ(TemplateColumnsShown(), std::vector<std::uint32_t>{name});

    // Column changes made here never reach the columns; the others take effect.
    trace.clear();
    // In Create Template a column change reaches only the template's own column ids. The frame's
    // stored columns stay FileName at 120, but the comment typed on the export page is stored.
    OnModal<COptionsPropertyDlg>([&](COptionsPropertyDlg& d) {
        d.GetTabCtrl().SelectPage(COptionsPropertyDlg::kColumnsPage);
        CCustomizeColumnsDlgPage& page = d.GetColumnsPage();
        EXPECT_EQ(ListIds(page.GetChosenList()), std::vector<std::uint32_t>{name});
        SetTagSelected(AvailableList(page), Id("/Exif/Photo/FNumber"), true);
        Control<QPlainTextEdit>(&d.GetExportPage(), IDC_EXPORT_COMMENT)->setPlainText("Press");
        Click(&d, IDOK);
    });
    EXPECT_TRUE(frame->OnCommand(ID_CREATE_TEMPLATE, 0));
    const std::vector<std::string> steps = Steps(WM_COMMAND);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), std::string("CMainFrame::ClearPanes")), 0);
    EXPECT_EQ(TemplateColumnsShown().size(), 2u);
    Save();
    EXPECT_EQ(settingstest::StoredColumns(), (std::vector<FileListColumn>{{name, 120}}));
    EXPECT_EQ(settingstest::StoredTemplateComment(), "Press");
}

// Same fixture; its tests create the frame's window and open an image in it.
class FrameOptionsWindowTest : public FrameOptionsTest {};

TEST_F(FrameOptionsWindowTest, AFactorTypedIntoThe35mmEditorAsItOpensIsKept)
{
    // Tools > Options..., the 35 mm page's tab clicked, Edit clicked on the
    // row of the camera seen last: the editor opens in its factor box, and
    // Tab passes over the read-only maker and model.
    frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->CreateFrameWindow());
    ASSERT_TRUE(WaitUntil([&] { return MainFrameTestAccess::IsSettled(*frame); }));
    ASSERT_TRUE(frame->OpenImage(dirs.Dir().MakeFile("a.jpg", settingstest::CameraJpeg("Canon", "EOS 10D"))));
    std::string opensIn;
    std::vector<std::string> stops;
    std::string shown;
    OnModal<COptionsPropertyDlg>([&](COptionsPropertyDlg& d) {
        auto* tabs = d.findChild<QTabBar*>();
        ASSERT_TRUE(tabs);
        // The 35 mm tab is clicked with the mouse at the centre of its rectangle, as a user would.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(COptionsPropertyDlg::k35mmPage).center());
        CCustomize35mmEquivDlgPage& page = d.Get35mmPage();
        // The editor's handler sets itself up inside the dialog's handler, so it catches the
        // editor that Edit opens below.
        OnModal<CCustomize35mmEquivDlg>([&](CCustomize35mmEquivDlg& editor) {
            EXPECT_TRUE(ActivateWindow(&editor));
            // Waits up to two seconds for any focus. With none, the editor is closed and opensIn
            // stays empty, which fails the check below without hanging.
            WaitUntil([&] { return QApplication::focusWidget() != nullptr; }, 2000);
            QWidget* focus = QApplication::focusWidget();
            opensIn = focus ? focus->objectName().toStdString() : std::string();
            if (!focus) {
                editor.close();
                return;
            }
            QTest::keyClicks(focus, QStringLiteral("1.6"));
            // Three Tabs record the stops after the factor box; the read-only maker and model must
            // not be among them.
            for (int i = 0; i < 3; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                stops.push_back(QApplication::focusWidget()->objectName().toStdString());
            }
            // Return accepts the editor with the typed factor.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        auto* edit = Control<QAbstractButton>(&page, IDC_EFL_EDIT);
        QTest::mouseClick(edit, Qt::LeftButton);
        // The factor shown for the selected row after the editor closes, or empty when no row is
        // selected.
        const int row = page.GetSelectedRow();
        shown = row < 0 ? std::string() : EflModel(page)->index(row, 2).data().toString().toStdString();
        Click(&d, IDOK);
    });
    EXPECT_TRUE(frame->OnCommand(ID_TOOLS_OPTIONS, 0));
    EXPECT_EQ(opensIn, DlgItemName(IDC_EFL_FACTOR).toStdString());
    // Factor, OK, Cancel, and round to the factor again.
    EXPECT_EQ(stops,
              (std::vector<std::string>{DlgItemName(IDOK).toStdString(), DlgItemName(IDCANCEL).toStdString(),
                                        DlgItemName(IDC_EFL_FACTOR).toStdString()}));
    EXPECT_EQ(shown, "1.6000");
    // The frame's table holds it after OK.
    std::string kept;
    // The dialog is reopened to read the camera's row from the frame's table, proving that OK
    // stored the factor.
    OnModal<COptionsPropertyDlg>([&](COptionsPropertyDlg& d) {
        const CEflTableModel* model = EflModel(d.Get35mmPage());
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 1).data().toString() == QStringLiteral("EOS 10D"))
                kept = model->index(r, 2).data().toString().toStdString();
        Click(&d, IDCANCEL);
    });
    EXPECT_TRUE(frame->OnCommand(ID_TOOLS_OPTIONS, 0));
    EXPECT_EQ(kept, "1.6000");
}

TEST_F(FrameOptionsWindowTest, ConfirmedOptionsRebuildTheListAndReadTheFolderAgain)
{
    frame = std::make_unique<CMainFrame>();
    ASSERT_TRUE(frame->CreateFrameWindow());
    ASSERT_TRUE(WaitUntil([&] { return MainFrameTestAccess::IsSettled(*frame); }));
    // The folder tree has a selected folder, so confirming Options has a folder to read again.
    ASSERT_NE(FindNamed<CFoldersTreeDockView>(&*frame, "CFoldersTreeDockViewContent")->GetSelectedItem(),
              nullptr);
    CFileListModel* model = FileListOf(*frame)->GetModel();
    ASSERT_EQ(model->columnCount(), 5); // the default columns
    QHeaderView* header = FileListOf(*frame)->GetListCtrl()->horizontalHeader();
    // A width set by hand on column 1, which confirming Options must keep.
    header->resizeSection(1, 77);
    const auto shown = [&] {
        std::vector<std::pair<QString, int>> columns;
        for (int c = 0; c < model->columnCount(); ++c)
            columns.emplace_back(model->headerData(c, Qt::Horizontal).toString(), header->sectionSize(c));
        return columns;
    };
    const std::vector<std::pair<QString, int>> before = shown();

    // Confirmed without changes: the same columns with their widths, the folder read again.
    trace.clear();
    // OK with no changes rebuilds the same five columns with their widths. It starts one folder
    // read, checked once the reader has stopped.
    OnModal<COptionsPropertyDlg>([&](COptionsPropertyDlg& d) { Click(&d, IDOK); });
    EXPECT_TRUE(frame->OnCommand(ID_TOOLS_OPTIONS, 0));
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(before[1].second, 77);
    ASSERT_TRUE(WaitUntil([&] { return !MainFrameTestAccess::FolderReader(*frame).IsRunning(); }));
    EXPECT_EQ(Steps(WM_USER_FOLDERREAD_START).size(), 1u);

    // A new column shows in the list.
    trace.clear();
    OnModal<COptionsPropertyDlg>([&](COptionsPropertyDlg& d) {
        SetTagSelected(AvailableList(d.GetColumnsPage()), Id("/Exif/Photo/FNumber"), true);
        Click(&d, IDOK);
    });
    EXPECT_TRUE(frame->OnCommand(ID_TOOLS_OPTIONS, 0));
    // The new column is appended as the sixth, titled as the registry names the tag, and again one
    // folder read starts.
    ASSERT_EQ(model->columnCount(), 6);
    EXPECT_EQ(model->headerData(5, Qt::Horizontal).toString().toStdString(),
              CTagsRegistry::GetInstance()->GetTagTitle(Id("/Exif/Photo/FNumber")));
    ASSERT_TRUE(WaitUntil([&] { return !MainFrameTestAccess::FolderReader(*frame).IsRunning(); }));
    EXPECT_EQ(Steps(WM_USER_FOLDERREAD_START).size(), 1u);
    frame->close();
}

// ---- About -------------------------------------------------------------------------------------

// Whether the picture has dark (text) pixels inside a rectangle.
bool HasDarkPixels(const QImage& image, const QRect& rect)
{
    // Scans the rectangle including its right and bottom edges. Pixels outside the image are
    // skipped, and a grey level under 80 out of 255 counts as dark.
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 80)
                return true;
        }
    }
    return false;
}

TEST(AboutDialogTest, ShowsThePictureWithVersionAndOwnershipAndClosesEveryWay)
{
    CMainFrame frame;
    // Escape, the OK button and close() each end the dialog; each one runs one pass of the loop.
    const std::function<void(CAboutDlg&)> closers[] = {
        [](CAboutDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); },
        [](CAboutDlg& d) { Click(&d, IDOK); },
        [](CAboutDlg& d) { d.close(); },
    };
    int closed = 0;
    for (const auto& close : closers) {
        bool ran = false;
        OnModal<CAboutDlg>(
            [&](CAboutDlg& d) {
                EXPECT_EQ(d.windowTitle(), "About Orvella");
                EXPECT_EQ(d.GetVersionText(), "Version 4.1.0");
                EXPECT_EQ(d.GetOwnershipText(), LoadResQString(IDS_ABOUT_OWNERSHIP));
                EXPECT_FALSE(d.GetOwnershipText().isEmpty());
                // The picture is 500 by 300. The version label is hidden, yet dark pixels must
                // show at its place, so its text is drawn there without the label.
                EXPECT_EQ(d.GetPicture().size(), QSize(500, 300));
                QWidget* version = d.GetDlgItem(IDC_ABOUT_VERSION);
                QWidget* ownership = d.GetDlgItem(IDC_ABOUT_OWNERSHIP);
                ASSERT_TRUE(version && ownership);
                EXPECT_FALSE(version->isVisible());
                // Both lines fit their places on one line.
                EXPECT_LE(d.fontMetrics().horizontalAdvance(d.GetVersionText()), version->width());
                EXPECT_LE(d.fontMetrics().horizontalAdvance(d.GetOwnershipText()), ownership->width());
                const QImage shot = d.grab().toImage();
                EXPECT_TRUE(HasDarkPixels(shot, version->geometry()));
                EXPECT_TRUE(HasDarkPixels(shot, ownership->geometry()));
                // Only the first pass hands the dialog to MaybeGrab.
                if (closed == 0)
                    MaybeGrab(&d, QStringLiteral("about"));
                close(d);
            },
            &ran);
        EXPECT_TRUE(frame.OnCommand(ID_APP_ABOUT, 0));
        EXPECT_TRUE(ran);
        ++closed;
    }
}

TEST(AboutDialogTest, WithoutThePictureTheTextsStandOnTheDialog)
{
    CAboutDlg dialog;
    // This resource loads no picture, so the dialog must still draw both texts where their items
    // stand.
    dialog.SetPictureResource(QStringLiteral(":/IMAGE/0"));
    dialog.CreateDialog();
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_TRUE(dialog.GetPicture().isNull());
    const QImage shot = dialog.grab().toImage();
    EXPECT_TRUE(HasDarkPixels(shot, dialog.GetDlgItem(IDC_ABOUT_VERSION)->geometry()));
    EXPECT_TRUE(HasDarkPixels(shot, dialog.GetDlgItem(IDC_ABOUT_OWNERSHIP)->geometry()));
    MaybeGrab(&dialog, QStringLiteral("about-no-picture"));
    Click(&dialog, IDOK);
    EXPECT_EQ(dialog.result(), IDOK);
}

// The picture keeps its light look in a dark theme: the texts on it take the
// palette's colour that reads there, the text colour in a light theme.
TEST(AboutDialogTest, TheTextsReadOnThePictureWhateverTheTheme)
{
    // The dark palette is the light one with a dark grey window and white text.
    const QPalette light = QApplication::style()->standardPalette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    for (const bool isDark : {false, true}) {
        const QPalette& palette = isDark ? dark : light;
        CAboutDlg dialog;
        dialog.setPalette(palette);
        dialog.CreateDialog();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        ASSERT_FALSE(dialog.GetPicture().isNull());
        const QImage shot = dialog.grab().toImage();
        // Each text is checked at its own item's place, against the colour the dialog picks for
        // it.
        for (const auto& [id, line] : {std::pair(IDC_ABOUT_VERSION, dialog.GetVersionText()),
                                       std::pair(IDC_ABOUT_OWNERSHIP, dialog.GetOwnershipText())}) {
            const QRect place = dialog.GetDlgItem(id)->geometry();
            const QColor text = dialog.GetTextColor(place, line);
            // The picture's own colour just left of the text, where none is drawn.
            const QColor under = shot.pixelColor(place.left() - 2, place.center().y());
            // The text must reach a contrast ratio of at least 4.5 against the picture's colour
            // next to it.
            EXPECT_GE(ContrastRatio(text, under), 4.5) << id << " on " << under.name().toStdString();
            // In the light theme the text takes WindowText. In the dark theme it takes Window,
            // here the dark grey (53, 53, 53), not the white WindowText.
            EXPECT_EQ(text, palette.color(isDark ? QPalette::Window : QPalette::WindowText)) << id;
        }
        Click(&dialog, IDOK);
    }
}

} // namespace
