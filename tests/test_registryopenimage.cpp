// Opening images through the registry.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "imilib/imiimage.h"
#include "imilib/imiinit.h"
#include "imilib/tagsregistry.h"
#include "tests/support/files_testutil.h"

using namespace IMILib;

namespace {

TEST(RegistryOpenImageTest, OnlyFilesThatOpen)
{
    ImiLibInitialize();
    CTagsRegistry registry;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();

    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::red);
    std::vector<std::uint8_t> jpeg;
    // A real 16x16 JPEG at quality 80 goes to photo.jpg, while notes.jpg and empty.jpg share the
    // extension but hold text or no bytes, so the extension alone must not make a file open.
    ASSERT_TRUE(ImiEncodeJpeg(picture, 80, jpeg));
    const std::string photo = folder + "/photo.jpg";
    ASSERT_TRUE(testutil::WriteBytes(photo, std::string(jpeg.begin(), jpeg.end())));
    const std::string text = folder + "/notes.jpg";
    ASSERT_TRUE(testutil::WriteBytes(text, "not an image"));
    const std::string empty = folder + "/empty.jpg";
    ASSERT_TRUE(testutil::WriteBytes(empty, ""));

    const CImiRef<CImiImage> image = registry.OpenImage(photo);
    ASSERT_TRUE(image);
    EXPECT_TRUE(image->IsOpen());
    // OpenImage does not read metadata: GetMetadata stays null until ReadMetadata, which returns
    // S_OK for the encoded photo.
    EXPECT_FALSE(image->GetMetadata()); // read by the caller
    EXPECT_EQ(image->ReadMetadata(), S_OK);

    // A missing file, a folder, text, an empty file and an empty path each give a null image.
    for (const std::string& path : {folder + "/missing.jpg", folder, text, empty, std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(registry.OpenImage(path));
    }
}

} // namespace
