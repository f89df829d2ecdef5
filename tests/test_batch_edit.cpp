// The edit batch over the selected files of a running frame: the pending
// edit written into copies of real camera files, the originals in the Trash,
// the thumbnail the options ask for. Checked with exiftool and the progress log.
#include <gtest/gtest.h>

#include <algorithm>

#include <QImage>
#include <QProgressBar>

#include "tests/support/batch_testutil.h"

using namespace batchtest;

namespace {

using BatchEditTest = BatchTest;

TEST_F(BatchEditTest, AnEditIsWrittenIntoEverySelectedFileAndTheOriginalsGoToTheTrash)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string b = Copy("FurnaceCreekInn2.jpg", "b.jpg"); // no EXIF thumbnail
    ::chmod(a.c_str(), 0640);
    StartFrame(true, true);
    const std::string artist = "O'Brien \"Q\" '); DROP TABLE x;--";
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Artist"), artist));
    Select({"a.jpg", "b.jpg"});

    Batch(BATCH_OP_EDIT);

    EXPECT_EQ(Log(), "Updating ...\n" + a + " ... OK.\n" + b + " ... OK.\nDone.\n" + kWritten);
    for (const std::string& file : {a, b})
        EXPECT_EQ(Tag(file, "IFD0:Artist"), artist) << file;
    // Everything else of the file is still there.
    EXPECT_EQ(Tag(a, "IPTC:By-line"), Tag((kCorpus / "Reagan.jpg").string(), "IPTC:By-line"));
    EXPECT_EQ(Tag(b, "XMP-dc:Title"), Tag((kCorpus / "FurnaceCreekInn2.jpg").string(), "XMP-dc:Title"));
    struct stat st {};
    ASSERT_EQ(::stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // The file without a thumbnail got one fitted into 160 x 160; the other kept its own.
    bool ok = false;
    const QByteArray thumb =
        testutil::RunTool("exiftool", {"-b", "-ThumbnailImage", QString::fromStdString(b)}, &ok);
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(thumb));
    QImage whole(QString::fromStdString(b));
    ASSERT_FALSE(whole.isNull());
    const QSize expected =
        whole.width() > whole.height()
            ? QSize(160, static_cast<int>(160.0 / (double(whole.width()) / whole.height())))
            : QSize(static_cast<int>(160.0 * whole.width() / whole.height()), 160);
    EXPECT_EQ(picture.size(), expected);
    EXPECT_EQ(Tag(a, "IFD1:ThumbnailLength"), Tag((kCorpus / "Reagan.jpg").string(), "IFD1:ThumbnailLength"));

    // The originals, byte for byte, in the Trash with their paths.
    EXPECT_EQ(FolderEntries(QString::fromStdString(Trash() + "/files")), (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(ReadBytes(Trash() + "/files/a.jpg"), ReadBytes((kCorpus / "Reagan.jpg").string()));
    EXPECT_EQ(ReadBytes(Trash() + "/files/b.jpg"), ReadBytes((kCorpus / "FurnaceCreekInn2.jpg").string()));
    EXPECT_NE(ReadBytes(Trash() + "/info/a.jpg.trashinfo").find("\nPath=" + a + "\n"), std::string::npos);
    EXPECT_TRUE(Leftovers().isEmpty());

    // The focused row stays selected, the others leave the selection; the
    // panes show the focused file as it is now.
    EXPECT_EQ(SelectedNames(), std::vector<std::string>{"a.jpg"});
    ASSERT_TRUE(MainFrameTestAccess::CurrentImage(*frame));
    std::string shown;
    MainFrameTestAccess::CurrentImage(*frame)
        ->GetMetadata()
        ->GetValue(Id("/Exif/Image/Artist"))
        ->ToString(shown, 0);
    EXPECT_EQ(shown, artist);
    const auto* bar = frametest::ProgressControl<QProgressBar>(frame.get(), CProgressDialog::kProgressId);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->value(), 2);
    EXPECT_EQ(bar->maximum(), 2);
}

TEST_F(BatchEditTest, WithoutTheTrashOptionTheOriginalIsReplacedAndAFurtherBatchAppends)
{
    const std::string a = Copy("exiv2-empty.jpg", "a.jpg"); // no metadata at all
    StartFrame(false, false);
    ASSERT_TRUE(edit.SetValueFromString(Id("/Exif/Image/Make"), "Orvella"));
    Select({"a.jpg"});
    Batch(BATCH_OP_EDIT);
    Batch(BATCH_OP_EDIT);

    EXPECT_EQ(Tag(a, "IFD0:Make"), "Orvella");
    EXPECT_EQ(Tag(a, "IFD1:ThumbnailLength"), "<none>");
    EXPECT_FALSE(fs::exists(Trash() + "/files/a.jpg"));
    // The second batch finds the file as the edit wants it and leaves it alone.
    EXPECT_EQ(Log(), "Updating ...\n" + a + " ... OK.\nDone.\n" + kWritten + "Updating ...\n" + a +
                         kUnchanged + "\n" + "Done.\n" + kNothingChanged);
}

// The thumbnail the option asks for is a change of its own: OK without an edit
// gives a file without one its thumbnail, and leaves a file that has one, or
// any file while the option is off, byte for byte as it was.
TEST_F(BatchEditTest, OkWithoutAnEditGivesAThumbnailOnlyWhereTheOptionAsksForOne)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");           // an EXIF thumbnail of its own
    const std::string b = Copy("FurnaceCreekInn2.jpg", "b.jpg"); // none
    const std::string c = Copy("FurnaceCreekInn2.jpg", "c.jpg");
    const std::string before = ReadBytes(a);
    StartFrame(false, true);
    Select({"a.jpg", "b.jpg"});
    Batch(BATCH_OP_EDIT); // the pending edit changes nothing

    EXPECT_EQ(Log(), "Updating ...\n" + a + kUnchanged + "\n" + b + " ... OK.\nDone.\n" + kWritten);
    EXPECT_EQ(ReadBytes(a), before);
    bool ok = false;
    QImage thumbnail;
    ASSERT_TRUE(thumbnail.loadFromData(
        testutil::RunTool("exiftool", {"-b", "-ThumbnailImage", QString::fromStdString(b)}, &ok)));
    EXPECT_EQ(std::max(thumbnail.width(), thumbnail.height()), 160);
    EXPECT_EQ(Tag(b, "XMP-dc:Title"), Tag((kCorpus / "FurnaceCreekInn2.jpg").string(), "XMP-dc:Title"));

    // The next start has the option off.
    frametest::CloseProgress(frame.get());
    frame.reset();
    StartFrame(false, false);
    Select({"c.jpg"});
    Batch(BATCH_OP_EDIT);
    EXPECT_EQ(Log(), "Updating ...\n" + c + kUnchanged + "\nDone.\n" + kNothingChanged);
    EXPECT_EQ(ReadBytes(c), ReadBytes((kCorpus / "FurnaceCreekInn2.jpg").string()));
}

} // namespace
