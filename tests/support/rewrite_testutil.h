// Requests of the library's rewrite, for tests that run it in this process.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <exiv2/exiv2.hpp>

#include "imilib/imiwritehelper.h"

namespace testutil {

// The request a write of the file with Artist set would make.
inline IMILib::ImiRewriteRequest ArtistRewrite(const std::string& path, const char* artist)
{
    IMILib::ImiRewriteRequest r;
    r.path = path;
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    r.device = static_cast<std::uint64_t>(st.st_dev);
    r.inode = static_cast<std::uint64_t>(st.st_ino);
    r.size = static_cast<std::uint64_t>(st.st_size);
    IMILib::ImiDatumEdit edit;
    edit.group = "Image";
    edit.tag = 0x013B;
    edit.typeId = Exiv2::asciiString;
    edit.bytes.assign(artist, artist + std::strlen(artist) + 1);
    r.edits.exif.push_back(edit);
    return r;
}

} // namespace testutil
