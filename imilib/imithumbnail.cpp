/*
 * Decodes and encodes pictures through Qt's image readers and writers, and keeps EXIF thumbnails
 * as their stored bytes plus a picture decoded from them. Each format's availability is checked,
 * and a positive answer is remembered, before any decode. The unknown format tries BMP, JPEG and
 * TIFF in turn, and no decode ever guesses the format from the content. CImiThumbnail can defer
 * decoding until the first const look through DecodePending, or decode at once through DecodeAs.
 * ResampleFrom replaces the picture, drops the bytes and marks the thumbnail modified, which
 * decides whether the JPEG subclass writes the stored bytes back or encodes the picture again.
 */
#include "imilib/imithumbnail.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <utility>

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QPainter>

#include "imilib/imibicubic.h"

namespace IMILib {

namespace {

Q_LOGGING_CATEGORY(lcImaging, "orvella.imaging")

const char* FormatName(ImiPictureFormat format)
{
    switch (format) {
    case IMI_PICTURE_BMP:
        return "bmp";
    case IMI_PICTURE_JPEG:
        return "jpeg";
    case IMI_PICTURE_TIFF:
        return "tiff";
    default:
        return nullptr;
    }
}

// The formats that IMI_PICTURE_UNKNOWN stands for, in the order that availability checks, warm-up
// and decoding try them.
constexpr ImiPictureFormat kDetectOrder[] = {IMI_PICTURE_BMP, IMI_PICTURE_JPEG, IMI_PICTURE_TIFF};

void WarnMissing(ImiPictureFormat format)
{
    // Indexed by the enum value, so four slots cover 0..3. exchange makes each format warn once
    // per process, even when threads race.
    static std::atomic<bool> warned[4] = {};
    if (!warned[format].exchange(true))
        qCWarning(lcImaging,
                  "No %s reader is installed (the Qt image-formats plugins); such pictures are not shown",
                  FormatName(format));
}

} // namespace

bool ImiIsPictureFormatAvailable(ImiPictureFormat format)
{
    // Each concrete format is asked in turn, so the recursion goes only one level deep.
    if (format == IMI_PICTURE_UNKNOWN)
        return std::any_of(std::begin(kDetectOrder), std::end(kDetectOrder),
                           [](ImiPictureFormat f) { return ImiIsPictureFormatAvailable(f); });
    const char* name = FormatName(format);
    if (!name)
        return false;
    // Asking Qt walks its plugin list each time. A reader once found stays
    // loaded, so only a positive answer is remembered.
    static std::atomic<bool> found[4] = {};
    if (found[format].load(std::memory_order_relaxed))
        return true;
    // A negative answer is not stored, so the next call asks Qt again.
    const bool available = QImageReader::supportedImageFormats().contains(QByteArray(name));
    if (available)
        found[format].store(true, std::memory_order_relaxed);
    return available;
}

void ImiPreparePictureReaders()
{
    for (ImiPictureFormat format : kDetectOrder) {
        if (!ImiIsPictureFormatAvailable(format))
            continue;
        // A reader asked about a few bytes loads its plugin (the first
        // decode would); the bytes need not be a picture.
        QByteArray bytes("\0\0\0\0", 4);
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::ReadOnly))
            continue;
        QImageReader reader(&buffer, FormatName(format));
        reader.setAutoDetectImageFormat(false);
        // The result is ignored: only the plugin load matters here.
        reader.canRead();
    }
    // And one small JPEG through the decoder: its first run costs more again.
    if (!ImiIsPictureFormatAvailable(IMI_PICTURE_JPEG))
        return;
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::gray);
    std::vector<std::uint8_t> jpeg;
    QImage decoded;
    // The decode goes through the same path as a real thumbnail, with the default allocation
    // limit.
    if (ImiEncodeJpeg(small, 75, jpeg))
        ImiDecodePicture(jpeg.data(), jpeg.size(), IMI_PICTURE_JPEG, decoded);
}

bool ImiDecodePicture(const void* data, std::size_t size, ImiPictureFormat format, QImage& picture,
                      QSize scaledSize, int allocationLimitMb)
{
    // The size must fit qsizetype because it is cast to that type below; null or empty data fails
    // at once.
    if (!data || size == 0 || size > static_cast<std::size_t>(std::numeric_limits<qsizetype>::max()))
        return false;
    if (format == IMI_PICTURE_UNKNOWN) {
        // Each attempt writes picture only on success, so a run of failures leaves it as it was.
        for (ImiPictureFormat f : kDetectOrder)
            if (ImiDecodePicture(data, size, f, picture, scaledSize, allocationLimitMb))
                return true;
        return false;
    }
    const char* name = FormatName(format);
    if (!name)
        return false;
    if (!ImiIsPictureFormatAvailable(format)) {
        WarnMissing(format);
        return false;
    }
    try {
        // fromRawData does not copy, so the caller's bytes back the buffer for the whole read.
        QByteArray bytes =
            QByteArray::fromRawData(static_cast<const char*>(data), static_cast<qsizetype>(size));
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::ReadOnly))
            return false;
        QImageReader reader(&buffer, name);
        // Only the named reader: bytes that are not of this format fail.
        reader.setDecideFormatFromContent(false);
        reader.setAutoDetectImageFormat(false);
        // The stored orientation is a tag like any other; the picture is shown as stored.
        reader.setAutoTransform(false);
        // The limit is in megabytes and is clamped to at least 1; for example, -5 becomes 1.
        reader.setAllocationLimit(std::max(allocationLimitMb, 1)); // 0 would mean "no limit"
        // The default QSize() is invalid, so the picture is decoded at full size.
        if (scaledSize.isValid() && !scaledSize.isEmpty())
            reader.setScaledSize(scaledSize);
        QImage image;
        if (!reader.read(&image) || image.isNull())
            return false;
        picture = std::move(image);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool ImiEncodeJpeg(const QImage& picture, int quality, std::vector<std::uint8_t>& output)
{
    if (picture.isNull())
        return false;
    try {
        QImage image = picture;
        if (image.hasAlphaChannel()) {
            // JPEG has no alpha: lay the picture on white, as a viewer would show it.
            QImage opaque(image.size(), QImage::Format_RGB32);
            if (opaque.isNull())
                return false;
            opaque.fill(Qt::white);
            QPainter painter(&opaque);
            painter.drawImage(0, 0, image);
            painter.end();
            image = opaque;
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly))
            return false;
        QImageWriter writer(&buffer, "jpeg");
        // Out-of-range qualities are clamped, so 150 writes at 100.
        writer.setQuality(std::clamp(quality, 0, 100));
        if (!writer.write(image) || bytes.isEmpty())
            return false;
        // output is written only here, after the write has produced bytes.
        output.assign(bytes.cbegin(), bytes.cend());
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// ---- CImiThumbnail -----------------------------------------------------------------------

bool CImiThumbnail::SetOriginalBytes(const void* data, std::size_t size)
{
    // The state is reset first, so any failure leaves a thumbnail with no picture and no pending
    // decode.
    m_modified = false;
    m_decodePending = false;
    m_picture = QImage();
    if (!data || size == 0) {
        m_original.clear();
        return false;
    }
    try {
        // A copy first: data may point into m_original itself.
        const auto* p = static_cast<const std::uint8_t*>(data);
        std::vector<std::uint8_t> bytes(p, p + size);
        m_original.swap(bytes);
    } catch (const std::bad_alloc&) {
        m_original.clear();
        return false;
    }
    // A decode is pending only when bytes were actually stored.
    m_decodePending = true;
    return true;
}

void CImiThumbnail::DecodePending() const
{
    if (!m_decodePending)
        return;
    // The flag is cleared before decoding, so bytes that fail to decode are not retried on every
    // look; the picture stays null.
    m_decodePending = false;
    QImage picture;
    // The subclass decides the format, and the thumbnail limit of 64 MB applies.
    if (ImiDecodePicture(m_original.data(), m_original.size(), GetPictureFormat(), picture, QSize(),
                         kAllocationLimitMb))
        m_picture = std::move(picture);
}

bool CImiThumbnail::DecodeAs(ImiPictureFormat format, const void* data, std::size_t size)
{
    if (!SetOriginalBytes(data, size))
        return false;
    // The bytes are decoded here, so no later look should decode them again. On failure the bytes
    // stay and the picture stays null.
    m_decodePending = false;
    QImage picture;
    if (!ImiDecodePicture(m_original.data(), m_original.size(), format, picture, QSize(), kAllocationLimitMb))
        return false;
    m_picture = std::move(picture);
    return true;
}

QSize CImiThumbnail::FitSize(QSize source, int box)
{
    const std::int64_t w = source.width();
    const std::int64_t h = source.height();
    // The 64-bit sides keep h * box from overflowing int. For example, 100 x 4000 in a box of 160
    // gives 4 x 160, and a square gives box x box.
    if (w <= 0 || h <= 0 || box <= 0)
        return QSize();
    if (w >= h)
        return QSize(box, static_cast<int>(std::max<std::int64_t>(1, h * box / w)));
    return QSize(static_cast<int>(std::max<std::int64_t>(1, w * box / h)), box);
}

bool CImiThumbnail::ResampleFrom(const QImage& source, int width, int height)
{
    QImage picture;
    if (!ImiResampleBicubic(source, width, height, picture))
        return false;
    m_picture = std::move(picture);
    m_decodePending = false;
    // With no stored bytes, the JPEG Encode now writes this picture rather than the old bytes.
    m_original.clear();
    m_modified = true;
    return true;
}

bool CImiThumbnail::ResampleToFit(const QImage& source, int box)
{
    const QSize size = FitSize(source.size(), box);
    // An empty fit size, from a null source or a box of 0 or less, fails without touching the
    // thumbnail.
    return !size.isEmpty() && ResampleFrom(source, size.width(), size.height());
}

// ---- CImiThumbnailCompressed ---------------------------------------------------------------

bool CImiThumbnailCompressed::Decode(const void* data, std::size_t size)
{
    return DecodeAs(IMI_PICTURE_JPEG, data, size);
}

bool CImiThumbnailCompressed::Encode(std::vector<std::uint8_t>& output)
{
    // The bytes read, never decoded for this: the picture is only wanted when
    // they are gone (a thumbnail made anew).
    if (!m_modified && !m_original.empty()) {
        try {
            output = m_original;
            return true;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // GetImage may decode bytes that are still pending. When there were never any bytes, the
    // picture is null and the encoding fails.
    return ImiEncodeJpeg(GetImage(), kJpegQuality, output);
}

// ---- CImiThumbnailUncompressed -------------------------------------------------------------

bool CImiThumbnailUncompressed::Decode(const void* data, std::size_t size)
{
    return DecodeAs(IMI_PICTURE_TIFF, data, size);
}

bool CImiThumbnailUncompressed::Encode(std::vector<std::uint8_t>&)
{
    // output is left untouched and false is returned every time.
    return false;
}

} // namespace IMILib
