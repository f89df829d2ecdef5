// The edit dialog with its two pages: fields loaded from the metadata, only
// the changed ones written back as modified entries, revert buttons, the
// exchange order and the first failing field, the date and coordinate
// buttons, and the frame's edit command.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>

#include "app/appmessages.h"
#include "app/editing/datetimepicker.h"
#include "app/editing/editdatetimedlg.h"
#include "app/editing/editgpscoorddlg.h"
#include "app/editing/editmetadatapropertydlg.h"
#include "app/mainframe.h"
#include "imilib/imiimage.h"
#include "imilib/imivars.h"
#include "res/resource.h"
#include "tests/support/app_testutil.h"
#include "tests/support/editdialog_testutil.h"
#include "tests/support/mainframeaccess_testutil.h"

using namespace IMILib;
using edittest::Control;
using edittest::OnModal;

namespace {

// The coordinate is built from three rationals for degrees, minutes and seconds. The sample passes
// {51,1}, {30,1}, {2600,100}, which shows as 51° 30' 26.000000".
CImiRef<CImiVar> Coord(CImiRational d, CImiRational m, CImiRational s)
{
    CImiRef<CImiVarExifGpsCoord> v(new CImiVarExifGpsCoord());
    v->SetValues({d, m, s});
    return v;
}

// The date text comes from the same DateTimeToText the dialog uses, so the expected field text
// does not hard-code a display format.
std::string DateText(int y, int mo, int d, int h, int mi, int s)
{
    std::string text;
    DateTimeToText(CImiDateTime(y, mo, d, h, mi, s), text);
    return text;
}

// The base fixture supplies Put, PutValue, Id, Modified, beeps and boxes. Modified(md) gives the
// modified entries as path and text pairs.
class EditPropertyDlgTest : public edittest::EditDialogTest {
protected:
    // What a camera file gives: texts, a date, a position north of the equator.
    void FillSample(CImiMetadata& md) const
    {
        Put(md, "/Exif/Image/Model", "EOS 5D");
        Put(md, "/Exif/Image/Make", "Canon");
        Put(md, "/Exif/Image/Artist", "Ann");
        Put(md, "/Exif/Image/DateTime", "2023:12:31 23:30:00");
        Put(md, "/Exif/Gps/LatitudeRef", "N");
        PutValue(md, "/Exif/Gps/Latitude", Coord({51, 1}, {30, 1}, {2600, 100}));
        Put(md, "/Exif/Gps/Altitude", "12.5");
        Put(md, "/Exif/Gps/TimeStamp", "12:34:56");
    }

    // The dialog over the metadata, created and shown without a modal loop.
    std::unique_ptr<CEditMetadataPropertyDlg> Open(CImiMetadata& md)
    {
        auto dialog = std::make_unique<CEditMetadataPropertyDlg>(&md);
        dialog->CreateDialog();
        dialog->show();
        // The window must be exposed before the tests check focus, visibility or page geometry.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
        return dialog;
    }

    // The pages are returned as QWidget so Control and FindDlgItem can search them by control id.
    QWidget* General(CEditMetadataPropertyDlg& d) { return &d.GetGeneralPage(); }
    QWidget* Gps(CEditMetadataPropertyDlg& d) { return &d.GetGpsPage(); }

    // The button must exist and be enabled before it is clicked. A disabled revert or OK button
    // thus fails the test instead of silently doing nothing.
    static void Click(QWidget* root, int id)
    {
        auto* button = Control<QAbstractButton>(root, id);
        ASSERT_TRUE(button) << id;
        ASSERT_TRUE(button->isEnabled()) << id;
        button->click();
    }
};

TEST_F(EditPropertyDlgTest, LoadsTheValuesAndClearsEveryModifiedFlag)
{
    CImiMetadata md;
    FillSample(md);
    // Every item is marked modified before the dialog opens. The empty Modified list below shows
    // that opening clears the flag on every item, so later entries come only from the dialog's
    // writes.
    md.SetAllModified(true);
    auto dialog = Open(md);
    edittest::MaybeGrab(dialog.get(), QStringLiteral("edit-general"));

    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Edit Properties"));
    EXPECT_TRUE(Modified(md).empty());
    CDialogTabCtrl& tabs = dialog->GetTabCtrl();
    // The tab control takes the place of IDC_DIALOG_TABS. Only the two EXIF pages become tabs, and
    // the general page is current after opening.
    EXPECT_EQ(FindDlgItem(dialog.get(), IDC_DIALOG_TABS), &tabs);
    ASSERT_EQ(tabs.GetItemCount(), 2);
    EXPECT_EQ(TabBar(tabs)->tabText(0), QStringLiteral("EXIF General"));
    EXPECT_EQ(TabBar(tabs)->tabText(1), QStringLiteral("EXIF GPS"));
    EXPECT_EQ(tabs.GetContainer()->GetCurrentPage(), General(*dialog));

    EXPECT_EQ(Control<QLineEdit>(General(*dialog), IDC_GENERAL_MODEL)->text(), QStringLiteral("EOS 5D"));
    EXPECT_EQ(Control<QLineEdit>(General(*dialog), IDC_GENERAL_MAKE)->text(), QStringLiteral("Canon"));
    EXPECT_EQ(Control<QLineEdit>(General(*dialog), IDC_GENERAL_COPYRIGHT)->text(), QString());
    // The date field shows the DateTime tag through DateTimeToText. It is read-only, so it changes
    // only through its button.
    EXPECT_EQ(Control<QLineEdit>(General(*dialog), IDC_GENERAL_DATETIME)->text().toStdString(),
              DateText(2023, 12, 31, 23, 30, 0));
    EXPECT_TRUE(Control<QLineEdit>(General(*dialog), IDC_GENERAL_DATETIME)->isReadOnly());
    EXPECT_TRUE(Control<QLineEdit>(General(*dialog), IDC_GENERAL_UNUSED_EDIT)->isHidden());
    // The stored 'N' shows as its enumeration text. The coordinate shows as degrees, minutes and
    // seconds with six decimals, and the 12.5 altitude with two decimals and a unit.
    EXPECT_EQ(Control<QComboBox>(Gps(*dialog), IDC_GPS_LATITUDE_REF)->currentText(),
              QStringLiteral("North latitude"));
    EXPECT_EQ(Control<QLineEdit>(Gps(*dialog), IDC_GPS_LATITUDE)->text(),
              QString::fromUtf8("51\xC2\xB0 30' 26.000000\""));
    EXPECT_EQ(Control<QLineEdit>(Gps(*dialog), IDC_GPS_ALTITUDE)->text(), QStringLiteral("12.50 m"));
    // The GPS time stamp goes into a time-only picker that displays HH:mm:ss.
    auto* picker = Control<CDateTimePicker>(Gps(*dialog), IDC_GPS_TIMESTAMP);
    CImiDateTime t;
    ASSERT_TRUE(picker->GetSystemTime(t));
    EXPECT_EQ(t.Format("%H:%M:%S"), "12:34:56");
    EXPECT_EQ(picker->GetEdit()->displayFormat(), QStringLiteral("HH:mm:ss"));

    // No field is changed yet: every revert button is off; both pages track changes.
    for (int id = IDC_GENERAL_MODEL_REVERT; id <= IDC_GENERAL_DATETIME_DIGITIZED_REVERT; ++id) {
        // The loops rely on each page's revert ids being consecutive; the unused revert id is
        // skipped.
        if (id != IDC_GENERAL_UNUSED_REVERT) {
            EXPECT_FALSE(FindDlgItem(General(*dialog), id)->isEnabled()) << id;
        }
    }
    for (int id = IDC_GPS_LATITUDE_REF_REVERT; id <= IDC_GPS_TIMESTAMP_REVERT; ++id)
        EXPECT_FALSE(FindDlgItem(Gps(*dialog), id)->isEnabled()) << id;
    // While a page is tracking, edits in its controls mark their bindings changed.
    EXPECT_TRUE(dialog->GetGeneralPage().IsTracking());
    EXPECT_TRUE(dialog->GetGpsPage().IsTracking());

    // The GPS page is selected only for the second optional screenshot.
    tabs.SelectPage(1);
    edittest::MaybeGrab(dialog.get(), QStringLiteral("edit-gps"));
}

TEST_F(EditPropertyDlgTest, OkWritesOnlyTheChangedFields)
{
    CImiMetadata md;
    FillSample(md);
    auto dialog = Open(md);
    QTest::keyClicks(Control<QLineEdit>(General(*dialog), IDC_GENERAL_COPYRIGHT), "(c) Ann");
    Control<QLineEdit>(General(*dialog), IDC_GENERAL_ARTIST)->clear();
    EXPECT_TRUE(FindDlgItem(General(*dialog), IDC_GENERAL_COPYRIGHT_REVERT)->isEnabled());
    EXPECT_TRUE(FindDlgItem(General(*dialog), IDC_GENERAL_ARTIST_REVERT)->isEnabled());
    EXPECT_FALSE(FindDlgItem(General(*dialog), IDC_GENERAL_MODEL_REVERT)->isEnabled());

    // OK exchanges both pages, ends the dialog with IDOK and writes only the two changed fields.
    Click(dialog.get(), IDOK);
    EXPECT_TRUE(dialog->IsEnded());
    EXPECT_EQ(dialog->result(), IDOK);
    // A cleared field asks for the tag's removal: a modified entry without value.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"/Exif/Image/Artist", ""},
        {"/Exif/Image/Copyright", "(c) Ann"},
    };
    EXPECT_EQ(Modified(md), expected);
    // No beep means no field failed validation.
    EXPECT_EQ(beeps, 0);
}

// The IPTC pages are made with the dialog and bind their tags, but the dialog
// never shows nor saves them: a change there reaches nothing.
TEST_F(EditPropertyDlgTest, TheIptcPagesAreMadeButNeverShownNorSaved)
{
    CImiMetadata md;
    FillSample(md);
    Put(md, "/Iptc/Application/ObjectName", "Harbour");
    auto dialog = Open(md);
    CEditMetaIptcGeneralDlgPage& iptc = dialog->GetIptcGeneralPage();

    // The IPTC general page binds ten tags. Each resolves to a nonzero id in the IPTC family, and
    // the bindings already hold the loaded values even though the page's widgets are never built.
    ASSERT_EQ(iptc.GetBindings().size(), 10u);
    for (const TagBinding& binding : iptc.GetBindings()) {
        EXPECT_NE(binding.tagId, 0u) << binding.controlId; // every path is the registry's
        EXPECT_EQ(GetTagIdFamily(binding.tagId), IMI_FAMILY_IPTC) << binding.controlId;
    }
    EXPECT_EQ(iptc.FindByControl(IDC_IPTC_BYLINE)->tagId, Id("/Iptc/Application/Byline"));
    TagBinding* name = iptc.FindByControl(IDC_IPTC_OBJECT_NAME);
    ASSERT_TRUE(name && name->value);
    std::string text;
    name->value->ToString(text, 0);
    EXPECT_EQ(text, "Harbour");

    EXPECT_FALSE(iptc.IsCreated());
    EXPECT_EQ(dialog->GetTabCtrl().GetItemCount(), 2);
    // Both the binding's value and its changed flag are set here, yet OK leaves the metadata
    // without any modified entry.
    ASSERT_TRUE(name->value->FromString("Pier", 0));
    iptc.SetChanged(IDC_IPTC_OBJECT_NAME, true);
    Click(dialog.get(), IDOK);
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_TRUE(Modified(md).empty());
}

TEST_F(EditPropertyDlgTest, CancelWritesNothing)
{
    CImiMetadata md;
    FillSample(md);
    auto dialog = Open(md);
    // Edits on both pages are discarded on Cancel, and the stored model text stays "EOS 5D".
    Control<QLineEdit>(General(*dialog), IDC_GENERAL_MODEL)->setText(QStringLiteral("Other"));
    Control<QComboBox>(Gps(*dialog), IDC_GPS_LATITUDE_REF)->setCurrentIndex(0);
    Click(dialog.get(), IDCANCEL);
    EXPECT_EQ(dialog->result(), IDCANCEL);
    EXPECT_TRUE(Modified(md).empty());
    std::string model;
    md.GetValue(Id("/Exif/Image/Model"))->ToString(model, 0);
    EXPECT_EQ(model, "EOS 5D");
}

TEST_F(EditPropertyDlgTest, RevertRestoresTheLoadedTextAndWritesNothing)
{
    CImiMetadata md;
    FillSample(md);
    auto dialog = Open(md);
    QWidget* general = General(*dialog);
    // Typing marks the binding changed. Revert then restores the text loaded at open, clears the
    // flag and disables its button, so OK finds nothing to write.
    QTest::keyClicks(Control<QLineEdit>(general, IDC_GENERAL_MODEL), " Mark II");
    EXPECT_TRUE(dialog->GetGeneralPage().FindByControl(IDC_GENERAL_MODEL)->changed);
    Click(general, IDC_GENERAL_MODEL_REVERT);
    EXPECT_EQ(Control<QLineEdit>(general, IDC_GENERAL_MODEL)->text(), QStringLiteral("EOS 5D"));
    EXPECT_FALSE(dialog->GetGeneralPage().FindByControl(IDC_GENERAL_MODEL)->changed);
    EXPECT_FALSE(FindDlgItem(general, IDC_GENERAL_MODEL_REVERT)->isEnabled());
    Click(dialog.get(), IDOK);
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_TRUE(Modified(md).empty());
}

TEST_F(EditPropertyDlgTest, GpsListsTimeAndAltitude)
{
    CImiMetadata md;
    FillSample(md);
    auto dialog = Open(md);
    QWidget* gps = Gps(*dialog);
    // Each combo item carries its enumeration value as item data, and the empty item carries -1.
    auto* latRef = Control<QComboBox>(gps, IDC_GPS_LATITUDE_REF);
    // The empty item first, then the enumeration's texts sorted.
    ASSERT_EQ(latRef->count(), 3);
    EXPECT_EQ(latRef->itemText(0), QString());
    EXPECT_EQ(latRef->itemData(0).toInt(), -1);
    EXPECT_EQ(latRef->itemText(1), QStringLiteral("North latitude"));
    EXPECT_EQ(latRef->itemText(2), QStringLiteral("South latitude"));
    EXPECT_EQ(Control<QComboBox>(gps, IDC_GPS_LONGITUDE_REF)->itemText(2), QStringLiteral("West longitude"));
    EXPECT_EQ(Control<QComboBox>(gps, IDC_GPS_ALTITUDE_REF)->itemText(1), QStringLiteral("Above sea level"));

    latRef->setCurrentIndex(latRef->findText(QStringLiteral("South latitude")));
    // With South, altitude reference 1, a new altitude and a new time, there are four changes.
    // Setting the picker's time alone already enables the time stamp's revert.
    auto* altRef = Control<QComboBox>(gps, IDC_GPS_ALTITUDE_REF);
    altRef->setCurrentIndex(altRef->findData(1));
    Control<QLineEdit>(gps, IDC_GPS_ALTITUDE)->setText(QStringLiteral("250.25"));
    auto* picker = Control<CDateTimePicker>(gps, IDC_GPS_TIMESTAMP);
    picker->GetEdit()->setTime(QTime(8, 9, 10));
    EXPECT_TRUE(FindDlgItem(gps, IDC_GPS_TIMESTAMP_REVERT)->isEnabled());

    Click(dialog.get(), IDOK);
    EXPECT_EQ(dialog->result(), IDOK);
    // The chosen items store their data: 83 for the latitude reference and 1 for the altitude
    // reference.
    int element = 0;
    ASSERT_TRUE(md.GetValue(Id("/Exif/Gps/LatitudeRef"))->GetElement(&element, 0));
    EXPECT_EQ(element, 83); // 'S'
    ASSERT_TRUE(md.GetValue(Id("/Exif/Gps/AltitudeRef"))->GetElement(&element, 0));
    EXPECT_EQ(element, 1);
    // AltitudeRef, which the sample did not hold, comes after the three tags that already existed.
    std::vector<std::string> paths;
    for (const auto& [path, text] : Modified(md))
        paths.push_back(path);
    const std::vector<std::string> expected = {"/Exif/Gps/LatitudeRef", "/Exif/Gps/Altitude",
                                               "/Exif/Gps/TimeStamp", "/Exif/Gps/AltitudeRef"};
    EXPECT_EQ(paths, expected);
    // 250.25 is written as the rational 1001/4, and 08:09:10 as the three rationals 8/1 9/1 10/1.
    EXPECT_EQ(Modified(md)[1].second, "1001/4"); // 250.25
    EXPECT_EQ(Modified(md)[2].second, "8/1 9/1 10/1");
}

TEST_F(EditPropertyDlgTest, EmptyItemAndClearedPickerRemoveTheirTags)
{
    CImiMetadata md;
    FillSample(md);
    auto dialog = Open(md);
    QWidget* gps = Gps(*dialog);
    // The empty combo item and an unchecked picker both count as changes. Each writes a modified
    // entry with no value, which asks for the tag's removal.
    Control<QComboBox>(gps, IDC_GPS_LATITUDE_REF)->setCurrentIndex(0);
    auto* picker = Control<CDateTimePicker>(gps, IDC_GPS_TIMESTAMP);
    picker->GetCheck()->setChecked(false);
    EXPECT_TRUE(FindDlgItem(gps, IDC_GPS_TIMESTAMP_REVERT)->isEnabled());
    Click(dialog.get(), IDOK);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"/Exif/Gps/LatitudeRef", ""},
        {"/Exif/Gps/TimeStamp", ""},
    };
    EXPECT_EQ(Modified(md), expected);
}

TEST_F(EditPropertyDlgTest, FileWithoutGpsShowsEmptyFieldsAndWritesNothing)
{
    CImiMetadata md;
    Put(md, "/Exif/Image/Model", "EOS 5D");
    auto dialog = Open(md);
    QWidget* gps = Gps(*dialog);
    // Without GPS tags, the combos sit on the empty item, the text fields are empty and the picker
    // reports no time. OK then writes nothing, since nothing was changed.
    for (int id : {IDC_GPS_LATITUDE_REF, IDC_GPS_LONGITUDE_REF, IDC_GPS_ALTITUDE_REF})
        EXPECT_EQ(Control<QComboBox>(gps, id)->currentIndex(), 0) << id;
    for (int id : {IDC_GPS_LATITUDE, IDC_GPS_LONGITUDE, IDC_GPS_ALTITUDE})
        EXPECT_TRUE(Control<QLineEdit>(gps, id)->text().isEmpty()) << id;
    CImiDateTime t;
    EXPECT_FALSE(Control<CDateTimePicker>(gps, IDC_GPS_TIMESTAMP)->GetSystemTime(t));
    Click(dialog.get(), IDOK);
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_TRUE(Modified(md).empty());
}

TEST_F(EditPropertyDlgTest, UntouchedFieldThatWouldNotParseIsNotAnError)
{
    CImiMetadata md;
    FillSample(md);
    // A date that does not exist shows as a text no parser takes back.
    CImiRef<CImiVar> bad(new CImiVarExifDateTime());
    // The 19-character text plus its terminating zero fills the 20 bytes. The field shows "Invalid
    // DateTime", and since it is never changed its text is not parsed on OK: no beep and no entry.
    const char zero[] = "0000:00:00 00:00:00";
    bad->SetRaw(reinterpret_cast<const std::uint8_t*>(zero), 20, 20, IMI_LITTLE_ENDIAN);
    PutValue(md, "/Exif/Photo/DateTimeOriginal", bad);
    auto dialog = Open(md);
    EXPECT_EQ(Control<QLineEdit>(General(*dialog), IDC_GENERAL_DATETIME_ORIGINAL)->text(),
              QStringLiteral("Invalid DateTime"));
    Click(dialog.get(), IDOK);
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_TRUE(Modified(md).empty());
    EXPECT_EQ(beeps, 0);
}

TEST_F(EditPropertyDlgTest, FirstFailingFieldStopsTheSaveAndIsFocused)
{
    CImiMetadata md;
    FillSample(md);
    auto dialog = Open(md);
    ASSERT_TRUE(ActivateWindow(dialog.get()));
    QWidget* general = General(*dialog);
    QWidget* gps = Gps(*dialog);
    // Three changes are made: Artist on the general page, then an altitude that does not parse and
    // a cleared latitude reference on the GPS page.
    Control<QLineEdit>(general, IDC_GENERAL_ARTIST)->setText(QStringLiteral("Bob"));
    auto* altitude = Control<QLineEdit>(gps, IDC_GPS_ALTITUDE);
    altitude->setText(QStringLiteral("high"));
    Control<QComboBox>(gps, IDC_GPS_LATITUDE_REF)->setCurrentIndex(0);

    // The general page saves; the GPS page stops at the altitude: the dialog
    // stays open on that page with the field's text selected.
    Click(dialog.get(), IDOK);
    // The failure beeps once and shows no message box. It records the failing control and selects
    // the page that holds it.
    EXPECT_FALSE(dialog->IsEnded());
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(dialog->GetGpsPage().GetFailedControl(), IDC_GPS_ALTITUDE);
    EXPECT_EQ(dialog->GetTabCtrl().GetCurSel(), 1);
    EXPECT_EQ(QApplication::focusWidget(), altitude);
    EXPECT_EQ(altitude->selectedText(), QStringLiteral("high"));
    EXPECT_TRUE(boxes.empty());
    // The general page's field is written already; nothing of the GPS page is.
    const std::vector<std::pair<std::string, std::string>> partial = {{"/Exif/Image/Artist", "Bob"}};
    EXPECT_EQ(Modified(md), partial);

    // Until the page's next successful exchange its changes are not tracked.
    EXPECT_FALSE(dialog->GetGpsPage().IsTracking());
    // This change falls in the untracked interval, so it is never marked and never written.
    Control<QComboBox>(gps, IDC_GPS_LONGITUDE_REF)->setCurrentIndex(1);
    EXPECT_FALSE(dialog->GetGpsPage().FindByControl(IDC_GPS_LONGITUDE_REF)->changed);

    // With a valid altitude, OK succeeds. Artist appears once, the GPS entries follow, and the
    // longitude reference is missing because its change was never marked.
    altitude->setText(QStringLiteral("99"));
    Click(dialog.get(), IDOK);
    EXPECT_EQ(dialog->result(), IDOK);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"/Exif/Image/Artist", "Bob"},
        {"/Exif/Gps/LatitudeRef", ""},
        {"/Exif/Gps/Altitude", "99/1"},
    };
    EXPECT_EQ(Modified(md), expected);
}

TEST_F(EditPropertyDlgTest, FailingGeneralPageKeepsTheGpsPageUnsaved)
{
    CImiMetadata md;
    FillSample(md);
    auto dialog = Open(md);
    CEditMetaGeneralDlgPage& general = dialog->GetGeneralPage();
    // The GPS page is selected first, so the check below shows that the failure switches back to
    // the general page.
    dialog->GetTabCtrl().SelectPage(1);
    // A read-only date field whose text does not parse, marked changed.
    Control<QLineEdit>(&general, IDC_GENERAL_DATETIME)->setText(QStringLiteral("not a date"));
    // setText on a read-only field is not marked by itself, so SetChanged forces the date into the
    // exchange.
    general.SetChanged(IDC_GENERAL_DATETIME, true);
    Control<QLineEdit>(&general, IDC_GENERAL_MODEL)->setText(QStringLiteral("Model X"));
    Control<QComboBox>(Gps(*dialog), IDC_GPS_LATITUDE_REF)->setCurrentIndex(0);

    Click(dialog.get(), IDOK);
    EXPECT_FALSE(dialog->IsEnded());
    EXPECT_EQ(general.GetFailedControl(), IDC_GENERAL_DATETIME);
    EXPECT_EQ(dialog->GetTabCtrl().GetCurSel(), 0);
    // Nothing of either page: the model was exchanged before the date, but a
    // page writes only after its whole exchange succeeded.
    EXPECT_TRUE(Modified(md).empty());
}

TEST_F(EditPropertyDlgTest, DateButtonSetsAShiftThatReachesTheMetadataAsAShift)
{
    CImiMetadata md;
    FillSample(md);
    auto dialog = Open(md);
    QWidget* general = General(*dialog);
    bool ran = false;
    // OnModal lets the callback act on the sub-dialog once it opens, and `ran` records that it
    // did.
    OnModal<CEditDateTimeDlg>(
        [](CEditDateTimeDlg& d) {
            // The field's date opens in "set".
            EXPECT_EQ(d.GetMode(), CEditDateTimeDlg::ModeSet);
            d.GetDlgItem(IDC_DATETIME_ADD)->setFocus();
            qobject_cast<QAbstractButton*>(d.GetDlgItem(IDC_DATETIME_ADD))->click();
            qobject_cast<QLineEdit*>(d.GetDlgItem(IDC_DATETIME_ADD_DAYS))->setText(QStringLiteral("1"));
            qobject_cast<QAbstractButton*>(d.GetDlgItem(IDOK))->click();
        },
        &ran);
    Click(general, IDC_GENERAL_DATETIME_BUTTON);
    EXPECT_TRUE(ran);
    // Adding one day shows in the field as "+ 1 / 00:00:00", marks the binding changed and enables
    // its revert.
    EXPECT_EQ(Control<QLineEdit>(general, IDC_GENERAL_DATETIME)->text(), QStringLiteral("+ 1 / 00:00:00"));
    EXPECT_TRUE(dialog->GetGeneralPage().FindByControl(IDC_GENERAL_DATETIME)->changed);
    EXPECT_TRUE(FindDlgItem(general, IDC_GENERAL_DATETIME_REVERT)->isEnabled());

    Click(dialog.get(), IDOK);
    EXPECT_EQ(dialog->result(), IDOK);
    // The tag is written as a date value holding the operation '+' and a shift of 86400 seconds,
    // one day, instead of a fixed date. Its item is marked modified.
    const CImiRef<CImiVar> value = md.GetValue(Id("/Exif/Image/DateTime"));
    ASSERT_TRUE(value && value->IsClass(IMI_RUNTIME_CLASS(CImiVarExifDateTime)));
    const auto& date = static_cast<const CImiVarExifDateTime&>(*value);
    EXPECT_EQ(date.GetOperation(), '+');
    EXPECT_EQ(date.GetShift().GetSecondsRounded(), 86400);
    EXPECT_TRUE(md.GetAt(md.FindItem(Id("/Exif/Image/DateTime")))->IsModified());
}

TEST_F(EditPropertyDlgTest, CancelledSubDialogsChangeNothing)
{
    CImiMetadata md;
    FillSample(md);
    auto dialog = Open(md);
    // Each sub-dialog switches mode and is then cancelled. Fields, changed flags and revert
    // buttons stay as loaded, and OK writes nothing.
    OnModal<CEditDateTimeDlg>([](CEditDateTimeDlg& d) {
        qobject_cast<QAbstractButton*>(d.GetDlgItem(IDC_DATETIME_SUBTRACT))->click();
        qobject_cast<QAbstractButton*>(d.GetDlgItem(IDCANCEL))->click();
    });
    Click(General(*dialog), IDC_GENERAL_DATETIME_ORIGINAL_BUTTON);
    OnModal<CEditGpsCoordDlg>([](CEditGpsCoordDlg& d) {
        qobject_cast<QAbstractButton*>(d.GetDlgItem(IDC_COORD_NONE))->click();
        qobject_cast<QAbstractButton*>(d.GetDlgItem(IDCANCEL))->click();
    });
    Click(Gps(*dialog), IDC_GPS_LATITUDE_BUTTON);
    for (const TagBinding& b : dialog->GetGeneralPage().GetBindings())
        EXPECT_FALSE(b.changed) << b.controlId;
    for (const TagBinding& b : dialog->GetGpsPage().GetBindings())
        EXPECT_FALSE(b.changed) << b.controlId;
    EXPECT_FALSE(FindDlgItem(Gps(*dialog), IDC_GPS_LATITUDE_REVERT)->isEnabled());
    Click(dialog.get(), IDOK);
    EXPECT_TRUE(Modified(md).empty());
}

TEST_F(EditPropertyDlgTest, CoordinateButtonMarksTheFieldThroughItsChangeAndRevertDoesNot)
{
    CImiMetadata md;
    FillSample(md);
    auto dialog = Open(md);
    QWidget* gps = Gps(*dialog);
    OnModal<CEditGpsCoordDlg>([](CEditGpsCoordDlg& d) {
        // The stored coordinate has seconds: it opens in degrees/minutes/seconds.
        EXPECT_EQ(d.GetMode(), CEditGpsCoordDlg::ModeDegMinSec);
        // 48.8566 decimal degrees shows as 48° 51.396000', because 0.8566 × 60 = 51.396 minutes.
        qobject_cast<QAbstractButton*>(d.GetDlgItem(IDC_COORD_DECIMAL))->click();
        qobject_cast<QLineEdit*>(d.GetDlgItem(IDC_COORD_DEGREES))->setText(QStringLiteral("48.8566"));
        qobject_cast<QAbstractButton*>(d.GetDlgItem(IDOK))->click();
    });
    Click(gps, IDC_GPS_LATITUDE_BUTTON);
    EXPECT_EQ(Control<QLineEdit>(gps, IDC_GPS_LATITUDE)->text(), QString::fromUtf8("48\xC2\xB0 51.396000'"));
    // The button only sets the field's text, and that text change is what marks the binding
    // changed.
    EXPECT_TRUE(dialog->GetGpsPage().FindByControl(IDC_GPS_LATITUDE)->changed);
    EXPECT_TRUE(FindDlgItem(gps, IDC_GPS_LATITUDE_REVERT)->isEnabled());

    // Revert loads inside the exchange: its change notice marks nothing.
    Click(gps, IDC_GPS_LATITUDE_REVERT);
    EXPECT_EQ(Control<QLineEdit>(gps, IDC_GPS_LATITUDE)->text(),
              QString::fromUtf8("51\xC2\xB0 30' 26.000000\""));
    EXPECT_FALSE(dialog->GetGpsPage().FindByControl(IDC_GPS_LATITUDE)->changed);

    // "None" empties the field and removes the tag; the longitude stays untouched.
    OnModal<CEditGpsCoordDlg>([](CEditGpsCoordDlg& d) {
        qobject_cast<QAbstractButton*>(d.GetDlgItem(IDC_COORD_NONE))->click();
        qobject_cast<QAbstractButton*>(d.GetDlgItem(IDOK))->click();
    });
    // After "None", only the latitude is cleared and written, as an entry with no value.
    Click(gps, IDC_GPS_LATITUDE_BUTTON);
    EXPECT_TRUE(Control<QLineEdit>(gps, IDC_GPS_LATITUDE)->text().isEmpty());
    Click(dialog.get(), IDOK);
    const std::vector<std::pair<std::string, std::string>> expected = {{"/Exif/Gps/Latitude", ""}};
    EXPECT_EQ(Modified(md), expected);
}

TEST_F(EditPropertyDlgTest, CoordinateSetInTheDialogIsWritten)
{
    CImiMetadata md;
    auto dialog = Open(md);
    QWidget* gps = Gps(*dialog);
    OnModal<CEditGpsCoordDlg>([](CEditGpsCoordDlg& d) {
        // Metadata with no coordinate opens the sub-dialog in ModeNone.
        EXPECT_EQ(d.GetMode(), CEditGpsCoordDlg::ModeNone);
        qobject_cast<QAbstractButton*>(d.GetDlgItem(IDC_COORD_DMS))->click();
        qobject_cast<QLineEdit*>(d.GetDlgItem(IDC_COORD_DMS_DEGREES))->setText(QStringLiteral("2"));
        qobject_cast<QLineEdit*>(d.GetDlgItem(IDC_COORD_DMS_MINUTES))->setText(QStringLiteral("17"));
        qobject_cast<QLineEdit*>(d.GetDlgItem(IDC_COORD_DMS_SECONDS))->setText(QStringLiteral("40.5"));
        qobject_cast<QAbstractButton*>(d.GetDlgItem(IDOK))->click();
    });
    Click(gps, IDC_GPS_LONGITUDE_BUTTON);
    // The new longitude is written, and its entry text is the degree, minute and second form.
    Click(dialog.get(), IDOK);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"/Exif/Gps/Longitude", "2\xC2\xB0 17' 40.500000\""}};
    EXPECT_EQ(Modified(md), expected);
    std::string raw;
    for (const CImiRational& r :
         static_cast<const CImiVarExifGpsCoord&>(*md.GetValue(Id("/Exif/Gps/Longitude"))).GetValues())
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wrestrict" // GCC 12 warns falsely inside std::string here
        raw += (raw.empty() ? "" : " ") + ImiRationalToText(r);
#pragma GCC diagnostic pop
    // 2 and 17 are stored as 2/1 and 17/1, and 40.5 seconds as 81/2.
    EXPECT_EQ(raw, "2/1 17/1 81/2");
}

TEST_F(EditPropertyDlgTest, UnknownTagPathBindsToIdZeroAndIsNeverApplied)
{
    CImiMetadata md;
    CEditMetaGeneralDlgPage page(&md);
    // A binding with tag id 0 is still found by its control id and by its button id 4243.
    page.BindTag(4242, 4243, 0, CImiRef<CImiVar>());
    ASSERT_TRUE(page.FindByControl(4242));
    EXPECT_EQ(page.FindByButton(4243), page.FindByControl(4242));
    // No control and no node: the exchange passes over it.
    EXPECT_TRUE(page.ExchangeText(4242, true));
    // Even when marked changed, the id-0 binding writes nothing, so md stays empty.
    page.SetChanged(4242, true);
    page.WriteChanged(&md);
    EXPECT_EQ(md.GetCount(), 0);
}

// ---- The frame's edit command ------------------------------------------------------------------

class EditCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The hook records the code of each CMainFrame::StartBatch step so tests can count started
        // batches. The previous hook is saved here and restored in TearDown, so this hook, which
        // captures `this`, does not outlive the fixture.
        oldTrace = SetMessageTraceHook([this](const MessageTrace& t) {
            if (t.step == std::string("CMainFrame::StartBatch"))
                batches.push_back(t.code);
        });
    }
    void TearDown() override { SetMessageTraceHook(oldTrace); }

    std::vector<int> batches;
    MessageTraceHook oldTrace;
};

TEST_F(EditCommandTest, WithoutCurrentImageNothingOpens)
{
    CMainFrame frame;
    bool opened = false;
    OnModal<CEditMetadataPropertyDlg>(
        [](CEditMetadataPropertyDlg& d) { qobject_cast<QAbstractButton*>(d.GetDlgItem(IDCANCEL))->click(); },
        &opened);
    // With no current image the command is still reported handled, but no dialog opens. WaitUntil
    // with a predicate that never holds just gives a dialog time to appear.
    EXPECT_TRUE(frame.OnCommand(ID_EDIT_EXIF, 0));
    WaitUntil([] { return false; }, 100);
    EXPECT_FALSE(opened);
    // The unused callback is dropped so it cannot act on a dialog opened by a later test.
    edittest::CancelModalActions();
    EXPECT_TRUE(batches.empty());
}

TEST_F(EditCommandTest, OkStartsTheEditBatchOnACopyOfTheCurrentMetadata)
{
    CMainFrame frame;
    CImiRef<CImiMetadata> current(new CImiMetadata());
    const ImiTagId model = CTagsRegistry::GetInstance()->GetIdByPath("/Exif/Image/Model");
    ASSERT_NE(model, 0u);
    ASSERT_TRUE(current->SetValueFromString(model, "EOS 5D"));
    CImiRef<CImiImage> image(new CImiImage());
    image->SetMetadata(current);
    // The frame gets a current image whose metadata holds the model "EOS 5D".
    MainFrameTestAccess::SetCurrentImage(frame, image);

    // Cancel: the pending edit stays as it was (a running edit batch may
    // still be applying it); no batch.
    OnModal<CEditMetadataPropertyDlg>(
        [](CEditMetadataPropertyDlg& d) { qobject_cast<QAbstractButton*>(d.GetDlgItem(IDCANCEL))->click(); });
    EXPECT_TRUE(frame.OnCommand(ID_EDIT_EXIF, 0));
    EXPECT_TRUE(batches.empty());
    // After Cancel, the frame's edit metadata has no items.
    EXPECT_EQ(MainFrameTestAccess::EditMetadata(frame).GetCount(), 0);

    // The property pane's button runs the same command.
    OnModal<CEditMetadataPropertyDlg>([](CEditMetadataPropertyDlg& d) {
        auto* edit = qobject_cast<QLineEdit*>(FindDlgItem(&d.GetGeneralPage(), IDC_GENERAL_MODEL));
        edit->setText(QStringLiteral("EOS R"));
        qobject_cast<QAbstractButton*>(d.GetDlgItem(IDOK))->click();
    });
    EXPECT_TRUE(frame.OnCommand(IDC_PROPERTY_EDIT, 0));
    // OK starts exactly one batch, traced with code 1. The frame's edit metadata holds the new
    // model marked modified.
    EXPECT_EQ(batches, std::vector<int>{1});
    std::string text;
    MainFrameTestAccess::EditMetadata(frame).GetValue(model)->ToString(text, 0);
    EXPECT_EQ(text, "EOS R");
    EXPECT_TRUE(MainFrameTestAccess::EditMetadata(frame).GetItems().front().IsModified());
    // The current image's own metadata is untouched.
    current->GetValue(model)->ToString(text, 0);
    // The image still reads "EOS 5D", so the dialog edited a copy and not the current metadata.
    EXPECT_EQ(text, "EOS 5D");
}

} // namespace
