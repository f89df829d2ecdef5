// The block operations: clearing the metadata and the four copies between
// EXIF, XMP and IPTC, done to an Exiv2 image. In a TIFF-based file (TIFF,
// DNG and the camera raw formats) the EXIF directories also describe the
// picture: its size, layout and where its data lies. Those tags are the
// picture's, not metadata, and every operation keeps them; in a camera raw
// file the camera's make, model and maker note stay too, since raw decoders
// cannot read the picture without them.
#pragma once

#include <cstdint>
#include <stdexcept>

namespace Exiv2 {
class ExifData;
class Image;
} // namespace Exiv2

namespace IMILib {

// Block operations, in the order they were done since the read.
enum class ImiBlockOp : std::uint8_t {
    Clear = 1,     // EXIF (thumbnail included), IPTC and XMP emptied
    ExifToXmp = 2, // the target block replaced by Exiv2's conversion of the source block
    XmpToExif = 3,
    IptcToXmp = 4,
    XmpToIptc = 5,
};

// An operation that would make no sense of the file, with the reason in words.
class ImiBlockOpRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Applies a block operation; Exiv2's errors and ImiBlockOpRefused pass (the
// caller catches them).
void ImiApplyBlockOp(Exiv2::Image& image, ImiBlockOp op);

// Whether Exiv2 writes the image as a TIFF file (TIFF, DNG, NEF, PEF, CR2,
// ORF...) rather than an EXIF block inside another container.
bool ImiIsTiffContainer(const Exiv2::Image& image);

// A TIFF-based file that holds a camera's raw data (DNG, NEF, CR2, PEF, ORF,
// RW2...), by its content rather than its name.
bool ImiIsCameraRaw(const Exiv2::Image& image);

// The datums of a TIFF-based file's EXIF that describe its pictures and so
// outlive Clear and Copy XMP to EXIF: every tag of its image directories but
// the descriptive ones (names, dates, camera settings, the pointers to the
// EXIF, GPS, IPTC and XMP blocks); in a camera raw file also the make, the
// model and the maker note. Empty for any other container.
Exiv2::ExifData ImiPictureStructure(const Exiv2::Image& image);

// Whether a datum of the group and tag is one that ImiPictureStructure keeps
// in a file of that kind.
bool ImiIsPictureStructure(const char* group, std::uint16_t tag, bool cameraRaw);

} // namespace IMILib
