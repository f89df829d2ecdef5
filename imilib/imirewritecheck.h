// The check that a file Exiv2 rebuilt still holds everything it was meant to
// hold. Exiv2 0.27 loses data on some rewrites without telling (it rebuilds an
// Olympus maker note in another layout and drops its tags, it misreads a Nikon
// shot-info block it wrote itself): the rebuilt bytes are read back and
// compared, datum by datum, with the metadata that was written.
#pragma once

#include <string>

namespace Exiv2 {
class Image;
}

namespace IMILib {

// True when the image Exiv2 parses from data holds every EXIF, IPTC and XMP
// datum of expected with the same type and value, apart from what a rewrite
// rebuilds by design (offsets and pointers, blocks Exiv2 regenerates, the
// image-structure tags that the EXIF standard does not record in compressed
// images, and the maker-note bytes of a maker note whose tags are compared
// one by one). xmpFromPacket: expected writes its XMP packet as it is, so the
// packet must come back byte for byte. Otherwise problem names the first
// difference. Exiv2 errors are caught (a file that does not read back fails).
bool ImiCheckRewrite(const Exiv2::Image& expected, const unsigned char* data, long size, bool xmpFromPacket,
                     std::string& problem);

} // namespace IMILib
