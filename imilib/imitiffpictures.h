// The pictures of a TIFF-based file (TIFF, DNG and the camera raw formats
// built on it), read by walking its directories without Exiv2: every
// directory of the main chain (the pages) and of the SubIFDs under them that
// holds image data, with the data's bytes and the tags a reader needs to
// decode it. The rewrite check holds a rewritten file against the original's
// pictures, so that nothing Exiv2 does can lose or change one unnoticed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace IMILib {

struct ImiTiffPicture {
    std::string label; // "page 1", "page 1, SubIFD 2"...
    bool page = false; // in the main chain of directories (a page of the file)
    // The tags that say how to decode the data: tag number and value, the
    // value's numbers as text so that the byte order does not matter.
    std::vector<std::pair<std::uint16_t, std::string>> layout;
    // The image data (strips, tiles or a JPEG stream), in order; views into the file.
    std::vector<std::string_view> data;

    // The same picture: the same data, cut into whatever pieces, the same
    // layout tags but those in ignored (tags an edit changes).
    bool SameAs(const ImiTiffPicture& other, const std::set<std::uint16_t>& ignored) const;
};

// The size of one value of a TIFF type (1 BYTE ... 13 IFD); 0 for a type TIFF does not define.
std::size_t ImiTiffTypeSize(std::uint16_t type);

// The file's pictures; false when it is no TIFF-based file at all. A
// directory that cannot be read ends the walk of its chain: what was read
// before it is given.
bool ImiReadTiffPictures(std::string_view file, std::vector<ImiTiffPicture>& pictures);

} // namespace IMILib
