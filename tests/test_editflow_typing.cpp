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
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include "app/editing/editdatetimedlg.h"
#include "app/editing/editgpscoorddlg.h"
#include "app/editing/editmetadatapropertydlg.h"
#include "app/editing/editmetapages.h"
#include "app/editing/valueeditors.h"
#include "app/efltable.h"
#include "tests/support/editflow_testutil.h"
#include "tests/support/mainframeaccess_testutil.h"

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
        // A signed fraction (-0.65 stored) takes a negative number.
        {"signed rational", "GPS.jpg", "/Exif/Photo/ExposureBias", "-1", "ExifIFD:ExposureCompensation", "-1",
         "idc_1096"},
        // A comment of 264 zero bytes, shown as numbers, takes text as a comment.
        {"comment of zero bytes", "exiv2-canon-eos-20d.jpg", "/Exif/Photo/UserComment", "Shot in Paris",
         "ExifIFD:UserComment", "Shot in Paris", "idc_1094"},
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
        EXPECT_TRUE(boxes.empty()) << boxes.front().text.toStdString();
        boxes.clear();
    }
    // The signed fraction as it is stored.
    EXPECT_EQ(testutil::ExiftoolTags(Path("8-GPS.jpg"), {"-n"}).at("ExifIFD:ExposureCompensation"), "-1");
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

TEST_F(TypedValueTest, TextThatDoesNotReadKeepsTheEditorOpenSayingWhatItTakes)
{
    struct Case {
        const char* what;
        const char* corpus;
        const char* tagPath;
        const char* typed;
        const char* said;
    };
    const std::vector<Case> cases = {
        {"integer", "Sony.jpg", "/Exif/Photo/ISOSpeedRatings", "ISO 400",
         "\"ISO 400\" is not a value of this tag: type a whole number from 0 to 65535."},
        {"date and time", "GPS.jpg", "/Exif/Photo/DateTimeOriginal", "yesterday",
         "\"yesterday\" is not a value of this tag: type a date and time in the form shown, such as "
         "13 Jul 2002 15:58:28."},
    };
    for (const Case& c : cases)
        ASSERT_TRUE(CopyFromCorpus(c.corpus, c.corpus));
    StartFrame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = ReadBytes(Path(c.corpus));
        Select({c.corpus});
        QCoreApplication::processEvents();
        bool stayedOpen = false;
        bool textKept = false;
        OnModal<CValueEditorDlg>([&](CValueEditorDlg& d) {
            WhenActive(&d, [&] {
                QWidget* box = FocusedIn(&d);
                if (!box)
                    return;
                QTest::keyClicks(box, QString::fromUtf8(c.typed));
                QTest::keyClick(box, Qt::Key_Return);
                // The sentence was shown; the editor is still there with the
                // text, selected for the next try.
                stayedOpen = d.isVisible() && !d.IsEnded();
                const auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                textKept = edit && edit->text() == QString::fromUtf8(c.typed) &&
                           edit->selectedText() == edit->text();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            });
        });
        ASSERT_TRUE(DoubleClickProperty(Id(c.tagPath)));
        EXPECT_TRUE(stayedOpen);
        EXPECT_TRUE(textKept);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.toStdString(), c.said);
        EXPECT_EQ(boxes[0].type, MB_ICONWARNING);
        boxes.clear();
        // Nothing was written, and no batch ran for it.
        EXPECT_FALSE(MainFrameTestAccess::BatchWorker(*frame).IsRunning());
        EXPECT_EQ(Outcome(c.corpus), "");
        EXPECT_EQ(ReadBytes(Path(c.corpus)), before);
    }
}

TEST_F(TypedValueTest, TabGoesFromFieldToFieldAndEscapeRevertsAChangedField)
{
    // Model and Artist typed with Tab between; the changed fields' revert
    // buttons are no stops on the way. Escape reverts Copyright; the revert
    // button, pressed as assistive technology does, reverts the description.
    ASSERT_TRUE(CopyFromCorpus("Sony.jpg", "photo.jpg"));
    StartFrame();
    Select({"photo.jpg"});
    QCoreApplication::processEvents();
    const Tags before = testutil::ExiftoolTags(Path("photo.jpg"));
    std::vector<std::string> stops;
    QString copyrightAfterEscape;
    QString copyrightLoaded;
    bool openAfterEscape = false;
    QString descriptionAfterPress;
    QString revertName;
    OnModal<CEditMetadataPropertyDlg>([&](CEditMetadataPropertyDlg& d) {
        WhenActive(&d, [&] {
            CEditMetaGeneralDlgPage& page = d.GetGeneralPage();
            const auto type = [&](const QString& text) {
                if (QWidget* focus = FocusedIn(&d))
                    QTest::keyClicks(focus, text);
            };
            const auto tab = [&] {
                if (QWidget* focus = FocusedIn(&d)) {
                    QTest::keyClick(focus, Qt::Key_Tab);
                    if (QWidget* now = QApplication::focusWidget())
                        stops.push_back(now->objectName().toStdString());
                }
            };
            type(QStringLiteral("Acme Cam"));
            tab();
            tab();
            type(QStringLiteral("Jo Smith"));
            tab();
            copyrightLoaded = qobject_cast<QLineEdit*>(FindDlgItem(&page, IDC_GENERAL_COPYRIGHT))->text();
            type(QStringLiteral("Nobody"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            copyrightAfterEscape =
                qobject_cast<QLineEdit*>(FindDlgItem(&page, IDC_GENERAL_COPYRIGHT))->text();
            openAfterEscape = d.isVisible();
            tab();
            type(QStringLiteral("Not this"));
            QWidget* revert = FindDlgItem(&page, IDC_GENERAL_DESCRIPTION_REVERT);
            revertName = revert->accessibleName();
            QAccessibleInterface* button = QAccessible::queryAccessibleInterface(revert);
            if (button && button->actionInterface())
                button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            // The press clicks the button a moment later, as a click looks.
            WaitUntil([revert] { return !revert->isEnabled(); }, 2000);
            descriptionAfterPress =
                qobject_cast<QLineEdit*>(FindDlgItem(&page, IDC_GENERAL_DESCRIPTION))->text();
            if (QWidget* focus = FocusedIn(&d))
                QTest::keyClick(focus, Qt::Key_Return);
        });
    });
    EXPECT_TRUE(frame->OnCommand(ID_EDIT_EXIF, 0));
    WaitForBatch();
    const std::vector<std::string> expected = {
        DlgItemName(IDC_GENERAL_MAKE).toStdString(), DlgItemName(IDC_GENERAL_ARTIST).toStdString(),
        DlgItemName(IDC_GENERAL_COPYRIGHT).toStdString(), DlgItemName(IDC_GENERAL_DESCRIPTION).toStdString()};
    EXPECT_EQ(stops, expected);
    EXPECT_EQ(copyrightAfterEscape, copyrightLoaded);
    EXPECT_TRUE(openAfterEscape);
    EXPECT_EQ(revertName, QStringLiteral("Revert Image Description"));
    EXPECT_EQ(descriptionAfterPress.trimmed(),
              QString::fromStdString(before.at("IFD0:ImageDescription")).trimmed());
    EXPECT_EQ(Outcome("photo.jpg"), kOk);
    const Tags after = testutil::ExiftoolTags(Path("photo.jpg"));
    EXPECT_EQ(after.at("IFD0:Model"), "Acme Cam");
    EXPECT_EQ(after.at("IFD0:Artist"), "Jo Smith");
    for (const char* kept : {"IFD0:Make", "IFD0:ImageDescription"})
        EXPECT_EQ(after.at(kept), before.at(kept)) << kept;
    EXPECT_EQ(after.count("IFD0:Copyright"), before.count("IFD0:Copyright"));
}

// The picker's own form of a date or time, as it shows it; without its
// separators when bare.
QString ShownForm(const QDateTimeEdit* edit, const QDateTime& when, bool bare)
{
    QString text = QLocale().toString(when, edit->displayFormat());
    if (bare)
        text.remove(QRegularExpression(QStringLiteral("[^\\w]")));
    return text;
}

// A key to the control that has the focus in the dialog, once the dialog is
// active again (after a dialog over it closed); false when none has it.
bool KeyToFocus(QWidget* dialog, Qt::Key key)
{
    // As the window manager gives the dialog back its activation.
    if (!dialog->isActiveWindow())
        dialog->activateWindow();
    WaitUntil([dialog] { return dialog->isActiveWindow() && QApplication::focusWidget(); }, 5000);
    QWidget* focus = FocusedIn(dialog);
    if (!focus)
        return false;
    QTest::keyClick(focus, key);
    return true;
}

// Tabs on from the focused control until a date-time edit inside the picker
// has the focus; null after too many.
QDateTimeEdit* TabToPicker(QWidget* dialog, int pickerId)
{
    for (int i = 0; i < 20; ++i) {
        QWidget* focus = FocusedIn(dialog);
        if (!focus)
            return nullptr;
        auto* edit = qobject_cast<QDateTimeEdit*>(focus);
        if (edit && edit->parentWidget() && edit->parentWidget()->objectName() == DlgItemName(pickerId))
            return edit;
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    return nullptr;
}

TEST_F(TypedValueTest, TheShownFormOfADateAndATimeTypedIntoThePickersIsWritten)
{
    // In the date and time dialog (Date Time Original) and the GPS page's
    // time stamp, in English and German, with and without separators.
    struct Case {
        const char* locale;
        bool bare;
        QDate date;
        QTime time;
    };
    const std::vector<Case> cases = {
        {"en_US", false, QDate(2024, 5, 25), QTime(10, 30, 0)},
        {"en_US", true, QDate(2023, 11, 7), QTime(23, 5, 9)},
        {"de_DE", false, QDate(2024, 5, 25), QTime(10, 30, 0)},
        {"de_DE", true, QDate(2022, 1, 31), QTime(7, 8, 9)},
        {"C", false, QDate(2024, 5, 25), QTime(10, 30, 0)},
        {"C", true, QDate(2021, 12, 1), QTime(0, 0, 59)},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        ASSERT_TRUE(CopyFromCorpus("GPS.jpg", std::to_string(i) + ".jpg"));
    StartFrame();
    const QLocale saved;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::string(c.locale) + (c.bare ? " without separators" : ""));
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        const std::string name = std::to_string(i) + ".jpg";
        Select({name});
        QCoreApplication::processEvents();
        QString typedDate;
        QString typedTime;
        QString typedStamp;
        OnModal<CEditMetadataPropertyDlg>([&](CEditMetadataPropertyDlg& d) {
            WhenActive(&d, [&] {
                // Tab to the button of Date Time Original and press it.
                QWidget* button = FindDlgItem(&d.GetGeneralPage(), IDC_GENERAL_DATETIME_ORIGINAL_BUTTON);
                for (int tabs = 0; tabs < 20 && QApplication::focusWidget() != button; ++tabs)
                    if (!KeyToFocus(&d, Qt::Key_Tab))
                        return;
                if (QApplication::focusWidget() != button) {
                    ADD_FAILURE() << "Tab never reached the date button";
                    d.close();
                    return;
                }
                OnModal<CEditDateTimeDlg>([&](CEditDateTimeDlg& dt) {
                    WhenActive(&dt, [&] {
                        QDateTimeEdit* date = TabToPicker(&dt, IDC_DATETIME_DATE);
                        if (!date) {
                            dt.close();
                            return;
                        }
                        typedDate = ShownForm(date, QDateTime(c.date, QTime()), c.bare);
                        QTest::keyClicks(date, typedDate);
                        QDateTimeEdit* time = TabToPicker(&dt, IDC_DATETIME_TIME);
                        if (!time) {
                            dt.close();
                            return;
                        }
                        typedTime = ShownForm(time, QDateTime(c.date, c.time), c.bare);
                        QTest::keyClicks(time, typedTime);
                        QTest::keyClick(time, Qt::Key_Return);
                    });
                });
                QTest::keyClick(button, Qt::Key_Space);
                // The GPS page: Shift+Tab to the tabs, Right to its tab, then
                // Tab on to the time stamp.
                QWidget* tabs = nullptr;
                for (int back = 0; back < 20 && !qobject_cast<QTabBar*>(tabs); ++back) {
                    if (!KeyToFocus(&d, Qt::Key_Backtab))
                        return;
                    tabs = QApplication::focusWidget();
                }
                if (!qobject_cast<QTabBar*>(tabs)) {
                    ADD_FAILURE() << "Shift+Tab never reached the tabs";
                    d.close();
                    return;
                }
                QTest::keyClick(tabs, Qt::Key_Right);
                QDateTimeEdit* stamp = TabToPicker(&d, IDC_GPS_TIMESTAMP);
                if (!stamp) {
                    d.close();
                    return;
                }
                const QTime shown(c.time.hour(), (c.time.minute() + 7) % 60, c.time.second());
                typedStamp = ShownForm(stamp, QDateTime(c.date, shown), c.bare);
                QTest::keyClicks(stamp, typedStamp);
                QTest::keyClick(stamp, Qt::Key_Return);
            });
        });
        EXPECT_TRUE(frame->OnCommand(ID_EDIT_EXIF, 0));
        WaitForBatch();
        QLocale::setDefault(saved);
        SCOPED_TRACE((typedDate + " " + typedTime + " / " + typedStamp).toStdString());
        EXPECT_EQ(Outcome(name), kOk);
        const QDateTime when(c.date, c.time);
        EXPECT_EQ(Read(name, "ExifIFD:DateTimeOriginal"),
                  when.toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toStdString());
        const QTime stamp(c.time.hour(), (c.time.minute() + 7) % 60, c.time.second());
        EXPECT_EQ(Read(name, "GPS:GPSTimeStamp"), stamp.toString(QStringLiteral("HH:mm:ss")).toStdString());
    }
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
        bool onCheckedRadio = false; // the dialog opens on its mode's radio button
        std::string field;           // where Tab goes from there
        QString text;                // the field's text, or its first section's
        QString selected;
    };
    // What has the focus once the dialog is active, and after one Tab; then Cancel.
    const auto look = [](CAppDialog& dialog, Seen& seen) {
        WhenActive(&dialog, [&dialog, &seen] {
            QWidget* target = FocusedIn(&dialog);
            if (!target)
                return;
            const auto* radio = qobject_cast<QRadioButton*>(target);
            seen.onCheckedRadio = radio && radio->isChecked();
            QTest::keyClick(target, Qt::Key_Tab);
            if ((target = FocusedIn(&dialog))) {
                seen.field = target->objectName().toStdString();
                if (auto* edit = qobject_cast<QLineEdit*>(target)) {
                    seen.text = edit->text();
                    seen.selected = edit->selectedText();
                } else if (auto* picker = qobject_cast<QDateTimeEdit*>(target)) {
                    seen.field = picker->parentWidget()->objectName().toStdString();
                    seen.text = picker->sectionText(picker->sectionAt(0));
                    seen.selected = picker->findChild<QLineEdit*>()->selectedText();
                }
            }
            qobject_cast<QAbstractButton*>(dialog.GetDlgItem(IDCANCEL))->click();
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
    EXPECT_TRUE(date.onCheckedRadio);
    // The date picker's first section; the first box of the coordinate's notation.
    EXPECT_EQ(date.field, DlgItemName(IDC_DATETIME_DATE).toStdString());
    EXPECT_TRUE(coordinate.field == DlgItemName(IDC_COORD_DMS_DEGREES).toStdString() ||
                coordinate.field == DlgItemName(IDC_COORD_DM_DEGREES).toStdString())
        << coordinate.field;
    for (const Seen* seen : {&date, &coordinate}) {
        EXPECT_FALSE(seen->text.isEmpty()) << seen->field;
        EXPECT_EQ(seen->selected, seen->text) << seen->field;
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
