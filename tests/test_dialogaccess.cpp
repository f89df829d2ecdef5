// What screen readers and the keyboard reach in the dialogs: every control Tab
// stops at has an accessible name, labels are tied to the controls they name,
// buttons without text say what they do, the About box's painted texts are
// exposed, and Tab leaves the dialogs' lists and multi-line fields.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include "app/aboutdlg.h"
#include "app/editing/customize35mmequivdlgpage.h"
#include "app/editing/datetimepicker.h"
#include "app/editing/editdatetimedlg.h"
#include "app/editing/editgpscoorddlg.h"
#include "app/editing/editmetadatapropertydlg.h"
#include "app/editing/optionspropertydlg.h"
#include "app/editing/valueeditors.h"
#include "app/efltable.h"
#include "app/exporttemplate.h"
#include "app/progressdialog.h"
#include "app/propertydockview.h"
#include "app/settingstypes.h"
#include "imilib/imimetadata.h"
#include "res/resource.h"
#include "res/stringtable.h"
#include "tests/support/accessibleevents_testutil.h"
#include "tests/support/app_testutil.h"
#include "tests/support/editdialog_testutil.h"
#include "tests/support/settings_testutil.h"

using namespace IMILib;
using edittest::Control;
using edittest::MaybeGrab;

namespace {

// Returns the Name text of the widget's accessible interface, or an empty string when Qt gives the
// widget no interface, so a missing interface fails the same checks as a missing name.
QString AccessibleName(QWidget* widget)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// What a screen reader says a control is for. A drop-down list's name is
// its selected text on this platform: what it is for comes from the labels
// it is tied to.
QString Purpose(QWidget* widget)
{
    // A control with no accessible interface has no purpose and gives an empty string.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (!iface)
        return QString();
    // Any control other than a drop-down list is taken at its own trimmed Name.
    if (!qobject_cast<QComboBox*>(widget))
        return iface->text(QAccessible::Name).trimmed();
    QString labels;
    // For a drop-down list, the trimmed names of every interface tied to it by a Label relation
    // are joined. With no label tied, the result is empty even when an item is selected.
    for (const auto& [label, relation] : iface->relations(QAccessible::Label))
        labels += label->text(QAccessible::Name).trimmed();
    return labels;
}

// A widget as a failure message names it: its class and the object names up
// to its window.
std::string Describe(const QWidget* widget)
{
    // Starts with the class name and appends a space and the object name of the widget and each
    // parent. It stops before the window, so a QLineEdit "artist" on a page "general" reads
    // "QLineEdit artist general". Empty object names still add their space.
    std::string text = widget->metaObject()->className();
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        text += ' ';
        text += w->objectName().toStdString();
    }
    return text;
}

// The controls of the window that Tab can stop at as it stands: shown,
// taking the focus by Tab, and not handing it on to another widget.
std::vector<QWidget*> TabStops(const QWidget* window)
{
    std::vector<QWidget*> stops;
    // findChildren searches all descendants, so controls on nested pages are included.
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // TabFocus is tested as a bit mask, so StrongFocus and WheelFocus count too. isVisible
        // excludes controls on pages not shown now. A widget with a focus proxy is skipped because
        // the focus goes to the proxy, which is checked on its own if it is a descendant.
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisible() && !w->focusProxy())
            stops.push_back(w);
    }
    return stops;
}

// The dialogs, value editors and the 35 mm row editor read their tags from a registry.
class DialogAccessTest : public edittest::EditDialogTest {
protected:
    // Shows a dialog made without a modal loop and waits until it is on the screen.
    void Show(QWidget* window)
    {
        // The window is shown and activated, then the call waits until it is exposed. Otherwise
        // accessibility and focus queries would run against a window that is not on the screen
        // yet.
        window->show();
        window->activateWindow();
        // A failed ASSERT here returns only from Show; the calling test goes on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
    template <class D>
    std::unique_ptr<D> Open(std::unique_ptr<D> dialog)
    {
        // CreateDialog builds the controls before Show. Ownership goes back to the caller, so the
        // dialog lives as long as the caller's pointer.
        dialog->CreateDialog();
        Show(dialog.get());
        return dialog;
    }
};

using StateCheck = std::function<void(QWidget* window, const QString& state)>;

// Every page of a tabbed dialog in turn.
void EachPage(CTabbedDialog& dialog, const StateCheck& check)
{
    CDialogTabCtrl& tabs = dialog.GetTabCtrl();
    for (int page = 0; page < tabs.GetItemCount(); ++page) {
        // Selecting a page shows it. processEvents lets the show take effect, so the page's
        // controls are visible when TabStops and the other checks run.
        tabs.SelectPage(page);
        QCoreApplication::processEvents();
        // The tab's text is passed as the state, which names the page in failure messages and in
        // the grab name.
        check(&dialog, TabBar(tabs)->tabText(page));
    }
}

// Holds the objects the options dialog is given pointers to. Each instance must outlive the dialog
// built on it.
struct OptionsData {
    std::vector<std::uint32_t> ids;
    CEflTable efl;
    AppOptions options;
    ExportTemplate exportTemplate;
};

TEST_F(DialogAccessTest, EveryControlTabReachesInEveryDialogHasAName)
{
    CImiMetadata metadata;
    // An artist and an orientation give the edit dialog and the string and enum editors values to
    // show.
    Put(metadata, "/Exif/Image/Artist", "Ann");
    Put(metadata, "/Exif/Image/Orientation", "1");
    OptionsData options;
    // One tag id and one camera row give the options pages' list and table an entry each.
    options.ids = {Id("/File/Main/FileName")};
    options.efl.AddItem("Canon", "EOS 5D", 1.6);

    const struct {
        const char* dialog;
        // Opens the dialog and checks it in each of its states.
        std::function<void(const StateCheck&)> run;
    } cases[] = {
        {"edit",
         [&](const StateCheck& check) {
             // The edit dialog is tabbed, so its check runs once per page.
             auto dialog = Open(std::make_unique<CEditMetadataPropertyDlg>(&metadata));
             EachPage(*dialog, check);
         }},
        {"date-time",
         [&](const StateCheck& check) {
             auto dialog = Open(std::make_unique<CEditDateTimeDlg>());
             check(dialog.get(), QString());
         }},
        {"coordinates",
         [&](const StateCheck& check) {
             auto dialog = Open(std::make_unique<CEditGpsCoordDlg>());
             check(dialog.get(), QString());
         }},
        {"enum-editor",
         [&](const StateCheck& check) {
             auto dialog =
                 Open(std::make_unique<EditMetadataEnumType>(Id("/Exif/Image/Orientation"), &metadata));
             check(dialog.get(), QString());
         }},
        {"integer-editor",
         [&](const StateCheck& check) {
             auto dialog =
                 Open(std::make_unique<EditMetadataIntegerType>(Id("/Exif/Image/ImageWidth"), &metadata));
             check(dialog.get(), QString());
         }},
        {"string-editor",
         [&](const StateCheck& check) {
             auto dialog =
                 Open(std::make_unique<EditMetadataStringType>(Id("/Exif/Image/Artist"), &metadata));
             check(dialog.get(), QString());
         }},
        {"rational-editor",
         [&](const StateCheck& check) {
             auto dialog =
                 Open(std::make_unique<EditMetadataRationalType>(Id("/Exif/Photo/ExposureTime"), &metadata));
             check(dialog.get(), QString());
         }},
        {"options",
         [&](const StateCheck& check) {
             auto dialog = Open(std::make_unique<COptionsPropertyDlg>(
                 &options.ids, &options.efl, &options.options, &options.exportTemplate, 0));
             EachPage(*dialog, check);
         }},
        {"35mm-row-editor",
         [&](const StateCheck& check) {
             auto dialog = std::make_unique<CCustomize35mmEquivDlg>();
             // Maker and model are set before Open, so they are in place when CreateDialog builds
             // the row editor's controls.
             dialog->m_maker = "Canon";
             dialog->m_model = "EOS 5D";
             dialog = Open(std::move(dialog));
             check(dialog.get(), QString());
         }},
        {"progress",
         [&](const StateCheck& check) {
             QWidget owner;
             // The progress window is made by Create with an owner widget rather than by Open.
             // Both objects are locals of the lambda, so the window goes away when the case ends.
             CProgressDialog progress;
             progress.SetClosedHandler([] {});
             QDialog* window = progress.Create(&owner, true);
             ASSERT_TRUE(window);
             // Status and log text are filled in before the window is shown.
             progress.SetStatusText("IMG_0001.JPG");
             progress.AppendText("Done.");
             Show(window);
             check(window, QString());
         }},
        {"about",
         [&](const StateCheck& check) {
             auto dialog = Open(std::make_unique<CAboutDlg>());
             check(dialog.get(), QString());
         }},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        // Counts how often the check runs. A case whose run stops early, for example on a failed
        // ASSERT in Show, reaches zero and is caught at the end.
        int states = 0;
        c.run([&](QWidget* window, const QString& state) {
            ++states;
            // The grab name is the case name plus "-" and the state, lower-cased with spaces
            // turned into dashes. The options page "Customize columns" gives
            // "access-options-customize-columns".
            const QString shot = QString::fromUtf8(c.dialog) + (state.isEmpty() ? QString() : "-" + state);
            MaybeGrab(window, QStringLiteral("access-") + shot.toLower().replace(' ', '-'));
            const std::vector<QWidget*> stops = TabStops(window);
            // A window with no tab stops would pass the loop below without checking anything, so
            // an empty list is itself a failure.
            EXPECT_FALSE(stops.empty()) << state.toStdString();
            for (QWidget* w : stops) {
                EXPECT_FALSE(AccessibleName(w).trimmed().isEmpty())
                    << state.toStdString() << ": " << Describe(w);
                // Both the raw name and the purpose are checked, because a drop-down list's name
                // is its selected text and says nothing of what it is for.
                EXPECT_FALSE(Purpose(w).isEmpty()) << state.toStdString() << ": " << Describe(w);
            }
        });
        EXPECT_GT(states, 0);
    }
}

// The names the controls get: their labels' readable texts, and for the
// buttons without text what they do.
TEST_F(DialogAccessTest, ControlsAreNamedByTheirLabelsAndGlyphButtonsByWhatTheyDo)
{
    CImiMetadata metadata;
    auto edit = Open(std::make_unique<CEditMetadataPropertyDlg>(&metadata));
    // The second page of the edit dialog is selected before its controls are looked up.
    edit->GetTabCtrl().SelectPage(1);
    QWidget* general = &edit->GetGeneralPage();
    QWidget* gps = &edit->GetGpsPage();
    auto editor = std::make_unique<CCustomize35mmEquivDlg>();
    editor = Open(std::move(editor));
    OptionsData data;
    auto options = Open(
        std::make_unique<COptionsPropertyDlg>(&data.ids, &data.efl, &data.options, &data.exportTemplate, 0));

    // Each row gives a root widget to search under, a control id and the accessible name expected
    // for that control.
    const struct {
        QWidget* root;
        int id;
        const char* name;
    } cases[] = {
        {general, IDC_GENERAL_MODEL, "Camera Model"},
        {general, IDC_GENERAL_ARTIST, "Artist"},
        {general, IDC_GENERAL_ARTIST_REVERT, "Revert Artist"},
        {general, IDC_GENERAL_DATETIME_ORIGINAL, "Date Time Original"},
        {general, IDC_GENERAL_DATETIME_ORIGINAL_BUTTON, "Change Date Time Original\u2026"},
        {gps, IDC_GPS_LATITUDE_REF, "LatitudeRef"},
        {gps, IDC_GPS_LATITUDE_BUTTON, "Change Latitude\u2026"},
        {gps, IDC_GPS_TIMESTAMP_REVERT, "Revert Time Stamp"},
        // Without the colon of the label.
        {editor.get(), IDC_EFL_MAKER, "Manufacturer"},
        {editor.get(), IDC_EFL_FACTOR, "Factor"},
        {&options->GetExportPage(), IDC_EXPORT_COMMENT, "Comment for Template"},
        {&options->GetExportPage(), IDC_EXPORT_TAGS, "Customized list of tags in export file"},
    };
    for (const auto& c : cases) {
        // FindDlgItem looks up the control by id under the row's root. The ASSERT ends the test at
        // the first id not found.
        QWidget* control = FindDlgItem(c.root, c.id);
        ASSERT_TRUE(control) << c.id;
        EXPECT_EQ(AccessibleName(control), QString::fromUtf8(c.name)) << c.id;
    }

    // A label is the buddy of its control; a picker's parts carry its name.
    const QList<QLabel*> labels = general->findChildren<QLabel*>();
    // Returns the first label in the list whose buddy is the given control, or nullptr when none
    // is.
    const auto labelOf = [](const QList<QLabel*>& all, const QWidget* control) -> QLabel* {
        for (QLabel* label : all) {
            if (label->buddy() == control)
                return label;
        }
        return nullptr;
    };
    QLabel* artist = labelOf(labels, FindDlgItem(general, IDC_GENERAL_ARTIST));
    ASSERT_TRUE(artist);
    EXPECT_EQ(artist->text(), "Artist");
    // The date-time picker is a compound control. The label must be tied to the picker itself,
    // while its edit and its check box both carry the label's name.
    auto* stamp = Control<CDateTimePicker>(gps, IDC_GPS_TIMESTAMP);
    ASSERT_TRUE(stamp);
    EXPECT_TRUE(labelOf(gps->findChildren<QLabel*>(), stamp));
    EXPECT_EQ(AccessibleName(stamp->GetEdit()), "Time Stamp");
    ASSERT_TRUE(stamp->GetCheck());
    EXPECT_EQ(AccessibleName(stamp->GetCheck()), "Time Stamp");

    // Each page is named by its tab.
    CDialogTabCtrl& tabs = options->GetTabCtrl();
    // Each page's accessible name must equal the text of its tab, page by page.
    for (int page = 0; page < tabs.GetItemCount(); ++page)
        EXPECT_EQ(AccessibleName(tabs.GetContainer()->GetPage(page)), TabBar(tabs)->tabText(page));
}

// The template ties a static text to the control right after it: its "&"
// mnemonic then focuses the control. A unit sign between two boxes labels
// nothing, and a button keeps its own text.
TEST_F(DialogAccessTest, TheTemplateTiesEachLabelToTheControlAfterIt)
{
    using K = DlgItemKind;
    // Each row gives an id, a kind and a text, then numbers that place it in the grid, then style
    // flags. The order of the rows decides which control follows which static.
    const DlgItemTemplate items[] = {
        {IDC_STATIC, K::Static, "&Model:", 0, 0, 1, 1, 0},
        {101, K::Edit, nullptr, 0, 1, 1, 1, 0},
        {102, K::Edit, nullptr, 1, 0, 1, 1, 0},
        {IDC_STATIC, K::Static, "\xC2\xB0", 1, 1, 1, 1, 0},
        {103, K::Edit, nullptr, 1, 2, 1, 1, 0},
        {IDC_STATIC, K::Static, "Salt && &Pepper :", 2, 0, 1, 1, 0},
        {104, K::DropDownList, nullptr, 2, 1, 1, 1, 0},
        {IDC_STATIC, K::Static, "Start", 3, 0, 1, 1, 0},
        {105, K::TimePicker, nullptr, 3, 1, 1, 1, DIS_SHOWNONE},
        {IDC_STATIC, K::Static, "Note", 4, 0, 1, 1, 0},
        {106, K::PushButton, "Go", 4, 1, 1, 1, 0},
        {IDC_STATIC, K::Static, "Cameras", 5, 0, 1, 1, 0},
        {107, K::ListView, nullptr, 5, 1, 1, 1, 0},
    };
    QWidget window;
    // The grid is owned by the window, and CreateDlgItems places the template's controls in it.
    auto* grid = new QGridLayout(&window);
    CreateDlgItems(&window, grid, items);
    Show(&window);
    // Key clicks with Alt are handled as shortcuts of the active window, so the window must be
    // active before the mnemonic checks.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const struct {
        int id;
        const char* name;
        bool labelled;
    } cases[] = {
        {101, "Model", true}, {102, "", false},   {103, "", false},       {104, "Salt & Pepper", true},
        {105, "Start", true}, {106, "Go", false}, {107, "Cameras", true},
    };
    const QList<QLabel*> labels = window.findChildren<QLabel*>();
    for (const auto& c : cases) {
        QWidget* control = FindDlgItem(&window, c.id);
        ASSERT_TRUE(control) << c.id;
        // For the time picker, the name is carried by its edit, while the buddy check below uses
        // the picker itself.
        QWidget* named = c.id == 105 ? Control<CDateTimePicker>(&window, c.id)->GetEdit() : control;
        EXPECT_EQ(AccessibleName(named), QString::fromUtf8(c.name)) << c.id;
        bool buddy = false;
        for (QLabel* label : labels)
            buddy = buddy || label->buddy() == control;
        EXPECT_EQ(buddy, c.labelled) << c.id;
    }
    // The labels look as they did.
    EXPECT_EQ(labels.at(0)->text(), "&Model:");

    // Alt and the mnemonic go to the labelled control.
    FindDlgItem(&window, 106)->setFocus();
    QTest::keyClick(&window, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), FindDlgItem(&window, 101));
    // Alt+P reaches 104 because "&&" is a literal ampersand and "&P" is the mnemonic.
    QTest::keyClick(&window, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), FindDlgItem(&window, 104));
}

TEST_F(DialogAccessTest, TheAboutBoxExposesItsPaintedTexts)
{
    CAboutDlg dialog;
    // This test drives CreateDialog and Show itself rather than going through Open.
    dialog.CreateDialog();
    Show(&dialog);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&dialog);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->text(QAccessible::Name), "About Orvella");
    const struct {
        int id;
        QString text;
    } lines[] = {
        {IDC_ABOUT_VERSION, dialog.GetVersionText()},
        {IDC_ABOUT_OWNERSHIP, dialog.GetOwnershipText()},
    };
    for (const auto& line : lines) {
        ASSERT_FALSE(line.text.isEmpty());
        QAccessibleInterface* found = nullptr;
        // Every child is searched, and the last one whose name equals the expected text is kept.
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface* child = iface->child(i);
            if (child && child->text(QAccessible::Name) == line.text)
                found = child;
        }
        ASSERT_TRUE(found) << line.text.toStdString();
        EXPECT_EQ(found->role(), QAccessible::StaticText);
        EXPECT_FALSE(found->state().invisible);
        // Parent and index must round-trip, so a screen reader walking the tree in either
        // direction reaches the same node.
        EXPECT_EQ(found->parent(), iface);
        EXPECT_EQ(iface->child(iface->indexOfChild(found)), found);
        // Where the text is painted.
        const QRect place = dialog.GetDlgItem(line.id)->geometry();
        EXPECT_EQ(found->rect(), QRect(dialog.mapToGlobal(place.topLeft()), place.size()));
        // A hit test at the centre of that rectangle must give back the same child. This is how a
        // screen reader finds the text under the pointer.
        EXPECT_EQ(iface->childAt(found->rect().center().x(), found->rect().center().y()), found);
    }
    // The statics stay hidden: the texts are painted as before.
    EXPECT_FALSE(dialog.GetDlgItem(IDC_ABOUT_VERSION)->isVisible());
    dialog.close();
}

TEST_F(DialogAccessTest, ThePropertyPanesToggleSaysWhatItDoes)
{
    AppOptions options;
    CPropertyDockView pane(&options);
    ASSERT_TRUE(pane.GetDialog());
    QPushButton* toggle = pane.GetDialog()->GetToggleButton();
    ASSERT_TRUE(toggle);
    // The toggle shows no text, so its accessible name is its only description. It must equal the
    // string resource and, in this locale, the literal.
    EXPECT_TRUE(toggle->text().isEmpty());
    EXPECT_EQ(AccessibleName(toggle), LoadResQString(IDS_PROPERTY_TOGGLE_TIP));
    EXPECT_EQ(AccessibleName(toggle), "Display selected tags only");
}

// Tab and Shift+Tab leave the 35 mm table and the lists of the options pages
// for the next control; Ctrl+Tab does not move among the cells.
TEST_F(DialogAccessTest, TabLeavesTheTablesAndListsOfTheOptions)
{
    OptionsData data;
    // Two ids and two cameras give the columns list and the 35 mm table more than one entry each.
    data.ids = {Id("/File/Main/FileName"), Id("/Exif/Photo/FNumber")};
    data.efl.AddItem("Canon", "EOS 5D", 1.6);
    data.efl.AddItem("Nikon", "D70", 1.5);
    auto dialog = Open(std::make_unique<COptionsPropertyDlg>(
        &data.ids, &data.efl, &data.options, &data.exportTemplate, COptionsPropertyDlg::k35mmPage));
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    CCustomize35mmEquivDlgPage& page = dialog->Get35mmPage();
    QTableView* table = EflList(page);
    ASSERT_TRUE(table);
    table->setFocus(Qt::OtherFocusReason);
    // A current cell is set so the test can show that the key presses below leave it where it is.
    table->setCurrentIndex(table->model()->index(0, 0));
    ASSERT_EQ(QApplication::focusWidget(), table);

    // Ctrl+Tab must neither move to another cell nor take the focus out of the table.
    QTest::keyClick(table, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(table->currentIndex(), table->model()->index(0, 0));
    QTest::keyClick(table, Qt::Key_Tab);
    // Plain Tab moves the focus to the import button after the table, and the current cell stays
    // at (0, 0).
    EXPECT_EQ(QApplication::focusWidget(), FindDlgItem(&page, IDC_EFL_IMPORT));
    EXPECT_EQ(table->currentIndex(), table->model()->index(0, 0));

    // On round the dialog: every button, and back to the table.
    std::set<QWidget*> reached;
    // At most 12 presses, stopping once the table is reached again. The bound ends the loop if the
    // focus gets stuck, and the checks below then report what was missed.
    for (int press = 0; press < 12 && !reached.count(table); ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.insert(QApplication::focusWidget());
    }
    for (int id : {IDC_EFL_EXPORT, IDC_EFL_EDIT, IDC_EFL_DELETE})
        EXPECT_TRUE(reached.count(FindDlgItem(&page, id))) << id;
    for (int id : {IDOK, IDCANCEL})
        EXPECT_TRUE(reached.count(FindDlgItem(dialog.get(), id))) << id;
    EXPECT_TRUE(reached.count(table));

    // The loop ends on the table only when Tab came all the way round, not when the bound was hit.
    ASSERT_EQ(QApplication::focusWidget(), table);
    QTest::keyClick(table, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), table);
    EXPECT_EQ(table->currentIndex(), table->model()->index(0, 0));

    // The lists made by the template let Tab go as well.
    const struct {
        int page;
        int id;
    } lists[] = {
        {COptionsPropertyDlg::kColumnsPage, IDC_COLUMNS_AVAILABLE},
        {COptionsPropertyDlg::kColumnsPage, IDC_COLUMNS_CHOSEN},
        {COptionsPropertyDlg::kExportPage, IDC_EXPORT_AVAILABLE},
        {COptionsPropertyDlg::kExportPage, IDC_EXPORT_TAGS},
    };
    for (const auto& l : lists) {
        // The page is selected first so the list is visible and can take the focus.
        dialog->GetTabCtrl().SelectPage(l.page);
        auto* list = Control<QListWidget>(dialog->GetTabCtrl().GetContainer()->GetPage(l.page), l.id);
        ASSERT_TRUE(list) << l.id;
        // With tabKeyNavigation off, Tab is not used to move between items and goes to the next
        // control.
        EXPECT_FALSE(list->tabKeyNavigation()) << l.id;
        list->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), list) << l.id;
        QTest::keyClick(list, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), list) << l.id;
    }
    dialog->close();
}

// Opening the options announces only what has the focus, not the row the
// 35 mm page selects in its table while the page is hidden; the page tab
// list, named after its current page, tells its new name when the page
// changes, by the mouse or by the keys.
TEST_F(DialogAccessTest, TheOptionsTellTheirPagesAndNotTheHiddenTable)
{
    OptionsData data;
    data.ids = {Id("/File/Main/FileName")};
    data.efl.AddItem("Canon", "EOS 5D", 1.6);
    data.efl.AddItem("Nikon", "D70", 1.5);
    // The chosen camera is the second row, so the 35 mm page selects row 1 in its table while it
    // is built.
    data.efl.SetCamera("Nikon", "D70");
    // The recorder is made before the dialog, so it hears the events sent while the dialog is
    // created and shown.
    a11ytest::AccessibleEventRecorder heard;
    auto dialog = Open(std::make_unique<COptionsPropertyDlg>(
        &data.ids, &data.efl, &data.options, &data.exportTemplate, COptionsPropertyDlg::kColumnsPage));
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QCoreApplication::processEvents();
    QTableView* table = EflList(dialog->Get35mmPage());
    ASSERT_TRUE(table);
    ASSERT_EQ(table->currentIndex().row(), 1); // the camera's row, chosen at the start
    // No Focus event may name the hidden table, and each Focus event heard must come from a
    // visible widget.
    EXPECT_TRUE(heard.Of(QAccessible::Focus, table).empty());
    for (const a11ytest::HeardEvent& e : heard.Of(QAccessible::Focus))
        EXPECT_TRUE(e.object && e.object->isWidgetType() &&
                    static_cast<const QWidget*>(e.object)->isVisible())
            << e.name.toStdString();

    QTabBar* bar = TabBar(dialog->GetTabCtrl());
    ASSERT_TRUE(bar);
    QAccessibleInterface* tabList = QAccessible::queryAccessibleInterface(bar);
    ASSERT_TRUE(tabList);
    EXPECT_EQ(tabList->role(), QAccessible::PageTabList);
    // The dialog opened on the columns page, so the tab list's name is that page's text.
    EXPECT_EQ(tabList->text(QAccessible::Name), QStringLiteral("Customize columns"));
    const struct {
        const char* how;
        std::function<void()> act;
        const char* page;
    } changes[] = {
        {"click", [&] { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center()); }, "Settings"},
        {"Left on the strip",
         [&] {
             bar->setFocus(Qt::TabFocusReason);
             QTest::keyClick(bar, Qt::Key_Left);
         },
         "Customize 35mm equivalent"},
        {"program", [&] { dialog->GetTabCtrl().SelectPage(COptionsPropertyDlg::kExportPage); },
         "Customize export"},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.how);
        // Clearing before each change counts only the events that change caused.
        heard.Clear();
        change.act();
        const std::vector<a11ytest::HeardEvent> renamed = heard.Of(QAccessible::NameChanged, bar);
        // Exactly one NameChanged per change, with child -1, so the event is about the tab bar as
        // a whole rather than one of its tabs.
        ASSERT_EQ(renamed.size(), 1u);
        EXPECT_EQ(renamed[0].child, -1);
        EXPECT_EQ(renamed[0].name, QString::fromUtf8(change.page));
        EXPECT_EQ(tabList->text(QAccessible::Name), QString::fromUtf8(change.page));
    }
    dialog->close();
}

// Tab moves on from the export page's comment (and Shift+Tab back), so the
// buttons after it are reached; Ctrl+Tab types a tab character into it.
TEST_F(DialogAccessTest, TabMovesOnFromTheTemplatesComment)
{
    OptionsData data;
    auto dialog = Open(std::make_unique<COptionsPropertyDlg>(
        &data.ids, &data.efl, &data.options, &data.exportTemplate, COptionsPropertyDlg::kExportPage));
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    QWidget* page = dialog->GetTabCtrl().GetContainer()->GetPage(COptionsPropertyDlg::kExportPage);
    auto* comment = Control<QPlainTextEdit>(page, IDC_EXPORT_COMMENT);
    ASSERT_TRUE(comment && comment->isVisible());
    // The comment is reached by pressing Tab from wherever the focus starts, at most 20 times,
    // which also shows Tab can enter it.
    for (int press = 0; press < 20 && QApplication::focusWidget() != comment; ++press)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), comment);

    QTest::keyClicks(comment, "two words");
    QTest::keyClick(comment, Qt::Key_Tab);
    // Typed text goes in, but the plain Tab afterwards leaves the text unchanged.
    EXPECT_EQ(comment->toPlainText(), QStringLiteral("two words"));
    QWidget* next = QApplication::focusWidget();
    ASSERT_NE(next, comment);
    QAccessibleInterface* nextIface = QAccessible::queryAccessibleInterface(next);
    ASSERT_TRUE(nextIface);
    // The accessible focused state must move with the focus, so a screen reader follows it out of
    // the comment.
    EXPECT_TRUE(nextIface->state().focused);
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(comment)->state().focused);

    // On round the dialog: the file buttons, OK and Cancel, and back.
    std::set<QWidget*> reached{next};
    for (int press = 0; press < 20 && !reached.count(comment); ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.insert(QApplication::focusWidget());
    }
    for (int id : {IDC_EXPORT_SAVE, IDC_EXPORT_LOAD})
        EXPECT_TRUE(reached.count(FindDlgItem(page, id))) << id;
    for (int id : {IDOK, IDCANCEL})
        EXPECT_TRUE(reached.count(FindDlgItem(dialog.get(), id))) << id;
    // The loop ended on the comment, not on the 20-press bound.
    ASSERT_EQ(QApplication::focusWidget(), comment);

    // Shift+Tab leaves the comment backwards, and one Tab then comes back to it.
    QTest::keyClick(comment, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_NE(QApplication::focusWidget(), comment);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), comment);
    // Ctrl+End puts the caret at the end, so the tab character is appended after "two words".
    QTest::keyClick(comment, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+Tab types a tab into the comment. It neither moves the focus nor switches the dialog's
    // page, as the checks below show.
    QTest::keyClick(comment, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget(), comment);
    EXPECT_EQ(comment->toPlainText(), QStringLiteral("two words\t"));
    EXPECT_EQ(dialog->GetTabCtrl().GetCurSel(), COptionsPropertyDlg::kExportPage);
    dialog->close();
}

// Every multi-line field of the dialogs lets Tab and Shift+Tab go.
TEST_F(DialogAccessTest, TabLeavesEveryMultiLineField)
{
    CImiMetadata metadata;
    Put(metadata, "/Exif/Image/Artist", "Ann");
    Put(metadata, "/Exif/Image/Orientation", "1");
    OptionsData options;
    int fields = 0;
    // Checks every visible multi-line field in the window and counts it. For each direction the
    // field is given the focus, Tab or Shift+Tab is pressed, and the focus must leave while the
    // text stays as it was.
    const auto check = [&](QWidget* window, const QString& state) {
        for (auto* text : window->findChildren<QPlainTextEdit*>()) {
            if (!text->isVisible())
                continue;
            SCOPED_TRACE(state.toStdString() + " " + Describe(text));
            ++fields;
            for (const bool back : {false, true}) {
                // The focus is set again for the second direction, because the first key press
                // moved it away.
                text->setFocus(Qt::OtherFocusReason);
                ASSERT_EQ(QApplication::focusWidget(), text);
                const QString before = text->toPlainText();
                if (back)
                    QTest::keyClick(text, Qt::Key_Backtab, Qt::ShiftModifier);
                else
                    QTest::keyClick(text, Qt::Key_Tab);
                EXPECT_NE(QApplication::focusWidget(), text);
                EXPECT_EQ(text->toPlainText(), before);
            }
        }
    };
    {
        // Each dialog is a local of its own block, so it is destroyed before the next one opens.
        auto dialog = Open(std::make_unique<CEditMetadataPropertyDlg>(&metadata));
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        EachPage(*dialog, check);
    }
    {
        auto dialog = Open(std::make_unique<COptionsPropertyDlg>(&options.ids, &options.efl, &options.options,
                                                                 &options.exportTemplate, 0));
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        EachPage(*dialog, check);
    }
    for (const char* path : {"/Exif/Image/Artist", "/Exif/Image/Orientation", "/Exif/Image/ImageWidth",
                             "/Exif/Photo/ExposureTime"}) {
        SCOPED_TRACE(path);
        std::unique_ptr<QDialog> editor;
        // The editor type is chosen by path: string for the artist, enum for the orientation,
        // integer for the width and rational for the exposure time. Each is held as a QDialog.
        if (std::string(path) == "/Exif/Image/Artist")
            editor = Open(std::make_unique<EditMetadataStringType>(Id(path), &metadata));
        else if (std::string(path) == "/Exif/Image/Orientation")
            editor = Open(std::make_unique<EditMetadataEnumType>(Id(path), &metadata));
        else if (std::string(path) == "/Exif/Image/ImageWidth")
            editor = Open(std::make_unique<EditMetadataIntegerType>(Id(path), &metadata));
        else
            editor = Open(std::make_unique<EditMetadataRationalType>(Id(path), &metadata));
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor.get()));
        check(editor.get(), QString::fromUtf8(path));
    }
    {
        QWidget owner;
        CProgressDialog progress;
        progress.SetClosedHandler([] {});
        // The progress window is shown with a log line in it, so its log field is visible and is
        // counted.
        QDialog* window = progress.Create(&owner, true);
        progress.AppendText("Done.");
        Show(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        check(window, QStringLiteral("progress"));
    }
    // The template's comment, each value editor's description and the log.
    EXPECT_GE(fields, 6);
}

} // namespace
