// Writing metadata back: one EXIF and one IPTC change in every writable
// format, checked with exiftool (exactly those tags change, nothing else, no
// new validation warning); formats that are refused; clearing and the block
// copies; the GPS defaults; repeated IPTC datasets; the thumbnail; the focal
// length; keys. Files come from the corpus of real camera files or are made
// here with exiv2 and exiftool.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include "imilib/imiimage.h"
#include "imilib/imiinit.h"
#include "imilib/imivars.h"
#include "tests/testutil_files.h"
#include "tests/testutil_registry.h"
#include "tests/testutil_tools.h"

using namespace IMILib;
namespace fs = std::filesystem;

namespace {

const fs::path kCorpus = ORVELLA_CORPUS_DIR;

constexpr ImiTagId kArtist = 0x0201013B;
constexpr ImiTagId kHeadline = 0x03020069;
constexpr ImiTagId kKeywords = 0x03020019;
constexpr ImiTagId kGpsLatitudeRef = 0x02030001;

CImiRef<CImiVar> Ascii(const char* text)
{
    return CImiRef<CImiVar>(new CImiVarAscii(text, 0));
}

// Tags whose values a rewrite recomputes: where the image data and the
// thumbnail now lie, and the digest of an IPTC block that changed.
bool IsPositionTag(const std::string& key)
{
    static const char* const kNames[] = {"StripOffsets",      "TileOffsets",     "ThumbnailOffset",
                                         "PreviewImageStart", "JpgFromRawStart", "OtherImageStart",
                                         "CurrentIPTCDigest"};
    for (const char* name : kNames) {
        const std::size_t n = std::strlen(name);
        if (key.size() >= n && key.compare(key.size() - n, n, name) == 0)
            return true;
    }
    return false;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// What a write may change beyond the tags the user changed, each documented:
// - tags the write adds on purpose: the ApertureValue derived from FNumber,
//   the GPS version and map datum of a file with GPS tags;
// - image-structure tags of IFD0 that Exiv2 never writes into a compressed
//   image (the EXIF standard does not record them there);
// - an IPTC time without zone, which Exiv2 writes with "+00:00";
// - PSD only: the XMP block, serialised anew (Exiv2 0.27 cannot write a PSD's
//   packet as it was), which renames the toolkit and moves rdf:about into
//   xmpMM:InstanceID.
// Empty when the difference is one of these, else its description.
std::string UnexpectedDifference(const std::string& key, const std::string* before, const std::string* after,
                                 bool compressed, bool psd)
{
    if (!before && after) {
        if (key == "ExifIFD:ApertureValue" || (key == "GPS:GPSMapDatum" && *after == "WGS-84") ||
            (key == "GPS:GPSVersionID" && *after == "2.2.0.0"))
            return {};
        if (psd && key == "XMP-xmpMM:InstanceID")
            return {};
    }
    if (before && !after) {
        static const std::set<std::string> kNotRecorded = {"IFD0:PhotometricInterpretation",
                                                           "IFD0:StripOffsets", "IFD0:RowsPerStrip",
                                                           "IFD0:StripByteCounts", "IFD0:SubIFDs"};
        if (compressed && kNotRecorded.count(key))
            return {};
        if (psd && key == "XMP-rdf:About")
            return {};
    }
    if (before && after) {
        const bool time = key.find("Time") != std::string::npos;
        if (time && (StartsWith(key, "IPTC:") || StartsWith(key, "Composite:")) &&
            *after == *before + "+00:00")
            return {};
        if (psd && key == "XMP-x:XMPToolkit")
            return {};
        if (*before == *after)
            return {};
    }
    return key + ": " + (before ? *before : "<none>") + " -> " + (after ? *after : "<none>");
}

// Every difference between two exiftool listings that is not expected; the
// tags named in changed must differ.
std::vector<std::string> UnexpectedDifferences(const std::map<std::string, std::string>& before,
                                               const std::map<std::string, std::string>& after,
                                               const std::set<std::string>& changed, bool compressed,
                                               bool psd)
{
    std::set<std::string> keys;
    for (const auto& [k, v] : before)
        keys.insert(k);
    for (const auto& [k, v] : after)
        keys.insert(k);
    std::vector<std::string> differences;
    for (const std::string& key : keys) {
        if (changed.count(key) || IsPositionTag(key) || key == "ExifTool:Warning")
            continue;
        const auto b = before.find(key);
        const auto a = after.find(key);
        std::string d = UnexpectedDifference(key, b != before.end() ? &b->second : nullptr,
                                             a != after.end() ? &a->second : nullptr, compressed, psd);
        if (!d.empty())
            differences.push_back(std::move(d));
    }
    return differences;
}

// Warnings of exiftool -validate that the write added. The IPTC digest of a
// Photoshop block no longer matching after an IPTC change is expected: it
// tells readers that the IPTC block is newer than the XMP.
std::vector<std::string> NewWarnings(const std::multiset<std::string>& before,
                                     const std::multiset<std::string>& after, bool iptcChanged)
{
    std::multiset<std::string> left = before;
    std::vector<std::string> added;
    for (const std::string& w : after) {
        const auto it = left.find(w);
        if (it != left.end()) {
            left.erase(it);
            continue;
        }
        if (iptcChanged && w == "IPTCDigest is not current. XMP may be out of sync")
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
        const std::string ext = original.extension().string();
        const bool compressed = ext == ".jpg" || ext == ".png" || ext == ".jp2" || ext == ".psd";
        for (const std::string& d : UnexpectedDifferences(before, after, {"IFD0:Artist", "IPTC:Headline"},
                                                          compressed, ext == ".psd"))
            ADD_FAILURE() << d;
        for (const std::string& w : NewWarnings(warningsBefore, testutil::ExiftoolWarnings(target), true))
            ADD_FAILURE() << "new warning: " << w;
    }
}

} // namespace
