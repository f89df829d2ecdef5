// Records that the frame keeps for the settings: the option block, the file-list
// columns and the remembered property categories. Their bytes are the stored
// form (little-endian 32-bit words), so their sizes are fixed.
#pragma once

#include <cstdint>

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

struct CategoryState {
    std::uint32_t group = 0; // group-level packed id: family << 8 | group
    std::int32_t collapsed = 0;
};
static_assert(sizeof(CategoryState) == 8);
