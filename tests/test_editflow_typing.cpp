// What a person types is what is written: each editor opens with the old
// value's whole text selected, so that keys typed at once replace it. The
// keys go to whatever has the focus, as a user's would, and exiftool reads
// the result from the file.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include "app/editing/editdatetimedlg.h"
#include "app/editing/editgpscoorddlg.h"
#include "app/editing/editmetadatapropertydlg.h"
#include "app/editing/valueeditors.h"
#include "app/efltable.h"
#include "tests/support/editflow_testutil.h"

using namespace editflow;

namespace {

// Runs the action once the dialog is the active window, as a person's keys
// reach it only then (or after a while, to fail instead of waiting forever).
void WhenActive(QWidget* dialog, std::function<void()> action, int tries = 0)
{
    if (!dialog->isActiveWindow() && tries < 400) {
        QTimer::singleShot(5, dialog, [dialog, action, tries] { WhenActive(dialog, action, tries + 1); });
        return;
    }
    action();
}

// The control that has the keyboard focus in the dialog; null (and the dialog
// closed) when none there has it.
QWidget* FocusedIn(QWidget* dialog)
{
    QWidget* target = QApplication::focusWidget();
    if (target && target->window() == dialog)
        return target;
    ADD_FAILURE() << "the dialog has no focused control";
    dialog->close();
    return nullptr;
}

// Types the text into the focused control and presses Enter, as a person
// does who starts typing as soon as the window is there. What had the focus
// and whether its whole text was selected is noted for the test.
struct Typist {
    std::string focused; // the object name of the control that took the keys
    bool wholeTextSelected = false;

    void TypeAndEnter(QWidget* dialog, const QString& text)
    {
        WhenActive(dialog, [this, dialog, text] {
            QWidget* target = FocusedIn(dialog);
            if (!target)
                return;
            focused = target->objectName().toStdString();
            if (auto* edit = qobject_cast<QLineEdit*>(target))
                wholeTextSelected = edit->text().isEmpty() || edit->selectedText() == edit->text();
            QTest::keyClicks(target, text);
            QWidget* now = QApplication::focusWidget();
            QTest::keyClick(now ? now : target, Qt::Key_Return);
        });
    }
};

class TypedValueTest : public CorpusEditFlowTest {
protected:
    // The value editor of the tag's row on the file, the text typed into it.
    void TypeIntoValueEditor(const std::string& name, const char* tagPath, const QString& text,
                             Typist& typist)
    {
        Select({name});
        QCoreApplication::processEvents();
        OnModal<CValueEditorDlg>([&typist, text](CValueEditorDlg& d) { typist.TypeAndEnter(&d, text); });
        ASSERT_TRUE(DoubleClickProperty(Id(tagPath))) << tagPath;
        WaitForBatch();
    }
    std::string Read(const std::string& name, const char* key)
    {
        const Tags tags = testutil::ExiftoolTags(Path(name));
        const auto it = tags.find(key);
        return it == tags.end() ? std::string("<none>") : it->second;
    }
};

TEST_F(TypedValueTest, KeysTypedIntoAValueEditorReplaceTheOldValue)
{
    struct Case {
        const char* what;
        const char* corpus;
        const char* tagPath;
        const char* typed;
        const char* key; // exiftool's
        const char* want;
        const char* control; // what must have the focus
    };
    const std::vector<Case> cases = {
        {"text", "GPS.jpg", "/Exif/Image/Artist", "Jo Smith", "IFD0:Artist", "Jo Smith", "idc_1094"},
        // Shown blank, 31 spaces: typing must not go behind them.
        {"text of blanks", "Sony.jpg", "/Exif/Image/Description", "Beach at dawn", "IFD0:ImageDescription",
         "Beach at dawn", "idc_1094"},
        {"date and time", "GPS.jpg", "/Exif/Photo/DateTimeOriginal", "2024:05:06 07:08:09",
         "ExifIFD:DateTimeOriginal", "2024:05:06 07:08:09", "idc_1094"},
        {"integer", "Sony.jpg", "/Exif/Photo/ISOSpeedRatings", "400", "ExifIFD:ISO", "400", "idc_1099"},
        // A bit field takes the number.
        {"bit field", "exiv2-canon-eos-20d.jpg", "/Exif/CanonCS/FlashDetails", "8194", "Canon:FlashBits",
         "TTL, Built-in", "idc_1099"},
        {"rational", "GPS.jpg", "/Exif/Image/XResolution", "240", "IFD0:XResolution", "240", "idc_1096"},
        {"GPS altitude", "exiv2-bug2565.jpg", "/Exif/Gps/Altitude", "123.5", "GPS:GPSAltitude", "123.5 m",
         "idc_1096"},
        // A list takes the typed letters as a search among its texts.
        {"enumeration list", "GPS.jpg", "/Exif/Photo/ExposureProgram", "Manual", "ExifIFD:ExposureProgram",
         "Manual", "idc_1100"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        ASSERT_TRUE(CopyFromCorpus(cases[i].corpus, std::to_string(i) + "-" + cases[i].corpus));
    StartFrame();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string name = std::to_string(i) + "-" + c.corpus;
        Typist typist;
        TypeIntoValueEditor(name, c.tagPath, QString::fromUtf8(c.typed), typist);
        EXPECT_EQ(typist.focused, c.control);
        if (std::string(c.control) != "idc_1100") {
            EXPECT_TRUE(typist.wholeTextSelected);
        }
        EXPECT_EQ(Outcome(name), kOk);
        EXPECT_EQ(Read(name, c.key), c.want);
    }
}

TEST_F(TypedValueTest, KeysTypedIntoTheEditDialogReplaceItsFirstField)
{
    ASSERT_TRUE(CopyFromCorpus("GPS.jpg", "photo.jpg"));
    StartFrame();
    Select({"photo.jpg"});
    QCoreApplication::processEvents();
    const std::string modelBefore = Read("photo.jpg", "IFD0:Model");
    ASSERT_NE(modelBefore, "<none>");
    Typist typist;
    OnModal<CEditMetadataPropertyDlg>(
        [&](CEditMetadataPropertyDlg& d) { typist.TypeAndEnter(&d, "Orvella One"); });
    EXPECT_TRUE(frame->OnCommand(ID_EDIT_EXIF, 0));
    WaitForBatch();
    EXPECT_EQ(typist.focused, DlgItemName(IDC_GENERAL_MODEL).toStdString());
    EXPECT_TRUE(typist.wholeTextSelected);
    EXPECT_EQ(Outcome("photo.jpg"), kOk);
    EXPECT_EQ(Read("photo.jpg", "IFD0:Model"), "Orvella One");
}

TEST_F(TypedValueTest, TheDateAndCoordinateDialogsOpenWithTheirFirstFieldSelected)
{
    // The date dialog's first edit field and the coordinate dialog's, as each
    // opens from its button on the edit dialog: what the field held is selected.
    ASSERT_TRUE(CopyFromCorpus("GPS.jpg", "photo.jpg"));
    StartFrame();
    Select({"photo.jpg"});
    QCoreApplication::processEvents();
    struct Seen {
        std::string focused;
        QString text;
        QString selected;
    };
    // What has the focus once the dialog is active; then Cancel.
    const auto look = [](CAppDialog& dialog, Seen& seen) {
        WhenActive(&dialog, [&dialog, &seen] {
            if (QWidget* target = FocusedIn(&dialog)) {
                seen.focused = target->objectName().toStdString();
                if (auto* edit = qobject_cast<QLineEdit*>(target)) {
                    seen.text = edit->text();
                    seen.selected = edit->selectedText();
                }
                qobject_cast<QAbstractButton*>(dialog.GetDlgItem(IDCANCEL))->click();
            }
        });
    };
    Seen date;
    Seen coordinate;
    OnModal<CEditMetadataPropertyDlg>([&](CEditMetadataPropertyDlg& d) {
        OnModal<CEditDateTimeDlg>([&](CEditDateTimeDlg& dialog) { look(dialog, date); });
        qobject_cast<QAbstractButton*>(FindDlgItem(&d.GetGeneralPage(), IDC_GENERAL_DATETIME_ORIGINAL_BUTTON))
            ->click();
        OnModal<CEditGpsCoordDlg>([&](CEditGpsCoordDlg& dialog) { look(dialog, coordinate); });
        qobject_cast<QAbstractButton*>(FindDlgItem(&d.GetGpsPage(), IDC_GPS_LATITUDE_BUTTON))->click();
        qobject_cast<QAbstractButton*>(d.GetDlgItem(IDCANCEL))->click();
    });
    EXPECT_TRUE(frame->OnCommand(ID_EDIT_EXIF, 0));
    for (const Seen* seen : {&date, &coordinate}) {
        EXPECT_FALSE(seen->focused.empty());
        EXPECT_EQ(seen->selected, seen->text) << seen->focused;
    }
}

TEST_F(TypedValueTest, AWriteAddsWhatTheHelpSaysAndNothingElse)
{
    // Besides the typed value: the map datum beside GPS tags that lack it
    // (Reagan.jpg), the aperture value derived from the f-number (Sony.jpg).
    // Both have an EXIF thumbnail, so the thumbnail option adds none. The
    // 35 mm focal length the table fills in for the shown file is not written.
    struct Case {
        const char* corpus;
        std::map<std::string, std::string> added; // exiftool's key: value
    };
    const std::vector<Case> cases = {
        {"Reagan.jpg", {{"GPS:GPSMapDatum", "WGS-84"}}},
        {"Sony.jpg", {{"ExifIFD:ApertureValue", "7.2000000000000002"}}},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(CopyFromCorpus(c.corpus, c.corpus));
    CEflTable table;
    ASSERT_TRUE(table.AddItem("SONY", "DSC-F828", 4.0));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(CEflTable::DefaultFilePath())).path()));
    ASSERT_TRUE(table.SaveXml(CEflTable::DefaultFilePath()));
    StartFrame(false, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corpus);
        Typist typist;
        TypeIntoValueEditor(c.corpus, "/Exif/Image/Description", "Harbour", typist);
        ASSERT_EQ(Outcome(c.corpus), kOk);
        const Tags before = testutil::ExiftoolTags(kCorpus / c.corpus);
        const Tags after = testutil::ExiftoolTags(Path(c.corpus));
        std::map<std::string, std::string> added;
        for (const auto& [key, value] : after) {
            const auto was = before.find(key);
            if (key == "IFD0:ImageDescription" || testutil::IsPositionTag(key) ||
                (was != before.end() && was->second == value))
                continue;
            added[key] = value;
        }
        for (const auto& [key, value] : before)
            EXPECT_TRUE(after.count(key)) << key << " is gone";
        EXPECT_EQ(added, c.added);
        EXPECT_EQ(after.at("IFD0:ImageDescription"), "Harbour");
    }
}

} // namespace
