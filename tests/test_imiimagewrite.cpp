// Writing metadata back: one EXIF and one IPTC change in every writable
// format, checked with exiftool (exactly those tags change, nothing else, no
// new validation warning); formats that are refused; clearing and the block
// copies; the GPS defaults; repeated IPTC datasets; the thumbnail; the focal
// length; keys. Files come from the corpus of real camera files or are made
// here with exiv2 and exiftool.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QCryptographicHash>
#include <QImage>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exiv2/exiv2.hpp>

#include "imilib/imichildtask.h"
#include "imilib/imiconvert.h"
#include "imilib/imiimage.h"
#include "imilib/imiinit.h"
#include "imilib/imivars.h"
#include "imilib/imiwritehelper.h"
#include "imilib/tagsregistry.h"
#include "tests/testutil_exiv2.h"
#include "tests/testutil_files.h"
#include "tests/testutil_imagebytes.h"
#include "tests/testutil_registry.h"
#include "tests/testutil_rewritediff.h"
#include "tests/testutil_tools.h"

using namespace IMILib;
namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = ORVELLA_CORPUS_DIR;

constexpr ImiTagId kArtist = 0x0201013B;
constexpr ImiTagId kHeadline = 0x03020069;
constexpr ImiTagId kKeywords = 0x03020019;
constexpr ImiTagId kDescription = 0x0201010E;
constexpr ImiTagId kObjectName = 0x03020005;

CImiRef<CImiVar> Ascii(const char* text)
{
    return CImiRef<CImiVar>(new CImiVarAscii(text, 0));
}

std::string Text(const CImiRef<CImiVar>& value)
{
    std::string text = "<none>";
    if (value)
        value->ToString(text, 0);
    return text;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

using testutil::UnexpectedDifferences;

// What a write may add to exiftool's validation, each documented:
// - an EXIF block the write creates in a file that had none lacks the IFD0
//   tags the EXIF standard requires (resolution, YCbCr positioning): they are
//   not made up;
// - PNG: a file that keeps its EXIF in the older "Raw profile type exif"
//   chunk keeps it there.
struct WarningAllowance {
    bool exifCreated = false;
    bool png = false;
};

std::vector<std::string> NewWarnings(const std::multiset<std::string>& before,
                                     const std::multiset<std::string>& after, WarningAllowance allow)
{
    std::multiset<std::string> left = before;
    std::vector<std::string> added;
    for (const std::string& w : after) {
        const auto it = left.find(w);
        if (it != left.end()) {
            left.erase(it);
            continue;
        }
        if (allow.exifCreated && StartsWith(w, "Missing required JPEG IFD0 tag"))
            continue;
        if (allow.png && w == "[minor] Non-standard EXIF in PNG Raw profile type exif chunk")
            continue;
        added.push_back(w);
    }
    return added;
}

class ImageWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImiLibInitialize();
        m_registry = testutil::BuildTableRegistry();
        ASSERT_TRUE(m_dir.isValid());
    }

    fs::path Dir() const { return fs::path(m_dir.path().toStdString()); }
    fs::path Path(const std::string& name) const { return Dir() / name; }

    bool HasCorpus() const { return fs::exists(kCorpus / "MANIFEST.tsv"); }
    static bool HasTools() { return testutil::HasTool("exiftool") && testutil::HasTool("exiv2"); }

    // A copy of a corpus file in the test folder, under another name when given.
    fs::path CopyCorpus(const std::string& file, const std::string& as = std::string())
    {
        const fs::path target = Path(as.empty() ? file : as);
        fs::copy_file(kCorpus / file, target, fs::copy_options::overwrite_existing);
        return target;
    }

    // A small JPEG without metadata.
    fs::path MakeJpeg(const std::string& name)
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(qRgb(40, 120, 200));
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(ImiEncodeJpeg(picture, 80, bytes));
        const fs::path path = Path(name);
        EXPECT_TRUE(testutil::WriteBytes(
            path.string(), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
        return path;
    }

    // Runs exiv2 with modify commands on a file.
    static void Exiv2Modify(const fs::path& file, const QStringList& commands)
    {
        QStringList args;
        for (const QString& c : commands)
            args << QStringLiteral("-M") + c;
        args << testutil::Q(file);
        int code = -1;
        bool ok = false;
        testutil::RunTool("exiv2", args, &ok, &code);
        ASSERT_TRUE(ok && code == 0) << "exiv2 could not modify " << file;
    }

    static CImiRef<CImiImage> Read(const fs::path& path)
    {
        CImiRef<CImiImage> image(new CImiImage());
        EXPECT_EQ(image->Open(path.string()), S_OK) << path;
        EXPECT_EQ(image->ReadMetadata(), S_OK) << path;
        return image;
    }

    std::unique_ptr<CTagsRegistryServer> m_registry;
    QTemporaryDir m_dir;
};

// ---- One change in every writable format ------------------------------------------------------

struct FormatCase {
    const char* file;   // in the corpus, or made by the test (see Prepare)
    const char* format; // for the messages
};

TEST_F(ImageWriteTest, OneExifAndOneIptcChangeInEveryWritableFormat)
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

// What the folder holds, so that a refused write is seen to leave nothing behind.
QStringList Entries(const fs::path& dir)
{
    return testutil::FolderEntries(testutil::Q(dir));
}

TEST_F(ImageWriteTest, FormatsExiv2CannotWriteWithoutLossAreRefusedUntouched)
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

// ---- Every corpus file: what was not edited survives, or the write says why --------------------

// exiv2 keys whose values a rewrite recomputes: pointers to directories and
// offsets of data that moved (the data itself is compared by exiftool's
// binary values), and the maker-note bytes whose tags are listed one by one.
bool IsExiv2PositionKey(const std::string& key)
{
    static const std::set<std::string> kKeys = {
        "Exif.Image.ExifTag",  "Exif.Image.GPSTag",         "Exif.Photo.InteroperabilityTag",
        "Exif.Image.SubIFDs",  "Exif.MakerNote.Offset",     "Exif.Photo.MakerNote",
        "Exif.Nikon3.Preview", "Exif.Pentax.PreviewOffset", "Exif.Image.IPTCNAA",
    };
    static const char* const kSuffixes[] = {".StripOffsets", ".TileOffsets", ".JPEGInterchangeFormat"};
    if (kKeys.count(key))
        return true;
    for (const char* suffix : kSuffixes) {
        const std::size_t n = std::strlen(suffix);
        if (key.size() > n && key.compare(key.size() - n, n, suffix) == 0)
            return true;
    }
    return false;
}

// exiv2's datums that differ between two listings (by key, occurrence by
// occurrence), leaving out the edited keys, the positions and the datums the
// write adds on purpose (ApertureValue, the GPS version and datum).
std::vector<std::string>
UnexpectedExiv2Differences(const std::vector<std::pair<std::string, std::string>>& before,
                           const std::vector<std::pair<std::string, std::string>>& after,
                           const std::set<std::string>& edited)
{
    std::map<std::string, std::vector<std::string>> b, a;
    for (const auto& [key, value] : before)
        b[key].push_back(value);
    for (const auto& [key, value] : after)
        a[key].push_back(value);
    static const std::set<std::string> kAdded = {"Exif.Photo.ApertureValue", "Exif.GPSInfo.GPSVersionID",
                                                 "Exif.GPSInfo.GPSMapDatum"};
    std::set<std::string> keys;
    for (const auto& [key, values] : b)
        keys.insert(key);
    for (const auto& [key, values] : a)
        keys.insert(key);
    std::vector<std::string> differences;
    for (const std::string& key : keys) {
        if (edited.count(key) || IsExiv2PositionKey(key) || (kAdded.count(key) && !b.count(key)))
            continue;
        // XMP properties keep their values; Exiv2 may list them in another order.
        std::vector<std::string> x = b[key], y = a[key];
        if (StartsWith(key, "Xmp.")) {
            std::sort(x.begin(), x.end());
            std::sort(y.begin(), y.end());
        }
        if (x != y)
            differences.push_back(key + ": " + (x.empty() ? "<none>" : x.front().substr(0, 80)) + " -> " +
                                  (y.empty() ? "<none>" : y.front().substr(0, 80)));
    }
    return differences;
}

// The items of a JSON list as exiftool gives it (a single value is a list of one).
QStringList JsonItems(const std::string& text)
{
    QStringList items;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString("[" + text + "]"));
    const QJsonValue v = doc.array().first();
    if (v.isArray()) {
        for (const QJsonValue& item : v.toArray())
            items << (item.isString() ? item.toString() : QString::number(item.toDouble()));
    } else if (!text.empty()) {
        items << QString::fromStdString(text);
    }
    return items;
}

// Every file of the corpus that reads is rewritten through the library's own
// path (opened through the registry) with one EXIF tag, one text with
// non-ASCII letters and one IPTC keyword (the second where there are several)
// changed. exiftool's listing with binary values (every preview, thumbnail and
// embedded image byte for byte) and exiv2's listing then differ only in those
// tags, in where data lies, in the tags the write adds on purpose, and in
// Photoshop's IPTC digest, which follows the IPTC block when it was current;
// no validation warning is added. A file the library refuses must say what it
// would lose.
TEST_F(ImageWriteTest, EveryCorpusFileKeepsWhatWasNotEditedOrSaysWhy)
{
    if (!HasCorpus() || !HasTools())
        GTEST_SKIP() << "no corpus or no exiftool/exiv2";
    const std::map<std::string, std::string> refused = {
        {"Minolta.mrw", "metadata cannot be written into this kind of file (image/x-minolta-mrw)"},
        {"FujiFilm.raf", "metadata cannot be written into this kind of file (image/x-fuji-raf)"},
        {"CanonRaw.crw",
         "the parts of this Canon raw file that the metadata library does not understand would be "
         "lost (image/x-canon-crw)"},
        // Exiv2 rebuilds the Olympus maker note in another layout: 0.27 without
        // its tags, 0.28 with them but its preview moved.
        {"Olympus2.jpg",
         Exiv2::testVersion(0, 28, 0)
             ? "the Olympus maker-note tag PreviewImage Start would change "
               "(Exif.OlympusCs.PreviewImageStart)"
             : "the Olympus maker-note tag Special Mode would be lost (Exif.Olympus2.SpecialMode)"},
        // The preview directory is damaged: a rebuild drops the pointer (and
        // Exiv2 misreads the shot info it wrote).
        {"32-lens_data.jpeg",
         "the camera's preview image in the Nikon maker note would be lost (Exif.Nikon3.Preview)"},
        {"Nikon.nef",
         "the scanner's data in the Nikon maker note would be left behind when the maker note moves "
         "(Exif.Nikon3.ScanIFD)"},
        // An EPS file under a JPEG's name.
        {"issue_ghsa_496f_x7cq_cq39_poc.jpg",
         "metadata cannot be written into this kind of file (application/postscript)"},
    };
    const char* const description = "Grüße aus Köln, Ærøskøbing";
    const char* const keyword = "Orvella keyword";

    CTagsRegistry registry;
    struct Written {
        fs::path original;
        fs::path target;
        int keywordIndex; // the keyword that changed
        bool exifCreated;
    };
    std::vector<Written> written;
    std::set<std::string> seenRefused;
    for (const auto& entry : fs::directory_iterator(kCorpus)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || name == "MANIFEST.tsv" || name == "README.md")
            continue;
        SCOPED_TRACE(name);
        const fs::path original = CopyCorpus(name);
        const std::string bytes = testutil::ReadBytes(original.string());
        const fs::path target = Path("out-" + name);
        CImiRef<CImiImage> image = registry.OpenImage(original.string());
        if (!image || Failed(image->ReadMetadata())) {
            // A broken file cannot be written either; it stays as it is.
            EXPECT_TRUE(!image || Failed(image->WriteMetadata(target.string())));
            EXPECT_FALSE(fs::exists(target));
            continue;
        }
        CImiMetadata& metadata = *image->GetMetadata();
        const bool exifCreated = metadata.GetCount(IMI_FAMILY_EXIF) == 0;
        ASSERT_TRUE(metadata.SetValue(kArtist, Ascii("Orvella Tester")));
        ASSERT_TRUE(metadata.SetValue(kDescription, Ascii(description)));
        // The k-th of several keywords, or a new one.
        int keywordIndex = 0;
        ImiMetadataPosition pos = metadata.FindItem(kKeywords);
        if (pos != IMI_NO_POSITION) {
            const ImiMetadataPosition second = metadata.FindItem(kKeywords, pos);
            keywordIndex = second != IMI_NO_POSITION ? 1 : 0;
            metadata.GetAt(second != IMI_NO_POSITION ? second : pos)->SetValue(Ascii(keyword));
        } else {
            metadata.AddItem(kKeywords, Ascii(keyword));
        }
        const HRESULT hr = image->WriteMetadata(target.string());
        const std::string problem = image->GetLastWriteProblem();
        image->Close();
        EXPECT_EQ(testutil::ReadBytes(original.string()), bytes) << "the original changed";
        const auto reason = refused.find(name);
        if (reason != refused.end()) {
            seenRefused.insert(name);
            EXPECT_EQ(hr, IMI_E_WRITE_NOT_SUPPORTED) << "now written: take it off the list of refused files";
            EXPECT_EQ(problem, reason->second);
            EXPECT_FALSE(fs::exists(target));
            continue;
        }
        ASSERT_EQ(hr, S_OK) << problem;
        written.push_back({original, target, keywordIndex, exifCreated});
    }
    EXPECT_EQ(seenRefused.size(), refused.size());

    std::vector<fs::path> files;
    for (const Written& w : written)
        files.insert(files.end(), {w.original, w.target});
    const auto tags = testutil::ExiftoolTagsOf(files, {QStringLiteral("-b")});
    const auto listings = testutil::Exiv2ListingOf(files);
    const auto warnings = testutil::ExiftoolWarningsOf(files);
    for (const Written& w : written) {
        const std::string name = w.original.filename().string();
        SCOPED_TRACE(name);
        const auto& before = tags.at(w.original.string());
        const auto& after = tags.at(w.target.string());
        EXPECT_EQ(after.count("IFD0:Artist") ? after.at("IFD0:Artist") : "", "Orvella Tester");
        EXPECT_EQ(after.count("IFD0:ImageDescription") ? after.at("IFD0:ImageDescription") : "", description);
        // The keywords: the k-th changed, the others as they were.
        QStringList keywordsBefore =
            JsonItems(before.count("IPTC:Keywords") ? before.at("IPTC:Keywords") : "");
        const QStringList keywordsAfter =
            JsonItems(after.count("IPTC:Keywords") ? after.at("IPTC:Keywords") : "");
        if (keywordsBefore.isEmpty())
            keywordsBefore << QString();
        keywordsBefore[w.keywordIndex] = QString::fromUtf8(keyword);
        EXPECT_EQ(keywordsAfter, keywordsBefore);

        const std::string ext = w.target.extension().string();
        std::set<std::string> changed = {"IFD0:Artist", "IFD0:ImageDescription", "IPTC:Keywords",
                                         "File:CurrentIPTCDigest"};
        WarningAllowance allow;
        allow.exifCreated = w.exifCreated;
        allow.png = ext == ".png";
        // The byte order appears with a new EXIF block; PNG's is Exiv2's own.
        if (allow.exifCreated || allow.png)
            changed.insert("File:ExifByteOrder");
        for (const std::string& d : UnexpectedDifferences(before, after, changed))
            ADD_FAILURE() << d;
        for (const std::string& d : UnexpectedExiv2Differences(
                 listings.at(w.original.string()), listings.at(w.target.string()),
                 {"Exif.Image.Artist", "Exif.Image.ImageDescription", "Iptc.Application2.Keywords"}))
            ADD_FAILURE() << "exiv2: " << d;
        for (const std::string& warning :
             NewWarnings(warnings.at(w.original.string()), warnings.at(w.target.string()), allow))
            ADD_FAILURE() << "new warning: " << warning;
    }
    std::printf("[ corpus   ] %zu files written with nothing else changed, %zu refused\n", written.size(),
                refused.size());
}

// ---- Faults of Exiv2 0.27 the write mends or refuses, one fixture each ------------------------------

using testutil::Bytes16;
using testutil::Bytes32;
using testutil::Dataset;
using testutil::Directory;
using testutil::Entry;
using testutil::IptcResource;
using testutil::Md5;
using testutil::PhotoshopResource;
using testutil::Segment;
using testutil::WithSegment;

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

// The write is refused for the reason given and leaves no file.
void ExpectRefused(CImiImage& image, const fs::path& target, const char* reason)
{
    EXPECT_EQ(image.WriteMetadata(target.string()), IMI_E_WRITE_NOT_SUPPORTED);
    EXPECT_EQ(image.GetLastWriteProblem(), reason);
    EXPECT_FALSE(fs::exists(target));
}

// exiftool's binary value of a tag (empty when there is none).
std::string BinaryTag(const fs::path& file, const char* tag)
{
    return testutil::RunTool("exiftool", {QStringLiteral("-b"), QStringLiteral("-") + QString::fromUtf8(tag),
                                          testutil::Q(file)})
        .toStdString();
}

// Exiv2 keeps a maker-note preview when the EXIF block is rebuilt; when the
// block outgrows its JPEG segment, Exiv2 drops previews over 32 KB, and the
// write is refused saying so. The EXIF segment of a Pentax JPEG of the
// corpus, on a small picture of our own.
TEST_F(ImageWriteTest, AMakerNotePreviewFollowsItsNoteOrTheWriteIsRefused)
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
TEST_F(ImageWriteTest, AnOlderNikonPreviewIsNeverLeftBehind)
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

// Exiv2 reads an IPTC time without zone ("101500") and would write it with
// "+0000"; a dataset that was not edited keeps its stored bytes.
TEST_F(ImageWriteTest, IptcDatasetsThatWereNotEditedKeepTheirBytes)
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
TEST_F(ImageWriteTest, TwoIptcBlocksOfATiffStayInStepOrTheWriteIsRefused)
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
TEST_F(ImageWriteTest, AnIptcBlockNobodyEditedGoesOutByteForByte)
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
TEST_F(ImageWriteTest, PhotoshopsIptcDigestFollowsTheBlockWhenItWasCurrent)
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

// Exiv2 0.27's Photoshop writer serialises the XMP packet anew whatever it is
// asked (the toolkit renamed, rdf:about and xmpMM:InstanceID lost): the XMP
// resource nobody changed goes out byte for byte; a changed one is written.
TEST_F(ImageWriteTest, APhotoshopFilesXmpNobodyChangedGoesOutByteForByte)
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
TEST_F(ImageWriteTest, AMultiPictureJpegKeepsItsPicturesInReach)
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
TEST_F(ImageWriteTest, AJpeg2000HeaderKeepsEveryBox)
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
TEST_F(ImageWriteTest, AWebPUnderAnyNameKeepsItsPicture)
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

// A container the check cannot take apart is not written: it would see the
// metadata only, and a picture Exiv2 damaged would pass. A PGF file of our
// own (a header and stand-in image data Exiv2 copies without reading).
TEST_F(ImageWriteTest, AContainerTheCheckCannotTakeApartIsRefused)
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

TEST_F(ImageWriteTest, TheCrashFileCostsOnlyItsWrite)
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

// ---- Where the file goes and what happens when it cannot -----------------------------------------

TEST_F(ImageWriteTest, NeverWritesOverAFile)
{
    const fs::path original = MakeJpeg("photo.jpg");
    Exiv2Modify(original, {QStringLiteral("set Exif.Image.Make Orvella")});
    const std::string bytes = testutil::ReadBytes(original.string());
    const fs::path link = Path("link.jpg");
    ASSERT_EQ(::link(original.c_str(), link.c_str()), 0);
    const fs::path other = Path("other.jpg");
    ASSERT_TRUE(testutil::WriteBytes(other.string(), "keep"));
    ASSERT_EQ(::chmod(other.c_str(), 0444), 0);

    CImiRef<CImiImage> image = Read(original);
    image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester"));
    const HRESULT sharing = HResultFromWin32(ERROR_SHARING_VIOLATION);
    EXPECT_EQ(image->WriteMetadata(original.string()), sharing);
    EXPECT_EQ(image->WriteMetadata(link.string()), sharing); // the same file under another name
    EXPECT_EQ(image->WriteMetadata(other.string()), HResultFromWin32(ERROR_FILE_EXISTS));
    EXPECT_EQ(testutil::ReadBytes(other.string()), "keep");
    EXPECT_EQ(image->WriteMetadata(Path("no/such/folder/out.jpg").string()),
              HResultFromWin32(ERROR_FILE_NOT_FOUND));

    // The image stays open and can be written again.
    EXPECT_EQ(image->WriteMetadata(Path("out1.jpg").string()), S_OK);
    EXPECT_EQ(image->WriteMetadata(Path("out2.jpg").string()), S_OK);
    EXPECT_EQ(testutil::ReadBytes(Path("out1.jpg").string()), testutil::ReadBytes(Path("out2.jpg").string()));
    image->Close();
    EXPECT_EQ(testutil::ReadBytes(original.string()), bytes);

    // Without a read the write would lose the metadata it never saw; a closed image has no file.
    CImiRef<CImiImage> unread(new CImiImage());
    ASSERT_EQ(unread->Open(original.string()), S_OK);
    EXPECT_EQ(unread->WriteMetadata(Path("out3.jpg").string()), IMI_E_READ_FAILED);
    unread->Close();
    EXPECT_EQ(unread->WriteMetadata(Path("out3.jpg").string()), IMI_E_OPEN_FAILED);
    EXPECT_FALSE(fs::exists(Path("out3.jpg")));
}

TEST_F(ImageWriteTest, WritesIntoATemporaryFileTheCallerMade)
{
    const fs::path original = MakeJpeg("photo.jpg");
    Exiv2Modify(original, {QStringLiteral("set Exif.Image.Make Orvella")});
    ::chmod(original.c_str(), 0640);
    CImiRef<CImiImage> image = Read(original);
    image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester"));

    CImiStreamFileIo temp;
    ASSERT_EQ(temp.OpenTemporary(Dir().string(), "IMI"), S_OK);
    EXPECT_EQ(image->WriteMetadata(temp), S_OK);
    EXPECT_FALSE(temp.IsOpen());
    struct stat st {};
    ASSERT_EQ(::stat(temp.GetPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u); // the original's
    EXPECT_EQ(testutil::ExiftoolTags(temp.GetPath()).at("IFD0:Artist"), "Orvella Tester");

    // A refused write removes the file it was given.
    CImiStreamFileIo again;
    ASSERT_EQ(again.OpenTemporary(Dir().string(), "IMI"), S_OK);
    const std::string path = again.GetPath();
    CImiImage* raw = image.Get();
    EXPECT_EQ(raw->WriteMetadata(again), S_OK);
    CImiStreamFileIo refused;
    ASSERT_EQ(refused.OpenTemporary(Dir().string(), "IMI"), S_OK);
    CImiRef<CImiImage> unread(new CImiImage());
    ASSERT_EQ(unread->Open(original.string()), S_OK);
    EXPECT_EQ(unread->WriteMetadata(refused), IMI_E_READ_FAILED);
    EXPECT_FALSE(fs::exists(refused.GetPath()));
}

TEST_F(ImageWriteTest, FailedWritesLeaveTheOriginalAndNoPartialFile)
{
    const fs::path original = MakeJpeg("photo.jpg");
    Exiv2Modify(original, {QStringLiteral("set Exif.Image.Make Orvella"),
                           QStringLiteral("set Iptc.Application2.Headline Old")});
    const std::string bytes = testutil::ReadBytes(original.string());
    const fs::path ro = Path("readonly");
    fs::create_directory(ro);
    ASSERT_EQ(::chmod(Dir().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(original.c_str(), 0644), 0);
    ASSERT_EQ(::chmod(ro.c_str(), 0555), 0);

    // An unwritable folder (as an ordinary user: root writes anywhere).
    const int denied = testutil::RunUnprivileged([&] {
        CImiRef<CImiImage> image(new CImiImage());
        if (Failed(image->Open(original.string())) || Failed(image->ReadMetadata()))
            return 2;
        image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester"));
        return image->WriteMetadata((ro / "out.jpg").string()) == HResultFromWin32(ERROR_ACCESS_DENIED) ? 0
                                                                                                        : 1;
    });
    ::chmod(ro.c_str(), 0755);
    EXPECT_EQ(denied, 0);
    EXPECT_TRUE(Entries(ro).isEmpty());

    // A full disk: a file-size limit smaller than the image, in a child of our own.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{512, 512};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CImiRef<CImiImage> image(new CImiImage());
        if (Failed(image->Open(original.string())) || Failed(image->ReadMetadata()))
            ::_exit(2);
        image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester"));
        const HRESULT hr = image->WriteMetadata(Path("full.jpg").string());
        ::_exit(hr == HResultFromWin32(ERROR_DISK_FULL) ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(fs::exists(Path("full.jpg")));

    // A file system that is full, and one mounted read-only: small ones of our
    // own, in a mount namespace of a child (skipped where that is not allowed).
    const fs::path mounts = Path("mounts");
    fs::create_directories(mounts / "full");
    fs::create_directories(mounts / "readonly");
    const pid_t mounter = ::fork();
    if (mounter == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", (mounts / "full").c_str(), "tmpfs", 0, "size=8k") != 0 ||
            ::mount("tmpfs", (mounts / "readonly").c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0)
            ::_exit(77);
        CImiRef<CImiImage> image(new CImiImage());
        if (Failed(image->Open(original.string())) || Failed(image->ReadMetadata()))
            ::_exit(2);
        image->GetMetadata()->SetValue(kArtist, Ascii(std::string(20000, 'x').c_str()));
        if (image->WriteMetadata((mounts / "full" / "out.jpg").string()) != HResultFromWin32(ERROR_DISK_FULL))
            ::_exit(3);
        if (!fs::is_empty(mounts / "full"))
            ::_exit(4);
        if (image->WriteMetadata((mounts / "readonly" / "out.jpg").string()) !=
            HResultFromWin32(ERROR_ACCESS_DENIED))
            ::_exit(5);
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(mounter, &status, 0), mounter);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    if (WEXITSTATUS(status) == 77) {
        std::printf("[ skipped  ] no mount namespace here: full and read-only file systems not tried\n");
    } else {
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    EXPECT_TRUE(fs::is_empty(mounts / "full")); // the mounts were the child's alone

    // Exiv2 crashing or hanging in the write helper: the helper is replaced.
    CImiRef<CImiImage> image = Read(original);
    image->GetMetadata()->SetValue(kArtist, Ascii("Orvella Tester"));
    ASSERT_EQ(image->WriteMetadata(Path("before.jpg").string()), S_OK);
    const int helper = ImiWriteHelperPid();
    ImiSetWriteHelperFault(ImiHelperFault::Crash);
    EXPECT_EQ(image->WriteMetadata(Path("crashed.jpg").string()), IMI_E_WRITE_FAILED);
    EXPECT_EQ(ImiWriteHelperPid(), 0);
    const int timeout = CImiImage::GetWriteTimeout();
    CImiImage::SetWriteTimeout(300);
    ImiSetWriteHelperFault(ImiHelperFault::Hang);
    EXPECT_EQ(image->WriteMetadata(Path("hung.jpg").string()), IMI_E_WRITE_FAILED);
    ImiSetWriteHelperFault(ImiHelperFault::None);
    CImiImage::SetWriteTimeout(timeout);
    EXPECT_FALSE(fs::exists(Path("crashed.jpg")));
    EXPECT_FALSE(fs::exists(Path("hung.jpg")));
    // And the next write of the same image succeeds, in a new helper.
    EXPECT_EQ(image->WriteMetadata(Path("fine.jpg").string()), S_OK);
    EXPECT_NE(ImiWriteHelperPid(), 0);
    EXPECT_NE(ImiWriteHelperPid(), helper);
    EXPECT_EQ(testutil::ReadBytes(Path("fine.jpg").string()),
              testutil::ReadBytes(Path("before.jpg").string()));
    image->Close();
    EXPECT_EQ(testutil::ReadBytes(original.string()), bytes);
}

// ---- What is written ------------------------------------------------------------------------------------

TEST_F(ImageWriteTest, TextsAreCountedAsTheirStandardsWantIt)
{
    if (!HasTools())
        GTEST_SKIP() << "no exiv2";
    const fs::path original = MakeJpeg("photo.jpg");
    Exiv2Modify(original, {QStringLiteral("set Exif.Image.Make Orvella")});
    CImiRef<CImiImage> image = Read(original);
    image->GetMetadata()->SetValue(kArtist, Ascii("Tester"));
    image->GetMetadata()->SetValue(kHeadline, Ascii("Headline"));
    ASSERT_EQ(image->WriteMetadata(Path("out.jpg").string()), S_OK);
    const QString listing = QString::fromUtf8(
        testutil::RunTool("exiv2", {QStringLiteral("-Pkyc"), testutil::Q(Path("out.jpg"))}));
    // EXIF counts the terminating zero, IPTC does not.
    EXPECT_TRUE(listing.contains(QRegularExpression(QStringLiteral("Exif.Image.Artist +Ascii +7\\b"))))
        << listing.toStdString();
    EXPECT_TRUE(
        listing.contains(QRegularExpression(QStringLiteral("Iptc.Application2.Headline +String +8\\b"))));
}

TEST_F(ImageWriteTest, RepeatedDatasetsAreMatchedInOrder)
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
TEST_F(ImageWriteTest, ASecondDatumOfADatasetThatDoesNotRepeatIsRefused)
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
TEST_F(ImageWriteTest, NonAsciiIptcTextIsWrittenAsDeclaredUtf8)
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
TEST_F(ImageWriteTest, Latin1IptcIsNeverMixedWithUtf8)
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
TEST_F(ImageWriteTest, DeclaredIptcCharacterSetsAreKept)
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

TEST_F(ImageWriteTest, TheThumbnailIsWrittenAnewOnlyWhenReplaced)
{
    if (!HasTools())
        GTEST_SKIP() << "no exiv2/exiftool";
    // A thumbnail exiv2 inserts from photo-thumb.jpg.
    const fs::path original = MakeJpeg("photo.jpg");
    Exiv2Modify(original, {QStringLiteral("set Exif.Image.Make Orvella")});
    QImage small(32, 24, QImage::Format_RGB32);
    small.fill(qRgb(200, 10, 10));
    std::vector<std::uint8_t> jpeg;
    ASSERT_TRUE(ImiEncodeJpeg(small, 90, jpeg));
    ASSERT_TRUE(
        testutil::WriteBytes(Path("photo-thumb.jpg").string(), std::string(jpeg.begin(), jpeg.end())));
    int code = -1;
    testutil::RunTool("exiv2", {QStringLiteral("-it"), testutil::Q(original)}, nullptr, &code);
    ASSERT_EQ(code, 0);
    // The thumbnail's bytes as exiv2 extracts them (exiftool holds back
    // thumbnails that are not valid JPEG); empty when there is none.
    const fs::path extracted = Path("extracted");
    fs::create_directory(extracted);
    auto thumbnailOf = [&](const fs::path& file) {
        const fs::path out = extracted / (file.stem().string() + "-thumb.jpg");
        fs::remove(out);
        testutil::RunTool("exiv2", {QStringLiteral("-et"), QStringLiteral("-l"), testutil::Q(extracted),
                                    testutil::Q(file)});
        return fs::exists(out) ? QByteArray::fromStdString(testutil::ReadBytes(out.string())) : QByteArray();
    };
    const QByteArray stored = thumbnailOf(original);
    ASSERT_EQ(stored.size(), static_cast<qsizetype>(jpeg.size()));

    // Unchanged: the same bytes, not a copy encoded again.
    CImiRef<CImiImage> image = Read(original);
    image->GetMetadata()->SetValue(kArtist, Ascii("Tester"));
    ASSERT_EQ(image->WriteMetadata(Path("same.jpg").string()), S_OK);
    EXPECT_EQ(thumbnailOf(Path("same.jpg")), stored);

    // Replaced with a new picture: encoded, the new size.
    CImiRef<CImiThumbnail> made(new CImiThumbnailCompressed());
    QImage big(640, 480, QImage::Format_RGB32);
    big.fill(qRgb(0, 200, 0));
    ASSERT_TRUE(made->ResampleToFit(big));
    image->SetThumbnail(made);
    ASSERT_EQ(image->WriteMetadata(Path("new.jpg").string()), S_OK);
    QImage back;
    const QByteArray written = thumbnailOf(Path("new.jpg"));
    ASSERT_TRUE(back.loadFromData(written, "JPEG"));
    EXPECT_EQ(back.size(), QSize(160, 120));

    // Removed by the user: gone.
    image->SetThumbnail(CImiRef<CImiThumbnail>());
    ASSERT_EQ(image->WriteMetadata(Path("none.jpg").string()), S_OK);
    EXPECT_TRUE(thumbnailOf(Path("none.jpg")).isEmpty());
    EXPECT_EQ(testutil::ExiftoolTags(Path("none.jpg")).at("IFD0:Artist"), "Tester");

    // A thumbnail that does not decode survives a write as it was.
    const std::string garbage(300, '\x5A');
    const fs::path bad = MakeJpeg("bad.jpg");
    Exiv2Modify(bad, {QStringLiteral("set Exif.Image.Make Orvella")});
    ASSERT_TRUE(testutil::WriteBytes(Path("bad-thumb.jpg").string(), "\xFF\xD8" + garbage));
    testutil::RunTool("exiv2", {QStringLiteral("-it"), testutil::Q(bad)}, nullptr, &code);
    ASSERT_EQ(code, 0);
    const QByteArray badStored = thumbnailOf(bad);
    ASSERT_FALSE(badStored.isEmpty());
    CImiRef<CImiImage> badImage = Read(bad);
    ASSERT_TRUE(badImage->GetThumbnail());
    EXPECT_FALSE(badImage->GetThumbnail()->IsValid());
    badImage->GetMetadata()->SetValue(kArtist, Ascii("Tester"));
    ASSERT_EQ(badImage->WriteMetadata(Path("bad-out.jpg").string()), S_OK);
    EXPECT_EQ(thumbnailOf(Path("bad-out.jpg")), badStored);

    // A file without thumbnail gets the one made for it.
    const fs::path plain = MakeJpeg("plain.jpg");
    Exiv2Modify(plain, {QStringLiteral("set Exif.Image.Make Orvella")});
    CImiRef<CImiImage> plainImage = Read(plain);
    EXPECT_FALSE(plainImage->GetThumbnail());
    plainImage->SetThumbnail(made);
    ASSERT_EQ(plainImage->WriteMetadata(Path("plain-out.jpg").string()), S_OK);
    EXPECT_FALSE(thumbnailOf(Path("plain-out.jpg")).isEmpty());
}

// A Unicode comment kept as read goes out in the byte order of the file.
TEST_F(ImageWriteTest, KeptUnicodeCommentFollowsTheFileByteOrder)
{
    if (!HasCorpus() || !HasTools())
        GTEST_SKIP() << "no corpus or no exiftool";
    const fs::path original = CopyCorpus("Reagan.tiff"); // big-endian
    CImiRef<CImiImage> image = Read(original);
    // "Hi", its end, then bytes that are not padding: the comment keeps them.
    const std::uint8_t raw[] = {'U', 'N', 'I', 'C', 'O', 'D', 'E', 0, 'H', 0, 'i', 0, 0, 0, 'X', 0};
    CImiRef<CImiVar> comment(new CImiVarExifComment());
    ASSERT_TRUE(comment->SetRaw(raw, sizeof raw, sizeof raw, IMI_LITTLE_ENDIAN));
    ASSERT_TRUE(static_cast<CImiVarExifComment&>(*comment).KeepsOriginalBytes());
    constexpr ImiTagId kUserComment = 0x02029286;
    image->GetMetadata()->SetItem(CImiMetadataItem(kUserComment, comment));
    image->GetMetadata()->GetAt(image->GetMetadata()->FindItem(kUserComment))->SetModified(true);
    ASSERT_EQ(image->WriteMetadata(Path("out.tiff").string()), S_OK);
    const auto tags = testutil::ExiftoolTags(Path("out.tiff"));
    ASSERT_TRUE(tags.count("ExifIFD:UserComment"));
    EXPECT_EQ(tags.at("ExifIFD:UserComment").substr(0, 2), "Hi");
}

TEST_F(ImageWriteTest, GpsVersionAndDatumAreAddedWhereMissing)
{
    if (!HasTools())
        GTEST_SKIP() << "no exiv2/exiftool";
    const fs::path bare = MakeJpeg("bare.jpg");
    Exiv2Modify(bare, {QStringLiteral("set Exif.GPSInfo.GPSLatitudeRef N"),
                       QStringLiteral("set Exif.GPSInfo.GPSLatitude 48/1 8/1 0/1")});
    const fs::path own = MakeJpeg("own.jpg");
    Exiv2Modify(own, {QStringLiteral("set Exif.GPSInfo.GPSVersionID 2 3 0 0"),
                      QStringLiteral("set Exif.GPSInfo.GPSMapDatum TOKYO"),
                      QStringLiteral("set Exif.GPSInfo.GPSLatitudeRef N")});
    const fs::path none = MakeJpeg("none.jpg");
    Exiv2Modify(none, {QStringLiteral("set Exif.Image.Make Orvella")});
    struct Case {
        fs::path file;
        const char* version;
        const char* datum;
    };
    for (const Case& c :
         {Case{bare, "2.2.0.0", "WGS-84"}, Case{own, "2.3.0.0", "TOKYO"}, Case{none, "", ""}}) {
        SCOPED_TRACE(c.file.filename().string());
        CImiRef<CImiImage> image = Read(c.file);
        const fs::path target = Path("out-" + c.file.filename().string());
        ASSERT_TRUE(Succeeded(image->WriteMetadata(target.string())));
        const auto tags = testutil::ExiftoolTags(target);
        EXPECT_EQ(tags.count("GPS:GPSVersionID") ? tags.at("GPS:GPSVersionID") : "", c.version);
        EXPECT_EQ(tags.count("GPS:GPSMapDatum") ? tags.at("GPS:GPSMapDatum") : "", c.datum);
    }
}

// ---- Clearing and copying blocks -----------------------------------------------------------------------

// Clearing removes every EXIF, IPTC and XMP block the file holds, also those
// Exiv2 does not read: a second Photoshop segment with IPTC, XMP extensions.
TEST_F(ImageWriteTest, ClearingEmptiesEveryBlock)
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

TEST_F(ImageWriteTest, EachCopyReplacesItsTargetBlock)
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
TEST_F(ImageWriteTest, AContainerWithoutAFamilyKeepsItsBlock)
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

// ---- Focal length and keys -------------------------------------------------------------------------------

TEST_F(ImageWriteTest, FocalLength35mm)
{
    const fs::path original = MakeJpeg("photo.jpg");
    struct Case {
        double factor;
        std::uint32_t num, den;
        bool ok;
        int expected;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {1.5, 50, 1, true, 75},      {1.6, 35, 2, true, 28},  {0.00001, 50, 1, false, 0},
        {-2, 50, 1, false, 0},       {nan, 50, 1, false, 0},  {INFINITY, 50, 1, false, 0},
        {2000, 50, 1, false, 0},     {1.5, 1, 0, false, 0},   {1, 65535, 1, true, 65535},
        {1, 131071, 2, true, 65535}, {1, 65536, 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.factor) + " x " + std::to_string(c.num) + "/" + std::to_string(c.den));
        CImiRef<CImiImage> image = Read(original);
        CImiMetadata& m = *image->GetMetadata();
        m.AddValue(IMI_TAG_EXIF_FOCALLENGTH, CImiVarRational(1, c.num, c.den));
        EXPECT_EQ(image->SetFocalLength35mm(c.factor), c.ok);
        const CImiRef<CImiVar> value = m.GetValue(IMI_TAG_EXIF_FOCALLENGTH35MM);
        if (!c.ok) {
            EXPECT_FALSE(value);
            continue;
        }
        ASSERT_TRUE(value);
        int element = -1;
        ASSERT_TRUE(value->GetElement(&element, 0));
        EXPECT_EQ(element, c.expected);
    }
    // Without a container, or without a rational focal length.
    CImiRef<CImiImage> image = Read(original);
    EXPECT_FALSE(image->SetFocalLength35mm(1.5));
    image->SetMetadata(CImiRef<CImiMetadata>());
    EXPECT_FALSE(image->SetFocalLength35mm(1.5));
}

TEST_F(ImageWriteTest, ExifKeysKeepTheGroupTheyCameFrom)
{
    struct Case {
        ImiTagId id;
        const char* group;
        const char* key; // empty: no key
    };
    const Case cases[] = {
        {0x0201013B, "", "Exif.Image.Artist"},
        {0x0202829D, "", "Exif.Photo.FNumber"},
        {0x02030000, "", "Exif.GPSInfo.GPSVersionID"},
        {0x02010102, "SubImage2", "Exif.SubImage2.BitsPerSample"},
        {0x020100FE, "Image2", "Exif.Image2.NewSubfileType"},
        {0x02FE0001, "", ""},            // a group with no Exiv2 name
        {0x0201013B, "NoSuchGroup", ""}, // a name Exiv2 does not know
        {0x0302000A, "", ""},            // not EXIF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        CImiMetadataItem item(c.id, Ascii("x"));
        item.SetExiv2Group(c.group);
        const std::unique_ptr<Exiv2::ExifKey> key = CImiImage::MakeExifKey(item);
        EXPECT_EQ(key ? key->key() : "", c.key);
    }
}

} // namespace
