// The edit flow on particular corpus files: a row whose file goes to the
// Trash, a JPEG with two IPTC blocks, a value editor on one occurrence of a
// repeated tag; rows and panes show each file as it is afterwards.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QLineEdit>

#include "app/appmessages.h"
#include "app/editing/editmetadatapropertydlg.h"
#include "app/editing/valueeditors.h"
#include "app/platform/shellmenu.h"
#include "tests/support/editflow_testutil.h"

using namespace editflow;

namespace {

using CorpusEditFixtureTest = CorpusEditFlowTest;

TEST_F(CorpusEditFixtureTest, ARowWhoseFileGoesToTheTrashLeavesTheListAndABatchSaysItIsGone)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        ASSERT_TRUE(CopyFromCorpus("Reagan.jpg", name));
    StartFrame();
    CFileListViewCtrl* list = FileListOf(*frame)->GetListCtrl();
    CFileListModel* model = FileListOf(*frame)->GetModel();
    const TrackPopupMenuHook oldMenu =
        SetTrackPopupMenuHook([](QMenu*, const QPoint&) { return 3; }); // Move to Trash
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
    EXPECT_TRUE(fs::exists(dirs.Data() + "/Trash/files/a.jpg"));
    EXPECT_EQ(shownPath(), Path("b.jpg"));

    // While a batch runs, the row stays until the batch has ended; the
    // batch's step on it fails and says why, and the end claims no completion.
    bool asked = false;
    const MessageTraceHook oldTrace = SetMessageTraceHook([&](const MessageTrace& t) {
        if (t.message != WM_USER_BATCH_ITEM || asked)
            return;
        asked = true;
        QMetaObject::invokeMethod(
            frame.get(),
            [&] {
                // Inside the step the user's input waits: the request goes to the frame itself.
                MainFrameTestAccess::ContextMenu(*frame, list->viewport(), rowPoint("c.jpg"));
                EXPECT_EQ(Listed("").size(), 2u);
            },
            Qt::QueuedConnection);
    });
    Select({"b.jpg", "c.jpg"});
    EXPECT_TRUE(frame->OnCommand(ID_EXPORT_CSV, 0));
    WaitForBatch();
    SetMessageTraceHook(oldTrace);
    EXPECT_TRUE(asked);
    EXPECT_EQ(Log(), Path("b.jpg") + kOk + frametest::kReaganTextLeftOut + "\n" + Path("c.jpg") + kFail +
                         " (" + std::strerror(ENOENT) + ")\n" +
                         "Done.\nFiles that failed: 1. The others are done.\n");
    EXPECT_EQ(Listed(""), std::vector<std::string>{"b.jpg"});

    // The last row: the panes are empty and the edit command has nothing to edit.
    trash("b.jpg");
    EXPECT_TRUE(Listed("").empty());
    EXPECT_FALSE(MainFrameTestAccess::CurrentImage(*frame));
    EXPECT_EQ(FindNamed<CPropertyDockView>(&*frame, "CPropertyDockViewContent")
                  ->GetDialog()
                  ->GetPropertyList()
                  ->GetCount(),
              0);
    SetTrackPopupMenuHook(oldMenu);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(CorpusEditFixtureTest, AJpegWithTwoIptcBlocksKeepsBothOnAnEditAndLosesBothOnAClear)
{
    const char* const corpus = "iptc-psAPP13-wIPTC1-psAPP13-wIPTC2.jpg";
    for (const char* name : {"clear.jpg", "edit.jpg"}) {
        ASSERT_TRUE(CopyFromCorpus(corpus, name));
    }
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
    if (outcome.rfind(kFail, 0) == 0) {
        EXPECT_GT(outcome.size(), std::strlen(kFail) + 3) << "no reason";
        EXPECT_EQ(ReadBytes(Path("clear.jpg")), ReadBytes((kCorpus / corpus).string()));
        return;
    }
    EXPECT_EQ(outcome, kOk);
    for (const auto& [key, value] : testutil::ExiftoolTags(Path("clear.jpg"))) {
        if (key.rfind("IPTC:", 0) == 0)
            ADD_FAILURE() << key << " = " << value << " left by the clear";
    }
}

TEST_F(CorpusEditFixtureTest, AValueEditorOnARowOfARepeatedTagChangesThatOccurrenceOnly)
{
    ASSERT_TRUE(CopyFromCorpus("Reagan.jpg", "a.jpg"));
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
    ASSERT_TRUE(DoubleClickProperty(Id("/Iptc/Application/Keywords"), 1));
    WaitForBatch();
    EXPECT_EQ(shown, keywords[1]);
    EXPECT_EQ(Outcome("a.jpg"), kOk);
    QStringList expected = keywords;
    expected[1] = QStringLiteral("second keyword");
    EXPECT_EQ(testutil::ExiftoolList(Path("a.jpg"), "Keywords"), expected);
}

} // namespace
