// Writing IPTC back: datasets nobody edited keep their bytes, the block and
// Photoshop's digest of it, two blocks of a TIFF, repeated datasets, and the
// character sets. Checked with exiftool and exiv2.

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QByteArray>

#include "tests/support/exiv2_testutil.h"
#include "tests/support/imagewrite_testutil.h"

using namespace imagewrite;

namespace {

using ImageWriteIptcTest = ImageWriteTest;

// A TIFF file with one more IFD0 entry: IFD0 copied to the end of the file
// with it, the header pointed there.
std::string WithIfd0Entry(std::string tiff, const Entry& entry)
{
    const bool big = tiff[0] == 'M';
    const auto u16 = [&](std::size_t at) {
        return ReadU16(tiff.data() + at, big ? IMI_BIG_ENDIAN : IMI_LITTLE_ENDIAN);
    };
    const auto u32 = [&](std::size_t at) {
        return ReadU32(tiff.data() + at, big ? IMI_BIG_ENDIAN : IMI_LITTLE_ENDIAN);
    };
    const std::size_t ifd = u32(4);
    const std::size_t n = u16(ifd);
    std::vector<std::string> entries;
    for (std::size_t i = 0; i < n; ++i)
        entries.push_back(tiff.substr(ifd + 2 + 12 * i, 12));
    const std::string next = tiff.substr(ifd + 2 + 12 * n, 4);
    tiff.resize(tiff.size() + tiff.size() % 2);
    const std::size_t valueAt = tiff.size();
    tiff += entry.value + std::string(entry.value.size() % 2, '\0');
    std::string added = Bytes16(entry.tag, big) + Bytes16(entry.type, big) + Bytes32(entry.count, big) +
                        Bytes32(static_cast<std::uint32_t>(valueAt), big);
    entries.push_back(added);
    std::sort(entries.begin(), entries.end(), [&](const std::string& a, const std::string& b) {
        return ReadU16(a.data(), big ? IMI_BIG_ENDIAN : IMI_LITTLE_ENDIAN) <
               ReadU16(b.data(), big ? IMI_BIG_ENDIAN : IMI_LITTLE_ENDIAN);
    });
    const std::size_t newIfd = tiff.size();
    tiff += Bytes16(static_cast<std::uint16_t>(entries.size()), big);
    for (const std::string& e : entries)
        tiff += e;
    tiff += next;
    tiff.replace(4, 4, Bytes32(static_cast<std::uint32_t>(newIfd), big));
    return tiff;
}

// Exiv2 reads an IPTC time without zone ("101500") and would write it with
// "+0000"; a dataset that was not edited keeps its stored bytes.
TEST_F(ImageWriteIptcTest, IptcDatasetsThatWereNotEditedKeepTheirBytes)
{
    if (!HasTools())
        GTEST_SKIP() << "no exiv2/exiftool";
    const std::string datasets = Dataset(2, 0, std::string("\0\4", 2)) + Dataset(2, 25, "one") +
                                 Dataset(2, 25, "two") + Dataset(2, 55, "20240102") +
                                 Dataset(2, 60, "101500") + Dataset(2, 63, "235959");
    const fs::path original = Path("times.jpg");
    ASSERT_TRUE(testutil::WriteBytes(
        original.string(),
        WithSegment(testutil::ReadBytes(MakeJpeg("plain.jpg").string()),
                    Segment(0xED, std::string("Photoshop 3.0\0", 14) + IptcResource(datasets)))));
    CImiRef<CImiImage> image = Read(original);
    CImiMetadata& metadata = *image->GetMetadata();
    ASSERT_TRUE(metadata.SetValue(kArtist, Ascii("Orvella Tester")));
    const ImiMetadataPosition first = metadata.FindItem(kKeywords);
    ASSERT_NE(first, IMI_NO_POSITION);
    metadata.GetAt(metadata.FindItem(kKeywords, first))->SetValue(Ascii("zwei"));
    ASSERT_EQ(image->WriteMetadata(Path("out.jpg").string()), S_OK) << image->GetLastWriteProblem();

    const auto after = testutil::ExiftoolTags(Path("out.jpg"));
    EXPECT_EQ(after.at("IPTC:TimeCreated"), "10:15:00");
    EXPECT_EQ(after.at("IPTC:DigitalCreationTime"), "23:59:59");
    EXPECT_EQ(after.at("IPTC:DateCreated"), "2024:01:02");
    EXPECT_EQ(testutil::ExiftoolList(Path("out.jpg"), "Keywords"), (QStringList{"one", "zwei"}));
}

// A TIFF file may keep IPTC twice: in its IPTCNAA tag and among the Photoshop
// resources of its ImageResources tag. Exiv2 writes what it read from the
// first into both: two copies stay in step, a second block that said
// something else would be lost, and the write is refused.
TEST_F(ImageWriteIptcTest, TwoIptcBlocksOfATiffStayInStepOrTheWriteIsRefused)
{
    if (!HasCorpus() || !HasTools())
        GTEST_SKIP() << "no corpus or no exiftool/exiv2";
    const std::string other =
        IptcResource(Dataset(2, 0, std::string("\0\4", 2)) + Dataset(2, 120, "Caption in the second block") +
                     Dataset(2, 25, "second"));

    // Two copies: exiv2 puts what the IPTCNAA tag holds into the resources it sets.
    const fs::path copies = CopyCorpus("ExifTool.tif", "copies.tif");
    QString bytes;
    for (unsigned char c : other)
        bytes += QString::number(c) + QLatin1Char(' ');
    Exiv2Modify(copies, {QStringLiteral("set Exif.Image.ImageResources Undefined ") + bytes.trimmed()});
    ASSERT_EQ(testutil::ExiftoolTags(copies).at("IPTC2:Keywords"),
              testutil::ExiftoolTags(copies).at("IPTC:Keywords"));
    CImiRef<CImiImage> image = Read(copies);
    image->GetMetadata()->AddItem(kKeywords, Ascii("added"));
    ASSERT_EQ(image->WriteMetadata(Path("copies-out.tif").string()), S_OK) << image->GetLastWriteProblem();
    const auto after = testutil::ExiftoolTags(Path("copies-out.tif"));
    EXPECT_EQ(after.at("IPTC:Keywords"), R"(["exiftool","test","picture","added"])");
    EXPECT_EQ(after.at("IPTC2:Keywords"), after.at("IPTC:Keywords"));

    // Another block: it stays as it is while IPTC is not edited; an edit of
    // IPTC would lose its caption.
    const fs::path different = Path("different.tif");
    ASSERT_TRUE(testutil::WriteBytes(
        different.string(), WithIfd0Entry(testutil::ReadBytes((kCorpus / "ExifTool.tif").string()),
                                          {0x8649, 7, static_cast<std::uint32_t>(other.size()), other})));
    ASSERT_EQ(testutil::ExiftoolTags(different).at("IPTC2:Caption-Abstract"), "Caption in the second block");
    image = Read(different);
    ASSERT_TRUE(image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester")));
    ASSERT_EQ(image->WriteMetadata(Path("different-artist.tif").string()), S_OK)
        << image->GetLastWriteProblem();
    EXPECT_EQ(testutil::ExiftoolTags(Path("different-artist.tif")).at("IPTC2:Caption-Abstract"),
              "Caption in the second block");
    image->GetMetadata()->AddItem(kKeywords, Ascii("added"));
    ExpectRefused(*image, Path("different-out.tif"),
                  "the IPTC data in Photoshop's resources would be lost (Exif.Image.ImageResources)");
}

// Exiv2 0.27 encodes the IPTC block anew on every write: it drops a repeated
// dataset it does not take (a second 1:90, a second object name) and padding
// inside the block, and splits the Photoshop resources over APP13 segments its
// own way. A block nobody edited goes out as it was stored, so its digest
// (exiftool's CurrentIPTCDigest, Photoshop's 0x0425) still holds; resources
// spread over two segments stay whole. Edited, such a block keeps its
// repeated datasets.
TEST_F(ImageWriteIptcTest, AnIptcBlockNobodyEditedGoesOutByteForByte)
{
    if (!HasTools())
        GTEST_SKIP() << "no exiv2/exiftool";
    const std::string datasets = Dataset(1, 90, "\x1B%G") + Dataset(1, 90, "\x1B%G") +
                                 Dataset(2, 0, std::string("\0\4", 2)) + Dataset(2, 5, "first name") +
                                 Dataset(2, 5, "second name") + Dataset(2, 25, "one") +
                                 Dataset(2, 25, "two") + std::string(1, '\0');
    // A profile larger than a segment, the IPTC block after it.
    std::string profile(70000, '\0');
    for (std::size_t i = 0; i < profile.size(); ++i)
        profile[i] = static_cast<char>(i * 7);
    profile.replace(0, 4, Bytes32(static_cast<std::uint32_t>(profile.size()), true));
    const std::string resources = PhotoshopResource(0x040F, profile) + IptcResource(datasets) +
                                  PhotoshopResource(0x0425, Md5(datasets));
    const std::string id("Photoshop 3.0\0", 14);
    const fs::path made = Path("split.jpg");
    ASSERT_TRUE(
        testutil::WriteBytes(made.string(), WithSegment(testutil::ReadBytes(MakeJpeg("plain.jpg").string()),
                                                        Segment(0xED, id + resources.substr(0, 60000)) +
                                                            Segment(0xED, id + resources.substr(60000)))));
    std::vector<fs::path> files = {made};
    if (HasCorpus())
        files.insert(files.end(), {CopyCorpus("Reagan.jpg"), CopyCorpus("GPS.jpg")});
    for (const fs::path& original : files) {
        SCOPED_TRACE(original.filename().string());
        const auto before = testutil::ExiftoolTags(original);
        ASSERT_TRUE(before.count("File:CurrentIPTCDigest"));
        const std::string profileBefore = BinaryTag(original, "ICC_Profile");
        const bool exifCreated = !before.count("File:ExifByteOrder");
        CImiRef<CImiImage> image = Read(original);
        ASSERT_TRUE(image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester")));
        const fs::path target = Path("out-" + original.filename().string());
        ASSERT_EQ(image->WriteMetadata(target.string()), S_OK) << image->GetLastWriteProblem();
        const auto after = testutil::ExiftoolTags(target);
        EXPECT_EQ(after.at("IFD0:Artist"), "Orvella Tester");
        for (const std::string& d :
             UnexpectedDifferences(before, after, {"IFD0:Artist", "File:ExifByteOrder"}))
            ADD_FAILURE() << d;
        EXPECT_TRUE(BinaryTag(target, "ICC_Profile") == profileBefore);
        WarningAllowance allow;
        allow.exifCreated = exifCreated;
        for (const std::string& w :
             NewWarnings(testutil::ExiftoolWarnings(original), testutil::ExiftoolWarnings(target), allow))
            ADD_FAILURE() << "new warning: " << w;
    }
    EXPECT_TRUE(BinaryTag(Path("out-split.jpg"), "ICC_Profile") == profile);
    EXPECT_EQ(testutil::ExiftoolTags(Path("out-split.jpg")).at("File:CurrentIPTCDigest"),
              QByteArray::fromStdString(Md5(datasets)).toHex().toStdString());

    CImiRef<CImiImage> image = Read(made);
    ASSERT_TRUE(image->GetMetadata()->SetValue(kHeadline, Ascii("A headline")));
    ASSERT_EQ(image->WriteMetadata(Path("edited.jpg").string()), S_OK) << image->GetLastWriteProblem();
    for (const char* tag : {"IPTC:CodedCharacterSet", "IPTC:ObjectName", "IPTC:Headline"}) {
        const QString all = QString::fromUtf8(testutil::RunTool(
            "exiftool", {QStringLiteral("-a"), QStringLiteral("-s3"),
                         QStringLiteral("-") + QString::fromUtf8(tag), testutil::Q(Path("edited.jpg"))}));
        EXPECT_EQ(all.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(),
                  std::strcmp(tag, "IPTC:Headline") ? 2 : 1)
            << tag;
    }
}

// Photoshop keeps the digest of the IPTC block it wrote (resource 0x0425);
// when it no longer matches, readers take the XMP for out of date. A digest
// that matched the block before the write matches the new block; one that
// was already stale stays as it was.
TEST_F(ImageWriteIptcTest, PhotoshopsIptcDigestFollowsTheBlockWhenItWasCurrent)
{
    if (!HasCorpus() || !HasTools())
        GTEST_SKIP() << "no corpus or no exiftool/exiv2";
    const char* const kNotCurrent = "IPTCDigest is not current. XMP may be out of sync";
    std::string stale = testutil::ReadBytes((kCorpus / "Reagan.jpg").string());
    const std::size_t digest = stale.find("8BIM" + Bytes16(0x0425, true));
    ASSERT_NE(digest, std::string::npos);
    stale.replace(digest + 12, 16, std::string(16, '\x11'));
    ASSERT_TRUE(testutil::WriteBytes(Path("stale.jpg").string(), stale));
    struct Case {
        fs::path file;
        bool current;
    };
    const Case cases[] = {
        {CopyCorpus("Reagan.jpg"), true}, {CopyCorpus("Photoshop.psd"), true}, {Path("stale.jpg"), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        const auto before = testutil::ExiftoolTags(c.file);
        ASSERT_EQ(before.at("Photoshop:IPTCDigest") == before.at("File:CurrentIPTCDigest"), c.current);
        EXPECT_EQ(testutil::ExiftoolWarnings(c.file).count(kNotCurrent), c.current ? 0u : 1u);
        CImiRef<CImiImage> image = Read(c.file);
        ASSERT_TRUE(image->GetMetadata()->SetValue(kHeadline, Ascii("A headline")));
        const fs::path target = Path("out-" + c.file.filename().string());
        ASSERT_EQ(image->WriteMetadata(target.string()), S_OK) << image->GetLastWriteProblem();
        const auto after = testutil::ExiftoolTags(target);
        EXPECT_NE(after.at("File:CurrentIPTCDigest"), before.at("File:CurrentIPTCDigest"));
        if (c.current)
            EXPECT_EQ(after.at("Photoshop:IPTCDigest"), after.at("File:CurrentIPTCDigest"));
        else
            EXPECT_EQ(after.at("Photoshop:IPTCDigest"), before.at("Photoshop:IPTCDigest"));
        EXPECT_EQ(testutil::ExiftoolWarnings(target).count(kNotCurrent), c.current ? 0u : 1u);
    }
}

// ---- Repeated datasets --------------------------------------------------------------------------

TEST_F(ImageWriteIptcTest, RepeatedDatasetsAreMatchedInOrder)
{
    if (!HasTools())
        GTEST_SKIP() << "no exiv2/exiftool";
    const fs::path original = MakeJpeg("photo.jpg");
    Exiv2Modify(original, {QStringLiteral("add Iptc.Application2.Keywords K1"),
                           QStringLiteral("add Iptc.Application2.Keywords K2"),
                           QStringLiteral("add Iptc.Application2.Keywords K3")});
    auto keywordEntries = [](CImiImage& image) {
        std::vector<CImiMetadataItem*> items;
        CImiMetadata& m = *image.GetMetadata();
        for (ImiMetadataPosition p = m.FindItem(kKeywords); p != IMI_NO_POSITION;
             p = m.FindItem(kKeywords, p))
            items.push_back(m.GetAt(p));
        return items;
    };
    struct Case {
        const char* name;
        void (*change)(std::vector<CImiMetadataItem*>&, CImiMetadata&);
        QStringList expected;
    };
    const Case cases[] = {
        {"unchanged",
         [](std::vector<CImiMetadataItem*>&, CImiMetadata&) {},
         {QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3")}},
        {"second changed",
         [](std::vector<CImiMetadataItem*>& k, CImiMetadata&) { k[1]->SetValue(Ascii("X")); },
         {QStringLiteral("K1"), QStringLiteral("X"), QStringLiteral("K3")}},
        {"second removed",
         [](std::vector<CImiMetadataItem*>& k, CImiMetadata&) { k[1]->SetValue(CImiRef<CImiVar>()); },
         {QStringLiteral("K1"), QStringLiteral("K3")}},
        {"first removed, third changed",
         [](std::vector<CImiMetadataItem*>& k, CImiMetadata&) {
             k[0]->SetValue(CImiRef<CImiVar>());
             k[2]->SetValue(Ascii("Z"));
         },
         {QStringLiteral("K2"), QStringLiteral("Z")}},
        {"fourth added",
         [](std::vector<CImiMetadataItem*>&, CImiMetadata& m) { m.AddItem(kKeywords, Ascii("K4")); },
         {QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3"), QStringLiteral("K4")}},
        {"all marked modified (an import)",
         [](std::vector<CImiMetadataItem*>&, CImiMetadata& m) { m.SetAllModified(true); },
         {QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3")}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImiRef<CImiImage> image = Read(original);
        std::vector<CImiMetadataItem*> keywords = keywordEntries(*image);
        ASSERT_EQ(keywords.size(), 3u);
        c.change(keywords, *image->GetMetadata());
        const fs::path target = Path("out" + std::to_string(++n) + ".jpg");
        ASSERT_TRUE(Succeeded(image->WriteMetadata(target.string())));
        EXPECT_EQ(testutil::ExiftoolList(target, "Keywords"), c.expected);
    }
}

// A second datum of a dataset that does not repeat (an import with two rows
// of ObjectName) cannot be stored: the write says so instead of leaving it
// out and answering that all went well. A datum the same write removes makes
// room for another.
TEST_F(ImageWriteIptcTest, ASecondDatumOfADatasetThatDoesNotRepeatIsRefused)
{
    if (!HasTools())
        GTEST_SKIP() << "no exiftool/exiv2";
    const fs::path original = MakeJpeg("photo.jpg");
    Exiv2Modify(original, {QStringLiteral("set Iptc.Application2.ObjectName Title")});
    const std::string bytes = testutil::ReadBytes(original.string());
    struct Case {
        const char* name;
        void (*change)(CImiMetadata&);
        const char* problem; // empty: written
        QStringList expected;
    };
    const Case cases[] = {
        {"changed",
         [](CImiMetadata& m) { m.SetValue(kObjectName, Ascii("New")); },
         "",
         {QStringLiteral("New")}},
        {"a second added",
         [](CImiMetadata& m) { m.AddItem(kObjectName, Ascii("Another")); },
         "a second value of the IPTC dataset Object Name cannot be stored: it holds one only "
         "(Iptc.Application2.ObjectName)",
         {}},
        {"a second and a third added",
         [](CImiMetadata& m) {
             m.AddItem(kObjectName, Ascii("Another"));
             m.AddItem(kObjectName, Ascii("A third"));
         },
         "a second value of the IPTC dataset Object Name cannot be stored: it holds one only "
         "(Iptc.Application2.ObjectName), and 1 more change cannot be stored either",
         {}},
        {"the first removed, a second added",
         [](CImiMetadata& m) {
             m.GetAt(m.FindItem(kObjectName))->SetValue(CImiRef<CImiVar>());
             m.AddItem(kObjectName, Ascii("Another"));
         },
         "",
         {QStringLiteral("Another")}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImiRef<CImiImage> image = Read(original);
        c.change(*image->GetMetadata());
        const fs::path target = Path("out" + std::to_string(++n) + ".jpg");
        if (*c.problem) {
            ExpectRefused(*image, target, c.problem);
        } else {
            ASSERT_EQ(image->WriteMetadata(target.string()), S_OK) << image->GetLastWriteProblem();
            EXPECT_EQ(testutil::ExiftoolList(target, "ObjectName"), c.expected);
        }
        image->Close();
    }
    EXPECT_EQ(testutil::ReadBytes(original.string()), bytes);
}

// ---- IPTC character sets ------------------------------------------------------------------------

// The IPTC datums of a file apart from those with the given keys.
std::vector<std::string> IptcBytesExcept(const fs::path& file, const std::set<std::string>& keys)
{
    std::vector<std::string> datums = testutil::IptcDatumBytes(file);
    std::erase_if(datums, [&](const std::string& d) { return keys.count(d.substr(0, d.find('='))) > 0; });
    return datums;
}

std::string Tag(const std::map<std::string, std::string>& tags, const char* key)
{
    const auto it = tags.find(key);
    return it != tags.end() ? it->second : "<none>";
}

constexpr ImiTagId kByline = 0x03020050;
constexpr ImiTagId kCity = 0x0302005A;
constexpr ImiTagId kCodedCharacterSet = 0x0301005A;
const std::string kUtf8Declaration = "Iptc.Envelope.CharacterSet=\x1b%G";

// Text that is not ASCII goes out as UTF-8 and the block declares it (1:90);
// ASCII text adds no declaration. exiftool honours the declaration (and
// reads undeclared IPTC as Latin-1); exiv2 prints the bytes.
TEST_F(ImageWriteIptcTest, NonAsciiIptcTextIsWrittenAsDeclaredUtf8)
{
    if (!HasTools())
        GTEST_SKIP() << "no exiv2/exiftool";
    const struct {
        const char* name;
        const char* byline;
        bool declared;
    } cases[] = {
        {"umlaut", "M\xC3\xBCller", true},
        {"ascii", "Mueller", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path original = MakeJpeg(std::string(c.name) + ".jpg");
        CImiRef<CImiImage> image = Read(original);
        ASSERT_TRUE(image->GetMetadata()->SetValue(kByline, Ascii(c.byline)));
        const fs::path target = Path(std::string("out-") + c.name + ".jpg");
        ASSERT_EQ(image->WriteMetadata(target.string()), S_OK);

        const auto tags = testutil::ExiftoolTags(target);
        EXPECT_EQ(Tag(tags, "IPTC:By-line"), c.byline);
        EXPECT_EQ(Tag(tags, "IPTC:CodedCharacterSet"), c.declared ? "UTF8" : "<none>");
        const QString listing =
            QString::fromUtf8(testutil::RunTool("exiv2", {QStringLiteral("-pi"), testutil::Q(target)}));
        EXPECT_TRUE(listing.contains(QString::fromUtf8(c.byline))) << listing.toStdString();
        EXPECT_EQ(listing.contains(QStringLiteral("Iptc.Envelope.CharacterSet")), c.declared);
        EXPECT_EQ(Text(Read(target)->GetMetadata()->GetValue(kByline)), c.byline);
    }
}

// An old block without declaration that holds Latin-1 (Windows-1252) text
// is never mixed with UTF-8: a new text goes in as Windows-1252 when every
// character has a byte there, leaving every other dataset as it was;
// otherwise the whole block becomes UTF-8 and declares it.
TEST_F(ImageWriteIptcTest, Latin1IptcIsNeverMixedWithUtf8)
{
    if (!HasCorpus() || !HasTools())
        GTEST_SKIP() << "no corpus or no exiv2/exiftool";
    const fs::path original = CopyCorpus("exiv2-bug501.jpg");
    const std::string caption = "Portr\xC3\xA4tt p\xC3\xA5 Eva";
    ASSERT_EQ(Tag(testutil::ExiftoolTags(original), "IPTC:Caption-Abstract"), caption);
    const std::vector<std::string> before = testutil::IptcDatumBytes(original);
    {
        CImiRef<CImiImage> image = Read(original);
        EXPECT_EQ(Text(image->GetMetadata()->GetValue(kCity)), "G\xC3\xB6teborg");
        ASSERT_TRUE(image->GetMetadata()->SetValue(kCity, Ascii("M\xC3\xBCnchen")));
        ASSERT_EQ(image->WriteMetadata(Path("latin1.jpg").string()), S_OK);
        EXPECT_EQ(IptcBytesExcept(Path("latin1.jpg"), {"Iptc.Application2.City"}),
                  IptcBytesExcept(original, {"Iptc.Application2.City"}));
        const std::vector<std::string> after = testutil::IptcDatumBytes(Path("latin1.jpg"));
        EXPECT_NE(std::find(after.begin(), after.end(), "Iptc.Application2.City=M\xFCnchen"), after.end());
        const auto tags = testutil::ExiftoolTags(Path("latin1.jpg"));
        EXPECT_EQ(Tag(tags, "IPTC:City"), "M\xC3\xBCnchen");
        EXPECT_EQ(Tag(tags, "IPTC:Caption-Abstract"), caption);
        EXPECT_EQ(Tag(tags, "IPTC:CodedCharacterSet"), "<none>");
        EXPECT_EQ(Text(Read(Path("latin1.jpg"))->GetMetadata()->GetValue(kCity)), "M\xC3\xBCnchen");
    }
    {
        // "Łódź" has no Windows-1252 bytes: every text becomes UTF-8.
        CImiRef<CImiImage> image = Read(original);
        ASSERT_TRUE(image->GetMetadata()->SetValue(kCity, Ascii("\xC5\x81\xC3\xB3\x64\xC5\xBA")));
        ASSERT_EQ(image->WriteMetadata(Path("utf8.jpg").string()), S_OK);
        const std::vector<std::string> after = testutil::IptcDatumBytes(Path("utf8.jpg"));
        EXPECT_NE(std::find(after.begin(), after.end(), kUtf8Declaration), after.end());
        for (const std::string& d : after)
            EXPECT_TRUE(IsValidUtf8(d)) << d;
        const auto tags = testutil::ExiftoolTags(Path("utf8.jpg"));
        EXPECT_EQ(Tag(tags, "IPTC:City"), "\xC5\x81\xC3\xB3\x64\xC5\xBA");
        EXPECT_EQ(Tag(tags, "IPTC:Caption-Abstract"), caption);
        EXPECT_EQ(Tag(tags, "IPTC:Province-State"), "V\xC3\xA4stra G\xC3\xB6taland");
        // Our reading of every other text is unchanged.
        const auto texts = [](const fs::path& file) {
            std::vector<std::pair<ImiTagId, std::string>> list;
            const CImiRef<CImiMetadata> metadata = Read(file)->GetMetadata();
            for (const CImiMetadataItem& item : metadata->GetItems())
                if (GetTagIdFamily(item.GetId()) == IMI_FAMILY_IPTC && item.GetId() != kCity &&
                    item.GetId() != kCodedCharacterSet)
                    list.emplace_back(item.GetId(), Text(item.GetValue()));
            return list;
        };
        EXPECT_EQ(texts(Path("utf8.jpg")), texts(original));
    }
    {
        // An import stores every entry again: the file keeps its bytes.
        CImiRef<CImiImage> image = Read(original);
        image->GetMetadata()->SetAllModified(true);
        ASSERT_TRUE(Succeeded(image->WriteMetadata(Path("again.jpg").string())));
        EXPECT_EQ(testutil::IptcDatumBytes(Path("again.jpg")), before);
    }
}

// A block that declares UTF-8 gets UTF-8 and keeps its one declaration; a
// block declaring another set takes ASCII texts only, and the write that
// would put other text into it is refused with its reason.
TEST_F(ImageWriteIptcTest, DeclaredIptcCharacterSetsAreKept)
{
    if (!HasTools())
        GTEST_SKIP() << "no exiv2/exiftool";
    const struct {
        const char* name;
        const char* declaration;
        const char* city;
        HRESULT result;
    } cases[] = {
        {"utf8", "\x1b%G", "M\xC3\xBCnchen", S_OK},
        {"iso8859-1", "\x1b.A", "Munich", S_OK},
        {"iso8859-1-umlaut", "\x1b.A", "M\xC3\xBCnchen", IMI_E_WRITE_NOT_SUPPORTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path original = MakeJpeg(std::string(c.name) + ".jpg");
        Exiv2Modify(original,
                    {QStringLiteral("set Iptc.Envelope.CharacterSet ") + QString::fromUtf8(c.declaration),
                     QStringLiteral("set Iptc.Application2.Headline News")});
        CImiRef<CImiImage> image = Read(original);
        ASSERT_TRUE(image->GetMetadata()->SetValue(kCity, Ascii(c.city)));
        const fs::path target = Path(std::string("out-") + c.name + ".jpg");
        ASSERT_EQ(image->WriteMetadata(target.string()), c.result);
        if (Failed(c.result)) {
            EXPECT_NE(image->GetLastWriteProblem().find("character set"), std::string::npos)
                << image->GetLastWriteProblem();
            EXPECT_FALSE(fs::exists(target));
            continue;
        }
        const std::vector<std::string> after = testutil::IptcDatumBytes(target);
        EXPECT_EQ(std::count(after.begin(), after.end(),
                             std::string("Iptc.Envelope.CharacterSet=") + c.declaration),
                  1);
        EXPECT_NE(std::find(after.begin(), after.end(), std::string("Iptc.Application2.City=") + c.city),
                  after.end());
    }
}

} // namespace
