// Records that the frame keeps for the settings: the option block, the file-list
// columns, the remembered property categories and the export template. The
// bytes of the first three are the stored form (little-endian 32-bit words),
// so their sizes are fixed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AppOptions {
    std::uint32_t MoveToRecycleBin = 1;
    std::uint32_t FitThumbnail = 0;
    std::uint32_t ShowNonExifThumbnail = 1;
    std::uint32_t CreateExifThumbnail = 1;
    std::uint32_t ShowSystemTags = 0;
    std::uint32_t ShowSelectedTagsOnly = 0;
    std::uint32_t SelectedFamily = 1;
};
static_assert(sizeof(AppOptions) == 28);

struct FileListColumn {
    std::uint32_t tag = 0; // packed ImiTagId
    std::int32_t width = 100;
};
static_assert(sizeof(FileListColumn) == 8);

// The list's columns on a first start and after the Columns page's Default:
// file name, focal length, exposure time, aperture and flash.
inline constexpr const char* kDefaultColumnPaths[] = {"/File/Main/FileName", "/Exif/Photo/FocalLength",
                                                      "/Exif/Photo/ExposureTime", "/Exif/Photo/Aperture",
                                                      "/Exif/Photo/Flash"};

struct CategoryState {
    std::uint32_t group = 0; // group-level packed id: family << 8 | group
    std::int32_t collapsed = 0;
};
static_assert(sizeof(CategoryState) == 8);

// The tags that exports write when the template is in use, with a comment.
struct ExportTemplate {
    std::vector<std::uint32_t> ids; // packed ImiTagId values, in template order
    std::string comment;
    bool useTemplate = false;
};
