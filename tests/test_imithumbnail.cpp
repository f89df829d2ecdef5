/*
 * Tests the thumbnail and picture helpers: fitting a size into the thumbnail box, bicubic
 * resampling, decoding bytes with a forced or detected format, JPEG encoding, and thumbnail
 * objects that keep the bytes they were given. Inputs come from Qt's encoders, from a TIFF written
 * byte by byte, from an EXIF block made with Exiv2, and from camera files listed in the corpus
 * manifest. The exiv2 and exiftool command-line tools give outside answers when installed; without
 * them, the tests that need them skip or drop that check. One test reruns this program in a child
 * process whose plugin folders are empty.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include "imilib/exiv2compat.h"
#include "imilib/imibicubic.h"
#include "imilib/imithumbnail.h"

using namespace IMILib;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Encodes into memory with Qt; a quality of -1 leaves Qt's default. A failed write is reported as
// a non-fatal failure that names the format, and the function still returns whatever the buffer
// holds.
Bytes EncodeWithQt(const QImage& image, const char* format, int quality = -1)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << format;
    return Bytes(data.begin(), data.end());
}

// A picture with some detail, so that encoders and filters have work to do.
QImage Pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Red rises across the picture, green rises downward, and blue alternates between 0 and 200 in
    // 8x8 squares. For example, pixel (12,3) of a 24x16 picture is qRgb(127, 47, 200), because
    // 12*255/24 truncates to 127, 3*255/16 truncates to 47, and (12/8 + 3/8) % 2 is 1.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255) / width, (y * 255) / height, ((x / 8 + y / 8) % 2) * 200));
    return image;
}

// Writes little-endian, low byte first, to match the "II" header below; Put32 is two Put16 calls,
// low half first.
void Put16(Bytes& b, std::uint16_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(Bytes& b, std::uint32_t v)
{
    Put16(b, static_cast<std::uint16_t>(v));
    Put16(b, static_cast<std::uint16_t>(v >> 16));
}

// A baseline uncompressed RGB TIFF written byte by byte, the form an EXIF
// uncompressed thumbnail takes once extracted; independent of any encoder.
Bytes MakeRgbTiff(int width, int height, const Bytes& rgb)
{
    // An "II" byte-order mark, the number 42, and the offset 8 of the one directory, which starts
    // right after this 8-byte header.
    Bytes b = {'I', 'I'};
    Put16(b, 42);
    Put32(b, 8);
    const std::uint16_t entries = 10;
    // The bits-per-sample array sits right after the directory: 8 header bytes, 2 for the entry
    // count, 10 entries of 12 bytes and 4 for the next-directory offset give 134. The pixels start
    // 6 bytes later, at 140, after three 16-bit values.
    const std::uint32_t bitsOffset = 8 + 2 + entries * 12 + 4;
    const std::uint32_t dataOffset = bitsOffset + 6;
    Put16(b, entries);
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
        Put16(b, tag);
        Put16(b, type);
        // Only tag 258 holds three values, so its count is 3 and its value field is the offset of
        // that array; every other entry holds a single value in place.
        Put32(b, tag == 258 ? 3 : 1);
        Put32(b, value); // a SHORT lies in the first two bytes: little-endian does that
    };
    entry(256, 3, static_cast<std::uint32_t>(width));
    entry(257, 3, static_cast<std::uint32_t>(height));
    entry(258, 3, bitsOffset);
    entry(259, 3, 1); // no compression
    entry(262, 3, 2); // RGB
    entry(273, 4, dataOffset);
    entry(277, 3, 3);
    entry(278, 3, static_cast<std::uint32_t>(height));
    entry(279, 4, static_cast<std::uint32_t>(rgb.size()));
    entry(284, 3, 1);
    // A zero next-directory offset ends the file after one directory.
    Put32(b, 0);
    // The three 8s fill exactly the six bytes between bitsOffset and dataOffset.
    for (int i = 0; i < 3; ++i)
        Put16(b, 8);
    b.insert(b.end(), rgb.begin(), rgb.end());
    return b;
}

// Makes width*height*3 bytes from i*37+11 truncated to a byte, so that neighbouring bytes differ.
// For example, byte 0 is 11, byte 1 is 48, and byte 7 is 14, because 270 wraps past 256.
Bytes SampleRgb(int width, int height)
{
    Bytes rgb;
    for (int i = 0; i < width * height * 3; ++i)
        rgb.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    return rgb;
}

// Sizes are asserted first, so a wrong size stops the check before it indexes outside rgb; each
// pixel is compared with the triple at (y*width+x)*3.
void ExpectPixels(const QImage& image, int width, int height, const Bytes& rgb)
{
    ASSERT_EQ(image.width(), width);
    ASSERT_EQ(image.height(), height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>((y * width + x) * 3);
            EXPECT_EQ(image.pixel(x, y), qRgb(rgb[i], rgb[i + 1], rgb[i + 2])) << x << "," << y;
        }
}

// Runs a tool and answers its standard output; empty when the tool is missing.
QByteArray RunTool(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    // A missing tool gives an empty answer without starting a process, and callers read an empty
    // answer as unavailable. A run is waited for at most 120 seconds.
    if (QStandardPaths::findExecutable(program).isEmpty())
        return {};
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitCode();
    return p.readAllStandardOutput();
}

// Writes the JPEG to q.jpg in the given folder and asks exiftool for its quality estimate; the
// result is -1 when exiftool is missing or prints nothing.
int ExiftoolQuality(const Bytes& jpeg, const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("q.jpg"));
    {
        std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
    }
    const QByteArray out = RunTool(QStringLiteral("exiftool"), {"-s3", "-JPEGQualityEstimate", path});
    return out.trimmed().isEmpty() ? -1 : out.trimmed().toInt();
}

// ---- Fitting and resampling ------------------------------------------------------------------

TEST(ThumbnailTest, FitSize)
{
    struct Case {
        QSize source, fit;
    };
    // The box's longer side is 160. For 3000x2000 the scale is 160/3000, so the height is
    // 2000*160/3000 = 106.67, kept as 106. A side of zero or less gives an empty QSize.
    const Case cases[] = {
        {{3000, 2000}, {160, 106}}, // the height is truncated
        {{2000, 3000}, {106, 160}},
        {{1200, 1200}, {160, 160}},
        {{100, 50}, {160, 80}}, // small pictures are fitted too
        {{10000, 1}, {160, 1}}, // never 0
        {{1, 10000}, {1, 160}},
        {{0, 5}, {}},
        {{5, -1}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CImiThumbnail::FitSize(c.source), c.fit) << c.source.width() << "x" << c.source.height();
    EXPECT_EQ(CImiThumbnail::FitSize({3000, 2000}, 0), QSize());
    // No overflow for the largest sides.
    EXPECT_EQ(CImiThumbnail::FitSize({INT32_MAX, INT32_MAX - 1}), QSize(160, 159));
}

TEST(ThumbnailTest, NewThumbnailsFitTheBoxAndEncodeAtQuality50)
{
    QTemporaryDir dir;
    struct Case {
        QSize source, thumb;
    };
    const Case cases[] = {
        {{3000, 2000}, {160, 106}},
        {{2000, 3000}, {106, 160}},
        {{1200, 1200}, {160, 160}},
    };
    // Exiftool's quality estimate is asked for the first case only; when exiftool is missing, the
    // check is skipped rather than failed.
    bool qualityChecked = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.width());
        CImiRef<CImiThumbnail> thumb(new CImiThumbnailCompressed());
        ASSERT_TRUE(thumb->ResampleToFit(Pattern(c.source.width(), c.source.height())));
        EXPECT_EQ(thumb->GetImage().size(), c.thumb);
        // A resampled thumbnail counts as modified and has no original bytes, so the Encode below
        // must produce new JPEG data.
        EXPECT_TRUE(thumb->IsModified());
        EXPECT_FALSE(thumb->HasOriginalBytes());

        Bytes jpeg;
        ASSERT_TRUE(thumb->Encode(jpeg));
        QImage again;
        ASSERT_TRUE(ImiDecodePicture(jpeg.data(), jpeg.size(), IMI_PICTURE_JPEG, again));
        EXPECT_EQ(again.size(), c.thumb);
        if (!qualityChecked) {
            const int quality = ExiftoolQuality(jpeg, dir);
            if (quality >= 0) {
                EXPECT_EQ(quality, CImiThumbnail::kJpegQuality);
            }
            qualityChecked = true;
        }
    }
    CImiThumbnailCompressed thumb;
    // A null source and a zero width are both refused and leave the thumbnail invalid, and Encode
    // with nothing to encode leaves its output as it was.
    EXPECT_FALSE(thumb.ResampleToFit(QImage()));
    EXPECT_FALSE(thumb.ResampleFrom(Pattern(10, 10), 0, 5));
    EXPECT_FALSE(thumb.IsValid());
    Bytes untouched = {1, 2, 3};
    EXPECT_FALSE(thumb.Encode(untouched)); // nothing to encode
    EXPECT_EQ(untouched, Bytes({1, 2, 3}));
}

TEST(BicubicTest, SameSizeIsIdentity)
{
    QImage source = Pattern(37, 23);
    // Overwrites the pattern with values that change from pixel to pixel, so a same-size resample
    // that moved or blended any pixel would fail the equality.
    for (int i = 0; i < 37 * 23; ++i)
        source.setPixel(i % 37, i / 37, qRgb((i * 97) & 255, (i * 31) & 255, (i * 7) & 255));
    QImage result;
    ASSERT_TRUE(ImiResampleBicubic(source, 37, 23, result));
    EXPECT_EQ(result, source);

    // A Grayscale8 input must come back as Grayscale8, not converted to a colour format.
    const QImage grey = source.convertToFormat(QImage::Format_Grayscale8);
    ASSERT_TRUE(ImiResampleBicubic(grey, 37, 23, result));
    EXPECT_EQ(result.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(result, grey);
}

TEST(BicubicTest, UniformStaysUniform)
{
    QImage opaque(37, 23, QImage::Format_RGB32);
    opaque.fill(qRgb(10, 200, 77));
    QImage translucent(37, 23, QImage::Format_ARGB32);
    translucent.fill(qRgba(250, 20, 130, 128));
    // The sizes cover enlarging, shrinking, a single pixel and a single row.
    const QSize sizes[] = {{160, 99}, {5, 3}, {1, 1}, {37, 1}};
    for (const QImage& source : {opaque, translucent}) {
        // The expected colour and each result are both converted to premultiplied ARGB, so the two
        // are compared in the same form.
        const QRgb expected = source.convertToFormat(QImage::Format_ARGB32_Premultiplied).pixel(0, 0);
        for (QSize size : sizes) {
            SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
            QImage result;
            ASSERT_TRUE(ImiResampleBicubic(source, size.width(), size.height(), result));
            ASSERT_EQ(result.size(), size);
            EXPECT_EQ(result.hasAlphaChannel(), source.hasAlphaChannel());
            const QImage premultiplied = result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    ASSERT_EQ(premultiplied.pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST(BicubicTest, ShrinkingAveragesFineDetail)
{
    // A one-pixel checkerboard: a filter that only looks at 4x4 source pixels
    // per output pixel turns it into noise of black and white.
    QImage board(400, 300, QImage::Format_Grayscale8);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            board.scanLine(y)[x] = ((x + y) % 2) ? 255 : 0;
    QImage result;
    // Shrinks 400x300 to 37x29; every output pixel must lie within 6 of 127.5, the mean of black
    // and white.
    ASSERT_TRUE(ImiResampleBicubic(board, 37, 29, result));
    for (int y = 0; y < result.height(); ++y)
        for (int x = 0; x < result.width(); ++x)
            EXPECT_NEAR(result.constScanLine(y)[x], 127.5, 6.0) << x << "," << y;
}

TEST(BicubicTest, EnlargingKeepsARampLinear)
{
    // 0, 10, ... 250 across; cubic convolution reproduces a straight line.
    QImage ramp(26, 4, QImage::Format_Grayscale8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 26; ++x)
            ramp.scanLine(y)[x] = static_cast<uchar>(10 * x);
    QImage result;
    ASSERT_TRUE(ImiResampleBicubic(ramp, 78, 4, result));
    // Output pixel x maps to source position (x+0.5)/3 - 0.5. For example, x=30 maps to 9.667, so
    // the expected value is about 96.7, within 1.
    const double scale = 78.0 / 26.0;
    for (int x = 0; x < 78; ++x) {
        const double sourceX = (x + 0.5) / scale - 0.5;
        // Positions within 2 of either end of the 0 to 25 source range are skipped.
        if (sourceX < 2 || sourceX > 23)
            continue; // the edges repeat the edge pixel
        EXPECT_NEAR(result.constScanLine(1)[x], 10 * sourceX, 1.0) << x;
    }
    // Row 2 must never decrease from left to right, edges included.
    for (int x = 1; x < 78; ++x)
        EXPECT_GE(result.constScanLine(2)[x], result.constScanLine(2)[x - 1]);
}

TEST(BicubicTest, Refusals)
{
    QImage result(3, 3, QImage::Format_RGB32);
    // The result is filled red beforehand so that each refusal below can be shown to leave it
    // untouched.
    result.fill(Qt::red);
    const QImage before = result;
    EXPECT_FALSE(ImiResampleBicubic(QImage(), 10, 10, result));
    EXPECT_FALSE(ImiResampleBicubic(Pattern(4, 4), 0, 10, result));
    EXPECT_FALSE(ImiResampleBicubic(Pattern(4, 4), 10, -1, result));
    // One past IMI_RESAMPLE_MAX_SIDE is refused, as are a null source and non-positive sides.
    EXPECT_FALSE(ImiResampleBicubic(Pattern(4, 4), IMI_RESAMPLE_MAX_SIDE + 1, 1, result));
    EXPECT_EQ(result, before);
}

// ---- Decoding and encoding ------------------------------------------------------------------

TEST(PictureTest, FormatIsForced)
{
    const QImage source = Pattern(24, 16);
    // Keyed by each file's real format; the TIFF is the hand-made 3x2 one, and the others are
    // 24x16.
    const std::map<ImiPictureFormat, Bytes> files = {
        {IMI_PICTURE_BMP, EncodeWithQt(source, "bmp")},
        {IMI_PICTURE_JPEG, EncodeWithQt(source, "jpeg")},
        {IMI_PICTURE_TIFF, MakeRgbTiff(3, 2, SampleRgb(3, 2))},
    };
    for (const auto& [kind, bytes] : files) {
        for (ImiPictureFormat as :
             {IMI_PICTURE_BMP, IMI_PICTURE_JPEG, IMI_PICTURE_TIFF, IMI_PICTURE_UNKNOWN}) {
            SCOPED_TRACE(testing::Message() << "file " << kind << " as " << as);
            // Starting from a 1x1 green picture shows that a failed decode leaves the output as it
            // was.
            QImage picture(1, 1, QImage::Format_RGB32);
            picture.fill(Qt::green);
            const bool ok = ImiDecodePicture(bytes.data(), bytes.size(), as, picture);
            // A forced format decodes only the matching bytes; IMI_PICTURE_UNKNOWN lets the
            // decoder find any of the three formats.
            EXPECT_EQ(ok, as == kind || as == IMI_PICTURE_UNKNOWN);
            if (ok)
                EXPECT_EQ(picture.width(), kind == IMI_PICTURE_TIFF ? 3 : 24);
            else
                EXPECT_EQ(picture.size(), QSize(1, 1)); // left as it was
        }
    }
    QImage picture;
    EXPECT_FALSE(ImiDecodePicture(nullptr, 10, IMI_PICTURE_JPEG, picture));
    EXPECT_FALSE(ImiDecodePicture(files.at(IMI_PICTURE_BMP).data(), 0, IMI_PICTURE_BMP, picture));
    // A format value that is none of the named formats above is refused, as are null data and zero
    // length.
    EXPECT_FALSE(ImiDecodePicture(files.at(IMI_PICTURE_BMP).data(), files.at(IMI_PICTURE_BMP).size(),
                                  static_cast<ImiPictureFormat>(9), picture));
    // Shrinking while decoding.
    ASSERT_TRUE(ImiDecodePicture(files.at(IMI_PICTURE_JPEG).data(), files.at(IMI_PICTURE_JPEG).size(),
                                 IMI_PICTURE_JPEG, picture, QSize(12, 8)));
    EXPECT_EQ(picture.size(), QSize(12, 8));
}

TEST(PictureTest, FiftyMegapixels)
{
    // Beyond Qt's default limit of 128 MB, within the library's.
    QImage big(8000, 6250, QImage::Format_RGB32);
    ASSERT_FALSE(big.isNull());
    big.fill(qRgb(90, 140, 200));
    const Bytes jpeg = EncodeWithQt(big, "jpeg");
    // Drops the source picture before decoding, so the two large pictures are not held at once.
    big = QImage();
    QImage picture;
    ASSERT_TRUE(ImiDecodePicture(jpeg.data(), jpeg.size(), IMI_PICTURE_JPEG, picture));
    EXPECT_EQ(picture.size(), QSize(8000, 6250));
    picture = QImage();
    // A thumbnail gets less room: such bytes are kept, not decoded.
    CImiThumbnailCompressed thumb;
    // The thumbnail refuses to decode the same bytes, yet keeps them as its original bytes.
    EXPECT_FALSE(thumb.Decode(jpeg.data(), jpeg.size()));
    EXPECT_EQ(thumb.GetOriginalBytes(), jpeg);
}

TEST(PictureTest, TiffReaderIsInstalled)
{
    // The TIFF reader is a plugin of its own (qt6-image-formats-plugins).
    EXPECT_TRUE(ImiIsPictureFormatAvailable(IMI_PICTURE_TIFF));
    EXPECT_TRUE(ImiIsPictureFormatAvailable(IMI_PICTURE_JPEG));
    EXPECT_TRUE(ImiIsPictureFormatAvailable(IMI_PICTURE_BMP));
}

TEST(PictureTest, ReadersArePreparedBesideDecodes)
{
    // The frame prepares the readers on a thread of its own while the first
    // pictures may already be decoding on the user-interface thread.
    const QImage source = Pattern(24, 16);
    const Bytes jpeg = EncodeWithQt(source, "jpeg");
    const Bytes tiff = MakeRgbTiff(3, 2, SampleRgb(3, 2));
    // Prepares the readers on a second thread while this thread decodes the JPEG and the TIFF
    // twenty times; every decode must still succeed at the right size.
    std::thread prepare([] { ImiPreparePictureReaders(); });
    for (int i = 0; i < 20; ++i) {
        QImage picture;
        EXPECT_TRUE(ImiDecodePicture(jpeg.data(), jpeg.size(), IMI_PICTURE_JPEG, picture));
        EXPECT_EQ(picture.size(), source.size());
        EXPECT_TRUE(ImiDecodePicture(tiff.data(), tiff.size(), IMI_PICTURE_TIFF, picture));
        EXPECT_EQ(picture.size(), QSize(3, 2));
    }
    prepare.join();
    ImiPreparePictureReaders(); // again: nothing changes
    QImage picture;
    EXPECT_TRUE(ImiDecodePicture(jpeg.data(), jpeg.size(), IMI_PICTURE_UNKNOWN, picture));
}

// Runs in a child process of this test program whose plugin folders are
// emptied, as on a system without the image-formats plugins.
TEST(PictureTest, MissingReaderFailsCleanly)
{
    // In the parent run, this test is rerun alone in a child with the variable set. The sharding
    // variables are removed so that the child runs this test whatever the parent's shard settings.
    if (qEnvironmentVariableIsEmpty("ORVELLA_TEST_WITHOUT_PLUGINS")) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVELLA_TEST_WITHOUT_PLUGINS"), QStringLiteral("1"));
        env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=PictureTest.MissingReaderFailsCleanly")});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QByteArray out = child.readAll();
        // The child's merged output is searched for its skip message, and the parent then skips
        // too.
        if (out.contains("plugins already loaded"))
            GTEST_SKIP() << "the image plugins load before the tests start";
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
        return;
    }
    QTemporaryDir empty;
    // Points Qt's plugin search at an empty temporary folder before any TIFF lookup. If TIFF still
    // reads, the plugins were loaded earlier and the test cannot show anything.
    QCoreApplication::setLibraryPaths({empty.path()});
    if (ImiIsPictureFormatAvailable(IMI_PICTURE_TIFF))
        GTEST_SKIP() << "plugins already loaded";
    ImiPreparePictureReaders(); // nothing to prepare: no harm done

    const Bytes rgb = SampleRgb(3, 2);
    const Bytes tiff = MakeRgbTiff(3, 2, rgb);
    QImage picture;
    EXPECT_FALSE(ImiDecodePicture(tiff.data(), tiff.size(), IMI_PICTURE_TIFF, picture));
    EXPECT_FALSE(ImiDecodePicture(tiff.data(), tiff.size(), IMI_PICTURE_UNKNOWN, picture));
    // Both decodes failed, so picture was never set.
    EXPECT_TRUE(picture.isNull());
    CImiThumbnailUncompressed thumb;
    // Without a TIFF reader, the uncompressed thumbnail fails to decode but still keeps the bytes.
    EXPECT_FALSE(thumb.Decode(tiff.data(), tiff.size()));
    EXPECT_EQ(thumb.GetOriginalBytes(), tiff);
    // BMP is built into QtGui and still reads.
    EXPECT_TRUE(ImiIsPictureFormatAvailable(IMI_PICTURE_BMP));
    const Bytes bmp = EncodeWithQt(Pattern(4, 4), "bmp");
    EXPECT_TRUE(ImiDecodePicture(bmp.data(), bmp.size(), IMI_PICTURE_UNKNOWN, picture));
}

TEST(PictureTest, EncodeJpeg)
{
    QImage translucent(8, 8, QImage::Format_ARGB32);
    // The centre must decode with a grey level above 240, so a fully transparent red does not come
    // out red or dark.
    translucent.fill(qRgba(255, 0, 0, 0)); // fully transparent: shown as white
    Bytes jpeg;
    ASSERT_TRUE(ImiEncodeJpeg(translucent, 90, jpeg));
    QImage back;
    ASSERT_TRUE(ImiDecodePicture(jpeg.data(), jpeg.size(), IMI_PICTURE_JPEG, back));
    EXPECT_GT(qGray(back.pixel(4, 4)), 240);
    Bytes untouched = {7};
    // A null image is refused, and the output vector keeps its one byte.
    EXPECT_FALSE(ImiEncodeJpeg(QImage(), 50, untouched));
    EXPECT_EQ(untouched, Bytes({7}));
}

// ---- Thumbnail objects -------------------------------------------------------------------------

TEST(ThumbnailTest, RuntimeClasses)
{
    CImiRef<CImiThumbnail> compressed(new CImiThumbnailCompressed());
    CImiRef<CImiThumbnail> uncompressed(new CImiThumbnailUncompressed());
    EXPECT_TRUE(compressed->IsKindOf(IMI_RUNTIME_CLASS(CImiThumbnail)));
    EXPECT_TRUE(compressed->IsClass(IMI_RUNTIME_CLASS(CImiThumbnailCompressed)));
    // IsClass matches only the exact class, while IsKindOf also accepts base classes, up to
    // CImiRefCounted.
    EXPECT_FALSE(compressed->IsClass(IMI_RUNTIME_CLASS(CImiThumbnail)));
    EXPECT_TRUE(uncompressed->IsKindOf(IMI_RUNTIME_CLASS(CImiRefCounted)));
    EXPECT_EQ(ImiDynamicCast<CImiThumbnailCompressed>(uncompressed.Get()), nullptr);
    EXPECT_STREQ(uncompressed->GetRuntimeClass()->name, "IMILib::CImiThumbnailUncompressed");
    EXPECT_STREQ(IMI_RUNTIME_CLASS(CImiThumbnail)->name, "IMILib::CImiThumbnail");
    // A fresh thumbnail holds no picture: it is invalid and reports a width of 0.
    EXPECT_FALSE(compressed->IsValid());
    EXPECT_EQ(compressed->GetWidth(), 0);
}

TEST(ThumbnailTest, UnchangedJpegIsWrittenBackAsRead)
{
    const Bytes jpeg = EncodeWithQt(Pattern(160, 120), "jpeg", 92);
    CImiThumbnailCompressed thumb;
    ASSERT_TRUE(thumb.Decode(jpeg.data(), jpeg.size()));
    EXPECT_EQ(thumb.GetImage().size(), QSize(160, 120));
    EXPECT_FALSE(thumb.IsModified());
    Bytes out;
    ASSERT_TRUE(thumb.Encode(out));
    // An unmodified thumbnail's Encode hands back exactly the bytes it decoded.
    EXPECT_EQ(out, jpeg); // no loss from encoding again

    // Decoding from its own bytes is safe.
    ASSERT_TRUE(thumb.Decode(thumb.GetOriginalBytes().data(), thumb.GetOriginalBytes().size()));
    EXPECT_EQ(thumb.GetOriginalBytes(), jpeg);

    // A changed picture is encoded anew.
    ASSERT_TRUE(thumb.ResampleFrom(thumb.GetImage(), 80, 60));
    ASSERT_TRUE(thumb.Encode(out));
    EXPECT_NE(out, jpeg);
    QImage back;
    ASSERT_TRUE(ImiDecodePicture(out.data(), out.size(), IMI_PICTURE_JPEG, back));
    EXPECT_EQ(back.size(), QSize(80, 60));
}

// Bytes kept for later are decoded by the first look at the picture; what
// the thumbnail answers is the same as after Decode.
TEST(ThumbnailTest, BytesKeptForLaterDecodeOnFirstUse)
{
    const Bytes jpeg = EncodeWithQt(Pattern(160, 120), "jpeg", 92);
    CImiThumbnailCompressed thumb;
    // SetOriginalBytes stores the bytes without decoding them. Encode returns them as they are,
    // and IsValid, GetWidth and GetImage decode them on first use.
    ASSERT_TRUE(thumb.SetOriginalBytes(jpeg.data(), jpeg.size()));
    EXPECT_EQ(thumb.GetOriginalBytes(), jpeg);
    Bytes out;
    ASSERT_TRUE(thumb.Encode(out)); // the bytes themselves: no decoding needed
    EXPECT_EQ(out, jpeg);
    EXPECT_TRUE(thumb.IsValid());
    EXPECT_EQ(thumb.GetWidth(), 160);
    EXPECT_EQ(thumb.GetImage().size(), QSize(160, 120));

    CImiThumbnailCompressed garbage;
    const Bytes bad(200, 0x5A);
    // The filler bytes are stored, turn out invalid at the first look, and Encode still returns
    // them unchanged.
    ASSERT_TRUE(garbage.SetOriginalBytes(bad.data(), bad.size()));
    EXPECT_FALSE(garbage.IsValid());
    EXPECT_EQ(garbage.GetOriginalBytes(), bad);
    ASSERT_TRUE(garbage.Encode(out));
    EXPECT_EQ(out, bad);

    CImiThumbnailCompressed none;
    // Null data with zero length is refused and stores nothing.
    EXPECT_FALSE(none.SetOriginalBytes(nullptr, 0));
    EXPECT_FALSE(none.HasOriginalBytes());
}

TEST(ThumbnailTest, UndecodableJpegKeepsItsBytes)
{
    const std::string dummy = "<Dummy thumbnail image data>"; // as some cameras' test files carry
    const Bytes jpeg = EncodeWithQt(Pattern(32, 32), "jpeg");
    // Three inputs that do not decode: a short text, the first 20 bytes of a real JPEG, and a
    // four-byte sequence.
    const Bytes cases[] = {
        Bytes(dummy.begin(), dummy.end()),
        Bytes(jpeg.begin(), jpeg.begin() + 20), // the start of a JPEG and nothing more
        Bytes{0xFF, 0xD8, 0xFF, 0xD9},
    };
    for (const Bytes& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        CImiThumbnailCompressed thumb;
        EXPECT_FALSE(thumb.Decode(bytes.data(), bytes.size()));
        EXPECT_FALSE(thumb.IsValid());
        EXPECT_EQ(thumb.GetOriginalBytes(), bytes);
        Bytes out;
        // The compressed kind hands back the kept bytes, while the uncompressed kind below refuses
        // to encode at all.
        ASSERT_TRUE(thumb.Encode(out)); // the next write keeps the file's thumbnail
        EXPECT_EQ(out, bytes);

        CImiThumbnailUncompressed tiff;
        EXPECT_FALSE(tiff.Decode(bytes.data(), bytes.size()));
        EXPECT_EQ(tiff.GetOriginalBytes(), bytes);
        EXPECT_FALSE(tiff.Encode(out));
    }
    CImiThumbnailCompressed none;
    // With nothing decoded or kept, Encode has nothing to return and fails.
    EXPECT_FALSE(none.Decode(nullptr, 0));
    Bytes out;
    EXPECT_FALSE(none.Encode(out));
}

TEST(ThumbnailTest, UncompressedThumbnailFromExiv2)
{
    // An EXIF block whose IFD1 holds an uncompressed 3x2 RGB strip, written into
    // a JPEG by Exiv2 and read back as an image reader would.
    const int width = 3, height = 2;
    const Bytes rgb = SampleRgb(width, height);
    const Bytes carrier = EncodeWithQt(Pattern(16, 16), "jpeg");
    Bytes tiff;
    std::string extension;
    try {
        auto image = Exiv2::ImageFactory::open(carrier.data(), static_cast<long>(carrier.size()));
        image->readMetadata();
        Exiv2::ExifData& exif = image->exifData();
        exif["Exif.Image.Make"] = "Orvella";
        exif["Exif.Thumbnail.Compression"] = std::uint16_t(1);
        exif["Exif.Thumbnail.ImageWidth"] = std::uint16_t(width);
        exif["Exif.Thumbnail.ImageLength"] = std::uint16_t(height);
        Exiv2::UShortValue bits;
        bits.read("8 8 8");
        exif["Exif.Thumbnail.BitsPerSample"] = bits;
        exif["Exif.Thumbnail.PhotometricInterpretation"] = std::uint16_t(2);
        exif["Exif.Thumbnail.SamplesPerPixel"] = std::uint16_t(3);
        exif["Exif.Thumbnail.RowsPerStrip"] = std::uint16_t(height);
        exif["Exif.Thumbnail.StripByteCounts"] = std::uint32_t(rgb.size());
        exif["Exif.Thumbnail.PlanarConfiguration"] = std::uint16_t(1);
        Exiv2::ULongValue strip;
        strip.read("0");
        // The strip's pixels are attached as the offset value's data area, so Exiv2 writes them
        // with the EXIF block.
        strip.setDataArea(rgb.data(), static_cast<long>(rgb.size()));
        exif["Exif.Thumbnail.StripOffsets"] = strip;
        image->writeMetadata();

        Exiv2::BasicIo& io = image->io();
        // Reads the written file back through the image's own I/O and opens it afresh, so the
        // thumbnail comes from what was actually written.
        io.seek(0, Exiv2::BasicIo::beg);
        const Exiv2::DataBuf file = io.read(io.size());
        auto reread = Exiv2::ImageFactory::open(ExivData(file), ExivSize(file));
        reread->readMetadata();
        Exiv2::ExifThumbC thumb(reread->exifData());
        extension = thumb.extension();
        const Exiv2::DataBuf data = thumb.copy();
        tiff.assign(ExivData(data), ExivData(data) + ExivSize(data));
    } catch (const ExivError& e) {
        // Any exception caught from the Exiv2 calls ends the test with its message.
        FAIL() << e.what();
    }
    // An extension of .tif shows that Exiv2 took the thumbnail as uncompressed, the case
    // CImiThumbnailUncompressed decodes.
    ASSERT_EQ(extension, ".tif");

    CImiRef<CImiThumbnail> thumb(new CImiThumbnailUncompressed());
    ASSERT_TRUE(thumb->Decode(tiff.data(), tiff.size()));
    ExpectPixels(thumb->GetImage(), width, height, rgb);
    Bytes out = {1};
    EXPECT_FALSE(thumb->Encode(out)); // never written back: the file keeps its own
    EXPECT_EQ(out, Bytes({1}));

    // The same from a TIFF made byte by byte.
    const Bytes handmade = MakeRgbTiff(width, height, rgb);
    CImiThumbnailUncompressed other;
    ASSERT_TRUE(other.Decode(handmade.data(), handmade.size()));
    ExpectPixels(other.GetImage(), width, height, rgb);
    // Not JPEG: the compressed kind refuses it.
    CImiThumbnailCompressed jpeg;
    // The compressed kind refuses TIFF bytes.
    EXPECT_FALSE(jpeg.Decode(tiff.data(), tiff.size()));
}

// ---- Real camera files ---------------------------------------------------------------------------

TEST(ThumbnailTest, CorpusThumbnails)
{
    const QString corpus = QStringLiteral(ORVELLA_CORPUS_DIR);
    QFile manifest(corpus + QStringLiteral("/MANIFEST.tsv"));
    if (!manifest.open(QIODevice::ReadOnly))
        GTEST_SKIP() << "no corpus";
    if (QStandardPaths::findExecutable(QStringLiteral("exiv2")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("exiftool")).isEmpty())
        GTEST_SKIP() << "exiv2 or exiftool missing";

    QStringList files;
    const QList<QByteArray> lines = manifest.readAll().split('\n');
    // Starting at 1 skips the header row. A file counts when its row has more than seven
    // tab-separated columns and the eighth says "yes", and each path is listed once.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> cols = lines[i].split('\t');
        const QString file = cols.size() > 7 ? QString::fromUtf8(cols[0]) : QString();
        if (cols.size() > 7 && cols[7] == "yes" && !files.contains(corpus + '/' + file))
            files << corpus + '/' + file;
    }
    ASSERT_FALSE(files.isEmpty());

    // The thumbnails as Exiv2 hands them out, and what exiftool makes of them.
    QTemporaryDir dir;
    // exiv2 -et extracts each file's thumbnail into the folder given after -l; the extracted names
    // contain "-thumb." followed by an extension.
    RunTool(QStringLiteral("exiv2"), QStringList{"-et", "-l", dir.path()} + files);
    const QStringList thumbs = QDir(dir.path()).entryList({QStringLiteral("*-thumb.*")}, QDir::Files);
    ASSERT_FALSE(thumbs.isEmpty()); // a PSD keeps its thumbnail outside EXIF: not every file gives one
    QStringList paths;
    for (const QString& t : thumbs)
        paths << dir.filePath(t);
    // exiftool -j reports each extracted thumbnail's ImageSize as JSON, one object per file, and
    // must answer for every path.
    const QJsonArray facts =
        QJsonDocument::fromJson(RunTool(QStringLiteral("exiftool"), QStringList{"-j", "-ImageSize"} + paths))
            .array();
    ASSERT_EQ(facts.size(), paths.size());

    int decoded = 0, kept = 0;
    for (const QJsonValue& fact : facts) {
        const QString path = fact.toObject().value("SourceFile").toString();
        const QString size = fact.toObject().value("ImageSize").toString(); // "WxH", or none
        SCOPED_TRACE(path.toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        const Bytes bytes(data.begin(), data.end());

        CImiRef<CImiThumbnail> thumb;
        // A .jpg thumbnail goes to the compressed kind, and any other extension goes to the
        // uncompressed one.
        if (path.endsWith(QStringLiteral(".jpg")))
            thumb = new CImiThumbnailCompressed();
        else
            thumb = new CImiThumbnailUncompressed();
        const bool ok = thumb->Decode(bytes.data(), bytes.size());
        // Decode must succeed exactly when exiftool found a size, and then width and height must
        // match that "WxH".
        EXPECT_EQ(ok, !size.isEmpty()) << size.toStdString();
        if (ok) {
            ++decoded;
            EXPECT_EQ(QStringLiteral("%1x%2").arg(thumb->GetWidth()).arg(thumb->GetHeight()), size);
        } else {
            ++kept;
        }
        // Decoded or not, the thumbnail keeps its bytes verbatim, and any Encode that succeeds
        // must return those same bytes.
        EXPECT_EQ(thumb->GetOriginalBytes(), bytes);
        Bytes out;
        if (thumb->Encode(out)) {
            EXPECT_EQ(out, bytes);
        }
    }
    EXPECT_GT(decoded, 0);
    // Both counts are recorded as test properties, so the run's report shows how many thumbnails
    // were decoded and how many only kept.
    RecordProperty("decoded", decoded);
    RecordProperty("undecodable", kept);
}

} // namespace
