// The frame's edit dialog, value editors and batches over copies of every
// corpus file, driven as a user drives them: OK without a change leaves a
// file as it is, byte for byte; a change reaches its tag and nothing else;
// rows and panes show each file as it is afterwards. An export imported again
// is in test_exchangeflow_corpus.cpp.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QItemSelectionModel>
#include <QLineEdit>

#include "app/appmessages.h"
#include "app/batchoperation.h"
#include "app/dotnetbuttontabctrl.h"
#include "app/editing/editdatetimedlg.h"
#include "app/editing/editgpscoorddlg.h"
#include "app/editing/editmetadatapropertydlg.h"
#include "app/editing/valueeditors.h"
#include "app/filelistview.h"
#include "app/foldertreeitem.h"
#include "app/mainframe.h"
#include "app/messagebox.h"
#include "app/openfiledialog.h"
#include "app/platform/shellmenu.h"
#include "app/propertydockview.h"
#include "app/propertylistctrl.h"
#include "imilib/imiimage.h"
#include "imilib/tagsregistry.h"
#include "res/resource.h"
#include "tests/apptesthelpers.h"
#include "tests/corpusflow_testutil.h"
#include "tests/editdialog_testutil.h"
#include "tests/frametest_util.h"
#include "tests/mainframe_testaccess.h"
#include "tests/testutil_files.h"
#include "tests/testutil_rewritediff.h"
#include "tests/testutil_tools.h"

using namespace IMILib;
using edittest::OnModal;
using testutil::ReadBytes;
using namespace corpusflow;

namespace {

// What every write adds besides the changed tag (the aperture derived from the
// f-number; GPS version and map datum beside other GPS tags), and the tags
// exiftool derives from others.
bool IsAddedByEveryWrite(const std::string& tag)
{
    // The check on "Composite:" is a prefix test, since rfind from position 0 can only match
    // there, so every Composite key is excused; the edit test below passes over any key this
    // returns true for when it looks for tags that changed.
    return tag == "ExifIFD:ApertureValue" || tag == "GPS:GPSVersionID" || tag == "GPS:GPSMapDatum" ||
           tag.rfind("Composite:", 0) == 0;
}

// Adds to the corpus fixture a way to reach a tag's value editor through the property pane, the
// way a user opens it.
class CorpusEditFlowTest : public corpusflow::CorpusFlowTest {
protected:
    // The property pane's tab of the family, then its row of the tag (the
    // occurrence-th one), double-clicked: the tag's value editor opens.
    bool DoubleClickProperty(ImiTagId id, int occurrence = 0)
    {
        // The pane is found in the frame by its object name, and its dialog holds both the family
        // tabs and the row list.
        CPropertyListDialog* pane =
            FindInFrame<CPropertyDockView>(&*frame, "CPropertyDockViewContent")->GetDialog();
        CDotNetButtonTabCtrl* tabs = pane->GetTabCtrl();
        // Every tab is checked, so if several carry the tag's family the last one stays selected;
        // if none does, the current tab stays, and the row search below may then find nothing.
        for (int i = 0; i < tabs->GetItemCount(); ++i)
            if (tabs->GetItem(i)->GetData() == static_cast<std::intptr_t>(GetTagIdFamily(id)))
                tabs->SetCurSel(i);
        CPropertyListCtrl* list = pane->GetPropertyList();
        // The post-decrement counts matching rows down: with occurrence 1 the first match only
        // turns it to 0, and the second match is the one chosen; category rows are never counted.
        for (int i = 0; i < list->GetCount(); ++i) {
            const IProperty* row = list->GetRowAt(i);
            if (row->GetRowKind() != ROWKIND_CATEGORY &&
                row->GetRowData() == static_cast<std::intptr_t>(id) && occurrence-- == 0) {
                list->SetCurSel(i);
                // The value editor opens inside this call, so callers must register their OnModal
                // handler before calling.
                frame->OnCommand(IDC_PROPERTY_LIST, 2); // LBN_DBLCLK
                return true;
            }
        }
        // False means no row of the tag is listed; callers then cancel the handler they registered
        // so it cannot catch a later dialog.
        return false;
    }
};

// ---- (a) OK without a change -------------------------------------------------------------------

TEST_F(CorpusEditFlowTest, OkWithoutAChangeInTheEditDialogOrAValueEditorLeavesEveryFileAsItIs)
{
    // Each corpus file is copied with the prefix, and the frame starts only after that, so the
    // list shows every copy; more than 20 names means the corpus was found.
    CopyCorpus("a-");
    StartFrame();
    const std::vector<std::string> names = Listed("a-");
    ASSERT_GT(names.size(), 20u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Select({name});
        // Selecting the row must load an image, or the edit command below would have nothing to
        // work on.
        ASSERT_TRUE(MainFrameTestAccess::CurrentImage(*frame));
        // A file whose metadata cannot be read cannot take an edit: it fails and says why.
        const std::string expected =
            Readable(name) ? std::string(kUnchanged) : std::string(kFail) + " (its metadata cannot be read)";
        bool ran = false;
        // The handler is registered before the command and sets ran once the dialog shows, so a
        // dialog that never opens fails the check below.
        OnModal<CEditMetadataPropertyDlg>(
            [](CEditMetadataPropertyDlg& d) { qobject_cast<QAbstractButton*>(d.GetDlgItem(IDOK))->click(); },
            &ran);
        EXPECT_TRUE(frame->OnCommand(ID_EDIT_EXIF, 0));
        // The write the OK starts runs as a batch, so its outcome is read only after the batch has
        // ended.
        WaitForBatch();
        EXPECT_TRUE(ran);
        EXPECT_EQ(Outcome(name), expected);

        // Each editor kind, on the first row of the file that has it, OK at once.
        std::set<ValueEditorKind> tried;
        const CImiRef<CImiMetadata> metadata = MainFrameTestAccess::CurrentImage(*frame)->GetMetadata();
        // A file without metadata gives an empty list, so it skips the editors and goes straight
        // to the byte check.
        for (const CImiMetadataItem& item : metadata ? metadata->GetItems() : std::list<CImiMetadataItem>()) {
            const ValueEditorKind kind = ChooseValueEditor(item.GetId());
            if (kind == ValueEditorKind::None || !item.HasValue() || !tried.insert(kind).second)
                continue;
            SCOPED_TRACE(CTagsRegistry::GetInstance()->GetTagName(item.GetId()));
            bool editor = false;
            OnModal<CValueEditorDlg>(
                [](CValueEditorDlg& d) { qobject_cast<QAbstractButton*>(d.GetDlgItem(IDOK))->click(); },
                &editor);
            // The pending handler is dropped when the tag has no row, so it cannot answer the next
            // file's dialog.
            if (!DoubleClickProperty(item.GetId())) {
                edittest::CancelModalActions();
                continue; // not listed (a System tag, say)
            }
            WaitForBatch();
            // The row was listed but no editor came up; the pending handler is dropped for the
            // same reason.
            if (!editor) {
                edittest::CancelModalActions(); // closed at once: a rational that is no fraction
                continue;
            }
            // An OK on an unchanged editor must leave the same outcome as the dialog did.
            EXPECT_EQ(Outcome(name), expected);
        }
        // One byte comparison at the end covers the dialog and every editor tried on this file.
        EXPECT_EQ(ReadBytes(Path(name)), ReadBytes((kCorpus / corpusOf[name]).string()));
    }
    // Across all files, boxes must have stayed empty.
    EXPECT_TRUE(boxes.empty());
}

// ---- (b) One change ----------------------------------------------------------------------------

TEST_F(CorpusEditFlowTest, OneChangeInADialogReachesItsTagAndNothingElse)
{
    // One field on each edit page, one through each value editor kind: the
    // focused file's dialog, applied to copies of every writable corpus file.
    struct EditCase {
        // Each case edits its own copies of the corpus, told apart by this name prefix.
        std::string prefix;
        const char* tagPath;                          // the tag changed
        std::vector<std::string> keys;                // exiftool's keys of that tag
        std::function<void()> change;                 // opens the dialog, changes the field, OK
        std::function<std::string(const Tags&)> want; // keys[0] afterwards, from the tags before
    };
    // The handler is set before ID_EDIT_EXIF so it runs when the dialog opens; it makes the change
    // and then clicks OK.
    const auto editDialog = [this](std::function<void(CEditMetadataPropertyDlg&)> change) {
        OnModal<CEditMetadataPropertyDlg>([change](CEditMetadataPropertyDlg& d) {
            change(d);
            qobject_cast<QAbstractButton*>(d.GetDlgItem(IDOK))->click();
        });
        EXPECT_TRUE(frame->OnCommand(ID_EDIT_EXIF, 0));
    };
    // The same pattern for value editors: the handler first, then a double-click on the tag's row.
    const auto valueEditor = [this](const char* path, std::function<void(CValueEditorDlg&)> change) {
        OnModal<CValueEditorDlg>([change](CValueEditorDlg& d) {
            change(d);
            qobject_cast<QAbstractButton*>(d.GetDlgItem(IDOK))->click();
        });
        EXPECT_TRUE(DoubleClickProperty(Id(path))) << path;
    };
    // For cases whose expected value does not depend on the tags before the write.
    const auto same = [](const char* text) { return [text](const Tags&) { return std::string(text); }; };
    // The field is found under root by its id and is expected to be a line edit.
    const auto text = [](QWidget* root, int id, const char* value) {
        qobject_cast<QLineEdit*>(FindDlgItem(root, id))->setText(QString::fromUtf8(value));
    };
    const std::vector<EditCase> cases = {
        {"artist-",
         "/Exif/Image/Artist",
         {"IFD0:Artist"},
         [&] {
             editDialog([&](CEditMetadataPropertyDlg& d) {
                 text(&d.GetGeneralPage(), IDC_GENERAL_ARTIST, "Orvella Tester");
             });
         },
         same("Orvella Tester")},
        {"date-",
         "/Exif/Photo/DateTimeOriginal",
         {"ExifIFD:DateTimeOriginal"},
         [&] {
             // The date dialog's handler is set first; the button on the general page opens it,
             // and the handler switches to adding, adds one day and clicks OK.
             editDialog([&](CEditMetadataPropertyDlg& d) {
                 OnModal<CEditDateTimeDlg>([](CEditDateTimeDlg& date) {
                     qobject_cast<QAbstractButton*>(date.GetDlgItem(IDC_DATETIME_ADD))->click();
                     qobject_cast<QLineEdit*>(date.GetDlgItem(IDC_DATETIME_ADD_DAYS))->setText("1");
                     qobject_cast<QAbstractButton*>(date.GetDlgItem(IDOK))->click();
                 });
                 qobject_cast<QAbstractButton*>(
                     FindDlgItem(&d.GetGeneralPage(), IDC_GENERAL_DATETIME_ORIGINAL_BUTTON))
                     ->click();
             });
         },
         [](const Tags& before) {
             const auto it = before.find("ExifIFD:DateTimeOriginal");
             if (it == before.end())
                 return std::string("<none>");
             const QDateTime date = QDateTime::fromString(QString::fromStdString(it->second),
                                                          QStringLiteral("yyyy:MM:dd HH:mm:ss"));
             return date.addDays(1).toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toStdString();
         }},
        {"gps-",
         "/Exif/Gps/Latitude",
         {"GPS:GPSLatitude"},
         [&] {
             editDialog([&](CEditMetadataPropertyDlg& d) {
                 // Decimal 48.8566 degrees becomes 48 degrees, 0.8566 × 60 = 51.396 minutes, and
                 // 0.396 × 60 = 23.76 seconds, which is the expected text.
                 OnModal<CEditGpsCoordDlg>([](CEditGpsCoordDlg& coord) {
                     qobject_cast<QAbstractButton*>(coord.GetDlgItem(IDC_COORD_DECIMAL))->click();
                     qobject_cast<QLineEdit*>(coord.GetDlgItem(IDC_COORD_DEGREES))->setText("48.8566");
                     qobject_cast<QAbstractButton*>(coord.GetDlgItem(IDOK))->click();
                 });
                 qobject_cast<QAbstractButton*>(FindDlgItem(&d.GetGpsPage(), IDC_GPS_LATITUDE_BUTTON))
                     ->click();
             });
         },
         same("48 deg 51' 23.76\"")},
        {"string-",
         "/Exif/Image/Copyright",
         {"IFD0:Copyright"},
         [&] {
             valueEditor("/Exif/Image/Copyright",
                         [&](CValueEditorDlg& d) { text(&d, IDC_STRING_VALUE, "(c) Orvella Tester"); });
         },
         same("(c) Orvella Tester")},
        {"enum-",
         "/Exif/Image/Orientation",
         {"IFD0:Orientation"},
         [&] {
             valueEditor("/Exif/Image/Orientation", [](CValueEditorDlg& d) {
                 auto* list = qobject_cast<QComboBox*>(d.GetDlgItem(IDC_ENUM_VALUE));
                 // The entry chosen is the one whose item data is 6; the expected text is how
                 // exiftool prints that value.
                 list->setCurrentIndex(list->findData(6));
             });
         },
         same("Rotate 90 CW")},
        {"rational-",
         "/Exif/Photo/ExposureTime",
         {"ExifIFD:ExposureTime"},
         [&] {
             // 0.004 seconds is 1/250, the fraction exiftool prints.
             valueEditor("/Exif/Photo/ExposureTime",
                         [&](CValueEditorDlg& d) { text(&d, IDC_RATIONAL_VALUE, "0.004"); });
         },
         same("1/250")},
        {"integer-",
         "/Exif/Photo/ISOSpeedRatings",
         {"ExifIFD:ISO"},
         [&] {
             // The tag's path and exiftool's key differ in name: the expected value is read under
             // ExifIFD:ISO.
             valueEditor("/Exif/Photo/ISOSpeedRatings",
                         [&](CValueEditorDlg& d) { text(&d, IDC_INTEGER_VALUE, "200"); });
         },
         same("200")},
    };
    // All cases' copies are made before the frame starts, so every prefix is listed.
    for (const EditCase& c : cases)
        CopyCorpus(c.prefix);
    StartFrame();
    std::set<std::string> writable; // corpus names
    // Which files are writable is judged once, on the first case's copies, and kept as corpus
    // names so it applies to every prefix.
    for (const std::string& name : Writable(Listed(cases[0].prefix)))
        writable.insert(corpusOf[name]);
    ASSERT_GT(writable.size(), 15u);

    std::vector<std::string> copies;
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.prefix);
        std::vector<std::string> names;
        for (const std::string& name : Listed(c.prefix))
            if (writable.count(corpusOf[name]))
                names.push_back(name);
        // The focused file, whose dialog it is, has the tag when one does.
        const auto focused = std::find_if(names.begin(), names.end(),
                                          [&](const std::string& name) { return Has(name, Id(c.tagPath)); });
        if (focused != names.end())
            std::rotate(names.begin(), focused, focused + 1);
        Select(names);
        c.change();
        // Each case's batches have ended before the next case selects its copies.
        RunBatches(names);
        copies.insert(copies.end(), names.begin(), names.end());
    }
    EXPECT_TRUE(boxes.empty());

    std::vector<std::string> paths;
    for (const std::string& name : copies)
        paths.push_back(Path(name));
    // One exiftool run reads every copy, and the result is keyed by path.
    const std::map<std::string, std::map<std::string, std::string>> after =
        testutil::ExiftoolTagsOf({paths.begin(), paths.end()});
    int written = 0;
    for (const EditCase& c : cases) {
        for (const std::string& name : copies) {
            if (name.rfind(c.prefix, 0) != 0)
                continue;
            SCOPED_TRACE(name);
            const std::string corpus = corpusOf[name];
            const std::string outcome = Outcome(name);
            // A refused write is reported with the reason that follows the failure prefix, and is
            // not checked further.
            if (outcome.rfind(kFail, 0) == 0) {
                std::cout << "[ skipped  ] " << name << ": the write was refused"
                          << outcome.substr(std::strlen(kFail)) << "\n";
                continue;
            }
            const Tags& was = CorpusTags().at(corpus);
            // A copy reported as unchanged must still match its corpus file byte for byte.
            if (outcome == kUnchanged) {
                EXPECT_EQ(ReadBytes(Path(name)) == ReadBytes((kCorpus / corpus).string()), true);
                continue;
            }
            // Any other outcome must be a success; ASSERT stops the test at the first that is not.
            ASSERT_EQ(outcome, kOk);
            ++written;
            const Tags& now = after.at(Path(name));
            const auto value = [](const Tags& tags, const std::string& key) {
                const auto it = tags.find(key);
                return it == tags.end() ? std::string("<none>") : it->second;
            };
            EXPECT_EQ(value(now, c.keys[0]), c.want(was));
            // The union of keys before and after, so tags that appear and tags that vanish are
            // both checked.
            std::set<std::string> keys;
            for (const auto& [key, v] : was)
                keys.insert(key);
            for (const auto& [key, v] : now)
                keys.insert(key);
            for (const std::string& key : keys) {
                // A difference is excused only when every write adds it, when IsLayout accepts the
                // pair of values, or when it is one of the edited tag's own keys.
                if (value(was, key) == value(now, key) || IsAddedByEveryWrite(key) ||
                    IsLayout(key, value(was, key), value(now, key)) ||
                    std::find(c.keys.begin(), c.keys.end(), key) != c.keys.end())
                    continue;
                ADD_FAILURE() << corpus << " " << key << ": " << value(was, key) << " -> " << value(now, key);
            }
        }
    }
    // Over all cases, more than 100 copies must really have been written and checked.
    EXPECT_GT(written, 100);
}

// ---- Fixtures ----------------------------------------------------------------------------------

TEST_F(CorpusEditFlowTest, ARowWhoseFileGoesToTheTrashLeavesTheListAndABatchSaysItIsGone)
{
    // Three copies of one file, so the rows differ only in name.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        ASSERT_TRUE(CopyFromCorpus("Reagan.jpg", name));
    StartFrame();
    CFileListViewCtrl* list = FileListOf(*frame)->GetListCtrl();
    CFileListModel* model = FileListOf(*frame)->GetModel();
    // The hook makes every context menu pick item 3; the old hook is kept and put back at the end.
    const TrackPopupMenuHook oldMenu =
        SetTrackPopupMenuHook([](QMenu*, const QPoint&) { return 3; }); // Move to Trash
    // The global point at the centre of the row's rectangle, where the context menu is requested.
    const auto rowPoint = [&](const std::string& name) {
        return list->viewport()->mapToGlobal(list->visualRect(model->index(Row(name), 0)).center());
    };
    const auto trash = [&](const std::string& name) { RequestContextMenu(list->viewport(), rowPoint(name)); };
    const auto shownPath = [&] {
        const CImiRef<CImiImage>& image = MainFrameTestAccess::CurrentImage(*frame);
        return image ? image->GetIo().GetPath() : std::string("<none>");
    };

    // The focused row's file goes: the row goes, the panes show its neighbour.
    Select({"a.jpg"});
    trash("a.jpg");
    EXPECT_EQ(Listed(""), (std::vector<std::string>{"b.jpg", "c.jpg"}));
    // The trashed file must be in the Trash folder under the test's data directory.
    EXPECT_TRUE(fs::exists(dirs.Data() + "/Trash/files/a.jpg"));
    EXPECT_EQ(shownPath(), Path("b.jpg"));

    // While a batch runs, the row stays until the batch has ended; the
    // batch's step on it fails and says why, and the end claims no completion.
    bool asked = false;
    // Only the first batch step sends the request, because asked guards it; the queued call runs
    // from the event loop while the batch is still going.
    const MessageTraceHook oldTrace = SetMessageTraceHook([&](const MessageTrace& t) {
        if (t.message != WM_USER_BATCH_ITEM || asked)
            return;
        asked = true;
        QMetaObject::invokeMethod(
            frame.get(),
            [&] {
                // Inside the step the user's input waits: the request goes to the frame itself.
                MainFrameTestAccess::ContextMenu(*frame, list->viewport(), rowPoint("c.jpg"));
                // The trash of c.jpg is asked for mid-batch, yet both rows stay while the batch
                // runs.
                EXPECT_EQ(Listed("").size(), 2u);
            },
            Qt::QueuedConnection);
    });
    Select({"b.jpg", "c.jpg"});
    EXPECT_TRUE(frame->OnCommand(ID_EXPORT_CSV, 0));
    WaitForBatch();
    SetMessageTraceHook(oldTrace);
    EXPECT_TRUE(asked);
    // b.jpg succeeds, c.jpg fails with the system's text for ENOENT, and the summary counts one
    // failure.
    EXPECT_EQ(Log(), Path("b.jpg") + kOk + Path("c.jpg") + kFail + " (" + std::strerror(ENOENT) + ")" +
                         "Done.\nFiles that failed: 1. The others are done.\n");
    // Once the batch has ended, the row of the trashed file goes.
    EXPECT_EQ(Listed(""), std::vector<std::string>{"b.jpg"});

    // The last row: the panes are empty and the edit command has nothing to edit.
    trash("b.jpg");
    EXPECT_TRUE(Listed("").empty());
    EXPECT_FALSE(MainFrameTestAccess::CurrentImage(*frame));
    EXPECT_EQ(FindInFrame<CPropertyDockView>(&*frame, "CPropertyDockViewContent")
                  ->GetDialog()
                  ->GetPropertyList()
                  ->GetCount(),
              0);
    // The earlier menu hook is restored, so later tests get their own menu choices.
    SetTrackPopupMenuHook(oldMenu);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CorpusEditFlowTest, AJpegWithTwoIptcBlocksKeepsBothOnAnEditAndLosesBothOnAClear)
{
    const char* const corpus = "iptc-psAPP13-wIPTC1-psAPP13-wIPTC2.jpg";
    for (const char* name : {"clear.jpg", "edit.jpg"}) {
        ASSERT_TRUE(CopyFromCorpus(corpus, name));
    }
    // Tags are read from the copy to edit before the frame starts; the Credit dataset must be
    // there.
    const Tags before = testutil::ExiftoolTags(Path("edit.jpg"));
    ASSERT_EQ(before.count("IPTC:Credit"), 1u);
    StartFrame();

    // An edit of another tag: the IPTC datasets of both blocks stay.
    Select({"edit.jpg"});
    OnModal<CEditMetadataPropertyDlg>([](CEditMetadataPropertyDlg& d) {
        qobject_cast<QLineEdit*>(FindDlgItem(&d.GetGeneralPage(), IDC_GENERAL_ARTIST))->setText("Someone");
        qobject_cast<QAbstractButton*>(d.GetDlgItem(IDOK))->click();
    });
    EXPECT_TRUE(frame->OnCommand(ID_EDIT_EXIF, 0));
    WaitForBatch();
    ASSERT_EQ(Outcome("edit.jpg"), kOk);
    const Tags edited = testutil::ExiftoolTags(Path("edit.jpg"));
    EXPECT_EQ(edited.at("IFD0:Artist"), "Someone");
    for (const auto& [key, value] : before)
        if (key.rfind("IPTC:", 0) == 0) {
            EXPECT_EQ(edited.count(key) ? edited.at(key) : "<none>", value) << key;
        }

    // A clear empties every block, or fails and says why.
    Select({"clear.jpg"});
    EXPECT_TRUE(frame->OnCommand(ID_CLEAR_EXIF, 0));
    WaitForBatch();
    const std::string outcome = Outcome("clear.jpg");
    // A refusal must give a reason longer than the prefix plus " (" and ")", and must leave the
    // file's bytes as they were.
    if (outcome.rfind(kFail, 0) == 0) {
        EXPECT_GT(outcome.size(), std::strlen(kFail) + 3) << "no reason";
        EXPECT_EQ(ReadBytes(Path("clear.jpg")), ReadBytes((kCorpus / corpus).string()));
        return;
    }
    EXPECT_EQ(outcome, kOk);
    // A successful clear must leave no IPTC key at all.
    for (const auto& [key, value] : testutil::ExiftoolTags(Path("clear.jpg"))) {
        if (key.rfind("IPTC:", 0) == 0)
            ADD_FAILURE() << key << " = " << value << " left by the clear";
    }
}

TEST_F(CorpusEditFlowTest, AValueEditorOnARowOfARepeatedTagChangesThatOccurrenceOnly)
{
    ASSERT_TRUE(CopyFromCorpus("Reagan.jpg", "a.jpg"));
    // At least three keywords, so the second has a neighbour on each side to show they stay.
    const QStringList keywords = testutil::ExiftoolList(Path("a.jpg"), "Keywords");
    ASSERT_GE(keywords.size(), 3);
    StartFrame();
    Select({"a.jpg"});
    QString shown;
    OnModal<CValueEditorDlg>([&](CValueEditorDlg& d) {
        auto* box = qobject_cast<QLineEdit*>(d.GetDlgItem(IDC_STRING_VALUE));
        shown = box->text();
        box->setText(QStringLiteral("second keyword"));
        qobject_cast<QAbstractButton*>(d.GetDlgItem(IDOK))->click();
    });
    // Occurrence 1 is the second Keywords row, as counted by DoubleClickProperty.
    ASSERT_TRUE(DoubleClickProperty(Id("/Iptc/Application/Keywords"), 1));
    WaitForBatch();
    // The editor must open on the second keyword's current text.
    EXPECT_EQ(shown, keywords[1]);
    EXPECT_EQ(Outcome("a.jpg"), kOk);
    // Only the second entry may change; order and the other entries stay.
    QStringList expected = keywords;
    expected[1] = QStringLiteral("second keyword");
    EXPECT_EQ(testutil::ExiftoolList(Path("a.jpg"), "Keywords"), expected);
}

} // namespace
