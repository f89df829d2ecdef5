// Questions asked of the application's registry by packed id, with the
// fallbacks to Exiv2's tag tables for ids the registry does not hold.
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include "imilib/tagsregistry.h"

using namespace IMILib;

namespace {

class RegistryLookupTest : public ::testing::Test {
protected:
    CTagsRegistry m_registry;
};

TEST_F(RegistryLookupTest, NodesByLevel)
{
    EXPECT_EQ(m_registry.FindNodeById(2)->GetName(), "Exif");
    EXPECT_EQ(m_registry.FindNodeById(0x0203)->GetName(), "Gps");
    EXPECT_EQ(m_registry.FindNodeById(0x0201010f)->GetName(), "Make");
    EXPECT_FALSE(m_registry.FindNodeById(5));
    EXPECT_FALSE(m_registry.FindNodeById(0x0233));
    // Type and flags only for tag-level ids, though the group has a node.
    EXPECT_EQ(m_registry.GetTagType(0x0201), 0);
    EXPECT_EQ(m_registry.GetTagFlags(0x0201), 0);
    EXPECT_EQ(m_registry.GetTagType(0x0201010f), IMI_TYPE_ASCII);
    EXPECT_EQ(m_registry.GetTagFlags(0x02010111), IMI_TAG_SYSTEM);
    EXPECT_EQ(m_registry.GetTagType(0x02011234), 0);
}

TEST_F(RegistryLookupTest, TitlesFallBackToNames)
{
    EXPECT_EQ(m_registry.GetTagTitle(0x0201010f), "Make");
    EXPECT_EQ(m_registry.GetTagTitle(0x0201), "Image");
    m_registry.FindNodeById(0x0201010f)->SetTitle("Camera maker");
    EXPECT_EQ(m_registry.GetTagTitle(0x0201010f), "Camera maker");
    EXPECT_EQ(m_registry.GetTagName(0x0201010f), "Make");
    EXPECT_EQ(m_registry.GetTagDescription(0x0201010f),
              m_registry.FindNodeById(0x0201010f)->GetDescription());
}

struct FallbackCase {
    ImiTagId id;
    bool known;
    const char* name;
    const char* title;
    bool hasDescription;
};

TEST_F(RegistryLookupTest, IdsWithoutNodes)
{
    const FallbackCase cases[] = {
        // An EXIF tag Exiv2 does not list either.
        {0x02011234, false, "Unknown tag [02011234]", "Unknown tag [02011234]", false},
        // EXIF tags Exiv2 lists but the registry does not: Exiv2's label for name and title.
        {0x0202a430, true, "Camera Owner Name", "Camera Owner Name", true},
        {0x02028830, true, "Sensitivity Type", "Sensitivity Type", true},
        // A group Exiv2 knows that the registry lacks (Image3), one nobody knows, maker-note root.
        {0x02330112, true, "Orientation", "Orientation", true},
        {0x02c80112, false, "Unknown tag [02c80112]", "Unknown tag [02c80112]", false},
        {0x020b1234, false, "Unknown tag [020b1234]", "Unknown tag [020b1234]", false},
        // IPTC datasets Exiv2 does not list: its hexadecimal name and its fixed title.
        {0x03020077, false, "0x0077", "Unknown dataset", true},
        {0x03090005, false, "0x0005", "Unknown dataset", true},
        // XMP ids always count as known; File ids without a node never do.
        {0x04020063, true, "Unknown tag [04020063]", "XMP_UNKOWN_TAG", false},
        {0x04630001, true, "Unknown tag [04630001]", "XMP_UNKOWN_TAG", false},
        {0x0101000a, false, "Unknown tag [0101000a]", "Unknown tag [0101000a]", false},
        {0x05010001, false, "Unknown tag [05010001]", "Unknown tag [05010001]", false},
    };
    for (const FallbackCase& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        EXPECT_EQ(m_registry.IsKnownTag(c.id), c.known);
        EXPECT_EQ(m_registry.GetTagName(c.id), c.name);
        EXPECT_EQ(m_registry.GetTagTitle(c.id), c.title);
        EXPECT_EQ(!m_registry.GetTagDescription(c.id).empty(), c.hasDescription);
        EXPECT_EQ(m_registry.GetTagType(c.id), 0);
        EXPECT_EQ(m_registry.GetTagFlags(c.id), 0);
    }
    // The descriptions are Exiv2's own.
    EXPECT_EQ(m_registry.GetTagDescription(0x0202a430),
              Exiv2::ExifKey("Exif.Photo.CameraOwnerName").tagDesc());
    EXPECT_EQ(m_registry.GetTagDescription(0x03020077), "Unknown dataset");
}

TEST_F(RegistryLookupTest, RegisteredIdsAreKnown)
{
    for (ImiTagId id : {0x01010001u, 0x0201010fu, 0x03020019u, 0x0401000du, 0x02u, 0x0201u})
        EXPECT_TRUE(m_registry.IsKnownTag(id)) << std::hex << id;
}

TEST_F(RegistryLookupTest, EmptyValueIsUndefined)
{
    for (ImiTagId id :
         {0x01010001u, 0x0201010fu, 0x02011234u, 0x0202a430u, 0x03020077u, 0x0401000du, 0u, 0xffffffffu})
        EXPECT_EQ(m_registry.GetValueText(id, CImiRef<CImiVar>()), "<undefined>") << std::hex << id;
}

} // namespace
