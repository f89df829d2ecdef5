// Writing metadata back, format by format: one EXIF and one IPTC change in
// every writable format, checked with exiftool (exactly those tags change,
// nothing else, no new validation warning); the formats that are refused and
// the file that crashes Exiv2.

#include <string>

#include <exiv2/exiv2.hpp>

#include "imilib/imichildtask.h"
#include "tests/support/imagewrite_testutil.h"

using namespace imagewrite;

namespace {

using ImageWriteFormatTest = ImageWriteTest;

// ---- One change in every writable format --------------------------------------------------------

struct FormatCase {
    const char* file;   // in the corpus, or made by the test (see Prepare)
    const char* format; // for the messages
};

TEST_F(ImageWriteFormatTest, OneExifAndOneIptcChangeInEveryWritableFormat)
{
    if (!HasCorpus() || !HasTools())
        GTEST_SKIP() << "no corpus or no exiftool/exiv2";
    const FormatCase cases[] = {
        {"Reagan.jpg", "JPEG"}, {"Reagan.tiff", "TIFF"},          {"DNG.dng", "DNG"},
        {"made.nef", "NEF"},    {"CanonRaw.cr2", "CR2"},          {"ReaganSmallPng.png", "PNG"},
        {"Reagan.jp2", "JP2"},  {"Photoshop.psd", "PSD"},         {"made.pef", "PEF"},
        {"made.orf", "ORF"},    {"FurnaceCreekInn2.jpg", "JPEG"}, {"exiv2-canon-eos-20d.jpg", "JPEG"},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + c.file);
        const std::string name = c.file;
        fs::path original;
        if (name == "made.nef") {
            // The corpus NEF is a scanner file whose scan directory Exiv2 cannot
            // carry (refused, see below); exiv2 removes the pointer to it.
            original = CopyCorpus("Nikon.nef", name);
            Exiv2Modify(original, {QStringLiteral("del Exif.Nikon3.ScanIFD")});
        } else if (name == "made.pef") {
            // PEF is plain TIFF with a Pentax maker note: a TIFF under that name.
            original = CopyCorpus("ExifTool.tif", name);
        } else if (name == "made.orf") {
            // ORF is TIFF with its own magic number ("MMOR").
            original = CopyCorpus("ExifTool.tif", name);
            std::string bytes = testutil::ReadBytes(original.string());
            bytes[2] = 'O';
            bytes[3] = 'R';
            ASSERT_TRUE(testutil::WriteBytes(original.string(), bytes));
        } else {
            original = CopyCorpus(name);
        }
        const std::string originalBytes = testutil::ReadBytes(original.string());
        const auto before = testutil::ExiftoolTags(original);
        const auto warningsBefore = testutil::ExiftoolWarnings(original);

        CImiRef<CImiImage> image = Read(original);
        CImiRef<CImiMetadata> metadata = image->GetMetadata();
        ASSERT_TRUE(metadata);
        ASSERT_TRUE(metadata->SetValue(kArtist, Ascii("Orvella Tester")));
        ASSERT_TRUE(metadata->SetValue(kHeadline, Ascii("A headline")));
        const fs::path target = Path("out-" + name);
        ASSERT_EQ(image->WriteMetadata(target.string()), S_OK);
        image->Close();
        EXPECT_EQ(testutil::ReadBytes(original.string()), originalBytes) << "the original changed";

        const auto after = testutil::ExiftoolTags(target);
        EXPECT_EQ(after.count("IFD0:Artist") ? after.at("IFD0:Artist") : "", "Orvella Tester");
        EXPECT_EQ(after.count("IPTC:Headline") ? after.at("IPTC:Headline") : "", "A headline");
        for (const std::string& d :
             UnexpectedDifferences(before, after, {"IFD0:Artist", "IPTC:Headline", "File:CurrentIPTCDigest"}))
            ADD_FAILURE() << d;
        for (const std::string& w : NewWarnings(warningsBefore, testutil::ExiftoolWarnings(target), {}))
            ADD_FAILURE() << "new warning: " << w;
    }
}

// ---- Files that are not written -----------------------------------------------------------------

TEST_F(ImageWriteFormatTest, FormatsExiv2CannotWriteWithoutLossAreRefusedUntouched)
{
    if (!HasCorpus() || !HasTools())
        GTEST_SKIP() << "no corpus or no exiftool/exiv2";
    struct Case {
        const char* file;
        const char* as; // the copy's name; empty: the file's own
        const char* why;
    };
    const Case cases[] = {
        {"ExifTool.tif", "sony.arw", "ARW: a TIFF rewrite breaks Sony's private data"},
        {"ExifTool.tif", "sony.sr2", "SR2: likewise"},
        {"Minolta.mrw", "", "MRW: Exiv2 cannot write it"},
        {"FujiFilm.raf", "", "RAF: Exiv2 cannot write it"},
        {"CanonRaw.crw", "", "CRW: Exiv2 damages the Canon AF data and drops the XMP"},
        {"Olympus2.jpg", "", "Exiv2 rebuilds the Olympus maker note without its tags"},
        {"32-lens_data.jpeg", "", "Exiv2 misreads the Nikon shot info it rebuilt"},
        {"Nikon.nef", "", "Exiv2 leaves the Nikon scan directory behind"},
        {"issue_ghsa_496f_x7cq_cq39_poc.jpg", "", "an EPS file: no EXIF to write (and Exiv2 crashes on it)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.why);
        const fs::path original = CopyCorpus(c.file, c.as);
        const std::string bytes = testutil::ReadBytes(original.string());
        const QStringList entries = Entries(Dir());
        CImiRef<CImiImage> image = Read(original);
        ASSERT_TRUE(image->GetMetadata());
        image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester"));
        EXPECT_EQ(image->WriteMetadata(Path("out").string()), IMI_E_WRITE_NOT_SUPPORTED);
        image->Close();
        EXPECT_EQ(testutil::ReadBytes(original.string()), bytes);
        EXPECT_EQ(Entries(Dir()), entries);
    }
}

// A container the check cannot take apart is not written: it would see the
// metadata only, and a picture Exiv2 damaged would pass. A PGF file of our
// own (a header and stand-in image data Exiv2 copies without reading).
TEST_F(ImageWriteFormatTest, AContainerTheCheckCannotTakeApartIsRefused)
{
    std::string header = Bytes32(8) + Bytes32(8) + std::string{1, 0, 24, 3, 3, 8, 0, 0};
    const std::string pgf =
        "PGF6" + Bytes32(static_cast<std::uint32_t>(header.size())) + header + std::string(64, '\x11');
    const fs::path original = Path("photo.pgf");
    ASSERT_TRUE(testutil::WriteBytes(original.string(), pgf));
    const QStringList entries = Entries(Dir());
    CImiRef<CImiImage> image = Read(original);
    ASSERT_TRUE(image->GetMetadata());
    ASSERT_TRUE(image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester")));
    ExpectRefused(
        *image, Path("out.pgf"),
        "the program cannot check that a rewrite keeps the picture of this kind of file (image/pgf)");
    image->Close();
    EXPECT_EQ(testutil::ReadBytes(original.string()), pgf);
    EXPECT_EQ(Entries(Dir()), entries);
}

TEST_F(ImageWriteFormatTest, TheCrashFileCostsOnlyItsWrite)
{
    if (!HasCorpus())
        GTEST_SKIP() << "no corpus";
    const fs::path original = CopyCorpus("issue_ghsa_496f_x7cq_cq39_poc.jpg");
    const std::string bytes = testutil::ReadBytes(original.string());
    CImiRef<CImiImage> image = Read(original);
    EXPECT_TRUE(Failed(image->WriteMetadata(Path("out.jpg").string())));
    EXPECT_FALSE(fs::exists(Path("out.jpg")));

    // What the write isolates: Exiv2's own serialisation of this file dies in
    // the child, and this process goes on.
    Exiv2::Image* exiv2 = image->GetExiv2Image();
    ASSERT_NE(exiv2, nullptr);
    const ImiChildOutcome outcome = ImiRunChildTask(
        [exiv2] {
            exiv2->writeMetadata();
            return ImiChildReport{};
        },
        60000);
    EXPECT_EQ(outcome.status, ImiChildStatus::Crashed);
    image->Close();
    EXPECT_EQ(testutil::ReadBytes(original.string()), bytes);
}

} // namespace
