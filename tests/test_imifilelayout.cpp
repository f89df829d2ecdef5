// The layout walk the rewrite check compares files with, on crafted input: a
// small PNG whose compressed text inflates to a gigabyte, a JPEG whose
// Photoshop resources run on through many segments without ever ending
// where one does. Both are walked with bounded memory, what the file holds
// is still found, and a write of such a file is checked or refused.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include "imilib/imiconvert.h"
#include "imilib/imifilelayout.h"
#include "imilib/imiinit.h"
#include "imilib/imithumbnail.h"
#include "imilib/imiwritehelper.h"
#include "tests/support/files_testutil.h"
#include "tests/support/imagebytes_testutil.h"
#include "tests/support/rewrite_testutil.h"
#include "tests/support/tools_testutil.h"

using namespace IMILib;
namespace fs = std::filesystem;

namespace {

std::string Be16(std::uint16_t v)
{
    std::string b(2, '\0');
    WriteU16(b.data(), v, IMI_BIG_ENDIAN);
    return b;
}

std::string Be32(std::uint32_t v)
{
    std::string b(4, '\0');
    WriteU32(b.data(), v, IMI_BIG_ENDIAN);
    return b;
}

using testutil::PngChunk;

// zlib data of n MiB of one letter, made without deflating them all: the
// blocks of one MiB, which a full flush ends on a byte, repeated.
std::string Bomb(std::size_t mebibytes)
{
    const std::string mib(1u << 20, 'a');
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    std::string blocks(deflateBound(&z, mib.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(mib.data()));
    z.avail_in = static_cast<uInt>(mib.size());
    z.next_out = reinterpret_cast<Bytef*>(blocks.data());
    z.avail_out = static_cast<uInt>(blocks.size());
    EXPECT_EQ(deflate(&z, Z_FULL_FLUSH), Z_OK);
    blocks.resize(blocks.size() - z.avail_out);
    deflateEnd(&z);
    const uLong one = adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(mib.data()),
                              static_cast<uInt>(mib.size()));
    uLong adler = adler32(0, nullptr, 0);
    std::string out = "\x78\xDA";
    for (std::size_t i = 0; i < mebibytes; ++i) {
        out += blocks;
        adler = adler32_combine(adler, one, static_cast<z_off_t>(mib.size()));
    }
    out += std::string("\x03\x00", 2); // the last block, empty
    return out + Be32(static_cast<std::uint32_t>(adler));
}

std::string Compressed(const std::string& text)
{
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string out(size, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(out.data()), &size,
                       reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size())),
              Z_OK);
    out.resize(size);
    return out;
}

std::string IptcDataset(int tag, const std::string& value)
{
    return std::string{'\x1C', '\x02', static_cast<char>(tag)} +
           Be16(static_cast<std::uint16_t>(value.size())) + value;
}

// A "Raw profile type" text: its name, the length and the bytes in hexadecimal.
std::string RawProfile(const std::string& bytes)
{
    std::string text = "\niptc\n" + std::to_string(bytes.size()) + "\n";
    static const char kDigits[] = "0123456789abcdef";
    for (unsigned char c : bytes) {
        text += kDigits[c >> 4];
        text += kDigits[c & 15];
    }
    return text + "\n";
}

std::string Jpeg()
{
    QImage picture(48, 32, QImage::Format_RGB32);
    picture.fill(qRgb(200, 90, 30));
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(ImiEncodeJpeg(picture, 80, bytes));
    return std::string(bytes.begin(), bytes.end());
}

// What the labels of a layout's parts hold beyond the parts themselves.
std::size_t LabelBytes(const ImiFileLayout& layout)
{
    const std::size_t inPlace = std::string().capacity();
    std::size_t n = 0;
    for (const ImiFilePart& p : layout.parts)
        if (p.label.capacity() > inPlace)
            n += p.label.capacity() + 1;
    return n;
}

std::size_t StorageBytes(const ImiFileLayout& layout)
{
    std::size_t n = 0;
    for (const std::string& s : layout.storage)
        n += s.size();
    return n;
}

// A field of /proc/self/status in bytes (VmRSS, VmHWM), or -1.
long long StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stoll(line.substr(prefix.size())) * 1024;
    return -1;
}

// How far the resident memory rose above where it was while fn ran; -1 when
// the system cannot say (its peak cannot be reset).
long long PeakGrowth(const std::function<void()>& fn)
{
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5" << std::flush;
    const long long before = StatusBytes("VmRSS");
    const bool resettable = reset.good() && before > 0;
    fn();
    return resettable ? StatusBytes("VmHWM") - before : -1;
}

class FileLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ImiLibInitialize();
        ASSERT_TRUE(m_dir.isValid());
    }

    // A rewrite of the file with Artist set, in this process: the answer,
    // and the new file's bytes (empty when none was written).
    HRESULT WriteArtist(const std::string& name, const std::string& bytes, std::string& text,
                        std::string& written)
    {
        const std::string path = m_dir.filePath(QString::fromStdString(name)).toStdString();
        EXPECT_TRUE(testutil::WriteBytes(path, bytes));
        written.clear();
        return ImiRewrite(
            testutil::ArtistRewrite(path, "Ansel"),
            [&](const std::uint8_t* data, std::size_t size) {
                written.assign(reinterpret_cast<const char*>(data), size);
                return S_OK;
            },
            text);
    }

    fs::path Path(const std::string& name) const { return fs::path(m_dir.path().toStdString()) / name; }

    QTemporaryDir m_dir;
};

// Compressed text is inflated only for the metadata chunks, a piece at a
// time and no further than the limit: a file of a megabyte whose texts would
// inflate to gigabytes is walked in a few megabytes, its bombs kept as parts
// (compared byte for byte) and its real IPTC text still found.
TEST_F(FileLayoutTest, CompressedTextInflatesOnlyWithinItsLimit)
{
    const std::string iptc = IptcDataset(5, "Small") + IptcDataset(25, "Key");
    const std::string bomb = Bomb(1024);
    const std::string ihdr = Be32(1) + Be32(1) + std::string("\x08\x02\x00\x00\x00", 5);
    const std::string png =
        std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", ihdr) +
        PngChunk("zTXt", std::string("Raw profile type iptc\0\0", 23) + Compressed(RawProfile(iptc))) +
        PngChunk("zTXt", std::string("Raw profile type iptc\0\0", 23) + bomb) +
        PngChunk("iTXt", std::string("XML:com.adobe.xmp\0\1\0\0\0", 22) + bomb) +
        PngChunk("zTXt", std::string("Comment\0\0", 9) + bomb) +
        PngChunk("IDAT", Compressed(std::string("\x00\xff\x00\x00", 4))) + PngChunk("IEND", "");
    ASSERT_LT(png.size(), 4u << 20);

    ImiFileLayout layout;
    const long long growth = PeakGrowth(
        [&] { ImiReadFileLayout(reinterpret_cast<const std::uint8_t*>(png.data()), png.size(), layout); });
    EXPECT_EQ(layout.container, ImiContainer::Png);
    ASSERT_EQ(layout.iptc.size(), 1u);
    EXPECT_EQ(layout.iptc[0].bytes, iptc);
    EXPECT_EQ(layout.iptc[0].datasets.size(), 2u);
    EXPECT_TRUE(layout.xmp.empty());
    EXPECT_EQ(StorageBytes(layout), iptc.size());
    std::vector<std::string> names;
    for (const ImiFilePart& p : layout.parts)
        names.push_back(p.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"PNG signature", "chunk IHDR", "chunk zTXt", "chunk iTXt",
                                               "chunk zTXt", "chunk IDAT", "chunk IEND"}));
    if (growth >= 0) {
        EXPECT_LT(growth, 256ll << 20) << "the walk held " << (growth >> 20) << " MiB";
    }

    // Exiv2 does not read a file with such a text (it inflates a little
    // only): the write fails and nothing is written.
    std::string text, written;
    EXPECT_EQ(WriteArtist("bomb.png", png, text, written), IMI_E_WRITE_FAILED) << text;
    EXPECT_TRUE(written.empty());
}

// Photoshop resources that go on from segment to segment are read once, not
// again with every segment, and held once: the walk finds every resource and
// the IPTC block at the end, and the rewrite of the file is checked.
TEST_F(FileLayoutTest, PhotoshopResourcesRunningOnThroughManySegmentsAreReadOnce)
{
    if (!testutil::HasTool("exiftool"))
        GTEST_SKIP() << "no exiftool";
    // Resources of 12 bytes (an empty name, no data); segments of 60,001
    // bytes and then 60,000, so that none ends where a resource does.
    constexpr std::size_t kSegments = 20;
    constexpr std::size_t kPerSegment = 5000;
    std::string resources;
    for (std::size_t i = 0; i < kSegments * kPerSegment; ++i)
        resources +=
            "8BIM" + Be16(static_cast<std::uint16_t>(0x0FA0 + i % 1000)) + std::string(2, '\0') + Be32(0);
    const std::string iptc = IptcDataset(5, "Many");
    const std::string iptcResource = "8BIM" + Be16(0x0404) + std::string(2, '\0') +
                                     Be32(static_cast<std::uint32_t>(iptc.size())) + iptc +
                                     std::string(iptc.size() % 2, '\0');
    const std::string stream = resources + iptcResource;
    std::string segments;
    for (std::size_t pos = 0, i = 0; pos < stream.size(); ++i) {
        const std::size_t n = i + 1 == kSegments ? stream.size() - pos : (i == 0 ? 60001 : 60000);
        const std::string payload = std::string("Photoshop 3.0\0", 14) + stream.substr(pos, n);
        ASSERT_LE(payload.size() + 2, 0xFFFFu);
        segments +=
            std::string("\xFF\xED", 2) + Be16(static_cast<std::uint16_t>(payload.size() + 2)) + payload;
        pos += n;
    }
    const std::string picture = Jpeg();
    const std::string jpeg = picture.substr(0, 2) + segments + picture.substr(2);

    ImiFileLayout layout;
    ImiReadFileLayout(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size(), layout);
    EXPECT_EQ(layout.container, ImiContainer::Jpeg);
    ASSERT_EQ(layout.iptc.size(), 1u);
    EXPECT_EQ(layout.iptc[0].label, "APP13 segment 1");
    EXPECT_EQ(layout.iptc[0].bytes, iptc);
    std::size_t count = 0;
    for (const ImiFilePart& p : layout.parts) {
        if (!p.resource)
            continue;
        ++count;
        EXPECT_EQ(p.bytes.size(), 12u);
    }
    EXPECT_EQ(count, kSegments * kPerSegment);
    // The resources are held once, as one stream, and a resource's part names
    // its id only when a reason text asks for it.
    EXPECT_EQ(layout.storage.size(), 1u);
    EXPECT_EQ(StorageBytes(layout), stream.size());
    EXPECT_LT(LabelBytes(layout), 4096u);
    const auto first = std::find_if(layout.parts.begin(), layout.parts.end(),
                                    [](const ImiFilePart& p) { return p.resource; });
    ASSERT_NE(first, layout.parts.end());
    EXPECT_EQ(first->Name(), "APP13 segment 1 8BIM 0x0FA0");

    std::string text, written;
    ASSERT_EQ(WriteArtist("many.jpg", jpeg, text, written), S_OK) << text;
    ASSERT_TRUE(testutil::WriteBytes(Path("out.jpg").string(), written));
    const auto tags = testutil::ExiftoolTags(Path("out.jpg"));
    EXPECT_EQ(tags.count("IFD0:Artist") ? tags.at("IFD0:Artist") : "", "Ansel");
    EXPECT_EQ(tags.count("IPTC:ObjectName") ? tags.at("IPTC:ObjectName") : "", "Many");
}

} // namespace
