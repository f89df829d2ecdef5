// OK without a change, in the edit dialog and in each value editor, over
// copies of every corpus file driven as a user drives them: every file is
// left as it is, byte for byte, or fails saying why.
#include <gtest/gtest.h>

#include <list>
#include <set>
#include <string>
#include <vector>

#include <QAbstractButton>

#include "app/editing/editmetadatapropertydlg.h"
#include "app/editing/valueeditors.h"
#include "imilib/tagsregistry.h"
#include "tests/support/editflow_testutil.h"

using namespace editflow;

namespace {

using CorpusEditUnchangedTest = CorpusEditFlowTest;

TEST_F(CorpusEditUnchangedTest, OkWithoutAChangeInTheEditDialogOrAValueEditorLeavesEveryFileAsItIs)
{
    CopyCorpus("a-");
    StartFrame();
    const std::vector<std::string> names = Listed("a-");
    ASSERT_GT(names.size(), 20u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Select({name});
        ASSERT_TRUE(MainFrameTestAccess::CurrentImage(*frame));
        // A file whose metadata cannot be read cannot take an edit: it fails and says why.
        const std::string expected =
            Readable(name) ? std::string(kUnchanged) : std::string(kFail) + " (its metadata cannot be read)";
        bool ran = false;
        OnModal<CEditMetadataPropertyDlg>(
            [](CEditMetadataPropertyDlg& d) { qobject_cast<QAbstractButton*>(d.GetDlgItem(IDOK))->click(); },
            &ran);
        EXPECT_TRUE(frame->OnCommand(ID_EDIT_EXIF, 0));
        WaitForBatch();
        EXPECT_TRUE(ran);
        EXPECT_EQ(Outcome(name), expected);

        // Each editor kind, on the first row of the file that has it, OK at once.
        std::set<ValueEditorKind> tried;
        const CImiRef<CImiMetadata> metadata = MainFrameTestAccess::CurrentImage(*frame)->GetMetadata();
        for (const CImiMetadataItem& item : metadata ? metadata->GetItems() : std::list<CImiMetadataItem>()) {
            const ValueEditorKind kind = ChooseValueEditor(item.GetId());
            if (kind == ValueEditorKind::None || !item.HasValue() || !tried.insert(kind).second)
                continue;
            SCOPED_TRACE(CTagsRegistry::GetInstance()->GetTagName(item.GetId()));
            bool editor = false;
            OnModal<CValueEditorDlg>(
                [](CValueEditorDlg& d) { qobject_cast<QAbstractButton*>(d.GetDlgItem(IDOK))->click(); },
                &editor);
            if (!DoubleClickProperty(item.GetId())) {
                edittest::CancelModalActions();
                continue; // not listed (a System tag, say)
            }
            WaitForBatch();
            if (!editor) {
                edittest::CancelModalActions(); // closed at once: a rational that is no fraction
                continue;
            }
            EXPECT_EQ(Outcome(name), expected);
        }
        EXPECT_EQ(ReadBytes(Path(name)), ReadBytes((kCorpus / corpusOf[name]).string()));
    }
    EXPECT_TRUE(boxes.empty());
}

} // namespace
