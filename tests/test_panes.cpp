// The property and preview panes through the real frame: a folder of photos
// made with exiftool and exiv2, a row selected in the file list, and what the
// panes then show and do.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDockWidget>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/accessibility.h"
#include "app/dotnetbuttontabctrl.h"
#include "app/editing/dialogtemplate.h"
#include "app/editing/optionspropertydlg.h"
#include "app/filelistview.h"
#include "app/focusframe.h"
#include "app/folderstreedockview.h"
#include "app/imagepreviewdockview.h"
#include "app/mainframe.h"
#include "app/palettecolors.h"
#include "app/propertydockview.h"
#include "app/propertylistctrl.h"
#include "imilib/imiimage.h"
#include "imilib/tagsregistry.h"
#include "imilib/tagsregnode.h"
#include "res/resource.h"
#include "tests/support/accessibleevents_testutil.h"
#include "tests/support/app_testutil.h"
#include "tests/support/editdialog_testutil.h"
#include "tests/support/files_testutil.h"
#include "tests/support/mainframeaccess_testutil.h"
#include "tests/support/settings_testutil.h"

using namespace IMILib;

namespace {

bool HaveTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("exiv2")).isEmpty();
}

bool Run(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

// A photo of one colour, written by Qt, given its tags by exiftool.
bool MakePhoto(const std::string& path, QSize size, QColor color, const QStringList& tags = {})
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    if (!image.save(QString::fromStdString(path), nullptr, 95))
        return false;
    if (tags.isEmpty())
        return true;
    return Run(QStringLiteral("exiftool"), QStringList{QStringLiteral("-q"), QStringLiteral("-q"),
                                                       QStringLiteral("-overwrite_original")} +
                                               tags + QStringList{QString::fromStdString(path)});
}

// Sets EXIF values with exiv2's modify commands ("set Exif.Image.0x9abc Short 7").
bool Exiv2Modify(const std::string& path, const QStringList& commands)
{
    QStringList arguments;
    for (const QString& command : commands)
        arguments << QStringLiteral("-M") + command;
    return Run(QStringLiteral("exiv2"), arguments << QString::fromStdString(path));
}

// Gives the photo an EXIF thumbnail of these bytes. exiv2 takes them from
// "<name>-thumb.jpg" beside the photo, so the photo is given its thumbnail in
// a staging folder and then moved to its place.
bool AddThumbnail(const std::string& staging, const std::string& path, const QByteArray& bytes)
{
    const QString name = QFileInfo(QString::fromStdString(path)).completeBaseName();
    const QString staged = QString::fromStdString(staging) + QLatin1Char('/') +
                           QFileInfo(QString::fromStdString(path)).fileName();
    const std::string thumb = staging + "/" + name.toStdString() + "-thumb.jpg";
    QFile::remove(staged);
    if (!QFile::copy(QString::fromStdString(path), staged) ||
        !testutil::WriteBytes(thumb,
                              std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
        return false;
    if (!Run(QStringLiteral("exiv2"), {QStringLiteral("-it"), staged}))
        return false;
    QFile::remove(QString::fromStdString(path));
    return QFile::rename(staged, QString::fromStdString(path));
}

QByteArray Jpeg(QSize size, QColor color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpeg", 95);
    return bytes;
}

// Saves a picture of the widget for a person to look at when
// ORVELLA_GRAB_DIR names a folder.
void MaybeGrab(QWidget* widget, const QString& name)
{
    const QByteArray dir = qgetenv("ORVELLA_GRAB_DIR");
    if (!dir.isEmpty() && widget)
        widget->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath(name + QStringLiteral(".png")));
}

bool IsNear(QColor actual, QColor expected, int tolerance = 40)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

// A dark theme as applications set it up on Fusion: the window, base, button
// and text roles changed, the 3D shades (Light, Mid, Dark...) left as they were.
QPalette DarkFusionPalette()
{
    QPalette p = QApplication::style()->standardPalette();
    const QColor window(53, 53, 53), base(35, 35, 35), highlight(42, 130, 218);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, Qt::white);
        p.setColor(group, QPalette::Base, base);
        p.setColor(group, QPalette::AlternateBase, window);
        p.setColor(group, QPalette::Text, Qt::white);
        p.setColor(group, QPalette::Button, window);
        p.setColor(group, QPalette::ButtonText, Qt::white);
        p.setColor(group, QPalette::Highlight, highlight);
        p.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(127, 127, 127));
    return p;
}

// What a reader sees of a text drawn in an area of a picture: the highest
// contrast ratio (1 to 21) of a pixel of the area against the background at
// the same height, taken at x = backgroundX. Coordinates are the widget's;
// the picture may have more pixels per unit.
double TextContrast(const QImage& shot, const QRect& area, int backgroundX)
{
    const double scale = shot.devicePixelRatio();
    double best = 1;
    for (int y = qRound(area.top() * scale); y < qRound((area.top() + area.height()) * scale); ++y) {
        if (y < 0 || y >= shot.height())
            continue;
        const QColor background =
            shot.pixelColor(std::clamp(qRound(backgroundX * scale), 0, shot.width() - 1), y);
        for (int x = qRound(area.left() * scale); x < qRound((area.left() + area.width()) * scale); ++x) {
            if (x >= 0 && x < shot.width())
                best = std::max(best, ContrastRatio(shot.pixelColor(x, y), background));
        }
    }
    return best;
}

// Ends every modal dialog of the program that opens while it lives, and
// remembers which ones did.
class ModalCatcher : public QObject {
public:
    ModalCatcher()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (auto* dialog = qobject_cast<CAppDialog*>(QApplication::activeModalWidget())) {
                resourceIds.push_back(dialog->GetResourceId());
                captions.push_back(dialog->windowTitle());
                static_cast<QDialog*>(dialog)->reject();
            }
        });
        m_timer.start(5);
    }
    std::vector<int> resourceIds;
    std::vector<QString> captions;

private:
    QTimer m_timer;
};

const QStringList kCameraTags = {"-Make=Canon",
                                 "-Model=Canon EOS 300D DIGITAL",
                                 "-FocalLength=50",
                                 "-ExposureTime=1/250",
                                 "-FNumber=2.8",
                                 "-EXIF:Flash#=16",
                                 "-ISO=200",
                                 "-IPTC:ObjectName=Harbour",
                                 "-XMP-dc:Title=At sea"};

class PanesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HaveTools())
            GTEST_SKIP() << "exiftool or exiv2 is not installed";
        photos = dirs.Dir().MakeFolder("home/photos");
        staging = dirs.Dir().MakeFolder("staging");
    }
    void TearDown() override { frame.reset(); }

    // A frame on the settings the last one saved, its options first changed
    // in the store when options is given.
    void StartFrame(const std::function<void(AppOptions&)>& options = {})
    {
        if (options) {
            AppOptions stored;
            options(stored);
            settingstest::StoreOptions(stored);
        }
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->CreateFrameWindow());
        ASSERT_TRUE(WaitUntil([&] { return MainFrameTestAccess::IsSettled(*frame); }));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        dialog = FindNamed<CPropertyDockView>(&*frame, "CPropertyDockViewContent")->GetDialog();
        ASSERT_NE(dialog, nullptr);
    }

    // Restarts the frame on the settings the last one saved.
    void RestartFrame()
    {
        frame->close();
        frame.reset();
        StartFrame();
    }

    // The user clicks the folder in the tree and waits for its files.
    void OpenFolder(const std::string& path)
    {
        ASSERT_TRUE(ClickFolder(frame.get(), path)) << path;
        WaitForFiles();
    }
    void WaitForFiles()
    {
        ASSERT_TRUE(WaitUntil([&] { return !MainFrameTestAccess::FolderReader(*frame).IsRunning(); }));
        ASSERT_TRUE(WaitUntil([&] { return FileListOf(*frame)->GetModel()->GetPendingCount() == 0; }, 5000));
    }
    // The user sets a check box of the options' settings page; the folder is
    // read again, and the focused file shown again.
    void SetOptionAndShow(int checkBox, bool checked)
    {
        settingstest::SetOption(*frame, checkBox, checked);
        WaitForFiles();
        frame->ShowItem(FileListOf(*frame)->GetItem(FileListOf(*frame)->GetFocusedPosition()));
    }
    // The settings as the frame's close saves them.
    AppOptions SavedOptions()
    {
        frame->SaveSettings();
        return settingstest::StoredOptions();
    }
    std::vector<CategoryState> SavedCategories()
    {
        frame->SaveSettings();
        return settingstest::StoredCategories();
    }

    // The user clicks the row of the file.
    void SelectFile(const std::string& name)
    {
        CFileListViewCtrl* list = FileListOf(*frame)->GetListCtrl();
        CFileListModel* model = list->GetModel();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->data(model->index(r, 0)).toString().toStdString() != name)
                continue;
            list->scrollTo(model->index(r, 0));
            const QPoint at = list->visualRect(model->index(r, 0)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            ASSERT_EQ(list->currentIndex().row(), r);
            return;
        }
        FAIL() << "no row " << name;
    }

    CDotNetButtonTabCtrl* Tabs() const { return dialog->GetTabCtrl(); }
    CPropertyListCtrl* List() const { return dialog->GetPropertyList(); }
    CImagePreviewDockView* Preview() const
    {
        return FindNamed<CImagePreviewDockView>(&*frame, "CImagePreviewDockViewContent");
    }
    const CTagsRegistry& Registry() const { return *CTagsRegistry::GetInstance(); }
    ImiTagId Id(const char* path) const { return Registry().GetIdByPath(path); }

    std::vector<std::string> TabTexts() const
    {
        std::vector<std::string> texts;
        for (int i = 0; i < Tabs()->GetItemCount(); ++i)
            texts.push_back(Tabs()->GetItem(i)->GetText().toStdString());
        return texts;
    }
    std::string SelectedTab() const
    {
        const CCustomTabItem* tab = Tabs()->GetItem(Tabs()->GetCurSel());
        return tab ? tab->GetText().toStdString() : std::string("<none>");
    }
    void ClickTab(const std::string& text)
    {
        for (int i = 0; i < Tabs()->GetItemCount(); ++i) {
            if (Tabs()->GetItem(i)->GetText().toStdString() == text) {
                QTest::mouseClick(Tabs(), Qt::LeftButton, {}, Tabs()->GetItemRect(i).center());
                return;
            }
        }
        ADD_FAILURE() << "no tab " << text;
    }
    std::string FamilyTitle(int family) const
    {
        return Registry().GetTagTitle(static_cast<ImiTagId>(family));
    }

    // The rows shown: "name=value" for a value row, "[name]" for a category.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < List()->GetCount(); ++i) {
            const IProperty* row = List()->GetRowAt(i);
            if (row->GetRowKind() == ROWKIND_CATEGORY) {
                rows.push_back("[" + row->GetLabel() + "]");
            } else {
                std::string value;
                row->GetValueString(value);
                rows.push_back(row->GetLabel() + "=" + value);
            }
        }
        return rows;
    }
    int RowIndexByData(std::intptr_t data) const
    {
        for (int i = 0; i < List()->GetCount(); ++i) {
            if (List()->GetRowAt(i)->GetRowData() == data)
                return i;
        }
        return -1;
    }
    bool HasRowFor(ImiTagId id) const { return RowIndexByData(static_cast<std::intptr_t>(id)) >= 0; }
    void ClickRow(int index)
    {
        ASSERT_GE(index, 0);
        List()->SetTopIndex(index);
        const QRect r = List()->GetItemRect(index);
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 40, r.center().y()));
    }
    // As the system delivers a double-click: a click, then the double-click.
    void DoubleClickRow(int index)
    {
        ClickRow(index);
        const QRect r = List()->GetItemRect(index);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 40, r.center().y()));
    }

    // A row's rectangle in the dialog's coordinates.
    QRect RowRect(int index) const
    {
        const QRect r = List()->GetItemRect(index);
        return QRect(List()->viewport()->mapTo(dialog, r.topLeft()), r.size());
    }

    // Every text of the pane reads against what it is drawn on: the family
    // tabs, a group's band, the selected row's name box and its value; and
    // each tab's text is shown whole. The EXIF tab is chosen and the row of
    // the tag selected. WCAG's 4.5 for text is asked.
    void ExpectPaneLegible(ImiTagId selectedTag, const std::string& what)
    {
        SCOPED_TRACE(what);
        ClickTab(FamilyTitle(2));
        const int selected = RowIndexByData(static_cast<std::intptr_t>(selectedTag));
        ClickRow(selected);
        ASSERT_EQ(List()->GetCurSel(), selected);
        List()->SetTopIndex(0);
        QCoreApplication::processEvents();
        const QImage shot = dialog->grab().toImage();
        MaybeGrab(dialog, QString::fromStdString(what));
        constexpr double kLegible = 4.5;

        const QFontMetrics metrics = Tabs()->fontMetrics();
        for (int i = 0; i < Tabs()->GetItemCount(); ++i) {
            const QString text = Tabs()->GetItem(i)->GetText();
            const QRect tab = Tabs()->GetItemRect(i).translated(Tabs()->pos());
            EXPECT_GE(tab.width(), metrics.horizontalAdvance(text)) << text.toStdString();
            EXPECT_EQ(Tabs()->GetShownText(i), text);
            EXPECT_GE(TextContrast(shot, tab.adjusted(1, 1, -1, -1), tab.left() + 1), kLegible)
                << text.toStdString();
        }

        ASSERT_EQ(List()->GetRowAt(0)->GetRowKind(), ROWKIND_CATEGORY);
        const int gutter = List()->GetGutterWidth();
        const QRect band = RowRect(0).adjusted(gutter, 0, 0, -1); // above the border line
        EXPECT_GE(TextContrast(shot, band, band.right() - 1), kLegible) << "group band";

        const QRect row = RowRect(selected).adjusted(gutter, 0, 0, -1);
        const QRect name(row.left() + 1, row.top() + 1, List()->GetDivider() - 2, row.height() - 1);
        EXPECT_GE(TextContrast(shot, name, name.right() - 1), kLegible) << "selected name";
        const QRect value(row.left() + List()->GetDivider() + 1, row.top(),
                          row.right() - row.left() - List()->GetDivider(), row.height());
        EXPECT_GE(TextContrast(shot, value, value.right() - 1), kLegible) << "value";
    }

    QImage PreviewPicture() const { return Preview()->grab().toImage(); }
    QColor ButtonFace() const { return Preview()->palette().color(QPalette::Button); }

    IsolatedUserDirs dirs;
    std::string photos;
    std::string staging;
    std::unique_ptr<CMainFrame> frame;
    CPropertyListDialog* dialog = nullptr;
};

// ---- The dialog of the pane ------------------------------------------------------------------

TEST(PropertyListDialogTest, TheTemplatesControlsFollowTheDialogsSize)
{
    AppOptions options;
    options.ShowSelectedTagsOnly = 1;
    CPropertyListDialog dialog(&options);
    ASSERT_TRUE(dialog.Create());

    // The template: its controls in order, by their ids.
    std::vector<int> ids;
    for (const DlgTemplateItem& item : dialog.GetTemplateItems())
        ids.push_back(item.id);
    EXPECT_EQ(ids, (std::vector<int>{10001, 10006, 10003, 10004, 10005, 10007, 10008}));
    EXPECT_EQ(dialog.GetHeader().cx, 159);
    EXPECT_EQ(dialog.GetHeader().cy, 182);
    EXPECT_EQ(dialog.size(), dialog.GetTemplateSize());
    EXPECT_EQ(dialog.GetDlgItem(10001), dialog.GetTabCtrl());
    EXPECT_EQ(dialog.GetDlgItem(10006), dialog.GetPropertyList());
    EXPECT_EQ(dialog.GetDlgItem(10002), nullptr);
    EXPECT_EQ(dialog.GetEditButton()->text(), QStringLiteral("Edit EXIF Data"));
    EXPECT_EQ(dialog.GetToggleButton()->toolTip(), QStringLiteral("Display selected tags only"));
    EXPECT_TRUE(dialog.GetToggleButton()->text().isEmpty());
    EXPECT_FALSE(dialog.GetToggleButton()->icon().isNull());
    EXPECT_TRUE(dialog.GetToggleButton()->isCheckable());
    EXPECT_TRUE(dialog.GetToggleButton()->isChecked()); // from the option
    EXPECT_TRUE(dialog.GetNameText().isEmpty());
    EXPECT_EQ(dialog.GetPropertyList()->GetListStyle(), unsigned(PLSTYLE_GUTTER | PLSTYLE_CAPTION));
    EXPECT_TRUE(qobject_cast<QLabel*>(dialog.GetDlgItem(10004))->font().bold());

    struct Expect {
        int id;
        QRect units;
        int dx, dy, dw, dh; // how the control follows a change of the dialog's size
    };
    const Expect expects[] = {
        {10001, {3, 4, 131, 15}, 0, 0, 1, 0},   {10008, {135, 4, 15, 15}, 1, 0, 0, 0},
        {10006, {3, 24, 151, 104}, 0, 0, 1, 1}, {10003, {3, 131, 151, 36}, 0, 1, 1, 0},
        {10004, {8, 135, 139, 9}, 0, 1, 1, 0},  {10005, {8, 149, 139, 18}, 0, 1, 1, 0},
        {10007, {3, 168, 151, 14}, 0, 1, 1, 0},
    };
    dialog.show(); // sizes reach a shown widget at once
    const QSize start = dialog.size();
    for (const Expect& e : expects)
        EXPECT_EQ(dialog.GetDlgItem(e.id)->geometry(), dialog.MapDialogRect(e.units)) << e.id;
    dialog.resize(start + QSize(40, 60));
    for (const Expect& e : expects) {
        const QRect r = dialog.MapDialogRect(e.units);
        EXPECT_EQ(dialog.GetDlgItem(e.id)->geometry(),
                  QRect(r.x() + 40 * e.dx, r.y() + 60 * e.dy, r.width() + 40 * e.dw, r.height() + 60 * e.dh))
            << e.id;
    }
}

TEST(PropertyListDialogTest, TheTabStripSelectsWithNotifications)
{
    CPropertyListDialog dialog(nullptr);
    ASSERT_TRUE(dialog.Create());
    CDotNetButtonTabCtrl* tabs = dialog.GetTabCtrl();
    int changes = 0;
    QObject::connect(tabs, &CDotNetButtonTabCtrl::selChange, [&] { ++changes; });

    // The first tab of an empty strip is selected; later ones only when asked.
    EXPECT_EQ(tabs->GetCurSel(), -1);
    EXPECT_EQ(dialog.AddTab(QStringLiteral("One"), 1, false), 0);
    EXPECT_EQ(tabs->GetCurSel(), 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(dialog.AddTab(QStringLiteral("Two"), 2, false), 1);
    EXPECT_EQ(tabs->GetCurSel(), 0);
    EXPECT_EQ(dialog.AddTab(QStringLiteral("Three"), 3, true), 2);
    EXPECT_EQ(tabs->GetCurSel(), 2);
    EXPECT_EQ(changes, 2);
    // Selecting the selected tab notifies as well; a bad index does nothing.
    dialog.SelectTab(2);
    EXPECT_EQ(changes, 3);
    dialog.SelectTab(7);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(tabs->GetItem(1)->GetData(), 2);

    // A veto keeps the tab.
    tabs->SetSelChangingHandler([](int index) { return index == 0; });
    dialog.SelectTab(0);
    EXPECT_EQ(tabs->GetCurSel(), 2);
    EXPECT_EQ(changes, 3);
    tabs->SetSelChangingHandler({});

    // A click on another tab selects it; one on the selected tab does nothing.
    dialog.resize(600, 400);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->GetItemRect(1).center());
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_EQ(changes, 4);
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->GetItemRect(1).center());
    EXPECT_EQ(changes, 4);
    QTest::keyClick(tabs, Qt::Key_Right);
    EXPECT_EQ(tabs->GetCurSel(), 2);

    dialog.Clear(true);
    EXPECT_EQ(tabs->GetItemCount(), 0);
    EXPECT_EQ(tabs->GetCurSel(), -1);
    EXPECT_EQ(changes, 5);
}

// ---- Tabs and rows --------------------------------------------------------------------------------

TEST_F(PanesTest, ARowShowsOneTabPerFamilyWithTheRegistrysTitlesAndTexts)
{
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", {64, 48}, Qt::darkCyan, kCameraTags));
    StartFrame();
    OpenFolder(photos);
    SelectFile("a.jpg");

    // File, EXIF, IPTC and XMP, in the order of their first entries; the
    // File tab is the one chosen at first.
    EXPECT_EQ(TabTexts(),
              (std::vector<std::string>{FamilyTitle(1), FamilyTitle(2), FamilyTitle(3), FamilyTitle(4)}));
    EXPECT_EQ(SelectedTab(), FamilyTitle(1));
    const ImiTagId fileName = Id("/File/Main/FileName");
    ASSERT_TRUE(HasRowFor(fileName));
    EXPECT_EQ(List()->GetRowAt(RowIndexByData(fileName))->GetLabel(), Registry().GetTagTitle(fileName));
    EXPECT_EQ(List()->GetRowAt(0)->GetRowKind(), ROWKIND_CATEGORY);
    EXPECT_EQ(List()->GetRowAt(0)->GetLabel(),
              Registry().GetTagTitle(MakeGroupId(1, GetTagIdGroup(fileName))));

    // The current image is the file, read and closed again.
    ASSERT_TRUE(MainFrameTestAccess::CurrentImage(*frame));
    EXPECT_FALSE(MainFrameTestAccess::CurrentImage(*frame)->IsOpen());
    EXPECT_TRUE(dialog->GetEditButton()->isEnabled());

    // The EXIF tab: one category per group, the values as the registry formats them.
    ClickTab(FamilyTitle(2));
    EXPECT_EQ(SelectedTab(), FamilyTitle(2));
    EXPECT_EQ(SavedOptions().SelectedFamily, 2u);
    const std::vector<std::string> rows = Rows();
    const auto has = [&](const std::string& row) {
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    };
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict" // GCC 12 warns falsely inside std::string here
    EXPECT_TRUE(has("[" + Registry().GetTagTitle(MakeGroupId(2, 1)) + "]"));
    EXPECT_TRUE(has("[" + Registry().GetTagTitle(MakeGroupId(2, 2)) + "]"));
#pragma GCC diagnostic pop
    const CImiRef<CImiMetadata> md = MainFrameTestAccess::CurrentImage(*frame)->GetMetadata();
    for (const char* path : {"/Exif/Image/Make", "/Exif/Image/Model", "/Exif/Photo/FocalLength",
                             "/Exif/Photo/ExposureTime", "/Exif/Photo/FNumber", "/Exif/Photo/Flash"}) {
        const ImiTagId id = Id(path);
        EXPECT_TRUE(has(Registry().GetTagTitle(id) + "=" + Registry().GetValueText(id, md->GetValue(id))))
            << path;
    }
    // The texts themselves, as photographers read them.
    EXPECT_TRUE(has(Registry().GetTagTitle(Id("/Exif/Photo/FocalLength")) + "=50.00 mm"));
    EXPECT_TRUE(has(Registry().GetTagTitle(Id("/Exif/Photo/ExposureTime")) + "=1/250 sec"));
    EXPECT_TRUE(has(Registry().GetTagTitle(Id("/Exif/Image/Make")) + "=Canon"));

    // IPTC and XMP.
    ClickTab(FamilyTitle(3));
    EXPECT_EQ(SavedOptions().SelectedFamily, 3u);
    const ImiTagId objectName = Id("/Iptc/Application/ObjectName");
    ASSERT_NE(objectName, 0u);
    ASSERT_TRUE(HasRowFor(objectName));
    std::string text;
    List()->GetRowAt(RowIndexByData(objectName))->GetValueString(text);
    EXPECT_EQ(text, "Harbour");
    ClickTab(FamilyTitle(4));
    EXPECT_EQ(SavedOptions().SelectedFamily, 4u);
    bool title = false;
    for (const std::string& row : Rows())
        title = title || row.find("At sea") != std::string::npos;
    EXPECT_TRUE(title);
    for (int i = 0; i < List()->GetCount(); ++i)
        EXPECT_EQ(GetTagIdFamily(static_cast<ImiTagId>(List()->GetRowAt(i)->GetRowData())), 4);
}

// The character set an IPTC block declares reads by its name, not as its
// escape sequence; the value keeps the sequence.
TEST_F(PanesTest, TheIptcCharacterSetShowsByItsName)
{
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", {64, 48}, Qt::darkCyan,
                          kCameraTags + QStringList{"-IPTC:CodedCharacterSet=UTF8"}));
    StartFrame();
    OpenFolder(photos);
    SelectFile("a.jpg");
    ClickTab(FamilyTitle(3));

    const ImiTagId id = Id("/Iptc/Envelope/CodedCharacterSet");
    ASSERT_TRUE(HasRowFor(id));
    std::string shown;
    List()->GetRowAt(RowIndexByData(id))->GetValueString(shown);
    EXPECT_EQ(shown, "UTF-8");
    std::string stored;
    ASSERT_TRUE(MainFrameTestAccess::CurrentImage(*frame)->GetMetadata()->GetValue(id)->ToString(stored, 0));
    EXPECT_EQ(stored, "\x1b%G");
}

TEST_F(PanesTest, SelectingARowShowsItsRegistryNameAndDescription)
{
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", {64, 48}, Qt::darkCyan, kCameraTags));
    StartFrame();
    OpenFolder(photos);
    SelectFile("a.jpg");
    ClickTab(FamilyTitle(2));

    const ImiTagId focal = Id("/Exif/Photo/FocalLength");
    ClickRow(RowIndexByData(focal));
    EXPECT_EQ(List()->GetCurSel(), RowIndexByData(focal));
    EXPECT_EQ(dialog->GetNameText().toStdString(), Registry().GetTagName(focal)); // the name, not the title
    EXPECT_EQ(dialog->GetNameText(), QStringLiteral("FocalLength"));
    EXPECT_EQ(dialog->GetDescriptionText().toStdString(), Registry().GetTagDescription(focal));
    EXPECT_FALSE(dialog->GetDescriptionText().isEmpty());

    // A category row: the group's registry name and description.
    const ImiTagId photo = MakeGroupId(2, GetTagIdGroup(focal));
    ClickRow(RowIndexByData(photo));
    EXPECT_EQ(dialog->GetNameText().toStdString(), Registry().GetTagName(photo));
    EXPECT_EQ(dialog->GetDescriptionText().toStdString(), Registry().GetTagDescription(photo));

    // The keyboard moves the selection and the texts follow.
    QTest::keyClick(List(), Qt::Key_Down);
    const ImiTagId next = static_cast<ImiTagId>(List()->GetSelectedRow()->GetRowData());
    EXPECT_EQ(dialog->GetNameText().toStdString(), Registry().GetTagName(next));
}

// The name and description belong to the selected row: another tab or another
// file, whose list has no row selected, shows neither.
TEST_F(PanesTest, TheDescriptionGoesWithTheRowsOfAnotherTabOrFile)
{
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", {64, 48}, Qt::darkCyan, kCameraTags));
    ASSERT_TRUE(MakePhoto(photos + "/b.jpg", {64, 48}, Qt::darkCyan, kCameraTags));
    StartFrame();
    OpenFolder(photos);
    const ImiTagId focal = Id("/Exif/Photo/FocalLength");
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"another tab", [&] { ClickTab(FamilyTitle(1)); }},
        {"another file", [&] { SelectFile("b.jpg"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SelectFile("a.jpg");
        ClickTab(FamilyTitle(2));
        ClickRow(RowIndexByData(focal));
        ASSERT_FALSE(dialog->GetDescriptionText().isEmpty());
        c.change();
        EXPECT_EQ(List()->GetCurSel(), -1);
        EXPECT_EQ(dialog->GetNameText(), QString());
        EXPECT_EQ(dialog->GetDescriptionText(), QString());
    }
}

TEST_F(PanesTest, TheChosenFamilyComesBackWithTheNextFileThatHasIt)
{
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", {64, 48}, Qt::darkCyan, kCameraTags));
    ASSERT_TRUE(MakePhoto(photos + "/b.jpg", {64, 48}, Qt::darkCyan)); // File entries only
    ASSERT_TRUE(MakePhoto(photos + "/c.jpg", {64, 48}, Qt::darkCyan, {"-Make=Nikon", "-XMP-dc:Title=Hill"}));
    StartFrame();
    OpenFolder(photos);
    SelectFile("a.jpg");
    ClickTab(FamilyTitle(2));

    SelectFile("b.jpg");
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{FamilyTitle(1)}));
    EXPECT_EQ(SelectedTab(), FamilyTitle(1));
    EXPECT_EQ(SavedOptions().SelectedFamily, 2u); // the rebuild's own choice is not kept

    // File, EXIF and XMP but no IPTC: three tabs, and the EXIF tab again.
    SelectFile("c.jpg");
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{FamilyTitle(1), FamilyTitle(2), FamilyTitle(4)}));
    EXPECT_EQ(SelectedTab(), FamilyTitle(2));
    ClickTab(FamilyTitle(4));
    ASSERT_GT(List()->GetCount(), 0);
    EXPECT_EQ(List()->GetRowAt(0)->GetRowKind(), ROWKIND_CATEGORY);
    EXPECT_EQ(GetTagIdFamily(static_cast<ImiTagId>(List()->GetRowAt(0)->GetRowData())), 4);
}

TEST_F(PanesTest, AFoldedCategoryStaysFoldedAcrossFilesAndRestarts)
{
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", {64, 48}, Qt::darkCyan, kCameraTags));
    ASSERT_TRUE(MakePhoto(photos + "/b.jpg", {64, 48}, Qt::darkCyan, {"-Make=Nikon", "-FocalLength=18"}));
    StartFrame();
    OpenFolder(photos);
    SelectFile("a.jpg");
    ClickTab(FamilyTitle(2));

    const ImiTagId photo = MakeGroupId(2, GetTagIdGroup(Id("/Exif/Photo/FocalLength")));
    const ImiTagId focal = Id("/Exif/Photo/FocalLength");
    ASSERT_TRUE(HasRowFor(focal));
    // A click into the category's gutter folds it.
    const int category = RowIndexByData(photo);
    ASSERT_GE(category, 0);
    List()->SetTopIndex(category);
    const QRect r = List()->GetItemRect(category);
    QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 5, r.center().y()));
    EXPECT_FALSE(HasRowFor(focal));
    std::vector<CategoryState> saved = SavedCategories();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].group, photo);
    EXPECT_EQ(saved[0].collapsed, 1);

    // The next file shows it folded as well.
    SelectFile("b.jpg");
    ASSERT_GE(RowIndexByData(photo), 0);
    EXPECT_FALSE(HasRowFor(focal));
    EXPECT_EQ(SavedCategories().size(), 1u);

    // So does the next start.
    RestartFrame();
    OpenFolder(photos);
    SelectFile("a.jpg");
    EXPECT_EQ(SelectedTab(), FamilyTitle(2));
    ASSERT_GE(RowIndexByData(photo), 0);
    EXPECT_FALSE(HasRowFor(focal));

    // Unfolded, it stays unfolded.
    auto* row = List()->GetRowAt(RowIndexByData(photo));
    ASSERT_TRUE(List()->ExpandCategory(row));
    EXPECT_TRUE(HasRowFor(focal));
    saved = SavedCategories();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].collapsed, 0);
    RestartFrame();
    OpenFolder(photos);
    SelectFile("a.jpg");
    EXPECT_TRUE(HasRowFor(focal));
}

TEST_F(PanesTest, SystemAndUnknownTagsOnlyWithTheOption)
{
    const std::string path = photos + "/a.jpg";
    ASSERT_TRUE(MakePhoto(path, {64, 48}, Qt::darkCyan, kCameraTags));
    ASSERT_TRUE(Exiv2Modify(path, {"set Exif.Image.0x9abc Short 7"}));
    StartFrame([](AppOptions& o) { o.SelectedFamily = 2; });
    OpenFolder(photos);
    SelectFile("a.jpg");
    ASSERT_EQ(SelectedTab(), FamilyTitle(2));

    const ImiTagId unknown = MakeTagId(2, 1, 0x9abc);
    const ImiTagId exifPointer = MakeTagId(2, 1, 0x8769); // the EXIF directory's pointer: a System tag
    const CImiRef<CImiMetadata> md = MainFrameTestAccess::CurrentImage(*frame)->GetMetadata();
    ASSERT_TRUE(md->GetValue(unknown)) << "the reader lists the unknown tag";
    ASSERT_TRUE(md->GetValue(exifPointer));
    ASSERT_FALSE(Registry().IsKnownTag(unknown));
    ASSERT_TRUE(Registry().GetTagFlags(exifPointer) & IMI_TAG_SYSTEM);
    EXPECT_FALSE(HasRowFor(unknown));
    EXPECT_FALSE(HasRowFor(exifPointer));
    EXPECT_TRUE(HasRowFor(Id("/Exif/Image/Make")));

    SetOptionAndShow(IDC_SETTINGS_SYSTEM_TAGS, true);
    ASSERT_EQ(SelectedTab(), FamilyTitle(2));
    EXPECT_TRUE(HasRowFor(unknown));
    EXPECT_TRUE(HasRowFor(exifPointer));
    EXPECT_EQ(List()->GetRowAt(RowIndexByData(unknown))->GetLabel(), Registry().GetTagTitle(unknown));
}

TEST_F(PanesTest, AnXmpPropertyTheRegistryDoesNotKnowIsListedUnderItsOwnName)
{
    const std::string path = photos + "/a.jpg";
    ASSERT_TRUE(MakePhoto(path, {64, 48}, Qt::darkCyan, {"-XMP-dc:Title=Known"}));
    // A property of a known schema with a name no table lists.
    ASSERT_TRUE(Exiv2Modify(path, {"set Xmp.dc.orvellaPaneProbe odd"}));
    StartFrame([](AppOptions& o) { o.SelectedFamily = 4; });
    OpenFolder(photos);
    SelectFile("a.jpg");
    ASSERT_EQ(SelectedTab(), FamilyTitle(4));
    const std::vector<std::string> rows = Rows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), "orvellaPaneProbe=odd"), rows.end())
        << testing::PrintToString(rows);
}

TEST_F(PanesTest, SelectedTagsOnlyListsTheColumnsTagsInColumnOrder)
{
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", {64, 48}, Qt::darkCyan, kCameraTags));
    // A column of a System tag: shown in "Custom" all the same.
    const ImiTagId exifPointer = MakeTagId(2, 1, 0x8769);
    std::vector<FileListColumn> columns = settingstest::DefaultColumns();
    columns.push_back({exifPointer, 100});
    settingstest::StoreColumns(columns);
    StartFrame();
    OpenFolder(photos);
    SelectFile("a.jpg");
    ClickTab(FamilyTitle(2));
    const CImiRef<CImiMetadata> md = MainFrameTestAccess::CurrentImage(*frame)->GetMetadata();

    QPushButton* toggle = dialog->GetToggleButton();
    EXPECT_FALSE(toggle->isChecked());
    toggle->click();
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(SavedOptions().ShowSelectedTagsOnly, 1u);
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"Custom"}));
    std::vector<std::string> expected;
    for (const FileListColumn& column : columns) {
        const CImiRef<CImiVar> value = md->GetValue(column.tag);
        ASSERT_TRUE(value) << column.tag;
        expected.push_back(Registry().GetTagTitle(column.tag) + "=" +
                           Registry().GetValueText(column.tag, value));
    }
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(Rows()[1], Registry().GetTagTitle(Id("/Exif/Photo/FocalLength")) + "=50.00 mm");
    EXPECT_EQ(SavedOptions().SelectedFamily, 2u);

    // Off again: back to the family chosen last.
    toggle->click();
    EXPECT_EQ(SavedOptions().ShowSelectedTagsOnly, 0u);
    EXPECT_EQ(TabTexts().size(), 4u);
    EXPECT_EQ(SelectedTab(), FamilyTitle(2));

    // The option outlives the frame; the new toggle starts in agreement.
    toggle->click();
    RestartFrame();
    EXPECT_TRUE(dialog->GetToggleButton()->isChecked());
    OpenFolder(photos);
    EXPECT_EQ(TabTexts(), (std::vector<std::string>{"Custom"}));
}

// ---- Editing from the pane -----------------------------------------------------------------------

TEST_F(PanesTest, ADoubleClickOpensTheTagsValueEditor)
{
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", {64, 48}, Qt::darkCyan, kCameraTags));
    StartFrame([](AppOptions& o) { o.SelectedFamily = 2; });
    OpenFolder(photos);
    SelectFile("a.jpg");

    const struct {
        ImiTagId row;
        int editor; // dialog resource, 0: none
    } cases[] = {
        {Id("/Exif/Image/Make"), IDD_EDIT_STRING_VALUE},
        {Id("/Exif/Photo/FocalLength"), IDD_EDIT_RATIONAL_VALUE},
        {Id("/Exif/Photo/Flash"), IDD_EDIT_ENUM_VALUE},
        {Id("/Exif/Photo/ISOSpeedRatings"), IDD_EDIT_INTEGER_VALUE},
        {MakeGroupId(2, 2), 0}, // a category
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const int index = RowIndexByData(static_cast<std::intptr_t>(c.row));
        ASSERT_GE(index, 0);
        ModalCatcher modals;
        DoubleClickRow(index);
        EXPECT_EQ(List()->GetCurSel(), RowIndexByData(static_cast<std::intptr_t>(c.row)));
        if (!c.editor) {
            EXPECT_TRUE(modals.resourceIds.empty());
            continue;
        }
        ASSERT_EQ(modals.resourceIds.size(), 1u);
        EXPECT_EQ(modals.resourceIds[0], c.editor);
        EXPECT_TRUE(modals.captions[0].startsWith(QStringLiteral("Edit <") +
                                                  QString::fromStdString(Registry().GetTagName(c.row))))
            << modals.captions[0].toStdString();
    }
}

// A tag no write stores opens no editor, and the status bar says why in the
// words the import report has for such a tag.
TEST_F(PanesTest, ADoubleClickOnATagNoWriteStoresSaysWhyNothingOpens)
{
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", {64, 48}, Qt::darkCyan, kCameraTags));
    StartFrame([](AppOptions& o) { o.SelectedFamily = 1; });
    OpenFolder(photos);
    SelectFile("a.jpg");

    ModalCatcher modals;
    DoubleClickRow(RowIndexByData(static_cast<std::intptr_t>(Id("/File/Main/FileName"))));
    EXPECT_TRUE(modals.resourceIds.empty());
    EXPECT_EQ(StatusText(*frame), QStringLiteral("The tag /File/Main/FileName is not available for editing"));
}

TEST_F(PanesTest, TheEditButtonOpensTheEditDialog)
{
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", {64, 48}, Qt::darkCyan, kCameraTags));
    StartFrame();
    OpenFolder(photos);
    SelectFile("a.jpg");
    ModalCatcher modals;
    dialog->GetEditButton()->click();
    EXPECT_EQ(modals.resourceIds, (std::vector<int>{IDD_EDIT_PROPERTIES}));
}

// ---- Preview ---------------------------------------------------------------------------------------

TEST(ImagePreviewTest, WhereThePictureIsDrawn)
{
    const struct {
        QSize client, bitmap;
        bool fit;
        QRect expected;
    } cases[] = {
        // Relatively wider: the pane's width, centred vertically.
        {{300, 120}, {160, 40}, true, {0, 23, 300, 75}},
        // Relatively taller: the pane's height, centred horizontally.
        {{300, 120}, {160, 120}, true, {70, 0, 160, 120}},
        // Exactly the pane's proportions: the height decides.
        {{300, 150}, {160, 80}, true, {0, 0, 300, 150}},
        // At its own size in the middle, cut at the edges when larger.
        {{300, 120}, {160, 120}, false, {70, 0, 160, 120}},
        {{100, 50}, {160, 120}, false, {-30, -35, 160, 120}},
        {{301, 121}, {31, 21}, false, {135, 50, 31, 21}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CImagePreviewDockView::GetDrawRect(c.client, c.bitmap, c.fit), c.expected)
            << c.client.width() << "x" << c.client.height() << " " << c.fit;
}

TEST(ImagePreviewTest, PaintsThePictureAsTheOptionSays)
{
    AppOptions options;
    CImagePreviewDockView view(&options);
    view.resize(300, 120);
    const QColor face = view.palette().color(QPalette::Button);
    QPixmap red(40, 30);
    red.fill(Qt::red);
    view.SetBitmap(red);
    EXPECT_EQ(view.GetBitmapSize(), QSize(40, 30));

    QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(150, 60), QColor(Qt::red)); // drawn at (130, 45)
    EXPECT_EQ(shot.pixelColor(130, 45), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(129, 60), face);
    EXPECT_EQ(shot.pixelColor(150, 44), face);

    // The option is read at the next paint: now stretched to the pane's height.
    options.FitThumbnail = 1;
    shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(150, 0), QColor(Qt::red)); // drawn at (70, 0), 160 x 120
    EXPECT_EQ(shot.pixelColor(70, 60), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(69, 60), face);

    view.SetBitmap(QPixmap());
    EXPECT_EQ(view.GetBitmapSize(), QSize(1, 1));
    shot = view.grab().toImage();
    EXPECT_EQ(shot.pixelColor(150, 60), face);
}

TEST_F(PanesTest, ThePreviewShowsTheExifThumbnail)
{
    const std::string path = photos + "/a.jpg";
    ASSERT_TRUE(MakePhoto(path, {64, 48}, Qt::darkCyan, kCameraTags));
    ASSERT_TRUE(AddThumbnail(staging, path, Jpeg({40, 30}, Qt::red)));
    StartFrame();
    OpenFolder(photos);
    SelectFile("a.jpg");

    EXPECT_EQ(Preview()->GetBitmapSize(), QSize(40, 30));
    const QImage shot = PreviewPicture();
    const QPoint centre(Preview()->width() / 2, Preview()->height() / 2);
    EXPECT_TRUE(IsNear(shot.pixelColor(centre), Qt::red)) << shot.pixelColor(centre).name().toStdString();
    EXPECT_EQ(shot.pixelColor(2, 2), ButtonFace());
    // Other tabs show it as well.
    ClickTab(FamilyTitle(2));
    EXPECT_EQ(Preview()->GetBitmapSize(), QSize(40, 30));

    // A double-click opens the selected file with its program.
    UrlCatcher urls;
    QTest::mouseClick(Preview(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(Preview(), Qt::LeftButton, {}, centre);
    ASSERT_TRUE(WaitUntil([&] { return !urls.urls.empty(); }, 10000));
    EXPECT_EQ(urls.urls[0], QUrl::fromLocalFile(QString::fromStdString(path)));
}

TEST_F(PanesTest, AFileWithoutThumbnailShowsItsOwnPictureOnlyWithTheOption)
{
    ASSERT_TRUE(MakePhoto(photos + "/wide.jpg", {400, 300}, Qt::blue, {"-Make=Canon"}));
    ASSERT_TRUE(MakePhoto(photos + "/big.jpg", {3000, 2000}, Qt::darkGreen));
    StartFrame();
    ASSERT_TRUE(settingstest::OptionShown(*frame, IDC_SETTINGS_NON_EXIF_THUMBNAIL));
    OpenFolder(photos);

    SelectFile("wide.jpg");
    EXPECT_EQ(Preview()->GetBitmapSize(), QSize(160, 120));
    QImage shot = PreviewPicture();
    EXPECT_TRUE(IsNear(shot.pixelColor(Preview()->width() / 2, Preview()->height() / 2), Qt::blue));
    // A tab change shows it again, though the file is closed by now.
    ClickTab(FamilyTitle(2));
    EXPECT_EQ(Preview()->GetBitmapSize(), QSize(160, 120));

    // A big photo is fitted with its shorter side truncated.
    SelectFile("big.jpg");
    EXPECT_EQ(Preview()->GetBitmapSize(), QSize(160, 106));
    shot = PreviewPicture();
    EXPECT_TRUE(
        IsNear(shot.pixelColor(Preview()->width() / 2, Preview()->height() / 2), QColor(Qt::darkGreen)));

    // Without the option: nothing.
    settingstest::SetOption(*frame, IDC_SETTINGS_NON_EXIF_THUMBNAIL, false);
    WaitForFiles();
    SelectFile("wide.jpg");
    frame->ShowItem(FileListOf(*frame)->GetItem(FileListOf(*frame)->GetFocusedPosition()));
    EXPECT_TRUE(Preview()->GetBitmap().isNull());
    shot = PreviewPicture();
    EXPECT_EQ(shot.pixelColor(Preview()->width() / 2, Preview()->height() / 2), ButtonFace());
}

TEST_F(PanesTest, AThumbnailThatDoesNotDecodeIsNoPicture)
{
    const std::string path = photos + "/bad.jpg";
    ASSERT_TRUE(MakePhoto(path, {200, 100}, Qt::yellow, {"-Make=Canon"}));
    ASSERT_TRUE(AddThumbnail(staging, path, QByteArray("these bytes are not a JPEG picture")));
    StartFrame([](AppOptions& o) { o.ShowNonExifThumbnail = 0; });
    OpenFolder(photos);
    SelectFile("bad.jpg");
    ASSERT_TRUE(MainFrameTestAccess::CurrentImage(*frame)->GetThumbnail());
    ASSERT_FALSE(MainFrameTestAccess::CurrentImage(*frame)->GetThumbnail()->IsValid());
    EXPECT_TRUE(Preview()->GetBitmap().isNull());
    EXPECT_EQ(TabTexts().size(), 2u);

    // With the option, the picture of the file itself takes its place.
    SetOptionAndShow(IDC_SETTINGS_NON_EXIF_THUMBNAIL, true);
    EXPECT_EQ(Preview()->GetBitmapSize(), QSize(160, 80));
    EXPECT_TRUE(
        IsNear(PreviewPicture().pixelColor(Preview()->width() / 2, Preview()->height() / 2), Qt::yellow));
}

TEST_F(PanesTest, AnotherFolderEmptiesThePanes)
{
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", {64, 48}, Qt::darkCyan, kCameraTags));
    ASSERT_TRUE(AddThumbnail(staging, photos + "/a.jpg", Jpeg({40, 30}, Qt::red)));
    const std::string empty = dirs.Dir().MakeFolder("home/empty");
    StartFrame();
    OpenFolder(photos);
    SelectFile("a.jpg");
    ASSERT_GT(Tabs()->GetItemCount(), 0);
    ASSERT_FALSE(Preview()->GetBitmap().isNull());

    OpenFolder(empty);
    EXPECT_EQ(Tabs()->GetItemCount(), 0);
    EXPECT_EQ(List()->GetCount(), 0);
    EXPECT_TRUE(Preview()->GetBitmap().isNull());
}

TEST_F(PanesTest, AFileThatCannotBeOpenedShowsNothing)
{
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", {64, 48}, Qt::darkCyan, kCameraTags));
    StartFrame();
    OpenFolder(photos);
    SelectFile("a.jpg");
    ASSERT_GT(Tabs()->GetItemCount(), 0);

    // The file goes away while it is listed.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(photos + "/a.jpg")));
    frame->ShowItem(FileListOf(*frame)->GetItem(FileListOf(*frame)->GetFocusedPosition()));
    EXPECT_EQ(Tabs()->GetItemCount(), 0);
    EXPECT_EQ(List()->GetCount(), 0);
    EXPECT_TRUE(Preview()->GetBitmap().isNull());
    EXPECT_FALSE(MainFrameTestAccess::CurrentImage(*frame));
    // The edit commands do nothing then.
    EXPECT_FALSE(MainFrameTestAccess::EditPropertyValue(*frame, Id("/Exif/Image/Make")));
}

// ---- Real photos ------------------------------------------------------------------------------------

// The EXIF thumbnail as exiftool extracts it, decoded; null when there is none.
QImage ExiftoolThumbnail(const std::string& path)
{
    QProcess tool;
    tool.start(QStringLiteral("exiftool"),
               {QStringLiteral("-b"), QStringLiteral("-ThumbnailImage"), QString::fromStdString(path)});
    if (!tool.waitForFinished(60000))
        return QImage();
    return QImage::fromData(tool.readAllStandardOutput());
}

TEST_F(PanesTest, EveryCorpusFileShowsItsThumbnailOrAFittedPicture)
{
    const QDir corpus(QStringLiteral(ORVELLA_CORPUS_DIR));
    QFile manifest(corpus.filePath(QStringLiteral("MANIFEST.tsv")));
    if (!corpus.exists() || !manifest.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no corpus";
    // file -> whether the manifest says it has an EXIF thumbnail
    std::vector<std::pair<std::string, bool>> files;
    bool header = true;
    while (!manifest.atEnd()) {
        const QStringList fields = QString::fromUtf8(manifest.readLine()).trimmed().split(QLatin1Char('\t'));
        if (std::exchange(header, false) || fields.size() < 8)
            continue;
        files.emplace_back(fields[0].toStdString(), fields[7] == QStringLiteral("yes"));
        // Links, not copies: the files stay where they are.
        ASSERT_TRUE(QFile::link(corpus.filePath(fields[0]),
                                QString::fromStdString(photos + "/" + files.back().first)));
    }
    ASSERT_FALSE(files.empty());
    StartFrame();
    OpenFolder(photos);
    CFileListModel* model = FileListOf(*frame)->GetModel();
    ASSERT_GT(model->rowCount(), 10);

    int thumbnails = 0, fitted = 0;
    for (const auto& [name, hasThumbnail] : files) {
        SCOPED_TRACE(name);
        bool listed = false;
        for (int r = 0; r < model->rowCount() && !listed; ++r)
            listed = model->data(model->index(r, 0)).toString().toStdString() == name;
        if (!listed)
            continue; // a file the image layer refuses has no row
        SelectFile(name);
        ASSERT_TRUE(MainFrameTestAccess::CurrentImage(*frame));
        EXPECT_FALSE(MainFrameTestAccess::CurrentImage(*frame)->IsOpen());
        const QSize shown = Preview()->GetBitmap().isNull() ? QSize() : Preview()->GetBitmapSize();
        const CImiRef<CImiThumbnail> thumbnail = MainFrameTestAccess::CurrentImage(*frame)->GetThumbnail();
        if (hasThumbnail && thumbnail && thumbnail->IsValid()) {
            const QImage oracle = ExiftoolThumbnail(photos + "/" + name);
            if (!oracle.isNull()) {
                EXPECT_EQ(shown, oracle.size());
                ++thumbnails;
            }
        } else if (shown.isValid()) {
            // A picture of the file itself, fitted into 160 x 160.
            EXPECT_EQ(std::max(shown.width(), shown.height()), 160);
            ++fitted;
        }
        // One tab per family of the file's entries.
        std::vector<int> families;
        for (const CImiMetadataItem& item :
             MainFrameTestAccess::CurrentImage(*frame)->GetMetadata()->GetItems()) {
            const int family = static_cast<int>(item.GetId() >> 24);
            if (family && std::find(families.begin(), families.end(), family) == families.end())
                families.push_back(family);
        }
        EXPECT_EQ(Tabs()->GetItemCount(), static_cast<int>(families.size()));
        for (int i = 0; i < Tabs()->GetItemCount(); ++i) {
            ClickTab(Tabs()->GetItem(i)->GetText().toStdString());
            EXPECT_GT(List()->GetCount(), 0);
        }
        if (name == "Reagan.jpg") {
            ClickTab(FamilyTitle(2));
            ClickRow(RowIndexByData(Id("/Exif/Photo/ExposureTime")));
            EXPECT_EQ(dialog->GetNameText(), QStringLiteral("ExposureTime"));
            MaybeGrab(frame.get(), QStringLiteral("panes-corpus"));
        }
    }
    EXPECT_GE(thumbnails, 8);
    EXPECT_GE(fitted, 3);
}

// ---- Keyboard --------------------------------------------------------------------------------------

TEST_F(PanesTest, TabMovesThroughThePanesControls)
{
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", {64, 48}, Qt::darkCyan, kCameraTags));
    StartFrame();
    OpenFolder(photos);
    SelectFile("a.jpg");
    QWidget* fileList = FileListOf(*frame)->focusProxy();
    QWidget* tree = FindNamed<QDockWidget>(&*frame, "CFoldersTreeDockView")->widget()->focusProxy();
    QPushButton* edit = dialog->GetEditButton();

    Tabs()->setFocus();
    List()->SetCurSel(-1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), List());
    EXPECT_EQ(List()->GetCurSel(), 0); // a list without selection gets its first row
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), edit);
    EXPECT_TRUE(edit->isDefault());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), List());
    EXPECT_FALSE(edit->isDefault());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), Tabs());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), fileList);
    // From the button the focus leaves the pane for the folder tree.
    edit->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), tree);
}

// The folder tree and the file list show the keyboard focus once Tab moves
// it (the frame's own Tab cycle), not while the mouse is used.
TEST_F(PanesTest, TabShowsWhereTheFocusWentInTheFoldersAndFiles)
{
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", {64, 48}, Qt::darkCyan, kCameraTags));
    StartFrame();
    OpenFolder(photos);
    SelectFile("a.jpg");
    auto* fileList = qobject_cast<QAbstractScrollArea*>(FileListOf(*frame)->focusProxy());
    auto* tree = FindNamed<CFoldersTreeDockView>(&*frame, "CFoldersTreeDockViewContent")->GetTreeCtrl();
    ASSERT_TRUE(fileList);
    ASSERT_EQ(QApplication::focusWidget(), fileList);
    const auto framed = [](QAbstractScrollArea* view) {
        const QImage shot = view->viewport()->grab().toImage();
        const QPalette& pal = view->palette();
        const QColor color = FocusFrameColor(pal, pal.color(QPalette::Base), pal.color(QPalette::Text));
        const QRect r = view->viewport()->rect();
        for (int i = 0; i < kFocusFrameWidth; ++i) {
            for (const QPoint p :
                 {QPoint(r.center().x(), r.bottom() - i), QPoint(r.left() + i, r.center().y()),
                  QPoint(r.right() - i, r.center().y())}) {
                if (shot.pixelColor(p) != color)
                    return false;
            }
        }
        return true;
    };
    EXPECT_FALSE(framed(fileList)); // clicked into
    dialog->GetEditButton()->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), tree);
    EXPECT_TRUE(framed(tree));
    QTest::keyClick(tree, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), fileList);
    EXPECT_TRUE(framed(fileList));
    EXPECT_FALSE(framed(tree));
}

// ---- Screen readers ------------------------------------------------------------------------------

// What a screen reader gets of the pane showing a camera file, through Qt's
// accessibility interfaces: each row of the list as an item named as it
// reads, the tabs by their names with the selected one marked, the focus
// following the arrow keys in the list and in the strip, and the rows of
// another tab told as they come.
TEST_F(PanesTest, AScreenReaderReadsTheRowsAndTabsOfACameraFile)
{
    const QString corpusFile = QStringLiteral(ORVELLA_CORPUS_DIR "/Reagan.jpg");
    if (!QFileInfo::exists(corpusFile))
        GTEST_SKIP() << "no corpus";
    ASSERT_TRUE(QFile::link(corpusFile, QString::fromStdString(photos + "/Reagan.jpg")));
    StartFrame();
    OpenFolder(photos);
    SelectFile("Reagan.jpg");
    ClickTab(FamilyTitle(2));
    std::vector<std::pair<QObject*, int>> focusEvents; // the object and the child
    int rowsAdded = 0;
    struct HookScope {
        AccessibleEventHook old;
        ~HookScope() { SetAccessibleEventHook(old); }
    } hook{SetAccessibleEventHook([&](QAccessibleEvent* event) {
        if (event->type() == QAccessible::Focus)
            focusEvents.emplace_back(event->object(), event->child());
        else if (event->type() == QAccessible::ObjectCreated && event->accessibleInterface()->parent() &&
                 event->accessibleInterface()->parent()->object() == List())
            ++rowsAdded;
    })};

    QAccessibleInterface* tabs = QAccessible::queryAccessibleInterface(Tabs());
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->role(), QAccessible::PageTabList);
    ASSERT_EQ(tabs->childCount(), Tabs()->GetItemCount());
    for (int i = 0; i < tabs->childCount(); ++i) {
        EXPECT_EQ(tabs->child(i)->role(), QAccessible::PageTab);
        EXPECT_EQ(tabs->child(i)->text(QAccessible::Name).toStdString(),
                  TabTexts()[static_cast<std::size_t>(i)]);
        EXPECT_EQ(bool(tabs->child(i)->state().selected), i == Tabs()->GetCurSel()) << i;
    }
    EXPECT_EQ(tabs->child(Tabs()->GetCurSel())->text(QAccessible::Name).toStdString(), FamilyTitle(2));

    // One item per row: "[group]" rows read as the group, "tag=value" rows as "tag: value".
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(List());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(list->childCount(), static_cast<int>(rows.size()));
    std::vector<std::string> names;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* item = list->child(i);
        EXPECT_EQ(item->role(), QAccessible::ListItem);
        names.push_back(item->text(QAccessible::Name).toStdString());
        const std::string& row = rows[static_cast<std::size_t>(i)];
        if (row.front() == '[') {
            EXPECT_EQ(names.back(), row.substr(1, row.size() - 2));
            EXPECT_TRUE(item->state().expandable);
        } else {
            const std::size_t eq = row.find('=');
            const std::string value = row.substr(eq + 1);
            EXPECT_EQ(names.back(), row.substr(0, eq) + ":" + (value.empty() ? "" : " " + value));
        }
    }
    for (const char* name :
         {"Image", "Photo", "Model: NIKON D1X", "ExposureTime: 1/125 sec", "FNumber: f/5.0"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;

    // Tab from the strip into the list, then the arrow keys: the focus follows.
    Tabs()->setFocus(Qt::TabFocusReason);
    List()->SetCurSel(-1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), List());
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_End, Qt::Key_Up, Qt::Key_Home}) {
        focusEvents.clear();
        QTest::keyClick(List(), key);
        const int row = List()->GetCurSel();
        ASSERT_FALSE(focusEvents.empty()) << key;
        EXPECT_EQ(focusEvents.back(), std::make_pair(static_cast<QObject*>(List()), row)) << key;
        QAccessibleInterface* focused = list->focusChild();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused, list->child(row));
        EXPECT_TRUE(focused->state().focused);
        EXPECT_EQ(focused->text(QAccessible::Name).toStdString(), names[static_cast<std::size_t>(row)]);
    }
    EXPECT_EQ(list->focusChild()->text(QAccessible::Name), QStringLiteral("Image"));

    // Right in the strip: the next tab is focused, and the list it fills is told of.
    Tabs()->setFocus(Qt::BacktabFocusReason);
    const int next = Tabs()->GetCurSel() + 1;
    ASSERT_LT(next, Tabs()->GetItemCount());
    focusEvents.clear();
    rowsAdded = 0;
    QTest::keyClick(Tabs(), Qt::Key_Right);
    ASSERT_FALSE(focusEvents.empty());
    EXPECT_EQ(focusEvents.back(), std::make_pair(static_cast<QObject*>(Tabs()), next));
    EXPECT_EQ(tabs->focusChild()->text(QAccessible::Name).toStdString(),
              TabTexts()[static_cast<std::size_t>(next)]);
    EXPECT_EQ(rowsAdded, List()->GetCount());
    EXPECT_EQ(list->childCount(), List()->GetCount());
}

// Each announcement names what has the focus, and only that: Tab into the
// folder tree or the file list names its current folder or file; moving
// between folders in the tree names the folders, not the file the list then
// focuses; a dialog opened from a menu is not preceded by a property row.
TEST_F(PanesTest, AScreenReaderHearsWhereTheFocusIsAndOnlyThere)
{
    const std::string more = photos + "/more";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(more)));
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", {64, 48}, Qt::darkCyan, kCameraTags));
    ASSERT_TRUE(MakePhoto(more + "/b.jpg", {64, 48}, Qt::darkRed, kCameraTags));
    StartFrame();
    OpenFolder(photos);
    SelectFile("a.jpg");
    auto* fileList = FileListOf(*frame)->GetListCtrl();
    auto* tree = FindNamed<CFoldersTreeDockView>(&*frame, "CFoldersTreeDockViewContent")->GetTreeCtrl();
    const auto lastFocus = [](const a11ytest::AccessibleEventRecorder& heard) {
        const std::vector<a11ytest::HeardEvent> focus = heard.Of(QAccessible::Focus);
        return focus.empty() ? a11ytest::HeardEvent{} : focus.back();
    };

    // Tab into the tree, then into the list: each names its current item.
    {
        a11ytest::AccessibleEventRecorder heard;
        dialog->GetEditButton()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), tree);
        QCoreApplication::processEvents();
        EXPECT_EQ(lastFocus(heard).object, tree);
        EXPECT_GE(lastFocus(heard).child, 0);
        EXPECT_EQ(lastFocus(heard).name, QStringLiteral("photos"));
        heard.Clear();
        QTest::keyClick(tree, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), fileList);
        QCoreApplication::processEvents();
        EXPECT_EQ(lastFocus(heard).object, fileList);
        EXPECT_EQ(lastFocus(heard).name, QStringLiteral("a.jpg"));
        EXPECT_TRUE(heard.Of(QAccessible::Focus, tree).empty());
    }

    // Into the subfolder with the keys: the list takes its first file
    // without the focus, and says nothing of it.
    {
        tree->setFocus(Qt::MouseFocusReason);
        a11ytest::AccessibleEventRecorder heard;
        QTest::keyClick(tree, Qt::Key_Right);
        QTest::keyClick(tree, Qt::Key_Down);
        ASSERT_EQ(tree->currentItem()->text(0), QStringLiteral("more"));
        WaitForFiles();
        QCoreApplication::processEvents();
        ASSERT_EQ(fileList->currentIndex().data().toString(), QStringLiteral("b.jpg"));
        ASSERT_EQ(QApplication::focusWidget(), tree);
        EXPECT_TRUE(heard.Of(QAccessible::Focus, fileList).empty());
        EXPECT_EQ(lastFocus(heard).name, QStringLiteral("more"));
    }

    // A dialog from the menu while a property row has the focus: the menu
    // closing gives the focus back to the list for a moment, which a screen
    // reader must not hear before the dialog.
    ASSERT_GT(List()->GetCount(), 1);
    List()->setFocus(Qt::MouseFocusReason);
    List()->SetCurSel(1);
    QCoreApplication::processEvents();
    QMenu* tools = nullptr;
    for (QAction* action : frame->menuBar()->actions()) {
        if (action->text() == QStringLiteral("&Tools"))
            tools = action->menu();
    }
    ASSERT_NE(tools, nullptr);
    a11ytest::AccessibleEventRecorder heard;
    std::vector<a11ytest::HeardEvent> beforeClose;
    bool ran = false;
    edittest::OnModal<COptionsPropertyDlg>(
        [&](COptionsPropertyDlg& options) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(&options));
            QCoreApplication::processEvents();
            beforeClose = heard.Of(QAccessible::Focus);
            edittest::Control<QAbstractButton>(&options, IDCANCEL)->click();
        },
        &ran);
    tools->popup(frame->mapToGlobal(QPoint(20, 20)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tools));
    QTest::keyClick(tools, Qt::Key_O);
    ASSERT_TRUE(ran);
    for (const a11ytest::HeardEvent& e : beforeClose)
        EXPECT_NE(e.object, List()) << e.name.toStdString();
}

// ---- Themes and scales ------------------------------------------------------------------------------

TEST_F(PanesTest, ThePaneFollowsALightOrADarkPalette)
{
    ASSERT_TRUE(MakePhoto(photos + "/a.jpg", {64, 48}, Qt::darkCyan, kCameraTags));
    StartFrame();
    OpenFolder(photos);
    SelectFile("a.jpg");
    const ImiTagId make = Id("/Exif/Image/Make");

    // The light theme keeps the classic look: a band from white to a grey of
    // 192 and black text.
    frame->setPalette(QApplication::style()->standardPalette());
    ExpectPaneLegible(make, "light");
    const QImage light = dialog->grab().toImage();
    const QRect band = RowRect(0).adjusted(List()->GetGutterWidth(), 0, 0, -1);
    const int bandRight = band.right() - 1;
    EXPECT_TRUE(IsNear(light.pixelColor(bandRight, band.top()), QColor(255, 255, 255), 12));
    EXPECT_TRUE(IsNear(light.pixelColor(bandRight, band.bottom()), QColor(192, 192, 192), 16))
        << light.pixelColor(bandRight, band.bottom()).name().toStdString();

    // A dark one: every part drawn in the palette's colours, the band dark
    // behind white text.
    const QPalette dark = DarkFusionPalette();
    frame->setPalette(dark);
    ExpectPaneLegible(make, "dark");
    const QImage shot = dialog->grab().toImage();
    EXPECT_LT(RelativeLuminance(shot.pixelColor(bandRight, band.top())), 0.2);
    EXPECT_LT(RelativeLuminance(shot.pixelColor(bandRight, band.bottom())), 0.2);
    const QRect strip = Tabs()->geometry();
    EXPECT_EQ(shot.pixelColor(strip.right() - 1, strip.center().y()), dark.color(QPalette::Button));
    // The glyph of a group: a frame in the text colour around the list's background.
    const QRect glyph = RowRect(0);
    const QPoint centre(glyph.left() + 6, glyph.top() + glyph.height() / 2);
    EXPECT_EQ(shot.pixelColor(centre + QPoint(-4, 0)), dark.color(QPalette::Text));
    EXPECT_EQ(shot.pixelColor(centre + QPoint(-3, -3)), dark.color(QPalette::Base));
    const QImage preview = PreviewPicture();
    EXPECT_EQ(preview.pixelColor(1, 1), dark.color(QPalette::Button));
}

// The property pane's width as stored by a run on a screen of twice the size
// (the same screen at a scale factor of 1) comes back halved at a scale of 2:
// the family tabs still show their names whole, and the pane stays legible.
// Both runs are child processes sharing one home, the second at
// QT_SCALE_FACTOR=2.
TEST_F(PanesTest, FamilyTabsReadInFullAtTwiceTheScale)
{
    const QByteArray shared = qgetenv("ORVELLA_TEST_SHARED_HOME");
    if (!shared.isEmpty()) {
        const std::string base = shared.toStdString();
        ScopedEnv home("HOME", base + "/home"), config("XDG_CONFIG_HOME", base + "/config"),
            data("XDG_DATA_HOME", base + "/data");
        Platform::CRegStore::ResetDefault();
        StartFrame();
        OpenFolder(base + "/home/photos");
        SelectFile("a.jpg");
        ASSERT_EQ(Tabs()->GetItemCount(), 4);
        frame->setPalette(DarkFusionPalette());
        ExpectPaneLegible(Id("/Exif/Image/Make"), "scale " + qgetenv("QT_SCALE_FACTOR").toStdString());
        frame->close(); // the layout is stored
        frame.reset();
        Platform::CRegStore::ResetDefault();
        return;
    }

    TestDir home;
    const std::string base = home.Path();
    home.MakeFolder("home");
    home.MakeFolder("config");
    home.MakeFolder("data");
    home.MakeFolder("data/Vantorne");
    home.MakeFolder("data/Vantorne/Orvella");
    const std::string program = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toStdString();
    home.MakeFile("data/Vantorne/Orvella/" + program + ".tags", "<tags/>");
    ASSERT_TRUE(MakePhoto(home.MakeFolder("home/photos") + "/a.jpg", {64, 48}, Qt::darkCyan, kCameraTags));

    for (const char* scale : {"1", "2"}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVELLA_TEST_SHARED_HOME"), QString::fromStdString(base));
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::fromLatin1(scale));
        env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        QStringList args = {QStringLiteral("--gtest_filter=PanesTest.FamilyTabsReadInFullAtTwiceTheScale")};
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), args);
        ASSERT_TRUE(child.waitForFinished(300000)) << scale;
        const QByteArray out = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << "scale " << scale << "\n" << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << "scale " << scale << "\n" << out.toStdString();
    }
}

} // namespace
