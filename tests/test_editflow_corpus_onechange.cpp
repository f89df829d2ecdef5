// One change on each edit page and through each value editor kind, applied
// to copies of every writable corpus file as a user applies it: the change
// reaches its tag and nothing else, as exiftool reads the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>

#include "app/editing/editdatetimedlg.h"
#include "app/editing/editgpscoorddlg.h"
#include "app/editing/editmetadatapropertydlg.h"
#include "app/editing/valueeditors.h"
#include "tests/support/editflow_testutil.h"

using namespace editflow;

namespace {

// What every write adds besides the changed tag (the aperture derived from the
// f-number; GPS version and map datum beside other GPS tags), and the tags
// exiftool derives from others.
bool IsAddedByEveryWrite(const std::string& tag)
{
    // A starts-with test on "Composite:" lets every key in that group through; the other three
    // keys must match exactly, so "GPS:GPSVersionIDX" would not pass.
    return tag == "ExifIFD:ApertureValue" || tag == "GPS:GPSVersionID" || tag == "GPS:GPSMapDatum" ||
           tag.rfind("Composite:", 0) == 0;
}

using CorpusEditOneChangeTest = CorpusEditFlowTest;

// Each case gets its own prefixed copies of the corpus, is applied once to all writable copies at
// the same time, and then all copies are read back in a single exiftool run and compared key by
// key with the corpus file's tags.
TEST_F(CorpusEditOneChangeTest, OneChangeInADialogReachesItsTagAndNothingElse)
{
    // One field on each edit page, one through each value editor kind: the
    // focused file's dialog, applied to copies of every writable corpus file.
    struct EditCase {
        // Copies named with this prefix belong to this case alone, so no file receives two cases'
        // writes.
        std::string prefix;
        const char* tagPath;                          // the tag changed
        std::vector<std::string> keys;                // exiftool's keys of that tag
        std::function<void()> change;                 // opens the dialog, changes the field, OK
        // Most cases ignore the tags read before the write; the date case derives its expected
        // value from them.
        std::function<std::string(const Tags&)> want; // keys[0] afterwards, from the tags before
    };
    // The dialog's action is registered before the command that opens the dialog, so it is ready
    // when the dialog shows; it changes a field and then presses OK.
    const auto editDialog = [this](std::function<void(CEditMetadataPropertyDlg&)> change) {
        OnModal<CEditMetadataPropertyDlg>([change](CEditMetadataPropertyDlg& d) {
            change(d);
            qobject_cast<QAbstractButton*>(d.GetDlgItem(IDOK))->click();
        });
        EXPECT_TRUE(frame->OnCommand(ID_EDIT_EXIF, 0));
    };
    // Same order as editDialog, but the editor opens from a double-click on the tag's row; a row
    // that is not found fails with its path.
    const auto valueEditor = [this](const char* path, std::function<void(CValueEditorDlg&)> change) {
        OnModal<CValueEditorDlg>([change](CValueEditorDlg& d) {
            change(d);
            qobject_cast<QAbstractButton*>(d.GetDlgItem(IDOK))->click();
        });
        EXPECT_TRUE(DoubleClickProperty(Id(path))) << path;
    };
    // Builds a want that returns fixed text, whatever the file held before.
    const auto same = [](const char* text) { return [text](const Tags&) { return std::string(text); }; };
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
             // The date dialog's action is registered before its button is pressed, and that press
             // happens inside the edit dialog's own action.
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
             // A file without the tag is expected to still be without it afterwards.
             const auto it = before.find("ExifIFD:DateTimeOriginal");
             if (it == before.end())
                 return std::string("<none>");
             const QDateTime date = QDateTime::fromString(QString::fromStdString(it->second),
                                                          QStringLiteral("yyyy:MM:dd HH:mm:ss"));
             // addDays rolls over month and year ends, so the 31st of a month becomes the 1st of
             // the next.
             return date.addDays(1).toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toStdString();
         }},
        {"gps-",
         "/Exif/Gps/Latitude",
         {"GPS:GPSLatitude"},
         [&] {
             editDialog([&](CEditMetadataPropertyDlg& d) {
                 OnModal<CEditGpsCoordDlg>([](CEditGpsCoordDlg& coord) {
                     qobject_cast<QAbstractButton*>(coord.GetDlgItem(IDC_COORD_DECIMAL))->click();
                     // Expected DMS for 48.8566: 0.8566 × 60 = 51.396 minutes, and 0.396 × 60 =
                     // 23.76 seconds.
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
                 // Selects the item whose data is 6, which exiftool is expected to read as "Rotate
                 // 90 CW".
                 list->setCurrentIndex(list->findData(6));
             });
         },
         same("Rotate 90 CW")},
        {"rational-",
         "/Exif/Photo/ExposureTime",
         {"ExifIFD:ExposureTime"},
         [&] {
             // 0.004 s is 1/250, since 1 / 0.004 = 250; the expected text is that fraction.
             valueEditor("/Exif/Photo/ExposureTime",
                         [&](CValueEditorDlg& d) { text(&d, IDC_RATIONAL_VALUE, "0.004"); });
         },
         same("1/250")},
        {"integer-",
         "/Exif/Photo/ISOSpeedRatings",
         {"ExifIFD:ISO"},
         [&] {
             valueEditor("/Exif/Photo/ISOSpeedRatings",
                         [&](CValueEditorDlg& d) { text(&d, IDC_INTEGER_VALUE, "200"); });
         },
         same("200")},
    };
    // All copies exist before the frame starts, so every prefix's files are listed.
    for (const EditCase& c : cases)
        CopyCorpus(c.prefix);
    StartFrame();
    std::set<std::string> writable; // corpus names
    // Writability is judged once, on the first case's copies, and mapped back to corpus names, so
    // every case runs on the same corpus files.
    for (const std::string& name : Writable(Listed(cases[0].prefix)))
        writable.insert(corpusOf[name]);
    ASSERT_GT(writable.size(), 15u);

    std::vector<std::string> copies;
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.prefix);
        std::vector<std::string> names;
        // A name is kept only if its corpus file is writable; names of the other files are left
        // out of the batch.
        for (const std::string& name : Listed(c.prefix))
            if (writable.count(corpusOf[name]))
                names.push_back(name);
        // The focused file, whose dialog it is, has the tag when one does.
        const auto focused = std::find_if(names.begin(), names.end(),
                                          [&](const std::string& name) { return Has(name, Id(c.tagPath)); });
        // Moves the first file that has the tag to the front and keeps the others in order: {x, y,
        // z} with y tagged becomes {y, x, z}. If no file has the tag, the order stays.
        if (focused != names.end())
            std::rotate(names.begin(), focused, focused + 1);
        Select(names);
        c.change();
        RunBatches(names);
        copies.insert(copies.end(), names.begin(), names.end());
    }
    EXPECT_TRUE(boxes.empty());

    std::vector<std::string> paths;
    for (const std::string& name : copies)
        paths.push_back(Path(name));
    // A single exiftool run reads all the copies; its result is keyed by each copy's path.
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
            // A refused write must give a plain reason; it is reported as skipped and not counted
            // as written.
            if (outcome.rfind(kFail, 0) == 0) {
                ExpectPlainReason(outcome);
                std::cout << "[ skipped  ] " << name << ": the write was refused"
                          << outcome.substr(std::strlen(kFail)) << "\n";
                continue;
            }
            const Tags& was = CorpusTags().at(corpus);
            // "Unchanged" must mean the copy's bytes still equal its corpus file.
            if (outcome == kUnchanged) {
                EXPECT_EQ(ReadBytes(Path(name)) == ReadBytes((kCorpus / corpus).string()), true);
                continue;
            }
            ASSERT_EQ(outcome, kOk);
            ++written;
            const Tags& now = after.at(Path(name));
            const auto value = [](const Tags& tags, const std::string& key) {
                const auto it = tags.find(key);
                return it == tags.end() ? std::string("<none>") : it->second;
            };
            // Only keys[0] has its value checked; any other key in keys is just allowed to change.
            EXPECT_EQ(value(now, c.keys[0]), c.want(was));
            // The union of the keys from before and after catches removed tags as well as added
            // ones.
            std::set<std::string> keys;
            for (const auto& [key, v] : was)
                keys.insert(key);
            for (const auto& [key, v] : now)
                keys.insert(key);
            for (const std::string& key : keys) {
                // Each difference must be explained: by a key added on every write, by a layout
                // change that IsLayout accepts, or by one of the case's own keys. Anything else is
                // a failure.
                if (value(was, key) == value(now, key) || IsAddedByEveryWrite(key) ||
                    IsLayout(key, value(was, key), value(now, key)) ||
                    std::find(c.keys.begin(), c.keys.end(), key) != c.keys.end())
                    continue;
                ADD_FAILURE() << corpus << " " << key << ": " << value(was, key) << " -> " << value(now, key);
            }
        }
    }
    // Guards against a run in which almost every write was refused or left unchanged, which would
    // pass the checks above without testing anything.
    EXPECT_GT(written, 100);
}

} // namespace
