// Writing metadata back into every file of the corpus of real camera files:
// what was not edited survives, checked with exiftool and exiv2, or the write
// says what it would lose.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QJsonArray>
#include <QJsonDocument>

#include <exiv2/exiv2.hpp>

#include "tests/support/imagewrite_testutil.h"

using namespace imagewrite;

namespace {

using ImageWriteCorpusTest = ImageWriteTest;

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
TEST_F(ImageWriteCorpusTest, EveryCorpusFileKeepsWhatWasNotEditedOrSaysWhy)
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

} // namespace
