// EXIF thumbnails as reference-counted pictures, and the picture decoding and
// encoding they rest on (QtGui's QImage readers and writers, no widgets).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QImage>
#include <QSize>

#include "imilib/imiref.h"

namespace IMILib {

// Picture formats that the library decodes.
enum ImiPictureFormat : int {
    IMI_PICTURE_UNKNOWN = 0, // try BMP, JPEG and TIFF in turn
    IMI_PICTURE_BMP = 1,
    IMI_PICTURE_JPEG = 2,
    IMI_PICTURE_TIFF = 3,
};

// Whether Qt has a reader for the format at run time (TIFF comes from the
// image-formats plugins, which may be missing). IMI_PICTURE_UNKNOWN: any of them.
bool ImiIsPictureFormatAvailable(ImiPictureFormat format);

// Looks up the readers of every format once and decodes one small JPEG: Qt's
// first look walks all of its image plugins, a reader's plugin loads when it
// is first asked, and the first JPEG decoded takes milliseconds where the
// next take a tenth of one. A program calls this early, on a thread of its
// own, so that its first thumbnail does not wait for all that (it may run
// beside decodes on other threads).
void ImiPreparePictureReaders();

// Largest decoded picture, in MB: Qt's default of 128 MB refuses a 50-megapixel
// photo, which takes 200 MB at 4 bytes a pixel and 400 MB at 8 (16-bit TIFF).
constexpr int IMI_PICTURE_ALLOCATION_LIMIT_MB = 512;

// Decodes bytes of the given format (never guessed from the content, so that a
// JPEG thumbnail is never read as something else) without applying any
// orientation. A non-empty scaledSize lets the reader shrink while decoding
// (JPEG decodes big images much faster that way). False when the format is not
// available, the picture would need more than allocationLimitMb or the bytes
// do not decode; picture is then left as it was.
bool ImiDecodePicture(const void* data, std::size_t size, ImiPictureFormat format, QImage& picture,
                      QSize scaledSize = QSize(), int allocationLimitMb = IMI_PICTURE_ALLOCATION_LIMIT_MB);

// Encodes a picture as JPEG at quality 0..100; output is untouched on failure.
bool ImiEncodeJpeg(const QImage& picture, int quality, std::vector<std::uint8_t>& output);

// An EXIF thumbnail: the decoded picture, ready for display, and the bytes it
// was decoded from. The bytes are kept even when they do not decode, so that
// a thumbnail we cannot show is still written back as the file had it.
class CImiThumbnail : public CImiRefCounted {
    IMI_DECLARE_RUNTIME_CLASS(CImiThumbnail, CImiRefCounted)
public:
    // JPEG quality of a thumbnail that has to be encoded again.
    static constexpr int kJpegQuality = 50;
    // Side of the square that new thumbnails are fitted into.
    static constexpr int kBoxSize = 160;
    // A few bytes can claim a huge picture: a thumbnail gets far less room than a photo.
    static constexpr int kAllocationLimitMb = 64;

    // Keeps a copy of the bytes and decodes them. False when the picture does
    // not decode (the bytes are kept all the same) or there are no bytes.
    virtual bool Decode(const void* data, std::size_t size) = 0;
    // Keeps a copy of the bytes and decodes them only when the picture is
    // first asked for (GetImage, IsValid, the size). False when there are no bytes.
    bool SetOriginalBytes(const void* data, std::size_t size);
    // The thumbnail's bytes for writing into the file. output is untouched on failure.
    virtual bool Encode(std::vector<std::uint8_t>& output) = 0;

    // Resamples source (bicubic) to width x height as this thumbnail's picture;
    // the bytes read from the file no longer describe it and are dropped.
    bool ResampleFrom(const QImage& source, int width, int height);
    // ResampleFrom at FitSize of the source.
    bool ResampleToFit(const QImage& source, int box = kBoxSize);
    // The largest size with the source's aspect ratio that fits into box x box;
    // the shorter side is truncated (3000 x 2000 gives 160 x 106) but at least 1.
    static QSize FitSize(QSize source, int box = kBoxSize);

    // The picture, decoded now if its bytes are still waiting.
    const QImage& GetImage() const
    {
        DecodePending();
        return m_picture;
    }
    // True when there is a picture: the bytes decode, or it was made anew.
    bool IsValid() const { return !GetImage().isNull(); }
    int GetWidth() const { return GetImage().width(); }
    int GetHeight() const { return GetImage().height(); }

    // The bytes given to Decode, while the picture is still the one they hold.
    const std::vector<std::uint8_t>& GetOriginalBytes() const { return m_original; }
    bool HasOriginalBytes() const { return !m_original.empty(); }
    // True once the picture was made anew (ResampleFrom).
    bool IsModified() const { return m_modified; }

protected:
    // The format the bytes of this kind of thumbnail are in.
    virtual ImiPictureFormat GetPictureFormat() const = 0;
    bool DecodeAs(ImiPictureFormat format, const void* data, std::size_t size);
    void DecodePending() const;

    // Mutable: a picture whose bytes wait is decoded by the first const look at it.
    mutable QImage m_picture;
    mutable bool m_decodePending = false;
    std::vector<std::uint8_t> m_original;
    bool m_modified = false;
};

// A JPEG thumbnail.
class CImiThumbnailCompressed : public CImiThumbnail {
    IMI_DECLARE_RUNTIME_CLASS(CImiThumbnailCompressed, CImiThumbnail)
public:
    bool Decode(const void* data, std::size_t size) override;
    // The bytes read when the picture is unchanged (no loss from encoding again,
    // and a thumbnail that did not decode survives); otherwise the picture as
    // JPEG at kJpegQuality.
    bool Encode(std::vector<std::uint8_t>& output) override;

protected:
    ImiPictureFormat GetPictureFormat() const override { return IMI_PICTURE_JPEG; }
};

// A TIFF-form (uncompressed) thumbnail: it is never written back, so the
// file's own thumbnail stays as it is.
class CImiThumbnailUncompressed : public CImiThumbnail {
    IMI_DECLARE_RUNTIME_CLASS(CImiThumbnailUncompressed, CImiThumbnail)
public:
    bool Decode(const void* data, std::size_t size) override;
    bool Encode(std::vector<std::uint8_t>& output) override;

protected:
    ImiPictureFormat GetPictureFormat() const override { return IMI_PICTURE_TIFF; }
};

} // namespace IMILib
