// What the tests of writing metadata back share: a test folder with copies of
// corpus files and small JPEGs made here, reading a file, running exiv2, and
// the judgement of exiftool's warnings before and after a write.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include "imilib/imiconvert.h"
#include "imilib/imiimage.h"
#include "imilib/imiinit.h"
#include "imilib/imivars.h"
#include "imilib/tagsregistry.h"
#include "tests/support/files_testutil.h"
#include "tests/support/imagebytes_testutil.h"
#include "tests/support/registry_testutil.h"
#include "tests/support/rewritediff_testutil.h"
#include "tests/support/tools_testutil.h"

namespace imagewrite {

using namespace IMILib;
namespace fs = std::filesystem;

inline const fs::path kCorpus = ORVELLA_CORPUS_DIR;

inline constexpr ImiTagId kArtist = 0x0201013B;
inline constexpr ImiTagId kHeadline = 0x03020069;
inline constexpr ImiTagId kKeywords = 0x03020019;
inline constexpr ImiTagId kDescription = 0x0201010E;
inline constexpr ImiTagId kObjectName = 0x03020005;

inline CImiRef<CImiVar> Ascii(const char* text)
{
    return CImiRef<CImiVar>(new CImiVarAscii(text, 0));
}

inline std::string Text(const CImiRef<CImiVar>& value)
{
    std::string text = "<none>";
    if (value)
        value->ToString(text, 0);
    return text;
}

inline bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

using testutil::Exiv2Modify;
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

inline std::vector<std::string> NewWarnings(const std::multiset<std::string>& before,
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
        const fs::path path = Path(name);
        EXPECT_TRUE(testutil::WriteBytes(path.string(), testutil::PlainJpeg()));
        return path;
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

// What the folder holds, so that a refused write is seen to leave nothing behind.
inline QStringList Entries(const fs::path& dir)
{
    return testutil::FolderEntries(testutil::Q(dir));
}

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

// The write is refused for the reason given and leaves no file.
inline void ExpectRefused(CImiImage& image, const fs::path& target, const char* reason)
{
    EXPECT_EQ(image.WriteMetadata(target.string()), IMI_E_WRITE_NOT_SUPPORTED);
    EXPECT_EQ(image.GetLastWriteProblem(), reason);
    EXPECT_FALSE(fs::exists(target));
}

// exiftool's binary value of a tag (empty when there is none).
inline std::string BinaryTag(const fs::path& file, const char* tag)
{
    return testutil::RunTool("exiftool", {QStringLiteral("-b"), QStringLiteral("-") + QString::fromUtf8(tag),
                                          testutil::Q(file)})
        .toStdString();
}

} // namespace imagewrite
