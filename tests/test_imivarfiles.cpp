// Values read from files that exiftool wrote, through Exiv2 as the image
// reader hands them over (little-endian copies of each entry's value).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <QImage>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include "imilib/imivars.h"
#include "tests/support/imivar_testutil.h"

using namespace IMILib;
using namespace ImiVarTest;

namespace {

// Runs the shell's `command -v`, which exits with status 0 only when exiftool is found on the
// search path. Each test calls this first and skips instead of failing on machines without the
// tool.
bool HaveExiftool()
{
    return std::system("command -v exiftool >/dev/null 2>&1") == 0;
}

// A small JPEG with the given exiftool arguments applied; empty on failure.
std::string MakeJpeg(const QTemporaryDir& dir, const std::string& name, const std::string& args)
{
    // The file sits inside the temporary directory, so the returned path is only usable while the
    // caller's QTemporaryDir is alive.
    const std::string path = dir.path().toStdString() + "/" + name;
    // The picture content does not matter. It only has to be a valid JPEG that exiftool can then
    // edit.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::gray);
    if (!image.save(QString::fromStdString(path), "JPG"))
        return {};
    // `-q -q` silences exiftool and `-overwrite_original` edits the file in place, so the returned
    // path names the edited file. The arguments are pasted in unquoted, which is why callers wrap
    // values that contain spaces in their own single quotes.
    const std::string command =
        "exiftool -q -q -overwrite_original " + args + " '" + path + "' >/dev/null 2>&1";
    // A nonzero exit status from exiftool returns the empty string, and every caller asserts
    // against that.
    if (std::system(command.c_str()) != 0)
        return {};
    return path;
}

// The entry's value bytes in little-endian order, as the reader passes them.
Bytes ReadEntry(const std::string& path, const char* key)
{
    try {
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        // A missing key and any exception thrown by Exiv2 both give empty Bytes. Callers then fail
        // on a size or SetRaw check rather than crashing.
        const auto it = exif.findKey(Exiv2::ExifKey(key));
        if (it == exif.end())
            return {};
        Bytes b(static_cast<size_t>(it->size()));
        // Copying with littleEndian produces the same bytes whether the file was written II or MM.
        // This is what lets one set of expectations serve both byte orders below.
        it->value().copy(b.data(), Exiv2::littleEndian);
        return b;
    } catch (const std::exception&) {
        return {};
    }
}

TEST(ImiVarFilesTest, UserCommentInBothFileByteOrders)
{
    if (!HaveExiftool())
        GTEST_SKIP() << "exiftool is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string text = "Caf\xC3\xA9 \xE2\x82\xAC";
    // II is a little-endian file and MM a big-endian one. SCOPED_TRACE tags each failure with the
    // order being checked.
    for (const char* order : {"II", "MM"}) {
        SCOPED_TRACE(order);
        const std::string path =
            MakeJpeg(dir, std::string(order) + ".jpg",
                     std::string("-ExifByteOrder=") + order + " '-UserComment=" + text +
                         "' -DateTimeOriginal='2008:07:15 10:20:30' -GPSLatitude=48.8567");
        ASSERT_FALSE(path.empty());

        const Bytes comment = ReadEntry(path, "Exif.Photo.UserComment");
        // The size check guarantees that at least the eight-byte character-code header exists
        // before its first seven bytes are compared.
        ASSERT_GE(comment.size(), 8u);
        EXPECT_EQ(std::string(comment.begin(), comment.begin() + 7), "UNICODE");
        CImiRef<CImiVar> v = CreateVarForTagType(IMI_TYPE_UNDEFINED, IMI_TAG_EXIF_USER_COMMENT, 0);
        ASSERT_TRUE(SetRaw(*v, comment, static_cast<int>(comment.size())));
        EXPECT_EQ(Text(*v), text);

        const Bytes date = ReadEntry(path, "Exif.Photo.DateTimeOriginal");
        CImiRef<CImiVar> d = CreateVarForTagType(IMI_TYPE_ASCII, IMI_TAG_EXIF_DATETIME_ORIGINAL, 20);
        ASSERT_TRUE(SetRaw(*d, date, static_cast<int>(date.size())));
        EXPECT_EQ(Raw(*d), B("2008:07:15 10:20:30"));

        const Bytes latitude = ReadEntry(path, "Exif.GPSInfo.GPSLatitude");
        CImiRef<CImiVar> g = CreateVarForTagType(IMI_TYPE_URATIONAL, IMI_TAG_GPS_LATITUDE, 3);
        // The count is in elements, not bytes. Each unsigned rational is 8 bytes (numerator and
        // denominator), so 24 bytes give 3.
        ASSERT_TRUE(SetRaw(*g, latitude, static_cast<int>(latitude.size() / 8)));
        // The cast relies on CreateVarForTagType returning a CImiVarExifGpsCoord for the latitude
        // tag. The decimal degrees exiftool wrote come back within 1e-6.
        EXPECT_NEAR(static_cast<CImiVarExifGpsCoord*>(g.Get())->GetDegrees(), 48.8567, 1e-6);
    }
}

// What we write is read back by exiftool as the same text and date.
TEST(ImiVarFilesTest, ExiftoolReadsWhatWeWrite)
{
    if (!HaveExiftool())
        GTEST_SKIP() << "exiftool is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The `-Make` tag gives the file an existing Exif block before our entries are added to it.
    const std::string path = MakeJpeg(dir, "ours.jpg", "-ExifByteOrder=MM -Make=Test");
    ASSERT_FALSE(path.empty());

    CImiVarExifComment comment;
    ASSERT_TRUE(comment.FromString("new \xC3\xA9", 0));
    CImiVarExifDateTime date;
    ASSERT_TRUE(date.FromString("2009:02:28 23:59:59", 0));
    CImiVarExifGpsCoord gps;
    ASSERT_TRUE(gps.FromString("48\xC2\xB0 51' 24.12\"", 0));
    try {
        auto image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        // Converts our little-endian Raw bytes into an Exiv2 value, checks its element count, then
        // adds it. An ASSERT failure here returns only from the lambda, so the remaining puts
        // still run.
        auto put = [&exif](const char* key, Exiv2::TypeId type, const CImiVar& v, long count) {
            const Bytes raw = Raw(v);
            auto value = Exiv2::Value::create(type);
            value->read(raw.data(), static_cast<long>(raw.size()), Exiv2::littleEndian);
            ASSERT_EQ(value->count(), count);
            exif.add(Exiv2::ExifKey(key), value.get());
        };
        // For an undefined entry the element count equals the byte count, so the expected count is
        // GetSize.
        put("Exif.Photo.UserComment", Exiv2::undefined, comment, comment.GetSize());
        put("Exif.Photo.DateTimeOriginal", Exiv2::asciiString, date, 19);
        put("Exif.GPSInfo.GPSLatitude", Exiv2::unsignedRational, gps, 3);
        image->writeMetadata();
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    // `-s3` prints bare values one per line in the order the tags are named, and `-n` prints the
    // latitude as a plain decimal number.
    const std::string command = "exiftool -s3 -n -UserComment -DateTimeOriginal -GPSLatitude '" + path + "'";
    std::string out;
    // If popen fails, `out` stays empty and the comparison below fails.
    if (FILE* f = popen(command.c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, f))
            out += buf;
        pclose(f);
    }
    EXPECT_EQ(out, "new \xC3\xA9\n2009:02:28 23:59:59\n48.8567\n");
}

} // namespace
