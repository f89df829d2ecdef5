// What keyboard users see of the focus where the style shows none (the menu
// bar after Alt, the folder tree and the file list), and the contrast of the
// selected property tab and of the edit pages' revert arrow in dark themes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QStandardItemModel>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTreeWidgetItem>
#include <QVBoxLayout>

#include "app/dotnetbuttontabctrl.h"
#include "app/editing/dialogtemplate.h"
#include "app/editing/editglyphs.h"
#include "app/editing/editmetadatapropertydlg.h"
#include "app/editing/optionspropertydlg.h"
#include "app/efltable.h"
#include "app/exporttemplate.h"
#include "app/filelistview.h"
#include "app/focusframe.h"
#include "app/folderstreedockview.h"
#include "app/mainmenubar.h"
#include "app/palettecolors.h"
#include "imilib/imimetadata.h"
#include "res/resource.h"
#include "tests/support/app_testutil.h"
#include "tests/support/editdialog_testutil.h"
#include "tests/support/settings_testutil.h"

namespace {

bool ShowActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// Dark themes as applications set them up: on Fusion with the 3D shades left
// light; one whose shades are dark too; one whose base is its button face.
struct DarkTheme {
    const char* name;
    QColor window, base, button, text, highlight, highlightedText, dark;
};
const DarkTheme kDarkThemes[] = {
    {"fusion dark", {53, 53, 53}, {35, 35, 35}, {53, 53, 53}, Qt::white, {42, 130, 218}, Qt::black, {}},
    {"all dark",
     {49, 54, 59},
     {35, 38, 41},
     {49, 54, 59},
     {239, 240, 241},
     {61, 174, 233},
     {252, 252, 252},
     {30, 33, 36}},
    {"flat",
     {30, 30, 30},
     {30, 30, 30},
     {30, 30, 30},
     {220, 220, 220},
     {0, 90, 160},
     Qt::white,
     {20, 20, 20}},
};

QPalette MakePalette(const DarkTheme& theme)
{
    QPalette p = QApplication::style()->standardPalette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, theme.window);
        p.setColor(group, QPalette::WindowText, theme.text);
        p.setColor(group, QPalette::Base, theme.base);
        p.setColor(group, QPalette::AlternateBase, theme.window);
        p.setColor(group, QPalette::Text, theme.text);
        p.setColor(group, QPalette::Button, theme.button);
        p.setColor(group, QPalette::ButtonText, theme.text);
        p.setColor(group, QPalette::Highlight, theme.highlight);
        p.setColor(group, QPalette::HighlightedText, theme.highlightedText);
        if (theme.dark.isValid())
            p.setColor(group, QPalette::Dark, theme.dark);
    }
    return p;
}

// The colour covering most of an area of a picture.
QColor MostCommonColor(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.rect().contains(x, y))
                ++counts[image.pixel(x, y)];
        }
    }
    const auto best = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return best == counts.end() ? QColor() : QColor::fromRgb(best->first);
}

// The highest contrast of a pixel of an area against a colour.
double BestContrast(const QImage& image, const QRect& area, const QColor& against)
{
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.rect().contains(x, y))
                best = std::max(best, ContrastRatio(image.pixelColor(x, y), against));
        }
    }
    return best;
}

// ---- Seeing the keyboard focus ----------------------------------------------------------------

// A frame of the colour along the inside of rect, kFocusFrameWidth wide.
bool HasFocusFrame(const QImage& image, const QRect& rect, const QColor& color)
{
    const int w = kFocusFrameWidth;
    for (int i = 0; i < w; ++i) {
        for (const QPoint p :
             {QPoint(rect.center().x(), rect.top() + i), QPoint(rect.center().x(), rect.bottom() - i),
              QPoint(rect.left() + i, rect.center().y()), QPoint(rect.right() - i, rect.center().y())}) {
            if (image.pixelColor(p) != color)
                return false;
        }
    }
    return true;
}

TEST(FocusFrameTest, TheFrameIsTheHighlightWhereItStandsOutElseTheText)
{
    const QPalette light = QApplication::style()->standardPalette();
    EXPECT_EQ(FocusFrameColor(light, light.color(QPalette::Base), light.color(QPalette::Text)),
              light.color(QPalette::Highlight));
    for (const DarkTheme& theme : kDarkThemes) {
        SCOPED_TRACE(theme.name);
        const QPalette dark = MakePalette(theme);
        for (const auto role : {QPalette::Base, QPalette::Window}) {
            const QColor frame = FocusFrameColor(dark, dark.color(role), dark.color(QPalette::Text));
            EXPECT_GE(ContrastRatio(frame, dark.color(role)), 3.0);
        }
    }
}

TEST(FocusFrameTest, AltFramesTheMenuBarsItemWhileTheKeyboardWorksIt)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QMainWindow window;
        if (dark)
            window.setPalette(MakePalette(kDarkThemes[0]));
        auto* bar = new CMainMenuBar(&window);
        window.setMenuBar(bar);
        QMenu* file = bar->addMenu(QStringLiteral("&File"));
        file->addAction(QStringLiteral("Open"));
        bar->addMenu(QStringLiteral("&View"))->addAction(QStringLiteral("Panes"));
        auto* edit = new QLineEdit(&window);
        window.setCentralWidget(edit);
        ASSERT_TRUE(ShowActive(&window));
        edit->setFocus();
        const QImage before = bar->grab().toImage();

        QTest::keyClick(edit, Qt::Key_Alt);
        ASSERT_TRUE(bar->hasFocus());
        ASSERT_NE(bar->activeAction(), nullptr);
        const QPalette& pal = bar->palette();
        const QColor frame =
            FocusFrameColor(pal, pal.color(QPalette::Window), pal.color(QPalette::WindowText));
        EXPECT_GE(ContrastRatio(frame, pal.color(QPalette::Window)), 3.0);
        const QRect first = bar->actionGeometry(bar->actions().at(0));
        const QRect second = bar->actionGeometry(bar->actions().at(1));
        EXPECT_TRUE(HasFocusFrame(bar->grab().toImage(), first, frame));
        QTest::keyClick(bar, Qt::Key_Right);
        const QImage onSecond = bar->grab().toImage();
        EXPECT_TRUE(HasFocusFrame(onSecond, second, frame));
        EXPECT_EQ(onSecond.copy(first), before.copy(first));
        // Escape gives the keyboard back: the bar looks as before.
        QTest::keyClick(bar, Qt::Key_Escape);
        EXPECT_FALSE(bar->hasFocus());
        EXPECT_EQ(bar->grab().toImage(), before);
    }
}

// A view with rows and a line edit beside it in a window.
struct ViewCase {
    const char* name;
    std::function<QAbstractItemView*(QWidget* parent)> make;
};

QAbstractItemView* MakeTree(QWidget* parent)
{
    auto* tree = new CFolderTreeCtrl(parent);
    for (int i = 0; i < 40; ++i)
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("folder %1").arg(i)}));
    tree->setCurrentItem(tree->topLevelItem(0));
    return tree;
}

QAbstractItemView* MakeFileList(QWidget* parent)
{
    auto* list = new CFileListViewCtrl(parent);
    auto* model = new QStandardItemModel(40, 3, list);
    for (int r = 0; r < 40; ++r) {
        for (int c = 0; c < 3; ++c)
            model->setItem(r, c, new QStandardItem(QStringLiteral("cell %1 %2").arg(r).arg(c)));
    }
    list->setModel(model);
    list->setCurrentIndex(model->index(0, 0));
    return list;
}

TEST(FocusFrameTest, TheViewsShowTheKeyboardFocusOnceTheKeyboardIsUsed)
{
    const ViewCase cases[] = {{"folder tree", MakeTree}, {"file list", MakeFileList}};
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new QLineEdit(&window);
        layout->addWidget(edit);
        QAbstractItemView* view = c.make(&window);
        layout->addWidget(view);
        window.resize(300, 400);
        ASSERT_TRUE(ShowActive(&window));
        edit->setFocus(Qt::MouseFocusReason);
        const QImage unfocused = view->viewport()->grab().toImage();
        const QPalette& pal = view->palette();
        const QColor frame = FocusFrameColor(pal, pal.color(QPalette::Base), pal.color(QPalette::Text));

        // Clicked into, the view draws no frame (the style shades its
        // selection a little lighter, as it always did).
        view->setFocus(Qt::MouseFocusReason);
        EXPECT_FALSE(HasFocusFrame(view->viewport()->grab().toImage(), view->viewport()->rect(), frame));
        // A key pressed in it: the frame shows, and goes with the focus.
        QTest::keyClick(view, Qt::Key_Down);
        EXPECT_TRUE(HasFocusFrame(view->viewport()->grab().toImage(), view->viewport()->rect(), frame));
        QTest::keyClick(view, Qt::Key_Up);
        edit->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(view->viewport()->grab().toImage(), unfocused);
        // Tab brings it back.
        QTest::keyClick(edit, Qt::Key_Tab);
        ASSERT_TRUE(view->hasFocus());
        EXPECT_TRUE(HasFocusFrame(view->viewport()->grab().toImage(), view->viewport()->rect(), frame));
    }
}

// The options worked with the mouse: a click on the 35 mm tab takes the
// focus from the first page into the table, and the table looks as it does
// without the focus, with no frame on its current cell. Once the keyboard
// was used in the dialog, or the table was clicked, the frame shows.
class OptionsFocusTest : public edittest::EditDialogTest {
protected:
    std::unique_ptr<COptionsPropertyDlg> Open(int page)
    {
        auto dialog = std::make_unique<COptionsPropertyDlg>(&ids, &efl, &options, &exportTemplate, page);
        dialog->CreateDialog();
        EXPECT_TRUE(ShowActive(dialog.get()));
        return dialog;
    }
    QImage TableShot(COptionsPropertyDlg& dialog)
    {
        QTableView* table = EflList(dialog.Get35mmPage());
        QCoreApplication::processEvents();
        return table ? table->viewport()->grab().toImage() : QImage();
    }

    std::vector<std::uint32_t> ids;
    CEflTable efl;
    AppOptions options;
    ExportTemplate exportTemplate;
};

TEST_F(OptionsFocusTest, APageChosenByTheMouseShowsNoFocusMark)
{
    ids = {Id("/File/Main/FileName")};
    efl.AddItem("Canon", "EOS 5D", 1.6);
    efl.AddItem("Nikon", "D70", 1.5);
    efl.SetCamera("Nikon", "D70");
    QImage unfocused;
    {
        auto dialog = Open(COptionsPropertyDlg::k35mmPage);
        ASSERT_EQ(QApplication::focusWidget(), EflList(dialog->Get35mmPage()));
        FindDlgItem(&dialog->Get35mmPage(), IDC_EFL_IMPORT)->setFocus(Qt::MouseFocusReason);
        unfocused = TableShot(*dialog);
    }
    for (const bool keyboardFirst : {false, true}) {
        SCOPED_TRACE(keyboardFirst ? "after Tab" : "mouse only");
        auto dialog = Open(COptionsPropertyDlg::kColumnsPage);
        QWidget* first = QApplication::focusWidget();
        ASSERT_TRUE(first && dialog->isAncestorOf(first));
        if (keyboardFirst) {
            QTest::keyClick(first, Qt::Key_Tab);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        }
        QTabBar* bar = TabBar(dialog->GetTabCtrl());
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(COptionsPropertyDlg::k35mmPage).center());
        QTableView* table = EflList(dialog->Get35mmPage());
        ASSERT_EQ(QApplication::focusWidget(), table);
        EXPECT_EQ(dialog->testAttribute(Qt::WA_KeyboardFocusChange), keyboardFirst);
        if (keyboardFirst)
            EXPECT_NE(TableShot(*dialog), unfocused);
        else
            EXPECT_EQ(TableShot(*dialog), unfocused);
        // A click into the table frames its current cell, as it always did.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->currentIndex()).center());
        EXPECT_NE(TableShot(*dialog), unfocused);
    }
}

// ---- Dark themes ------------------------------------------------------------------------------

TEST(DarkThemeContrastTest, TheSelectedTabStandsOutAndReads)
{
    // A light theme keeps the white tab of the classic look.
    const QPalette light = QApplication::style()->standardPalette();
    const SelectedTabColors classic = GetSelectedTabColors(light);
    EXPECT_EQ(classic.back, light.color(QPalette::Base));
    EXPECT_EQ(classic.text, light.color(QPalette::Text));

    for (const DarkTheme& theme : kDarkThemes) {
        SCOPED_TRACE(theme.name);
        CDotNetButtonTabCtrl strip;
        strip.setPalette(MakePalette(theme));
        strip.resize(240, 24);
        for (const char* text : {"File", "Exif", "Iptc", "Xmp"})
            strip.AddItem(CDotNetButtonTabCtrl::CreateNewItem(QString::fromLatin1(text), 0), false);
        strip.SetCurSel(1);
        const QImage shot = strip.grab().toImage();
        const QColor others = MostCommonColor(shot, strip.GetItemRect(0));
        const QRect selected = strip.GetItemRect(1).adjusted(1, 1, -1, -1);
        const QColor tab = MostCommonColor(shot, selected);
        EXPECT_EQ(others, theme.button);
        EXPECT_GE(ContrastRatio(tab, others), 3.0) << tab.name().toStdString();
        EXPECT_GE(BestContrast(shot, selected, tab), 4.5);
        EXPECT_GE(BestContrast(shot, strip.GetItemRect(2), others), 4.5);
    }
}

class RevertArrowContrastTest : public edittest::EditDialogTest {};

TEST_F(RevertArrowContrastTest, TheArrowStandsOutFromItsButtonInADarkTheme)
{
    // A light face keeps the glyphs as they are drawn.
    const QColor lightFace = QApplication::style()->standardPalette().color(QPalette::Button);
    EXPECT_EQ(LoadGlyphStrip(IDB_REVERT_GLYPHS, lightFace).toImage(),
              LoadGlyphStrip(IDB_REVERT_GLYPHS).toImage());

    for (const DarkTheme& theme : kDarkThemes) {
        SCOPED_TRACE(theme.name);
        IMILib::CImiMetadata md;
        Put(md, "/Exif/Image/Artist", "Ann");
        CEditMetadataPropertyDlg dialog(&md);
        dialog.CreateDialog();
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // The theme comes after the dialog was built, as when the desktop switches.
        dialog.setPalette(MakePalette(theme));
        QWidget* page = &dialog.GetGeneralPage();
        auto* artist = edittest::Control<QLineEdit>(page, IDC_GENERAL_ARTIST);
        auto* revert = edittest::Control<QAbstractButton>(page, IDC_GENERAL_ARTIST_REVERT);
        ASSERT_TRUE(artist && revert);
        QTest::keyClicks(artist, "x");
        ASSERT_TRUE(revert->isEnabled());
        const QImage shot = revert->grab().toImage();
        const QColor face = MostCommonColor(shot, shot.rect());
        // The arrow, in the middle of the button (not its edges).
        QRect arrow(QPoint(0, 0), revert->iconSize());
        arrow.moveCenter(shot.rect().center());
        EXPECT_GE(BestContrast(shot, arrow, face), 3.0) << face.name().toStdString();
    }
}

} // namespace
