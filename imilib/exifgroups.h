// Our EXIF group numbers and the group names of the installed Exiv2.
//
// Packed tag ids are stored in settings and exchange files, so our group
// numbers never change: Image 1, Photo 2, Gps 3, Iop 4, Thumbnail 5, Image2 6,
// SubImage1-4 7-10, MakerNote 11, maker notes 12-50. Groups that only newer
// Exiv2 releases know get numbers above 50. Exiv2's own IFD ids are never used.
#pragma once

#include <span>
#include <string_view>

namespace IMILib {

struct ExifGroupName {
    int group;           // our group number
    const char* exiv2;   // Exiv2's group name ("GPSInfo", "CanonCs", ...)
    int exiv2Minor = 27; // the first Exiv2 release (0.x) that knows the name
};

// Every mapping; several Exiv2 groups may share one number (Sony1 and Sony2,
// Pentax and PentaxDng), the first of them being the group's own name.
std::span<const ExifGroupName> ExifGroupNames();

// Our number of an Exiv2 group name; 0 when the name is unknown.
int ExifGroupFromExiv2(std::string_view exiv2GroupName);
// Exiv2's name for one of our group numbers; nullptr when there is none.
const char* ExifGroupToExiv2(int group);

} // namespace IMILib
