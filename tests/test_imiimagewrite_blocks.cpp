// Clearing and copying the metadata blocks as a write carries them out:
// every block emptied, each copy replacing its target block, a block left
// alone when nothing of its family is held. Checked with exiftool.

#include <string>

#include "tests/support/imagewrite_testutil.h"

using namespace imagewrite;

namespace {

using ImageWriteBlockTest = ImageWriteTest;

// Clearing removes every EXIF, IPTC and XMP block the file holds, also those
// Exiv2 does not read: a second Photoshop segment with IPTC, XMP extensions.
TEST_F(ImageWriteBlockTest, ClearingEmptiesEveryBlock)
{
    if (!HasCorpus() || !HasTools())
        GTEST_SKIP() << "no corpus or no exiftool";
    for (const char* name : {"Reagan.jpg", "iptc-psAPP13-wIPTC1-psAPP13-wIPTC2.jpg", "ExtendedXMP.jpg",
                             "ReaganSmallPng.png", "Reagan.jp2", "Photoshop.psd"}) {
        SCOPED_TRACE(name);
        const fs::path original = CopyCorpus(name);
        CImiRef<CImiImage> image = Read(original);
        image->ClearMetadata();
        EXPECT_TRUE(image->LastBlockOperationSucceeded());
        image->SetMetadata(CImiRef<CImiMetadata>());
        const fs::path target = Path(std::string("out-") + name);
        ASSERT_EQ(image->WriteMetadata(target.string()), S_OK) << image->GetLastWriteProblem();
        const auto before = testutil::ExiftoolTags(original);
        const auto after = testutil::ExiftoolTags(target);
        for (const auto& [key, value] : after) {
            EXPECT_FALSE(StartsWith(key, "IFD") || StartsWith(key, "ExifIFD:") || StartsWith(key, "GPS:") ||
                         StartsWith(key, "IPTC") || StartsWith(key, "XMP"))
                << key;
        }
        EXPECT_EQ(after.at("Composite:ImageSize"), before.at("Composite:ImageSize"));
    }
}

TEST_F(ImageWriteBlockTest, EachCopyReplacesItsTargetBlock)
{
    if (!HasTools())
        GTEST_SKIP() << "no exiv2/exiftool";
    const fs::path exif = MakeJpeg("exif.jpg");
    Exiv2Modify(exif,
                {QStringLiteral("set Exif.Image.Artist Ansel"), QStringLiteral("set Xmp.dc.title Old")});
    const fs::path xmpOnly = MakeJpeg("xmp.jpg");
    Exiv2Modify(xmpOnly,
                {QStringLiteral("set Xmp.dc.creator Imogen"), QStringLiteral("set Xmp.dc.subject K1"),
                 QStringLiteral("set Xmp.exif.ExposureTime 1/60")});
    const fs::path iptc = MakeJpeg("iptc.jpg");
    Exiv2Modify(iptc, {QStringLiteral("set Iptc.Application2.Headline Headline"),
                       QStringLiteral("set Xmp.dc.title Old")});

    struct Case {
        const char* name;
        fs::path file;
        void (CImiImage::*copy)();
        const char* tag;
        const char* value;
        const char* gone; // a tag of the old target block that the copy replaced
    };
    const Case cases[] = {
        {"EXIF to XMP", exif, &CImiImage::CopyExifToXmp, "XMP-dc:Creator", "Ansel", "XMP-dc:Title"},
        // Into a file without EXIF: the copied block must survive the write.
        {"XMP to EXIF", xmpOnly, &CImiImage::CopyXmpToExif, "IFD0:Artist", "Imogen", ""},
        {"XMP to EXIF (rational)", xmpOnly, &CImiImage::CopyXmpToExif, "ExifIFD:ExposureTime", "1/60", ""},
        {"IPTC to XMP", iptc, &CImiImage::CopyIptcToXmp, "XMP-photoshop:Headline", "Headline",
         "XMP-dc:Title"},
        {"XMP to IPTC", xmpOnly, &CImiImage::CopyXmpToIptc, "IPTC:Keywords", "K1", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImiRef<CImiImage> image = Read(c.file);
        (image.Get()->*c.copy)();
        EXPECT_TRUE(image->LastBlockOperationSucceeded());
        const fs::path target = Path("copy" + std::to_string(++n) + ".jpg");
        ASSERT_EQ(image->WriteMetadata(target.string()), S_OK);
        const auto tags = testutil::ExiftoolTags(target);
        EXPECT_EQ(tags.count(c.tag) ? tags.at(c.tag) : "<none>", c.value);
        if (*c.gone) {
            EXPECT_EQ(tags.count(c.gone), 0u);
        }
    }
}

// A block is emptied only by clearing: a container without entries of a
// family leaves that block as the file has it.
TEST_F(ImageWriteBlockTest, AContainerWithoutAFamilyKeepsItsBlock)
{
    if (!HasCorpus() || !HasTools())
        GTEST_SKIP() << "no corpus or no exiftool";
    const fs::path original = CopyCorpus("Reagan.jpg");
    CImiRef<CImiImage> image = Read(original);
    image->SetMetadata(CImiRef<CImiMetadata>(new CImiMetadata()));
    ASSERT_EQ(image->WriteMetadata(Path("out.jpg").string()), S_OK);
    for (const std::string& d :
         UnexpectedDifferences(testutil::ExiftoolTags(original), testutil::ExiftoolTags(Path("out.jpg")), {}))
        ADD_FAILURE() << d;
}

} // namespace
