// One image file opened for metadata work: the file mapped into memory, the
// Exiv2 image parsed from the mapped bytes, and the metadata container and
// EXIF thumbnail read from it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QImage>
#include <QSize>

#include "imilib/imiio.h"
#include "imilib/imimetadata.h"
#include "imilib/imiref.h"
#include "imilib/imithumbnail.h"
#include "imilib/imitypes.h"

namespace Exiv2 {
class Image;
}

namespace IMILib {

// Tags the reader fills or derives.
constexpr ImiTagId IMI_TAG_EXIF_FNUMBER = 0x0202829D;
constexpr ImiTagId IMI_TAG_EXIF_APERTURE = 0x02029202;

// What the last ReadMetadata left out. Datums are dropped when they are
// empty, when no value kind takes them, or when Exiv2 fails on them; one bad
// datum never ends the listing.
struct ImiReadSkips {
    int exif = 0;                // EXIF datums not listed (empty, unknown group or type, refused value)
    int iptc = 0;                // IPTC datasets not listed (empty, no registry tag, refused value)
    int xmp = 0;                 // XMP properties not listed (refused value)
    int unknownGroups = 0;       // of the EXIF ones, those of an Exiv2 group without a number of ours
    int errors = 0;              // of those, the ones on which Exiv2 or the value raised an error
    bool thumbnailError = false; // Exiv2 failed while the thumbnail was read

    int Total() const { return exif + iptc + xmp; }
};

class CImiImage : public CImiRefCounted {
    IMI_DECLARE_RUNTIME_CLASS(CImiImage, CImiRefCounted)
public:
    CImiImage();
    ~CImiImage() override;
    CImiImage(const CImiImage&) = delete;
    CImiImage& operator=(const CImiImage&) = delete;

    // Maps the file and lets Exiv2 parse the mapped bytes. IO codes when the
    // file cannot be mapped, IMI_E_OPEN_FAILED when Exiv2 refuses the bytes
    // (an unknown format, a broken file), IMI_E_NO_IMAGE when it gives no image.
    HRESULT Open(const std::string& path);
    // Releases the Exiv2 image, then unmaps the file. The metadata and the
    // thumbnail stay.
    void Close();
    // True while the file is mapped (also after an Open that Exiv2 refused).
    bool IsOpen() const { return m_io.IsOpen(); }
    bool HasExiv2Image() const { return static_cast<bool>(m_exiv2); }

    // Decodes the whole file as BMP, JPEG or TIFF into picture (a non-empty
    // scaledSize lets the decoder shrink it on the way). IMI_E_OPEN_FAILED when
    // the file is not open, IMI_E_DECODE_FAILED when no decoder takes it.
    HRESULT DecodeImage(QImage& picture, QSize scaledSize = QSize()) const;

    // Builds a new container: the File pseudo-tags, then every EXIF tag, the
    // derived Aperture, every IPTC dataset and every XMP property; and the EXIF
    // thumbnail. IMI_E_OPEN_FAILED when the file is not open (nothing
    // changes), IMI_E_READ_FAILED when Exiv2 cannot read the metadata (the
    // container then holds the File entries only).
    HRESULT ReadMetadata();

    // The packed id of an XMP property: family 4, the schema as group, the
    // name's position in the schema's name map (a name the map lacks is added
    // to it); position 0 for schemas outside 1-16.
    static ImiTagId GetXmpTagId(std::uint8_t schema, const std::string& name);
    // Schema number of an XMP prefix as Exiv2 reports it; 0 for others.
    static int GetXmpSchemaNumber(const std::string& prefix);

    CImiMemFileIo& GetIo() { return m_io; }
    const CImiMemFileIo& GetIo() const { return m_io; }
    CImiRef<CImiMetadata> GetMetadata() const { return m_metadata; }
    void SetMetadata(CImiRef<CImiMetadata> metadata) { m_metadata = std::move(metadata); }
    // The EXIF thumbnail; empty when the file has none. A thumbnail whose
    // bytes did not decode is kept (IsValid false) so that writing the image
    // does not lose it.
    CImiRef<CImiThumbnail> GetThumbnail() const { return m_thumbnail; }
    void SetThumbnail(CImiRef<CImiThumbnail> thumbnail) { m_thumbnail = std::move(thumbnail); }

    // The Exiv2 image over the mapped bytes; null before Open succeeds and
    // after Close. Valid only while the file stays mapped.
    Exiv2::Image* GetExiv2Image() const { return m_exiv2.get(); }

    // What the last ReadMetadata left out.
    const ImiReadSkips& GetReadSkips() const { return m_skips; }

private:
    void AddFileTags(CImiMetadata& metadata) const;
    void ReadExif(CImiMetadata& metadata);
    void ReadThumbnail();
    void DeriveAperture(CImiMetadata& metadata) const;
    void ReadIptc(CImiMetadata& metadata);
    void ReadXmp(CImiMetadata& metadata);

    CImiMemFileIo m_io;
    CImiRef<CImiMetadata> m_metadata;
    CImiRef<CImiThumbnail> m_thumbnail;
    std::unique_ptr<Exiv2::Image> m_exiv2;
    ImiReadSkips m_skips;
};

} // namespace IMILib
