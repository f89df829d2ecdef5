// Faults of Exiv2 0.27 in the containers around the metadata that the write
// mends or refuses, one fixture each: maker-note previews, Photoshop's XMP,
// multi-picture JPEGs, JPEG 2000 header boxes and WebP files.

#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <QImageWriter>

#include "tests/support/imagewrite_testutil.h"

using namespace imagewrite;

namespace {

using ImageWriteContainerTest = ImageWriteTest;

// Exiv2 keeps a maker-note preview when the EXIF block is rebuilt; when the
// block outgrows its JPEG segment, Exiv2 drops previews over 32 KB, and the
// write is refused saying so. The EXIF segment of a Pentax JPEG of the
// corpus, on a small picture of our own.
TEST_F(ImageWriteContainerTest, AMakerNotePreviewFollowsItsNoteOrTheWriteIsRefused)
{
    if (!HasCorpus() || !HasTools())
        GTEST_SKIP() << "no corpus or no exiftool/exiv2";
    const std::string pentax = testutil::ReadBytes((kCorpus / "exiv2-bug884c.jpg").string());
    ASSERT_EQ(pentax.substr(20, 4), "\xFF\xE1\xCB\x08") << "the corpus file is not the one expected";
    const std::string exifSegment = pentax.substr(20, 2 + 0xCB08);
    const fs::path original = Path("pentax.jpg");
    ASSERT_TRUE(testutil::WriteBytes(
        original.string(), WithSegment(testutil::ReadBytes(MakeJpeg("plain.jpg").string()), exifSegment)));
    const std::string preview = BinaryTag(original, "PreviewImage");
    ASSERT_EQ(preview.size(), 38828u);

    CImiRef<CImiImage> image = Read(original);
    ASSERT_TRUE(image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester")));
    ASSERT_EQ(image->WriteMetadata(Path("artist.jpg").string()), S_OK);
    EXPECT_EQ(BinaryTag(Path("artist.jpg"), "PreviewImage"), preview);

    // 15,000 characters more do not fit beside the preview in one segment.
    ASSERT_TRUE(image->GetMetadata()->SetValue(kDescription, Ascii(std::string(15000, 'x').c_str())));
    ExpectRefused(
        *image, Path("long.jpg"),
        "the camera's preview image in the Pentax maker note would not fit in the file's EXIF segment "
        "(Exif.Pentax.PreviewOffset)");
}

// The older Nikon maker note ("Nikon1": a bare directory whose offsets count
// from the TIFF header) points with its tag 0x0011 at a preview directory that
// Exiv2 does not follow: a write that leaves the EXIF block in place keeps it,
// one that moves the maker note is refused.
TEST_F(ImageWriteContainerTest, AnOlderNikonPreviewIsNeverLeftBehind)
{
    if (!HasTools())
        GTEST_SKIP() << "no exiv2/exiftool";
    const std::string jpeg = testutil::ReadBytes(MakeJpeg("plain.jpg").string());
    const std::string make("NIKON CORPORATION\0", 18);
    const std::string artist("Somebody with a long name\0", 26);
    // Layout: header, IFD0 (Make, Artist, ExifTag), the EXIF directory with
    // the maker note, the preview directory, the preview.
    const auto ifd0 = [&](std::uint32_t exifAt) {
        return Directory({{0x010F, 2, 18, make}, {0x013B, 2, 26, artist}, {0x8769, 4, 1, Bytes32(exifAt)}},
                         8);
    };
    const std::size_t exifAt = 8 + ifd0(0).size();
    const auto makerNote = [&](std::uint32_t previewAt, std::size_t at) {
        return Directory({{0x0001, 7, 4, "0100"},
                          {0x0002, 3, 2, Bytes16(0) + Bytes16(100)},
                          {0x0011, 4, 1, Bytes32(previewAt)}},
                         at);
    };
    const std::size_t noteSize = makerNote(0, 0).size();
    const auto exif = [&](const std::string& note) {
        return Directory({{0x9000, 7, 4, "0220"}, {0x927C, 7, static_cast<std::uint32_t>(note.size()), note}},
                         exifAt);
    };
    const std::size_t noteAt = exifAt + 2 + 2 * 12 + 4;
    const std::size_t previewDirAt = exifAt + exif(std::string(noteSize, '\0')).size();
    const auto previewDir = [&](std::uint32_t jpegAt) {
        return Directory({{0x0103, 3, 1, Bytes16(6)},
                          {0x0201, 4, 1, Bytes32(jpegAt)},
                          {0x0202, 4, 1, Bytes32(static_cast<std::uint32_t>(jpeg.size()))}},
                         previewDirAt);
    };
    const std::size_t previewAt = previewDirAt + previewDir(0).size();
    const std::string tiff = "II*" + std::string(1, '\0') + Bytes32(8) +
                             ifd0(static_cast<std::uint32_t>(exifAt)) +
                             exif(makerNote(static_cast<std::uint32_t>(previewDirAt), noteAt)) +
                             previewDir(static_cast<std::uint32_t>(previewAt)) + jpeg;
    ASSERT_EQ(tiff.size(), previewAt + jpeg.size());
    const fs::path original = Path("nikon.jpg");
    ASSERT_TRUE(testutil::WriteBytes(original.string(),
                                     WithSegment(jpeg, Segment(0xE1, std::string("Exif\0\0", 6) + tiff))));
    ASSERT_EQ(BinaryTag(original, "PreviewImage"), jpeg) << "exiftool does not see the preview";

    // A shorter Artist fits where the old one was: nothing moves.
    CImiRef<CImiImage> image = Read(original);
    ASSERT_TRUE(image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester")));
    ASSERT_EQ(image->WriteMetadata(Path("in-place.jpg").string()), S_OK) << image->GetLastWriteProblem();
    EXPECT_EQ(BinaryTag(Path("in-place.jpg"), "PreviewImage"), jpeg);

    // A new tag makes Exiv2 rebuild the block and move the maker note.
    ASSERT_TRUE(image->GetMetadata()->SetValue(kDescription, Ascii("A description")));
    ExpectRefused(
        *image, Path("moved.jpg"),
        "the preview image of the older Nikon maker note would be left behind when the maker note moves "
        "(Exif.Nikon1.0x0011)");
}

// Exiv2 0.27's Photoshop writer serialises the XMP packet anew whatever it is
// asked (the toolkit renamed, rdf:about and xmpMM:InstanceID lost): the XMP
// resource nobody changed goes out byte for byte; a changed one is written.
TEST_F(ImageWriteContainerTest, APhotoshopFilesXmpNobodyChangedGoesOutByteForByte)
{
    if (!HasCorpus() || !HasTools())
        GTEST_SKIP() << "no corpus or no exiftool/exiv2";
    const fs::path original = CopyCorpus("Photoshop.psd");
    const std::string packet = BinaryTag(original, "XMP");
    ASSERT_FALSE(packet.empty());
    CImiRef<CImiImage> image = Read(original);
    ASSERT_TRUE(image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester")));
    ASSERT_EQ(image->WriteMetadata(Path("artist.psd").string()), S_OK) << image->GetLastWriteProblem();
    EXPECT_EQ(BinaryTag(Path("artist.psd"), "XMP"), packet);
    EXPECT_EQ(testutil::ExiftoolTags(Path("artist.psd")).at("IFD0:Artist"), "Orvella Tester");

    image = Read(original);
    image->CopyExifToXmp();
    ASSERT_EQ(image->WriteMetadata(Path("copied.psd").string()), S_OK) << image->GetLastWriteProblem();
    EXPECT_NE(BinaryTag(Path("copied.psd"), "XMP"), packet);
    EXPECT_EQ(testutil::ExiftoolTags(Path("copied.psd")).count("XMP-tiff:Orientation"), 1u);
}

// A multi-picture JPEG (APP2 "MPF") finds its further pictures, appended after
// the main one, by offsets from its own header: a rewrite may move the header
// and the pictures together, never apart. Exiv2 puts an XMP segment that came
// after the MPF segment before it: such a file is refused.
TEST_F(ImageWriteContainerTest, AMultiPictureJpegKeepsItsPicturesInReach)
{
    if (!HasTools())
        GTEST_SKIP() << "no exiv2/exiftool";
    const std::string main = testutil::ReadBytes(MakeJpeg("main.jpg").string());
    QImage small(16, 12, QImage::Format_RGB32);
    small.fill(qRgb(0, 200, 0));
    std::vector<std::uint8_t> encoded;
    ASSERT_TRUE(ImiEncodeJpeg(small, 80, encoded));
    const std::string second(encoded.begin(), encoded.end());
    // After the JFIF segment, as cameras write it.
    ASSERT_EQ(main.substr(2, 4), std::string("\xFF\xE0\0\x10", 4));
    const std::size_t at = 20;
    const auto build = [&](const std::string& after) {
        // The MP header after the marker, the length and "MPF\0"; its directory at 8.
        const auto index = [&](std::uint32_t secondAt) {
            const std::string entries =
                Bytes32(0x20030000) + Bytes32(static_cast<std::uint32_t>(main.size())) + Bytes32(0) +
                Bytes32(0) + Bytes32(0x00010001) + Bytes32(static_cast<std::uint32_t>(second.size())) +
                Bytes32(secondAt) + Bytes32(0);
            return "II*" + std::string(1, '\0') + Bytes32(8) +
                   Directory({{0xB000, 7, 4, "0100"}, {0xB001, 4, 1, Bytes32(2)}, {0xB002, 7, 32, entries}},
                             8);
        };
        const std::size_t segment = 4 + 4 + index(0).size();
        const std::size_t secondAt = segment - 8 + after.size() + main.size() - at;
        return main.substr(0, at) + Segment(0xE2, "MPF" + std::string(1, '\0') + index(secondAt)) + after +
               main.substr(at) + second;
    };
    const std::string xmp = Segment(
        0xE1,
        std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
            R"(<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">)"
            R"(<rdf:Description rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/" dc:format="image/jpeg"/>)"
            R"(</rdf:RDF></x:xmpmeta>)");
    const fs::path plain = Path("mpf.jpg");
    const fs::path withXmp = Path("mpf-xmp.jpg");
    ASSERT_TRUE(testutil::WriteBytes(plain.string(), build({})));
    ASSERT_TRUE(testutil::WriteBytes(withXmp.string(), build(xmp)));
    ASSERT_EQ(BinaryTag(plain, "MPImage2:PreviewImage"), second)
        << "exiftool does not see the second picture";
    ASSERT_EQ(BinaryTag(withXmp, "MPImage2:PreviewImage"), second);

    CImiRef<CImiImage> image = Read(plain);
    ASSERT_TRUE(image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester")));
    ASSERT_EQ(image->WriteMetadata(Path("out.jpg").string()), S_OK) << image->GetLastWriteProblem();
    EXPECT_EQ(BinaryTag(Path("out.jpg"), "MPImage2:PreviewImage"), second);

    image = Read(withXmp);
    ASSERT_TRUE(image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester")));
    ExpectRefused(*image, Path("out-xmp.jpg"),
                  "the pictures after the main one (a multi-picture file) would be lost (APP2 MPF)");
}

// Exiv2 0.27 rewrites the header box of a JPEG 2000 file from what it knows:
// the boxes after the colour box "colr" (capture and display resolution)
// would be dropped and the colour space replaced. The header box stays as it was.
TEST_F(ImageWriteContainerTest, AJpeg2000HeaderKeepsEveryBox)
{
    if (!HasCorpus() || !HasTools())
        GTEST_SKIP() << "no corpus or no exiftool/exiv2";
    std::string jp2 = testutil::ReadBytes((kCorpus / "Reagan.jp2").string());
    ASSERT_EQ(jp2.substr(36, 4), "jp2h");
    const std::uint32_t headerSize = ReadU32(jp2.data() + 32, IMI_BIG_ENDIAN);
    // A capture resolution of 300 per metre both ways, and a greyscale colour space.
    const std::string resolution = Bytes32(18, true) + "resc" + Bytes16(300, true) + Bytes16(1, true) +
                                   Bytes16(300, true) + Bytes16(1, true) + std::string(2, '\0');
    const std::string res =
        Bytes32(static_cast<std::uint32_t>(8 + resolution.size()), true) + "res " + resolution;
    std::string header = jp2.substr(32, headerSize) + res;
    header.replace(0, 4, Bytes32(static_cast<std::uint32_t>(header.size()), true));
    const std::size_t colour = header.find("colr");
    ASSERT_NE(colour, std::string::npos);
    header.replace(colour + 4 + 3, 4, Bytes32(17, true));
    jp2.replace(32, headerSize, header);
    const fs::path original = Path("header.jp2");
    ASSERT_TRUE(testutil::WriteBytes(original.string(), jp2));
    ASSERT_EQ(testutil::ExiftoolTags(original).at("Jpeg2000:CaptureXResolution"), "300");

    CImiRef<CImiImage> image = Read(original);
    ASSERT_TRUE(image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester")));
    ASSERT_EQ(image->WriteMetadata(Path("out.jp2").string()), S_OK) << image->GetLastWriteProblem();
    EXPECT_EQ(testutil::ReadBytes(Path("out.jp2").string()).substr(32, header.size()), header);
    const auto after = testutil::ExiftoolTags(Path("out.jp2"));
    EXPECT_EQ(after.at("Jpeg2000:CaptureXResolution"), "300");
    EXPECT_EQ(after.at("IFD0:Artist"), "Orvella Tester");
}

// The chunks of a WebP file other than its metadata (EXIF, XMP) and its
// extended header, in order: type and bytes.
std::vector<std::pair<std::string, std::string>> WebPPictureChunks(const std::string& file)
{
    std::vector<std::pair<std::string, std::string>> chunks;
    if (file.size() < 12 || file.compare(0, 4, "RIFF") != 0 || file.compare(8, 4, "WEBP") != 0)
        return chunks;
    std::size_t pos = 12;
    while (file.size() - pos >= 8) {
        const std::string type = file.substr(pos, 4);
        const std::size_t length = ReadU32(file.data() + pos + 4, IMI_LITTLE_ENDIAN);
        if (length > file.size() - pos - 8) {
            chunks.emplace_back("cut", file.substr(pos));
            break;
        }
        if (type != "EXIF" && type != "XMP " && type != "VP8X")
            chunks.emplace_back(type, file.substr(pos + 8, length));
        pos += 8 + length + length % 2;
    }
    return chunks;
}

// A WebP file is written by its content, whatever its name (a web download
// saved as ".jpg"): Exiv2 writes it in its own way, and the picture's chunks
// come back byte for byte and decode to the same pixels; exiftool reads the
// new tag and its size and finds nothing to warn about.
TEST_F(ImageWriteContainerTest, AWebPUnderAnyNameKeepsItsPicture)
{
    if (!HasTools())
        GTEST_SKIP() << "no exiftool/exiv2";
    if (!QImageWriter::supportedImageFormats().contains("webp"))
        GTEST_SKIP() << "Qt cannot write WebP here (qt6-image-formats-plugins)";
    struct Case {
        const char* name;
        bool alpha;
        int quality; // 100: lossless
    };
    const Case cases[] = {
        {"lossy.jpg", false, 80},          // the simple form: one VP8 chunk
        {"lossless-alpha.jpg", true, 100}, // one VP8L chunk
        {"lossy-alpha.webp", true, 80},    // an extended header, alpha and VP8 chunks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(40, 30, c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgba(x * 6, y * 8, (x * y) & 255, c.alpha ? 100 + x : 255));
        const fs::path original = Path(c.name);
        ASSERT_TRUE(picture.save(testutil::Q(original), "WEBP", c.quality));
        const std::string bytes = testutil::ReadBytes(original.string());
        const auto before = testutil::ExiftoolTags(original);

        fs::path from = original;
        for (const char* artist : {"Orvella Tester", "Second Writer"}) {
            CImiRef<CImiImage> image = Read(from);
            ASSERT_TRUE(image->GetMetadata()->SetValue(kArtist, Ascii(artist)));
            const fs::path target = Path(std::string("out-") + artist[0] + "-" + c.name);
            ASSERT_EQ(image->WriteMetadata(target.string()), S_OK) << image->GetLastWriteProblem();
            image->Close();
            const std::string written = testutil::ReadBytes(target.string());
            EXPECT_EQ(WebPPictureChunks(written), WebPPictureChunks(bytes));
            QImage back;
            ASSERT_TRUE(back.load(testutil::Q(target), "WEBP"));
            QImage first;
            ASSERT_TRUE(first.load(testutil::Q(original), "WEBP"));
            EXPECT_EQ(back, first);
            const auto after = testutil::ExiftoolTags(target);
            EXPECT_EQ(after.count("IFD0:Artist") ? after.at("IFD0:Artist") : "", artist);
            for (const char* tag : {"RIFF:ImageWidth", "RIFF:ImageHeight"})
                EXPECT_EQ(after.count(tag) ? after.at(tag) : "", before.count(tag) ? before.at(tag) : "-");
            WarningAllowance allow;
            allow.exifCreated = true;
            for (const std::string& w :
                 NewWarnings(testutil::ExiftoolWarnings(original), testutil::ExiftoolWarnings(target), allow))
                ADD_FAILURE() << "new warning: " << w;
            from = target;
        }
        EXPECT_EQ(testutil::ReadBytes(original.string()), bytes) << "the original changed";
    }
}

} // namespace
