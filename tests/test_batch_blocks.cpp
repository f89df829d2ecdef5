// Clearing and copying the metadata blocks as batches over the selected
// files of a running frame: the question first, each block emptied or
// replaced by the converted source, a copy that changes nothing left alone.
#include <gtest/gtest.h>

#include <set>

#include <QImage>

#include "res/resource.h"
#include "tests/support/batch_testutil.h"

using namespace batchtest;

namespace {

using BatchBlockTest = BatchTest;

// Groups exiftool finds in a file (IFD0, ExifIFD, IPTC, XMP-dc...).
std::set<std::string> Groups(const std::string& file)
{
    std::set<std::string> groups;
    for (const auto& [key, value] : ExiftoolTags(file))
        groups.insert(key.substr(0, key.find(':')));
    return groups;
}

TEST_F(BatchBlockTest, ClearingAsksFirstAndThenEmptiesEveryBlock)
{
    const std::string a = Copy("Reagan.jpg", "a.jpg");
    const std::string before = ReadBytes(a);
    StartFrame();
    Select({"a.jpg"});

    boxAnswer = IDNO;
    Command(ID_CLEAR_EXIF);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Are you sure you want to clear EXIF data in selected files ?"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Confirm"));
    EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_FALSE(frametest::ProgressWindow(frame.get()));
    EXPECT_EQ(ReadBytes(a), before);

    boxAnswer = IDYES;
    Command(ID_CLEAR_EXIF);
    EXPECT_EQ(Log(), a + " ... OK.\nDone.\nEXIF data has been cleared successfully.\n");
    const std::set<std::string> groups = Groups(a);
    for (const std::string& g : groups)
        EXPECT_TRUE(g.rfind("IFD", 0) != 0 && g != "ExifIFD" && g != "IPTC" && g.rfind("XMP", 0) != 0 &&
                    g != "GPS")
            << g;
    EXPECT_FALSE(QImage(QString::fromStdString(a)).isNull()); // still a picture
}

TEST_F(BatchBlockTest, CopiesReplaceTheTargetBlockWithTheConvertedSource)
{
    const std::string exif = Copy("exiv2-empty.jpg", "exif.jpg");
    ASSERT_TRUE(Exiftool({"-Make=Canon", "-Model=EOS", QString::fromStdString(exif)}));
    const std::string iptc = Copy("exiv2-bug440.jpg", "iptc.jpg");
    const std::string xmp = Copy("exiv2-empty.jpg", "xmp.jpg");
    ASSERT_TRUE(Exiftool({"-XMP-tiff:Make=XmpMaker", "-XMP-dc:Title=From XMP", QString::fromStdString(xmp)}));
    const std::string objectName = Tag(iptc, "IPTC:ObjectName");
    ASSERT_NE(objectName, "<none>");
    StartFrame();

    const struct {
        int command;
        const char* file;
        const char* key;
        std::string expected;
        const char* done;
    } cases[] = {
        {ID_COPY_EXIF_TO_XMP, "exif.jpg", "XMP-tiff:Make", "Canon",
         "EXIF data has been copied successfully."},
        {ID_COPY_IPTC_TO_XMP, "iptc.jpg", "XMP-dc:Title", objectName,
         "IPTC data has been copied successfully."},
        {ID_COPY_XMP_TO_EXIF, "xmp.jpg", "IFD0:Make", "XmpMaker", "XMP data has been copied successfully."},
        {ID_COPY_XMP_TO_IPTC, "xmp.jpg", "IPTC:ObjectName", "From XMP",
         "XMP data has been copied successfully."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        frametest::CloseProgress(frame.get()); // a fresh log
        Select({c.file});
        Command(c.command);
        const std::string path = photos + "/" + c.file;
        EXPECT_EQ(Log(), path + " ... OK.\nDone.\n" + c.done + "\n");
        EXPECT_EQ(Tag(path, c.key), c.expected);
    }
}

// A copy whose result is the file as it is (an XMP block of MWG keywords
// only, which Exiv2 does not convert, into a file without IPTC) writes
// nothing and sends nothing to the Trash.
TEST_F(BatchBlockTest, ACopyThatChangesNothingLeavesTheFileAndTheTrashAlone)
{
    const std::string a = Copy("exiv2-bug1040.jpg", "a.jpg");
    StartFrame(true);
    Select({"a.jpg"});
    Command(ID_COPY_XMP_TO_IPTC);
    EXPECT_EQ(Log(), a + " ... Nothing to change, left as it is.\nDone.\n"
                         "No file needed a change: no file has been rewritten.\n");
    EXPECT_EQ(ReadBytes(a), ReadBytes((kCorpus / "exiv2-bug1040.jpg").string()));
    EXPECT_TRUE(FolderEntries(QString::fromStdString(Trash() + "/files")).isEmpty());
}

} // namespace
